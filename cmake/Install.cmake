# Installing like a Linux program: "cmake --install" and the Debian package that scripts/package
# makes with CPack. The programs, the udev rule for the USB writer, the desktop entry with its
# icons and AppStream metainfo, man pages made from the programs' --help, and bash and zsh
# completion. vorisp-release is not installed: vorisp and vorisp-gui carry it in their archive.
include(GNUInstallDirs)

set(VOR_APP_ID org.vorisp.VorIsp)
set(vor_packaging ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS vorisp vorisp-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VOR_BUILD_GUI)
  install(TARGETS vorisp-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The udev rule that gives the user at the seat the VOR USB Writer. udev reads
# /usr/lib/udev/rules.d (and /etc/udev/rules.d), not /usr/local: a packaged build installs with
# the /usr prefix, and `vorisp doctor` says when the rule is where udev does not look.
set(VOR_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where the udev rule for the USB writer is installed (relative to the prefix)")
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/60-vorisp.rules DESTINATION ${VOR_UDEV_RULES_DIR})

# --- the desktop entry, its icons and the AppStream metainfo ---
if(VOR_BUILD_GUI)
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The PNG sizes, drawn from the SVG with Qt SVG at build time.
  find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
  add_executable(vor_render_icon ${vor_packaging}/render_icon.cpp)
  target_link_libraries(vor_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  vor_warnings(vor_render_icon)
  set(vor_icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(vor_icon_sizes 16 24 32 48 64 128 256)
  set(vor_icon_pngs)
  foreach(size IN LISTS vor_icon_sizes)
    list(APPEND vor_icon_pngs ${vor_icon_dir}/${size}x${size}/apps/${VOR_APP_ID}.png)
  endforeach()
  add_custom_command(OUTPUT ${vor_icon_pngs}
    COMMAND vor_render_icon ${vor_packaging}/linux/${VOR_APP_ID}.svg ${vor_icon_dir}
      ${vor_icon_sizes}
    DEPENDS vor_render_icon ${vor_packaging}/linux/${VOR_APP_ID}.svg
    COMMENT "Drawing the icon's PNG sizes"
    VERBATIM)
  add_custom_target(vor_icons ALL DEPENDS ${vor_icon_pngs})
  install(DIRECTORY ${vor_icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

# --- man pages from the programs' own help ---
set(vor_man_dir ${CMAKE_BINARY_DIR}/man)
function(vor_man_page target name summary see_also)
  set(page ${vor_man_dir}/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vor_man_dir}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${name}
      -DSUMMARY=${summary} -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page} -DSEE_ALSO=${see_also}
      ${ARGN} -P ${vor_packaging}/man_page.cmake
    DEPENDS ${target} ${vor_packaging}/man_page.cmake
    COMMENT "Writing the man page of ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY vor_man_pages ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
vor_man_page(vorisp vorisp "in-system programming for M1..M8 8051-compatible microcontrollers"
  "vorisp-sim(1),vorisp-gui(1)" -DWITH_COMMANDS=ON)
vor_man_page(vorisp-sim vorisp-sim "a simulated VOR-ISP target chip on a pseudo-terminal"
  "vorisp(1)")
if(VOR_BUILD_GUI)
  vor_man_page(vorisp-gui vorisp-gui "the VOR-ISP desktop program" "vorisp(1),vorisp-sim(1)")
endif()
get_property(vor_man_pages GLOBAL PROPERTY vor_man_pages)
add_custom_target(vor_man_pages ALL DEPENDS ${vor_man_pages})

# --- shell completion ---
install(FILES ${vor_packaging}/completion/vorisp.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vorisp)
install(FILES ${vor_packaging}/completion/_vorisp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package (scripts/package) ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorisp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "in-system programming for M1..M8 8051-compatible microcontrollers")
set(CPACK_PACKAGE_DESCRIPTION
  "VOR-ISP programs the M1 to M8 families of 8051-compatible microcontrollers over a serial port, over the chip's USB boot loader, or through an offline programmer board: vorisp (command line), vorisp-gui (desktop program) and vorisp-sim (a simulated chip).")
set(CPACK_PACKAGE_CONTACT "VOR-ISP developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when first needed (dlopen), so dpkg-shlibdeps does not see them: libusb for the USB
# writer, SQLite for the production record, minizip and zlib for the embedded archives, which
# every install should reach; libpq only for a production record kept in PostgreSQL; Qt's
# translations for Qt's own buttons and dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libusb-1.0-0, libsqlite3-0, libminizip1, zlib1g")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpq5, qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sdcc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${vor_packaging}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
