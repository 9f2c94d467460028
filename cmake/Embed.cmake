# vor_embed_file(<target> <symbol> <file>): links the bytes of <file> into <target> and declares
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned long <symbol>_size;
# (a zero byte follows the data, so text files can be read as C strings)
# The assembler includes the file directly, so large files cost nothing at configure time.
function(vor_embed_file target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${out}.in"
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_size
    .balign 16
${symbol}:
    .incbin \"@EMBED_FILE@\"
${symbol}_end:
    .byte 0
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  set(EMBED_FILE "${abs}")
  configure_file("${out}.in" "${out}" @ONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
