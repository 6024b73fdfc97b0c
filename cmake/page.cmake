# The page pipeline: vite build -> pack_page (Brotli, script hashes, inline-script
# refusal) -> generated C++ table -> the pelmora_page_files library the program links.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
find_package(OpenSSL REQUIRED)

add_executable(pack_page
  ${CMAKE_SOURCE_DIR}/tools/pack_page/main.cpp
  ${CMAKE_SOURCE_DIR}/src/page/page_scan.cpp
  ${CMAKE_SOURCE_DIR}/src/support/base64.cpp
  ${CMAKE_SOURCE_DIR}/src/support/text.cpp)
target_include_directories(pack_page PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(pack_page PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto Threads::Threads)

# Packs a built page folder into a library defining embedded_page_files().
function(pelmora_packed_page target dist_dir stamp)
  set(generated ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND pack_page ${dist_dir} ${generated}
    DEPENDS pack_page ${stamp}
    COMMENT "Packing the page files of ${dist_dir}"
    VERBATIM)
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${generated})
  target_link_libraries(${target} PUBLIC pelmora_core)
  # The table holds each file as one long string literal.
  target_compile_options(${target} PRIVATE -Wno-overlength-strings)
endfunction()

# The page as built by Vite, into the build folder (a release and a test build never
# share one dist). PELMORA_PAGE_DIST uses an already built folder instead.
set(PELMORA_PAGE_DIST "" CACHE PATH "A built page folder to embed instead of running vite build")
if(PELMORA_PAGE_DIST)
  file(GLOB_RECURSE PAGE_DIST_FILES CONFIGURE_DEPENDS ${PELMORA_PAGE_DIST}/*)
  set(PAGE_DIST ${PELMORA_PAGE_DIST})
  set(PAGE_STAMP ${PAGE_DIST_FILES})
else()
  set(PAGE_DIST ${CMAKE_BINARY_DIR}/page/dist)
  set(PAGE_STAMP ${CMAKE_BINARY_DIR}/page/dist.stamp)
  file(GLOB UI_TOP LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
  set(UI_INPUTS)
  foreach(entry ${UI_TOP})
    get_filename_component(entry_name ${entry} NAME)
    if(entry_name MATCHES "^(node_modules|dist|e2e|coverage)$" OR entry_name MATCHES "\\.tsbuildinfo$")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE entry_files CONFIGURE_DEPENDS ${entry}/*)
      list(FILTER entry_files EXCLUDE REGEX "\\.test\\.tsx?$")
      list(APPEND UI_INPUTS ${entry_files})
    else()
      list(APPEND UI_INPUTS ${entry})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${PAGE_STAMP}
    COMMAND npx --no-install vite build --outDir ${PAGE_DIST} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
    DEPENDS ${UI_INPUTS}
    COMMENT "Building the page (vite build)"
    VERBATIM)
endif()

pelmora_packed_page(pelmora_page_files ${PAGE_DIST} "${PAGE_STAMP}")

if(PELMORA_TESTING)
  # The packer end to end: a small page packed, compiled and served back.
  set(FIXTURE_DIST ${CMAKE_SOURCE_DIR}/tests/data/page/dist)
  file(GLOB_RECURSE FIXTURE_DIST_FILES CONFIGURE_DEPENDS ${FIXTURE_DIST}/*)
  pelmora_packed_page(packed_page_fixture ${FIXTURE_DIST} "${FIXTURE_DIST_FILES}")
  add_executable(test_packed_page ${CMAKE_SOURCE_DIR}/tests/page/packed_page_check.cpp)
  target_link_libraries(test_packed_page PRIVATE packed_page_fixture OpenSSL::Crypto GTest::gtest_main)
  target_compile_definitions(test_packed_page PRIVATE
    PELMORA_FIXTURE_DIST="${FIXTURE_DIST}")
  gtest_discover_tests(test_packed_page DISCOVERY_TIMEOUT 60)

  # A page with inline script must stop the build.
  foreach(bad inline_script inline_handler)
    add_test(NAME pack_page_refuses_${bad}
      COMMAND sh -c [=[out=$("$0" "$1" "$2" 2>&1); rc=$?; echo "$out"; [ $rc -eq 1 ] && [ ! -e "$2" ] && echo "$out" | grep -q "inline script refused"]=]
        $<TARGET_FILE:pack_page> ${CMAKE_SOURCE_DIR}/tests/data/page/${bad}
        ${CMAKE_BINARY_DIR}/generated/refused_${bad}.cpp)
  endforeach()
endif()
