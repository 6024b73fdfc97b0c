#pragma once
// PELMORA_START_TRACE=1 prints the start's steps on stderr with the seconds since the
// process began, so a slow start can be taken apart without a special build.

namespace pelmora::shell {

// Prints "start +S.SSS s: <step>" when the variable is set; nothing otherwise. Any thread.
void trace_start_step(const char* step);

}  // namespace pelmora::shell
