# Installing like a desktop program: both programs under bin/, a menu entry,
# the icon, the man pages and share/doc/charpos (copyright, changelog, README,
# docs/, examples); `cpack -G DEB` makes the same tree into an i386 Debian package.
#
# Nothing is stripped: the symbols stay for profilers and for reading the
# candidates' code back. (The version section that the tool reads from its own
# executable is part of the loaded image and would survive strip as well.)
include(GNUInstallDirs)

# Install and cpack take what is built and build nothing themselves: the
# package check runs cpack inside the test run, where a rebuild would relink
# test programs under the tests still running them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS charpos charpos-cpuinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/charpos.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/${size}x${size}/charpos.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# --- the documentation: man pages made from --help, and /usr/share/doc ------
# The man pages are the programs' own --help texts, formatted by help2man, so
# they cannot drift from what the programs say.
set(CHARPOS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CHARPOS_PACKAGE_VERSION ${CHARPOS_VERSION}-${PROJECT_VERSION_TWEAK})
set(DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(WARNING "help2man not found (scripts/install-deps.sh installs it): no man pages, and the package lacks them")
else()
  # charpos-cpuinfo has no --version and writes its help to standard error.
  set(man_charpos "--name=validate and benchmark CharPos string routines")
  set(man_charpos-cpuinfo "--name=what CharPos makes of this processor" --no-discard-stderr
                          --version-string=${CHARPOS_VERSION})
  set(man_pages)
  foreach(program charpos charpos-cpuinfo)
    add_custom_command(OUTPUT ${DOC_BUILD_DIR}/${program}.1.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${DOC_BUILD_DIR}
                       COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                               ${HELP2MAN} --no-info --section=1 ${man_${program}}
                               --output=${DOC_BUILD_DIR}/${program}.1 $<TARGET_FILE:${program}>
                       COMMAND gzip -9nf ${DOC_BUILD_DIR}/${program}.1
                       DEPENDS ${program}
                       COMMENT "Making the man page ${program}.1 from ${program} --help"
                       VERBATIM)
    list(APPEND man_pages ${DOC_BUILD_DIR}/${program}.1.gz)
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in ${DOC_BUILD_DIR}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${DOC_BUILD_DIR}/changelog.Debian.gz
                   COMMAND gzip -9nkf ${DOC_BUILD_DIR}/changelog.Debian
                   DEPENDS ${DOC_BUILD_DIR}/changelog.Debian
                   VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${DOC_BUILD_DIR}/changelog.Debian.gz)

set(CHARPOS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/charpos)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright ${CMAKE_CURRENT_SOURCE_DIR}/README.md
              ${DOC_BUILD_DIR}/changelog.Debian.gz
        DESTINATION ${CHARPOS_DOC_DIR})
# The guides the README links to, beside it, so that its links hold.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/ DESTINATION ${CHARPOS_DOC_DIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# As documents, not as programs: build.sh is run with sh, as the README says.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/README.md ${CMAKE_CURRENT_SOURCE_DIR}/examples/build.sh
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/charpos_example.c ${CMAKE_CURRENT_SOURCE_DIR}/examples/charpos_example.S
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/charpos_example.asm
        DESTINATION ${CHARPOS_DOC_DIR}/examples)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME charpos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charpos)
set(CPACK_PACKAGE_VERSION ${CHARPOS_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "validation and benchmark tool for CharPos string routines")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Validates and times eighty implementations of one small string routine\n"
       "(C++ and x86 assembly, four alignment copies each), and your own ones from\n"
       "32-bit shared objects, and writes validation and benchmark reports.")
set(CPACK_PACKAGE_CONTACT "CharPos maintainers <maintainers@charpos.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PROJECT_VERSION_TWEAK})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The packages of the i386 libraries the executables link (built against
# Qt 6.4.2; the platform plugins, xcb and offscreen, come with libqt6gui6),
# and the fonts the window asks for. In an i386 package plain names mean the
# i386 packages.
set(charpos_depends
    "libc6 (>= 2.34)" "libstdc++6 (>= 11)" "libgcc-s1 (>= 3.0)"
    "libqt6core6 (>= 6.4.2)" "libqt6gui6 (>= 6.4.2)" "libqt6widgets6 (>= 6.4.2)" "libqt6printsupport6 (>= 6.4.2)"
    "libqt6charts6 (>= 6.4.2)"
    fonts-liberation)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${charpos_depends})
include(CPack)

# The package made and its programs started from the unpacked tree.
add_test(NAME packaging.install-and-deb
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND}
                 ${CMAKE_CPACK_COMMAND})
set_tests_properties(packaging.install-and-deb PROPERTIES TIMEOUT 600 LABELS packaging)
