set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")

add_compile_options(-Wall -Wextra -ffunction-sections -fdata-sections -fno-semantic-interposition)
# Models depend on how the front ends round; a fused multiply-add would make that differ between processors.
add_compile_options(-ffp-contract=off)
if(DODAZ_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()
if(DODAZ_SANITIZE)
    add_compile_options(-fsanitize=${DODAZ_SANITIZE} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${DODAZ_SANITIZE})
endif()

if(DODAZ_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
        message(FATAL_ERROR "DODAZ_FUZZ needs clang")
    endif()
    # Coverage for libFuzzer in every object; only the fuzz programs link its driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
