# `cmake --install` gives the library, the public headers, the CMake package dodaz_asr and the pkg-config file dodaz-asr.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The run path keeps the serial OpenBLAS in use when the system prefers a threaded one. A cross build's library
# folders are the build machine's, which the target does not have.
if(NOT CMAKE_CROSSCOMPILING)
    set_target_properties(dodaz_asr PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
endif()
install(TARGETS dodaz_asr EXPORT dodaz_asr INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/dodaz_asr TYPE INCLUDE)

# The public headers need no other package, so the exported target is the whole configuration file.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dodaz_asr)
install(EXPORT dodaz_asr NAMESPACE dodaz_asr:: FILE dodaz_asrConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(dodaz_asrConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dodaz_asrConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that it holds for any --prefix.
file(RELATIVE_PATH pc_to_libdir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH pc_to_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/dodaz-asr.pc.in dodaz-asr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dodaz-asr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
