#pragma once
// A write-only GMime stream that appends to a std::string, so decoded parts land in
// their final string without passing through a memory stream's byte array first.
#include <gmime/gmime.h>

#include <string>

namespace pelmora::mail {

// A new stream (one reference) appending to `sink`, which must outlive it.
GMimeStream* string_sink_stream_new(std::string& sink);

}  // namespace pelmora::mail
