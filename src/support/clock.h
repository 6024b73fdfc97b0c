#pragma once
#include <cstdint>

namespace pelmora {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t now_ms() = 0;  // Unix time in milliseconds
};

}  // namespace pelmora
