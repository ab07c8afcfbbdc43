# The Debian package (`make package`): CPack's DEB generator over the tree
# installed under the configured prefix (/usr for a package). Dependencies
# come from the shared libraries through dpkg-shlibdeps; the package has no
# maintainer scripts, only dpkg's ldconfig trigger (DebPackageScripts.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME irlearner)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "irlearner developers")
set(CPACK_PACKAGE_CONTACT "irlearner developers <irlearner@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "driver library, simulator and command for serial infrared learners
irlearner detects a serial infrared learner, learns remote-control codes with
it, sends codes through it and upgrades its firmware. It holds the driver
library (libirlearner), the code library (libircode: signals, file formats,
IRP protocols) with their headers, CMake package and pkg-config file, the
irlearner command with a built-in simulated learner, and a LIRC plugin.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# lircd loads the plugin; the command and the libraries work without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS lirc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebPackageFiles.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebPackageScripts.cmake)
set(CPACK_IRLEARNER_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
