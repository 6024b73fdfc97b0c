# Parser and writer throughput beside GMime's bare parse (bench/parse/run).
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_parse ${CMAKE_SOURCE_DIR}/bench/parse/bench_parse.cpp)
  target_link_libraries(bench_parse PRIVATE pelmora_core)
endif()
