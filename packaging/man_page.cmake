# Writes a man page from a program's --help (cmake -P):
#   -DPROGRAM=exe -DNAME=vorisp -DSUMMARY=text -DVERSION=x.y.z -DOUTPUT=file.1
#   [-DWITH_COMMANDS=ON]  each subcommand the help lists gets a section with its own --help
#   [-DSEE_ALSO=vorisp-sim(1),...]
# The help is English (LC_ALL=C) and kept as written, in no-fill blocks.

function(raw_help out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANG=C ${PROGRAM} ${ARGN} --help
    OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of out)
  raw_help(text ${ARGN})
  # roff: backslashes escaped, lines that start with a dot or quote protected, "-" literal.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  # The program's path as the build ran it is the installed name.
  string(REPLACE "${PROGRAM}" "${NAME}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(TIMESTAMP today "%Y-%m-%d" UTC)
string(TOUPPER "${NAME}" upper)
help_of(main)
set(page ".TH ${upper} 1 \"${today}\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${main}.fi\n")
set(COMMANDS)
if(WITH_COMMANDS)
  raw_help(listing)
  string(REGEX REPLACE ".*\nSubcommands:\n" "" listing "${listing}")
  string(REGEX MATCHALL "(^|\n)  [a-z][a-z-]*" names "${listing}")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    list(APPEND COMMANDS ${name})
  endforeach()
endif()
if(COMMANDS)
  string(APPEND page ".SH COMMANDS\n")
  foreach(command IN LISTS COMMANDS)
    help_of(text ${command})
    string(APPEND page ".SS ${command}\n.nf\n${text}.fi\n")
  endforeach()
endif()
if(SEE_ALSO)
  string(REPLACE "," ", " see "${SEE_ALSO}")
  string(REGEX REPLACE "([a-z-]+)\\(([0-9])\\)" "\\\\fB\\1\\\\fR(\\2)" see "${see}")
  string(APPEND page ".SH SEE ALSO\n${see}\n")
endif()
file(WRITE "${OUTPUT}" "${page}")
