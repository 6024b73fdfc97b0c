# Test-build tools: pelmora-cmd runs one command without a window; pelmora-sql-bridge
# puts the SQL service on stdin/stdout for the page's database tests.
if(PELMORA_TESTING)
  add_library(pelmora_headless STATIC
    ${CMAKE_SOURCE_DIR}/src/testing/headless.cpp
    ${CMAKE_SOURCE_DIR}/src/testing/runner_keyring.cpp)
  target_link_libraries(pelmora_headless PUBLIC pelmora_core)

  add_executable(pelmora-cmd ${CMAKE_SOURCE_DIR}/src/testing/cmd_main.cpp)
  target_link_libraries(pelmora-cmd PRIVATE pelmora_headless)

  add_executable(pelmora-sql-bridge ${CMAKE_SOURCE_DIR}/src/testing/sql_bridge_main.cpp)
  target_link_libraries(pelmora-sql-bridge PRIVATE pelmora_core)

  add_executable(test_headless ${CMAKE_SOURCE_DIR}/tests/app/headless_check.cpp)
  target_include_directories(test_headless PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_headless PRIVATE pelmora_headless GTest::gtest_main)
  gtest_discover_tests(test_headless DISCOVERY_TIMEOUT 60)

  add_test(NAME pelmora_cmd_runner
    COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/app/pelmora_cmd_test.sh
      $<TARGET_FILE:pelmora-cmd> $<TARGET_FILE:pelmora-sql-bridge>)

  # The runner against a real gnome-keyring in a private D-Bus session.
  add_test(NAME pelmora_cmd_keyring
    COMMAND ${CMAKE_SOURCE_DIR}/tests/servers/with-keyring /bin/bash
      ${CMAKE_SOURCE_DIR}/tests/app/pelmora_cmd_keyring_test.sh $<TARGET_FILE:pelmora-cmd>)
endif()

# The layer boundary of src/, checked by the same script as the lint.
if(PELMORA_TESTING)
  add_test(NAME lint.include_boundaries COMMAND ${CMAKE_SOURCE_DIR}/scripts/lint-cpp --includes-only)
endif()
