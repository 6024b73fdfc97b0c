# The real clamd listens on the one port the scanner uses: its tests run as one
# CTest entry holding the lock on that port.
if(PELMORA_TESTING)
  function(pelmora_add_clamd_test)
    if(TARGET test_scan)
      add_test(NAME scan.clamd COMMAND $<TARGET_FILE:test_scan> --gtest_filter=RealClamd.*)
      set_tests_properties(scan.clamd PROPERTIES
        RESOURCE_LOCK port-3310 TIMEOUT 300
        ENVIRONMENT "PELMORA_CLAMD_FIXTURE=1;PELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelmora_add_clamd_test)
endif()

# The file commands through the command runner, as the page would call them.
if(PELMORA_TESTING)
  add_test(NAME files.pelmora_cmd
    COMMAND /bin/bash ${CMAKE_SOURCE_DIR}/tests/files/pelmora_cmd_files.sh $<TARGET_FILE:pelmora-cmd>)
endif()
