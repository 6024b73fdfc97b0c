#pragma once
// Short clocks for one test against a slow or hostile server: each read may wait 2 s and an
// exchange "second" lasts 10 ms, so a 60 s deadline passes in 0.6 s. Put back on leaving,
// whatever the test throws.
#include <chrono>

#include "net/connection.h"

namespace pelmora::testing {

struct ShortClocks {
  ShortClocks() {
    mail::set_io_timeout_for_tests(std::chrono::seconds(2));
    mail::set_exchange_second_for_tests(std::chrono::milliseconds(10));
  }
  ~ShortClocks() {
    mail::set_io_timeout_for_tests(std::chrono::milliseconds(0));
    mail::set_exchange_second_for_tests(std::chrono::milliseconds(0));
  }
  ShortClocks(const ShortClocks&) = delete;
  ShortClocks& operator=(const ShortClocks&) = delete;
};

}  // namespace pelmora::testing
