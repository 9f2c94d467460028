# The sample texts of the archive, built from this folder (included by resources/CMakeLists.txt):
# the header files and their database (res33.bin), every demo compiled with SDCC, and the demo
# database (res1.bin) with each demo's sources and its prebuilt Intel HEX images.
set(vor_samples_dir ${CMAKE_CURRENT_BINARY_DIR}/samples)
set(vor_samples_headers ${vor_samples_dir}/res33.bin)
set(vor_samples_demos ${vor_samples_dir}/res1.bin)

add_executable(vor_pack_samples ${vor_res_dir}/demos/pack_samples.cpp
  ${CMAKE_SOURCE_DIR}/src/tools/demo/DemoTable.cpp
  ${CMAKE_SOURCE_DIR}/src/tools/demo/HeaderText.cpp
  ${CMAKE_SOURCE_DIR}/src/tools/package/PinText.cpp)
target_include_directories(vor_pack_samples PRIVATE ${CMAKE_SOURCE_DIR}/src)
vor_warnings(vor_pack_samples)

add_custom_command(OUTPUT ${vor_samples_headers}
  COMMAND vor_pack_samples headers ${vor_samples_dir}
  DEPENDS vor_pack_samples
  COMMENT "Writing the header files"
  VERBATIM)

find_program(VOR_SDCC sdcc)
find_program(VOR_SDAS sdas8051)
find_program(VOR_SDLD sdld)
file(GLOB_RECURSE vor_demo_sources CONFIGURE_DEPENDS
  ${vor_res_dir}/demos/*.c ${vor_res_dir}/demos/*.asm)
set(vor_demo_images)
if(VOR_SDCC AND VOR_SDAS AND VOR_SDLD)
  foreach(source IN LISTS vor_demo_sources)
    file(RELATIVE_PATH relative ${vor_res_dir}/demos ${source})
    get_filename_component(ext ${source} LAST_EXT)
    string(REGEX REPLACE "\\.(c|asm)$" "" stem ${relative})
    if(ext STREQUAL ".c")
      set(image ${vor_samples_dir}/c/${stem}.ihx)
      set(commands COMMAND ${VOR_SDCC} -mmcs51 -I${vor_samples_dir}/include -o ${image} ${source})
    else()
      set(image ${vor_samples_dir}/asm/${stem}.ihx)
      string(REGEX REPLACE "\\.ihx$" ".rel" object ${image})
      set(commands COMMAND ${VOR_SDAS} -plosgff -o ${object} ${source}
                   COMMAND ${VOR_SDLD} -i ${image} ${object})
    endif()
    get_filename_component(image_dir ${image} DIRECTORY)
    add_custom_command(OUTPUT ${image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${image_dir}
      ${commands}
      DEPENDS ${source} ${vor_samples_headers}
      COMMENT "Building the demo ${relative}"
      VERBATIM)
    list(APPEND vor_demo_images ${image})
  endforeach()
else()
  message(WARNING "SDCC (sdcc, sdas8051, sdld) not found: the demos are shipped without images")
endif()

add_custom_command(OUTPUT ${vor_samples_demos}
  COMMAND vor_pack_samples demos ${vor_res_dir}/demos ${vor_samples_dir} ${vor_samples_demos}
  DEPENDS vor_pack_samples ${vor_demo_sources} ${vor_demo_images}
  COMMENT "Packing the demo programs"
  VERBATIM)

# The SDCC project a demo is saved as (not an archive entry: it is our own addition).
vor_embed_file(vor_tools vor_sdcc_makefile ${vor_res_dir}/demos/templates/sdcc.Makefile)
