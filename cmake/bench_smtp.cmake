# SMTP sends beside Python's smtplib (bench/smtp/run).
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_smtp ${CMAKE_SOURCE_DIR}/bench/smtp/bench_smtp.cpp
                            ${CMAKE_SOURCE_DIR}/tests/servers/test_ca.cpp
                            ${CMAKE_SOURCE_DIR}/tests/servers/loopback_server.cpp)
  target_include_directories(bench_smtp PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_smtp PRIVATE pelmora_core)
endif()
