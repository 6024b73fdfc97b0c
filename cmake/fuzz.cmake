# The parser's libFuzzer target. Built only by clang, in its own build folder
# (scripts/test.d/fuzz-parser configures one with -DPELMORA_FUZZ=ON).
option(PELMORA_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(PELMORA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(fuzz_parser
    ${CMAKE_SOURCE_DIR}/tests/mime/fuzz/parser_fuzz.cpp
    ${PELMORA_PARSER_SOURCES})
  target_include_directories(fuzz_parser PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(fuzz_parser PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(fuzz_parser PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_parser PRIVATE PkgConfig::DEPS nlohmann_json::nlohmann_json)
endif()
