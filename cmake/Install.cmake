# What `cmake --install` lays out: the command, the three shared libraries
# with their version and SONAME, the public headers, the CMake package and the
# pkg-config file, the manual page, the bash completion, the protocol file,
# the LIRC plugin and the docs. Every installed piece finds the others
# relative to itself, so a tree installed under any prefix (or DESTDIR) can be
# moved and still works.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/PublicHeaders.cmake)

# The driver and the platform module carry the major version in their SONAME:
# within 0.x they keep their binary interface (the driver's export list is
# fixed), and a break bumps the major version and their SONAMEs with it. The
# code library's whole surface is public, so it counts its own interface:
# bump IRCODE_SOVERSION whenever a public name or layout of it changes (1:
# its names moved into the ircode namespace).
set(IRLEARNER_SHARED_LIBRARIES irlearner irplatform ircode)
set(IRCODE_SOVERSION 1)
set_target_properties(irlearner irplatform PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(ircode PROPERTIES VERSION ${IRCODE_SOVERSION}.0.0 SOVERSION ${IRCODE_SOVERSION})
set_target_properties(irlearner PROPERTIES EXPORT_NAME learner)
set_target_properties(ircode PROPERTIES EXPORT_NAME codes)
set_target_properties(irplatform PROPERTIES EXPORT_NAME platform)
foreach(library ${IRLEARNER_SHARED_LIBRARIES})
  target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
target_compile_definitions(irlearner_cli PRIVATE IRLEARNER_VERSION="${PROJECT_VERSION}"
                                                IRLEARNER_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}")

# Run paths relative to the file itself ($ORIGIN): the command and the plugin
# find the libraries from where they lie, and the learner finds its siblings
# (a host's run path does not reach a library's own dependencies).
function(irlearner_origin_rpath target from_dir)
  file(RELATIVE_PATH rel ${from_dir} ${CMAKE_INSTALL_FULL_LIBDIR})
  string(REGEX REPLACE "/$" "" rel "${rel}")
  if(rel)
    set(rel /${rel})
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN${rel}")
endfunction()
irlearner_origin_rpath(irlearner_cli ${CMAKE_INSTALL_FULL_BINDIR})
irlearner_origin_rpath(irlearner ${CMAKE_INSTALL_FULL_LIBDIR})
irlearner_origin_rpath(ircode ${CMAKE_INSTALL_FULL_LIBDIR})

# The shipped protocol file, which the code library finds from its own folder.
set(IRLEARNER_PROTOCOL_DIR ${CMAKE_INSTALL_DATADIR}/irlearner)
file(RELATIVE_PATH _protocols_from_library ${CMAKE_INSTALL_FULL_LIBDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/irlearner/irlearner.irp)
target_compile_definitions(ircode PRIVATE IRLEARNER_PROTOCOLS_FROM_LIBRARY="${_protocols_from_library}")
install(FILES ${CMAKE_SOURCE_DIR}/ircode/protocols/irlearner.irp DESTINATION ${IRLEARNER_PROTOCOL_DIR})

install(TARGETS irlearner_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${IRLEARNER_SHARED_LIBRARIES} EXPORT irlearnerTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Header by header from the list, so that a header taken off it is not
# installed from an old staged copy.
foreach(header ${IRLEARNER_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${IRLEARNER_STAGED_INCLUDE_DIR}/irlearner/${header}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/irlearner/${folder})
endforeach()

# The CMake package: find_package(irlearner CONFIG) gives irlearner::learner,
# irlearner::codes and irlearner::platform. The targets file finds the prefix
# from its own folder.
set(IRLEARNER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/irlearner)
install(EXPORT irlearnerTargets NAMESPACE irlearner:: DESTINATION ${IRLEARNER_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/irlearnerConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/irlearnerConfig.cmake INSTALL_DESTINATION ${IRLEARNER_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/irlearnerConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/irlearnerConfig.cmake ${CMAKE_BINARY_DIR}/irlearnerConfigVersion.cmake
        DESTINATION ${IRLEARNER_CMAKE_DIR})

# pkg-config: the prefix is found from the .pc file's own folder.
file(RELATIVE_PATH IRLEARNER_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" IRLEARNER_PC_TO_PREFIX "${IRLEARNER_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/irlearner.pc.in ${CMAKE_BINARY_DIR}/irlearner.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/irlearner.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The manual page and the completion, written by the command from its own
# table of commands.
set(IRLEARNER_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/irlearner.1)
set(IRLEARNER_COMPLETION ${CMAKE_BINARY_DIR}/doc/irlearner.bash)
add_custom_command(
  OUTPUT ${IRLEARNER_MAN_PAGE} ${IRLEARNER_COMPLETION}
  COMMAND $<TARGET_FILE:irlearner_cli> --help-man > ${IRLEARNER_MAN_PAGE}
  COMMAND $<TARGET_FILE:irlearner_cli> --help-completion > ${IRLEARNER_COMPLETION}
  DEPENDS irlearner_cli
  COMMENT "Writing the manual page and the bash completion from the command table")
add_custom_target(irlearner_docs ALL DEPENDS ${IRLEARNER_MAN_PAGE} ${IRLEARNER_COMPLETION})
install(FILES ${IRLEARNER_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${IRLEARNER_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME irlearner)
# The user's docs, with the picture the README shows (the corpus summary is
# for developers of the tree).
file(GLOB IRLEARNER_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
list(REMOVE_ITEM IRLEARNER_DOCS ${CMAKE_SOURCE_DIR}/docs/corpus-summary.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The JSON Schema of everything the command writes as JSON goes with them.
install(FILES ${CMAKE_SOURCE_DIR}/docs/demo-plot.png ${CMAKE_SOURCE_DIR}/docs/irlearner.schema.json ${IRLEARNER_DOCS}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The LIRC plugin, when it was built: into LIRC's plugin folder under our
# prefix (LIRC's own pkg-config answer, with its prefix replaced by ours).
if(TARGET irlearner_lirc)
  find_package(PkgConfig QUIET)
  set(_plugindir ${CMAKE_INSTALL_LIBDIR}/lirc/plugins)
  if(PKG_CONFIG_FOUND)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --define-variable=prefix=${CMAKE_INSTALL_PREFIX}
                            --variable=plugindir lirc-driver OUTPUT_VARIABLE _lirc_plugindir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Relative to the prefix, so that the plugin moves with the tree.
    if(_lirc_plugindir)
      cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${_lirc_plugindir}" NORMALIZE _under_prefix)
      if(_under_prefix)
        cmake_path(RELATIVE_PATH _lirc_plugindir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX})
      endif()
    endif()
    if(_lirc_plugindir)
      set(_plugindir ${_lirc_plugindir})
    endif()
  endif()
  set(IRLEARNER_LIRC_PLUGINDIR ${_plugindir} CACHE PATH "Where the LIRC plugin irlearner.so is installed")
  cmake_path(ABSOLUTE_PATH IRLEARNER_LIRC_PLUGINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE
             _plugindir_full)
  irlearner_origin_rpath(irlearner_lirc ${_plugindir_full})
  install(TARGETS irlearner_lirc LIBRARY DESTINATION ${IRLEARNER_LIRC_PLUGINDIR})
endif()
