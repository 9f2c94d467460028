# Installing like a Linux program: "cmake --install" and the Debian package that scripts/package
# makes with CPack. The programs, the udev rule for the USB writer, the desktop entry with its
# icons, the MIME type of projects and the AppStream metainfo, the man pages, bash and zsh
# completion, the copyright file and the changelog. vorisp-release is not installed: vorisp and
# vorisp-gui carry it in their archive.
include(GNUInstallDirs)

set(VOR_APP_ID org.vorisp.VorIsp)
set(vor_packaging ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS vorisp vorisp-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VOR_BUILD_GUI)
  install(TARGETS vorisp-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# udev reads /usr/lib/udev/rules.d (the package's place) and /etc/udev/rules.d (the local
# administrator's), never /usr/local: a /usr/local install puts the rule into /etc. Any other
# prefix keeps it under the prefix, and the install says how to link it. Empty settings follow
# the prefix, also when it changes later.
set(VOR_UDEV_RULE_DIR "" CACHE STRING
  "Where the udev rule for the USB writer is installed (relative: under the prefix; empty: by the prefix)")
if(VOR_UDEV_RULE_DIR)
  set(vor_udev_dir "${VOR_UDEV_RULE_DIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(vor_udev_dir "/etc/udev/rules.d")
else()
  set(vor_udev_dir "lib/udev/rules.d")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/60-vorisp.rules DESTINATION ${vor_udev_dir})
if(NOT IS_ABSOLUTE "${vor_udev_dir}" AND NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(CODE "message(STATUS \"udev does not read \${CMAKE_INSTALL_PREFIX}/${vor_udev_dir}: \"
    \"for the USB writer, link the rule: sudo ln -s \"
    \"\${CMAKE_INSTALL_PREFIX}/${vor_udev_dir}/60-vorisp.rules /etc/udev/rules.d/\")")
endif()

# --- the desktop entry, its icons and the AppStream metainfo ---
if(VOR_BUILD_GUI)
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Project files (.vor) with the program's icon; opening one runs the desktop entry's --open.
  install(FILES ${vor_packaging}/linux/${VOR_APP_ID}.mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${VOR_APP_ID}.xml)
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

# --- man pages, written by hand (packaging/man), compressed as Debian wants them ---
# gzip -n: no name or time in the header, so the bytes depend on the page only.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(vor_man_dir ${CMAKE_BINARY_DIR}/man)
set(vor_man_names vorisp vorisp-sim)
if(VOR_BUILD_GUI)
  list(APPEND vor_man_names vorisp-gui)
endif()
set(vor_man_pages)
foreach(name IN LISTS vor_man_names)
  set(page ${vor_man_dir}/${name}.1)
  configure_file(${vor_packaging}/man/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${page}
    DEPENDS ${page}
    COMMENT "Compressing the man page of ${name}"
    VERBATIM)
  list(APPEND vor_man_pages ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(vor_man_pages ALL DEPENDS ${vor_man_pages})

# --- shell completion ---
install(FILES ${vor_packaging}/completion/vorisp.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vorisp)
# zsh's $fpath has vendor-completions for the distribution's packages and site-functions for
# /usr/local (and zsh's own prefix).
set(VOR_ZSH_COMPLETION_DIR "" CACHE STRING
  "Where the zsh completion is installed (relative: under the prefix; empty: by the prefix)")
if(VOR_ZSH_COMPLETION_DIR)
  set(vor_zsh_dir "${VOR_ZSH_COMPLETION_DIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(vor_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
else()
  set(vor_zsh_dir "${CMAKE_INSTALL_DATADIR}/zsh/site-functions")
endif()
install(FILES ${vor_packaging}/completion/_vorisp DESTINATION ${vor_zsh_dir})
if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?$")
  install(CODE "message(STATUS \"zsh reads completions from \$fpath: add \"
    \"\${CMAKE_INSTALL_PREFIX}/${vor_zsh_dir} to it in ~/.zshrc\")")
endif()

# --- documents: the README, the copyright file (machine-readable, as Debian has it) and the
# changelog (gzip -n, as for the man pages) ---
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${vor_packaging}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(vor_changelog ${CMAKE_BINARY_DIR}/changelog)
configure_file(${vor_packaging}/debian/changelog ${vor_changelog} COPYONLY)
add_custom_command(OUTPUT ${vor_changelog}.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${vor_changelog}
  DEPENDS ${vor_changelog}
  VERBATIM)
add_custom_target(vor_changelog ALL DEPENDS ${vor_changelog}.gz)
install(FILES ${vor_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package (scripts/package) ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorisp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "in-system programming for M1..M8 8051-compatible microcontrollers")
# The extended description (CPack puts the summary above it): lines within Debian's 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "VOR-ISP programs the M1 to M8 families of 8051-compatible microcontrollers
through their boot loader: over a serial port, over the VOR USB Writer, or
through an offline programmer board (B2, B3). It identifies the chip, trims
its RC oscillator, erases, programs code and EEPROM data and writes the
hardware options.

The package holds vorisp (the command line, for production lines and IDEs),
vorisp-gui (the desktop program) and vorisp-sim (a simulated chip on a
pseudo-terminal, to try everything without hardware).")
set(CPACK_PACKAGE_CONTACT "VOR-ISP developers <developers@vorisp.org>")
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
