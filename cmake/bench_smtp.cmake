# SMTP sends and POP3 downloads beside Python's smtplib and poplib (bench/smtp/run).
# Needs the test rig (aiosmtpd, Dovecot, test CA), so it builds with PELMORA_TESTING.
if(PELMORA_BENCH AND PELMORA_TESTING)
  add_executable(bench_smtp ${CMAKE_SOURCE_DIR}/bench/smtp/bench_smtp.cpp)
  target_include_directories(bench_smtp PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_smtp PRIVATE pelmora_core pelmora_test_rig)
endif()
