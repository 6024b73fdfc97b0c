# Parser and writer throughput beside GMime's bare parse (bench/parse/run). Built from
# the mail sources it measures, so other areas' code does not enter the optimised build.
option(PELMORA_BENCH "Build the benchmarks" OFF)
if(PELMORA_BENCH)
  add_executable(bench_parse
    ${CMAKE_SOURCE_DIR}/bench/parse/bench_parse.cpp
    ${CMAKE_SOURCE_DIR}/src/mime/writer.cpp
    ${PELMORA_PARSER_SOURCES})
  target_include_directories(bench_parse PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bench_parse PRIVATE PkgConfig::DEPS nlohmann_json::nlohmann_json)
endif()
