# Installing like a desktop program: both programs under bin/, a menu entry and
# the icon; `cpack -G DEB` makes the same tree into an i386 Debian package.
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charpos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "validation and benchmark tool for CharPos string routines")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Validates and times eighty implementations of one small string routine (C++ and x86 assembly, "
       "four alignment copies each) and writes validation and benchmark reports.")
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
