# IMAP sync against a local Dovecot beside mbsync (bench/imap/run).
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_imap_sync ${CMAKE_SOURCE_DIR}/bench/imap/bench_imap_sync.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/servers/test_ca.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/servers/loopback_server.cpp)
  target_include_directories(bench_imap_sync PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_imap_sync PRIVATE pelmora_core)
endif()
