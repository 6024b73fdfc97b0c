# POP3 downloads beside Python's poplib (bench/pop3/run).
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_pop3 ${CMAKE_SOURCE_DIR}/bench/pop3/bench_pop3.cpp
                            ${CMAKE_SOURCE_DIR}/tests/servers/test_ca.cpp)
  target_include_directories(bench_pop3 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_pop3 PRIVATE pelmora_core)
endif()
