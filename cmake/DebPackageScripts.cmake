# CPack post-build script. CPack writes a postinst and a postrm that call
# ldconfig for libraries in /usr/lib; dpkg's ldconfig trigger (packaging/
# triggers) does that job, so the package is rebuilt without the two scripts.
foreach(_deb ${CPACK_PACKAGE_FILES})
  set(_root ${_deb}.root)
  file(REMOVE_RECURSE ${_root})
  execute_process(COMMAND dpkg-deb -R ${_deb} ${_root} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${_root}/DEBIAN/postinst ${_root}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${_root} ${_deb} OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_root})
endforeach()
