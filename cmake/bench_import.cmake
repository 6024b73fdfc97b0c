# Import and export throughput beside GMime's bare parse (bench/import/run).
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_import ${CMAKE_SOURCE_DIR}/bench/import/bench_import.cpp)
  target_link_libraries(bench_import PRIVATE pelmora_core)
endif()
