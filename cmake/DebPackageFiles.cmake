# CPack pre-build script: the files every Debian package carries in its doc
# folder (the copyright and the Debian changelog), added to the staged tree,
# its manual pages compressed and its programs without the compiler notes.
file(GLOB_RECURSE _staged_readme ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/irlearner/README.md)
if(NOT _staged_readme)
  message(FATAL_ERROR "no staged share/doc/irlearner under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
list(GET _staged_readme 0 _readme)
get_filename_component(_docdir ${_readme} DIRECTORY)
file(COPY ${CPACK_IRLEARNER_SOURCE_DIR}/packaging/copyright DESTINATION ${_docdir})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP _epoch "%s" UTC)
endif()
execute_process(COMMAND date -u -R -d @${_epoch} OUTPUT_VARIABLE _date OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${_docdir}/changelog.Debian
     "irlearner (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
     "  * Package built from the irlearner tree with CPack.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${_date}\n")
execute_process(COMMAND gzip -9nf ${_docdir}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
# Debian ships manual pages compressed.
file(GLOB_RECURSE _pages ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9])
foreach(_page ${_pages})
  execute_process(COMMAND gzip -9nf ${_page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The compiler's version notes (.comment) are of no use in a package.
file(GLOB_RECURSE _elf ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/* ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.so.*.*
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.so)
foreach(_file ${_elf})
  if(IS_SYMLINK ${_file})
    continue()
  endif()
  execute_process(COMMAND strip --remove-section=.comment ${_file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
