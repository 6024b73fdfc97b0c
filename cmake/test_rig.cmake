# The reusable test rig of tests/servers/ (scripted loopback servers, test CA,
# keyring session), linked into every test program.
if(PELMORA_TESTING)
  file(GLOB TEST_RIG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/servers/*.cpp)
  add_library(pelmora_test_rig STATIC ${TEST_RIG_SOURCES})
  target_include_directories(pelmora_test_rig PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(pelmora_test_rig PUBLIC pelmora_core)

  # The test programs are made after this file is read: link them at the end.
  function(pelmora_link_test_rig)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      if(target MATCHES "^test_")
        target_link_libraries(${target} PRIVATE pelmora_test_rig)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelmora_link_test_rig)
endif()

# The keyring tests run once more inside a private session with gnome-keyring.
if(PELMORA_TESTING)
  function(pelmora_add_keyring_test)
    if(TARGET test_platform)
      add_test(NAME platform.secret_service
               COMMAND ${CMAKE_SOURCE_DIR}/tests/servers/with-keyring $<TARGET_FILE:test_platform>
                       --gtest_filter=SecretKeyringTest.*)
      set_tests_properties(platform.secret_service PROPERTIES TIMEOUT 120)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelmora_add_keyring_test)
endif()
