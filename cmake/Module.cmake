# dodaz_add_module(<folder> SOURCES <file>... [DEPENDS <target>...])
#
# Makes the static library dodaz::<folder> of one folder of src/ and enters it into the shared library.
# DEPENDS names exactly what the folder includes.
function(dodaz_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(dodaz_${name} STATIC ${ARG_SOURCES})
    add_library(dodaz::${name} ALIAS dodaz_${name})
    target_include_directories(dodaz_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(dodaz_${name} PUBLIC ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY DODAZ_MODULES dodaz_${name})
endfunction()

# dodaz_add_test(<name> LABEL <label>... SOURCES <file>... DEPENDS <target>... [THREADS <case>...])
#
# Makes the GoogleTest program <name>_test and gives each of its cases to ctest. THREADS names the cases, as
# Suite.Case with * for any text, that start a thread or run their own program again: they get the label threads
# too, which the emulated run of a cross build leaves out. A case named after a - is taken back out of the ones
# before it.
function(dodaz_add_test name)
    cmake_parse_arguments(ARG "" "" "LABEL;SOURCES;DEPENDS;THREADS" ${ARGN})
    add_executable(${name}_test ${ARG_SOURCES})
    target_link_libraries(${name}_test PRIVATE ${ARG_DEPENDS} dodaz_test_support GTest::gmock_main)
    gtest_discover_tests(${name}_test
        TEST_PREFIX ${name}. TEST_LIST ${name}_cases NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

    # As regular expressions for whole ctest names, in bracket arguments, which keep them as they stand.
    set(threaded "")
    set(unthreaded "")
    foreach(case IN LISTS ARG_THREADS)
        set(into threaded)
        if(case MATCHES "^-")
            set(into unthreaded)
            string(SUBSTRING ${case} 1 -1 case)
        endif()
        string(REPLACE "." "\\." case ${case})
        string(REPLACE "*" ".*" case ${case})
        string(APPEND ${into} " [==[^${name}\\.${case}$]==]")
    endforeach()

    # gtest_discover_tests cannot pass a list of labels on, so ctest sets them when it reads the cases.
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/test_labels.cmake.in ${labels} @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
