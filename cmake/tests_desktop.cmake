if(PELMORA_TESTING)
  # Presence and window placement against a real X server with a real window manager.
  add_test(NAME desktop.x11
    COMMAND ${CMAKE_SOURCE_DIR}/tests/servers/desktop/with-x11 $<TARGET_FILE:test_desktop> --gtest_filter=Desktop*)
  set_tests_properties(desktop.x11 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
