# The soak: hours of audio, or thousands of cycles of engines' lives. `soak --help` tells how to run it long.
add_executable(soak soak.cpp soak_cycles.cpp soak_stream.cpp process_probe.cpp)
target_include_directories(soak PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# It links the engine's modules, as the stream counts what the composite takes.
target_link_libraries(soak PRIVATE dodaz::engine dodaz_sample_support dodaz_test_support)

# The short form: two minutes of audio in each scene, and a hundred cycles. They check the wake-ups, hangs and leaks only.
foreach(scene 401 405)
    add_test(NAME soak.stream_${scene} COMMAND soak stream --scene ${scene} --minutes 2 --no-growth-check)
    set_tests_properties(soak.stream_${scene} PROPERTIES LABELS "soak;threads")
endforeach()
add_test(NAME soak.cycles COMMAND soak cycles --cycles 100)
set_tests_properties(soak.cycles PROPERTIES LABELS "soak;threads")
