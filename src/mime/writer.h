#pragma once
// ExportMessage to MIME bytes with CRLF line ends: one fixed form, byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/export_message.h"

namespace pelmora::mail {

// Whether the Bcc field is written (a sent letter carries its Bcc only in the envelope).
enum class Bcc { Written, Omitted };
// Never fails: what it cannot read it writes in a fixed fallback form.
std::string build_message(const ExportMessage& message, Bcc bcc = Bcc::Written);

// A date-time as the page stores it, read into its fields (the zone kept as written).
struct IsoDate {
  int64_t year = 0;
  uint32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool west = false;  // zone west of UTC
  uint32_t zone_hours = 0, zone_minutes = 0;
};
std::optional<IsoDate> read_iso_date(std::string_view text);
// "Mon" to "Sun" for a date of the proleptic Gregorian calendar.
std::string weekday_name(int64_t year, uint32_t month, uint32_t day);
std::string month_name(uint32_t month);
std::optional<std::string> rfc2822_date(std::string_view text);

std::string format_address(const ExportAddress& address);
std::string join_addresses(const std::vector<ExportAddress>& addresses);
std::string encode_header_value(std::string_view text);
std::string encoded_word(std::string_view chunk);
std::string write_header(std::string_view name, std::string_view value);
std::string boundary_hash(const ExportMessage& message);
std::string base64_wrap76(std::string_view text);
std::string to_crlf(std::string_view text);
// The same bytes as to_crlf(base64_wrap76(base64_encode(bytes))), in one pass over the text.
std::string base64_crlf_lines(std::string_view bytes);
void append_base64_crlf_lines(std::string& out, std::string_view bytes);
std::string default_attachment_name(std::string_view name);

}  // namespace pelmora::mail
