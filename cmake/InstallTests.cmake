# The installed tree's tests (tests/install/InstallTest.sh): one installation
# into a DESTDIR, moved, that the other checks share.
find_program(IRLEARNER_BASH bash)
if(NOT IRLEARNER_BASH OR IRLEARNER_SANITIZE OR IRLEARNER_FUZZ)
  return() # a host is built without the sanitizer runtime the libraries need
endif()
set(_script ${CMAKE_SOURCE_DIR}/tests/install/InstallTest.sh)
set(_work ${CMAKE_BINARY_DIR}/install-test)
add_test(NAME install.stage COMMAND ${IRLEARNER_BASH} ${_script} ${CMAKE_BINARY_DIR} ${_work} stage)
set_tests_properties(install.stage PROPERTIES FIXTURES_SETUP irlearner_installed TIMEOUT 120)
foreach(check headers consumer-cmake consumer-pkgconfig manpage completion)
  add_test(NAME install.${check} COMMAND ${IRLEARNER_BASH} ${_script} ${CMAKE_BINARY_DIR} ${_work} ${check})
  set_tests_properties(install.${check} PROPERTIES FIXTURES_REQUIRED irlearner_installed TIMEOUT 120)
endforeach()
