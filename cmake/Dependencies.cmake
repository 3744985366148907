# Defines the targets Threads::Threads, JsonCpp::JsonCpp, OpenFst::fst and OpenBLAS::OpenBLAS.
find_package(Threads REQUIRED)
find_package(jsoncpp REQUIRED)

find_path(OPENFST_INCLUDE_DIR fst/fstlib.h REQUIRED)
find_library(OPENFST_LIBRARY fst REQUIRED)
add_library(OpenFst::fst UNKNOWN IMPORTED)
set_target_properties(OpenFst::fst PROPERTIES
    IMPORTED_LOCATION ${OPENFST_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OPENFST_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "${CMAKE_DL_LIBS}")

# OpenFst 1.8 renamed its flags from FLAGS_x to FST_FLAGS_x, and no macro tells its version.
file(STRINGS ${OPENFST_INCLUDE_DIR}/fst/flags.h openfst_prefixed_flags REGEX "FST_FLAGS_")
if(openfst_prefixed_flags)
    set_property(TARGET OpenFst::fst PROPERTY INTERFACE_COMPILE_DEFINITIONS DODAZ_OPENFST_PREFIXED_FLAGS)
endif()

# The library must start no threads in its host, so the serial build is preferred where several are installed.
find_path(OPENBLAS_INCLUDE_DIR cblas.h PATH_SUFFIXES openblas-serial openblas REQUIRED)
find_library(OPENBLAS_LIBRARY openblas PATH_SUFFIXES openblas-serial REQUIRED)
add_library(OpenBLAS::OpenBLAS UNKNOWN IMPORTED)
set_target_properties(OpenBLAS::OpenBLAS PROPERTIES
    IMPORTED_LOCATION ${OPENBLAS_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OPENBLAS_INCLUDE_DIR})
