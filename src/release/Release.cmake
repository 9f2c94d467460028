# The release program (vorisp-release) and the archive that carries it into the programs that
# make releases. Included from src/CMakeLists.txt after vorisp and vor_gui exist.
#
# vorisp-release links the core with its ordinary archive, which has no res17.bin; the archive
# with res17.bin is a second one, linked only into vorisp and vorisp-gui. So the program never
# embeds itself.
# The udev rule written next to a release on request.
vor_embed_file(vor_project vor_udev_rule ${CMAKE_SOURCE_DIR}/resources/udev/60-vorisp.rules)

add_library(vor_release_archive STATIC ${CMAKE_CURRENT_SOURCE_DIR}/release/ReleaseArchive.cpp)
target_link_libraries(vor_release_archive PUBLIC vor_support)
vor_warnings(vor_release_archive)
target_link_libraries(vorisp PRIVATE vor_release_archive)

if(VOR_BUILD_GUI)
  file(GLOB release_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/release/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/release/ui/*.cpp)
  list(FILTER release_sources EXCLUDE REGEX "/release/ReleaseArchive\\.cpp$")
  add_executable(vorisp-release ${release_sources})
  target_link_libraries(vorisp-release PRIVATE vor_core vor_run CLI11::CLI11 Qt6::Widgets)
  set_target_properties(vorisp-release PROPERTIES AUTOMOC ON)
  vor_warnings(vorisp-release)

  # The program a release copies is stripped: the debug information is 30 of its 31 MB, and
  # every release, vorisp and the window would carry it. Compressed like the other entries.
  set(vor_release_dir ${CMAKE_CURRENT_BINARY_DIR}/release_program)
  set(vor_release_stripped ${vor_release_dir}/vorisp-release)
  add_custom_command(OUTPUT ${vor_release_stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vor_release_dir}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${vor_release_stripped} $<TARGET_FILE:vorisp-release>
    DEPENDS vorisp-release
    COMMENT "Stripping the release program"
    VERBATIM)
  set(vor_release_manifest ${CMAKE_CURRENT_BINARY_DIR}/release_archive.txt)
  file(WRITE ${vor_release_manifest} "res17.bin vorisp-release\n")
  set(vor_release_zip ${CMAKE_CURRENT_BINARY_DIR}/release_archive.zip)
  add_custom_command(OUTPUT ${vor_release_zip}
    COMMAND vor_pack_resources ${vor_release_manifest} ${vor_release_dir}
      ${vor_release_zip} ${vor_res_key}
    DEPENDS vor_pack_resources ${vor_release_stripped} ${vor_res_key}
    COMMENT "Packing the release program"
    VERBATIM)
  add_custom_target(vor_release_zip DEPENDS ${vor_release_zip})
  add_dependencies(vor_release_archive vor_release_zip)
  vor_embed_file(vor_release_archive vor_release_archive ${vor_release_zip})
  target_compile_definitions(vor_release_archive PRIVATE VOR_HAS_RELEASE_PROGRAM=1)
  target_link_libraries(vor_gui PUBLIC vor_release_archive)
endif()
