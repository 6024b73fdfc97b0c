/*
 * Turns an ExportMessage into MIME text: address, subject, date and thread headers first, then a
 * body whose shape depends on whether there is HTML and whether there are attachments.
 * build_message drives it, passing one output string to the part writers, which append to it.
 * Header values are put on one line or encoded before write_header, which folds them and adds the
 * line end. Each part must end in CRLF, because the boundary lines are appended straight after it.
 * Boundaries and the fallback Message-ID come from a hash of date and subject, so the same message
 * gives the same bytes.
 */
#include "mime/writer.h"

#include <cstdio>

#include "mime/mime_codec.h"

namespace pelmora::mail {

namespace {

constexpr const char* kMessageIdDomain = "pelmora.invalid";
// RFC 5322 section 2.1.1: no line may be longer than 998 octets.
constexpr size_t kMaxLine = 998;

// The OR of all bytes keeps bit 7 if a single byte had it set. Empty text counts as ASCII.
bool is_ascii(std::string_view text) {
  unsigned char any = 0;
  for (unsigned char c : text) any |= c;  // no early exit: the compiler reads this in wide steps
  return any < 0x80;
}

bool is_wsp(char c) { return c == ' ' || c == '\t'; }

// Line breaks in the message's own data become spaces, so no field can be added.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string trim_line_space(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (is_wsp(s[a]) || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (is_wsp(s[b - 1]) || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// Lengths leave out the CRLF itself, so a line of exactly 998 octets passes. Only CRLF ends a line
// here, so the text must have gone through to_crlf first.
bool has_long_line(std::string_view crlf_text) {
  size_t start = 0;
  while (start <= crlf_text.size()) {
    size_t end = crlf_text.find("\r\n", start);
    size_t len = (end == std::string_view::npos ? crlf_text.size() : end) - start;
    if (len > kMaxLine) return true;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return false;
}

// A run of text without white space too long to fold within one line.
bool has_unfoldable_run(std::string_view text) {
  size_t run = 0;
  for (char c : text) {
    run = is_wsp(c) ? 0 : run + 1;
    // The limit of 898 leaves 100 octets of the line for the field name and what else stands
    // beside the run.
    if (run > kMaxLine - 100) return true;
  }
  return false;
}

// Folds physical lines longer than 998 octets before white space where it can.
std::string fold_long_lines(const std::string& header) {
  std::string out;
  size_t line_start = 0;
  for (size_t i = 0; i < header.size(); ++i) {
    out += header[i];
    if (header[i] == '\n') {
      line_start = out.size();
      continue;
    }
    // Runs as soon as the 999th octet of a line is added, so the fold looks back for the last
    // space or tab already written.
    if (out.size() - line_start > kMaxLine) {
      size_t fold = out.rfind(' ', out.size() - 1);
      size_t tab = out.rfind('\t', out.size() - 1);
      if (tab != std::string::npos && (fold == std::string::npos || tab > fold)) fold = tab;
      // Refuses white space at the start of the current line or on an earlier one. Folding there
      // again would leave an empty line, which ends the header block. With no usable place the
      // line stays long.
      if (fold != std::string::npos && fold > line_start + 1) {
        out.insert(fold, "\r\n");
        // The white space itself moves to the new line, where it marks a continuation; counting
        // restarts at it.
        line_start = fold + 2;
      }
    }
  }
  return out;
}

// Characters that are special in an address would split or end the name, so such a name is quoted:
// Perez, Ana becomes "Perez, Ana". Inside the quotes a quote or backslash gets a backslash before
// it.
std::string quote_if_needed(const std::string& name) {
  static const std::string_view specials = "()<>[]:;@\\,.\"";
  if (name.find_first_of(specials) == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A name inside a quoted parameter value: quotes and backslashes escaped.
std::string quoted_param(std::string_view encoded) {
  std::string out;
  for (char c : encoded) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The parts are appended to the message as they are written: a letter of megabytes is
// not built piece by piece and then copied whole once more.
void append_text_part(std::string& out, std::string_view text) {
  out += write_header("Content-Type", "text/plain; charset=\"utf-8\"");
  // Plain 7bit needs both ASCII bytes and lines of at most 998 octets; when either fails, the
  // original text goes out in base64, its line ends untouched.
  if (is_ascii(text)) {
    std::string crlf = to_crlf(text);
    if (!has_long_line(crlf)) {
      out += write_header("Content-Transfer-Encoding", "7bit");
      out += "\r\n";
      out += crlf;
      return;
    }
  }
  out += write_header("Content-Transfer-Encoding", "base64");
  out += "\r\n";
  append_base64_crlf_lines(out, text);
}

// Base64 without a test, so neither long markup lines nor non-ASCII bytes matter.
void append_html_part(std::string& out, std::string_view html) {
  out += write_header("Content-Type", "text/html; charset=\"utf-8\"");
  out += write_header("Content-Transfer-Encoding", "base64");
  out += "\r\n";
  append_base64_crlf_lines(out, html);
}

// Carries no leading CRLF: the text before it must already end a line, or the boundary would not
// be recognised.
std::string delimiter(const std::string& boundary) { return "--" + boundary + "\r\n"; }
std::string closing(const std::string& boundary) { return "--" + boundary + "--\r\n"; }

// The text and the HTML side by side under `boundary`, its header included.
void append_alternative(std::string& out, const std::string& boundary, std::string_view text, std::string_view html) {
  out += write_header("Content-Type", "multipart/alternative; boundary=\"" + boundary + "\"");
  out += "\r\n";
  out += delimiter(boundary);
  // The plain text goes first because readers of multipart/alternative prefer the last form they
  // can show.
  append_text_part(out, text);
  out += delimiter(boundary);
  append_html_part(out, html);
  out += closing(boundary);
}

std::string attachment_part(const ExportAttachment& a) {
  // The type is put on one line and trimmed, and an empty one becomes the generic binary type, so
  // the name parameter has a type to follow.
  std::string mime = trim_line_space(one_line(a.mime));
  if (mime.empty()) mime = "application/octet-stream";
  std::string name = quoted_param(encode_header_value(default_attachment_name(one_line(a.name))));
  std::string out = write_header("Content-Type", mime + "; name=\"" + name + "\"");
  out +=
      write_header("Content-Disposition", std::string(a.cid ? "inline" : "attachment") + "; filename=\"" + name + "\"");
  if (a.cid) {
    std::string cid = trim_line_space(one_line(*a.cid));
    // Outer angle brackets are stripped before new ones are added, so both a@b and <a@b> come out
    // as <a@b>.
    size_t s = 0, e = cid.size();
    while (s < e && (cid[s] == '<' || cid[s] == '>')) ++s;
    while (e > s && (cid[e - 1] == '<' || cid[e - 1] == '>')) --e;
    std::string id = "<";
    id.append(cid, s, e - s);
    id += '>';
    out += write_header("Content-ID", id);
  }
  out += write_header("Content-Transfer-Encoding", "base64");
  out += "\r\n";
  // Line breaks inside the stored base64 are taken out before decoding. Data that still does not
  // decode gives an empty body, but the part and its name are written all the same.
  std::string compact = trim_line_space(a.data_base64);
  std::erase_if(compact, [](char c) { return c == '\r' || c == '\n'; });
  std::string bytes = base64_decode(compact).value_or("");
  append_base64_crlf_lines(out, bytes);
  out += "\r\n";
  return out;
}

// Days since 1970-01-01, negative before it. Years are counted from March so that the leap day
// falls last. For 1970-01-01 the year becomes 1969, with era 4, yoe 369, doy 306 and doe 135080; 4
// * 146097 + 135080 - 719468 is 0.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<uint32_t> read_decimal(std::string_view text) {
  // Nine digits at most: 999999999 fits in 32 bits, so the loop cannot overflow. Signs and spaces
  // are refused as well.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

}  // namespace

// Date, hour and minute must be present and numeric, or nothing is returned. Ranges are not
// checked here, so month 13 passes through; unreadable seconds or zone numbers become zero.
std::optional<IsoDate> read_iso_date(std::string_view raw) {
  std::string text = trim_line_space(raw);
  size_t sep = text.find_first_of("T ");
  if (sep == std::string::npos) return std::nullopt;
  std::string_view date = std::string_view(text).substr(0, sep);
  std::string_view time = std::string_view(text).substr(sep + 1);
  IsoDate d;
  // Date: [sign]year-month-day.
  bool negative = false;
  // The sign comes off first, or the dash of a negative year would be taken for the separator
  // before the month.
  if (!date.empty() && (date[0] == '+' || date[0] == '-')) {
    negative = date[0] == '-';
    date.remove_prefix(1);
  }
  size_t d1 = date.find('-');
  if (d1 == std::string_view::npos) return std::nullopt;
  size_t d2 = date.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  auto year = read_decimal(date.substr(0, d1));
  auto month = read_decimal(date.substr(d1 + 1, d2 - d1 - 1));
  auto day = read_decimal(date.substr(d2 + 1));
  if (!year || !month || !day) return std::nullopt;
  d.year = negative ? -static_cast<int64_t>(*year) : *year;
  d.month = *month;
  d.day = *day;
  // Time: hour:minute[:seconds[.fraction]] then the zone.
  size_t zone_at = time.find_first_of("Zz+-");
  std::string_view clock = time.substr(0, zone_at);
  std::string_view zone = zone_at == std::string_view::npos ? std::string_view() : time.substr(zone_at);
  size_t c1 = clock.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  size_t c2 = clock.find(':', c1 + 1);
  auto hour = read_decimal(clock.substr(0, c1));
  auto minute = read_decimal(clock.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
  if (!hour || !minute) return std::nullopt;
  d.hour = *hour;
  d.minute = *minute;
  if (c2 != std::string_view::npos) {
    std::string_view seconds = clock.substr(c2 + 1);
    // Drops the fraction: 30.123 gives 30. Without a dot the whole text is kept.
    seconds = seconds.substr(0, seconds.find('.'));
    d.second = read_decimal(seconds).value_or(0);
  }
  // Z and a missing zone both leave the zone fields at zero, which rfc2822_date prints as +0000.
  if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
    d.west = zone[0] == '-';
    std::string_view rest = zone.substr(1);
    size_t colon = rest.find(':');
    d.zone_hours = read_decimal(rest.substr(0, colon)).value_or(0);
    if (colon != std::string_view::npos) d.zone_minutes = read_decimal(rest.substr(colon + 1)).value_or(0);
  }
  return d;
}

std::string weekday_name(int64_t year, uint32_t month, uint32_t day) {
  static const char* names[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  int64_t days = days_from_civil(year, month, day);
  // The remainder of a negative number is negative in C++, so 7 is added before the second
  // remainder. The day before the epoch is -1, which gives index 6, "Wed".
  int64_t index = ((days % 7) + 7) % 7;  // 1970-01-01 was a Thursday
  return names[index];
}

// Out-of-range months are clamped to Jan or Dec, which keeps the index inside the table for dates
// read_iso_date let through.
std::string month_name(uint32_t month) {
  static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month == 0) return names[0];
  if (month > 12) return names[11];
  return names[month - 1];
}

// For example, 2024-03-05T09:07:00-03:00 becomes Tue, 05 Mar 2024 09:07:00 -0300. The clock time
// is not converted to another zone.
std::optional<std::string> rfc2822_date(std::string_view text) {
  auto d = read_iso_date(text);
  if (!d) return std::nullopt;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04lld %02u:%02u:%02u %c%02u%02u",
                weekday_name(d->year, d->month, d->day).c_str(), d->day, month_name(d->month).c_str(),
                static_cast<long long>(d->year), d->hour, d->minute, d->second, d->west ? '-' : '+', d->zone_hours,
                d->zone_minutes);
  return std::string(buffer);
}

// Does no splitting: the caller must keep the chunk short and end it between characters.
std::string encoded_word(std::string_view chunk) { return "=?UTF-8?B?" + base64_encode(chunk) + "?="; }

// ASCII text comes back unchanged, line breaks included, so callers clean it with one_line where
// that matters. Other text is encoded whole, and its line breaks disappear into the base64.
std::string encode_header_value(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    while (pos < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[pos]);
      // The lead byte gives the length of the UTF-8 character; a stray continuation byte counts as
      // one, so the loop moves on even through malformed text.
      size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (pos + len > text.size()) len = text.size() - pos;
      // 45 bytes make 60 base64 characters, 72 with the markers, under the limit of 75 for an
      // encoded word. A character that would cross 45 starts the next word: thirty two-byte
      // letters split into 44 and 16 bytes.
      if (pos - start + len > 45 && pos > start) break;
      pos += len;
    }
    // Readers drop the white space between neighbouring encoded words, so this fold adds no space
    // to the decoded text.
    if (!out.empty()) out += "\r\n ";
    out += encoded_word(text.substr(start, pos - start));
  }
  return out;
}

// Trailing white space and line breaks are cut, since a line break left there would put an empty
// line after the field and end the headers early. Folds already inside the value are kept.
std::string write_header(std::string_view name, std::string_view value) {
  std::string v(value);
  while (!v.empty() && (is_wsp(v.back()) || v.back() == '\r' || v.back() == '\n')) v.pop_back();
  return fold_long_lines(std::string(name) + ": " + v) + "\r\n";
}

std::string format_address(const ExportAddress& address) {
  std::string email = trim_line_space(one_line(address.email));
  if (address.name) {
    std::string name = trim_text(lossy_utf8(*address.name));
    if (!name.empty()) {
      // An encoded name is not quoted as well, because an encoded word inside quotes is not meant
      // to be decoded.
      std::string shown = is_ascii(name) ? quote_if_needed(one_line(name)) : encode_header_value(name);
      return shown + " <" + email + ">";
    }
  }
  return email;
}

std::string join_addresses(const std::vector<ExportAddress>& addresses) {
  std::string out;
  for (const auto& a : addresses) {
    if (!out.empty()) out += ", ";
    out += format_address(a);
  }
  return out;
}

// Sixteen hex digits, padded with zeros, plus the terminating null fill the 17 bytes.
std::string boundary_hash(const ExportMessage& message) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx",
                static_cast<unsigned long long>(fnv1a64(message.date + message.subject)));
  return buffer;
}

// Puts a line feed between lines but none after the last: 152 characters give two lines and one
// break.
std::string base64_wrap76(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 76);
  for (size_t i = 0; i < text.size(); i += 76) {
    if (i > 0) out += '\n';
    out.append(text.substr(i, 76));
  }
  return out;
}

// A lone CR, a lone LF and a CRLF pair each become one CRLF, and one more is added at the end
// whatever the text ended with. So "a" followed by a line feed comes out with two line ends.
std::string to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40 + 2);
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    out.append(text.data() + run, i - run);  // the bytes between line ends go over whole
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += "\r\n";
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  out += "\r\n";
  return out;
}

// The input must not be a view into out, because the resize may move that buffer.
void append_base64_crlf_lines(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Empty input still gives one line end, as to_crlf does for empty text, so a boundary can
  // follow.
  if (bytes.empty()) {
    out += "\r\n";
    return;
  }
  // This size must match what is written below exactly, since put writes through a bare pointer.
  // 57 bytes give 76 characters and one line end, 78 in all; 58 bytes give 80 characters on two
  // lines, 84 in all.
  const size_t encoded = (bytes.size() + 2) / 3 * 4;
  const size_t start = out.size();
  out.resize(start + encoded + (encoded + 75) / 76 * 2);
  char* p = out.data() + start;
  size_t column = 0;
  auto put = [&](char c) {
    *p++ = c;
    if (++column == 76) {
      *p++ = '\r';
      *p++ = '\n';
      column = 0;
    }
  };
  // The cast to unsigned char comes first, or bytes from 0x80 up could widen as negative numbers
  // and spoil the neighbouring bits.
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    put(kAlphabet[n >> 18]);
    put(kAlphabet[(n >> 12) & 63]);
    put(kAlphabet[(n >> 6) & 63]);
    put(kAlphabet[n & 63]);
  }
  // One or two bytes left over are padded to a full group: the single byte 0x4D gives sextets 19
  // and 16, written TQ==.
  if (const size_t rest = bytes.size() - i; rest > 0) {
    const uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    put(kAlphabet[n >> 18]);
    put(kAlphabet[(n >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    put('=');
  }
  // When the last line is exactly 76 characters, put has already ended it and column is 0; a
  // second line end would overrun the computed size.
  if (column != 0) {
    *p++ = '\r';
    *p++ = '\n';
  }
}

std::string base64_crlf_lines(std::string_view bytes) {
  std::string out;
  append_base64_crlf_lines(out, bytes);
  return out;
}

std::string default_attachment_name(std::string_view name) {
  std::string trimmed = trim_text(lossy_utf8(name));
  return trimmed.empty() ? "adjunto.bin" : trimmed;
}

std::string build_message(const ExportMessage& m, Bcc bcc) {
  std::string out;
  const std::string hash = boundary_hash(m);
  out += write_header("From", format_address(m.from));
  if (!m.to.empty()) out += write_header("To", join_addresses(m.to));
  if (!m.cc.empty()) out += write_header("Cc", join_addresses(m.cc));
  if (bcc == Bcc::Written && !m.bcc.empty()) out += write_header("Bcc", join_addresses(m.bcc));
  if (!m.reply_to.empty()) out += write_header("Reply-To", join_addresses(m.reply_to));
  // An ASCII subject that can be folded stays readable, and a non-ASCII one is encoded. An ASCII
  // one with a very long unbroken run is handled in the next block, which is reached with the
  // plain text and replaces it.
  std::string subject =
      is_ascii(m.subject) && !has_unfoldable_run(m.subject) ? one_line(m.subject) : encode_header_value(m.subject);
  if (is_ascii(m.subject) && has_unfoldable_run(m.subject)) {
    // Too long to fold as it is: encoded words fold anywhere. Their base64 needs non-ASCII-safe chunks.
    subject.clear();
    std::string line = one_line(m.subject);
    // Cutting at every 45 bytes is fine here because each ASCII character is one byte.
    for (size_t i = 0; i < line.size(); i += 45) {
      if (!subject.empty()) subject += "\r\n ";
      subject += encoded_word(std::string_view(line).substr(i, 45));
    }
  }
  out += write_header("Subject", subject);
  // A date that cannot be read is written as it stands, on one line.
  out += write_header("Date", rfc2822_date(m.date).value_or(one_line(m.date)));
  // Adds angle brackets only when the id does not already begin with one.
  const auto bracketed = [](const std::string& raw) {
    std::string id = one_line(raw);
    return !id.empty() && id[0] == '<' ? id : "<" + id + ">";
  };
  if (m.message_id) {
    out += write_header("Message-ID", bracketed(*m.message_id));
  } else {
    out += write_header("Message-ID", "<" + hash + "@" + kMessageIdDomain + ">");
  }
  if (m.in_reply_to && !trim_text(*m.in_reply_to).empty()) {
    out += write_header("In-Reply-To", bracketed(trim_text(*m.in_reply_to)));
  }
  std::string chain;
  // Blank references are skipped, so they leave neither empty brackets nor double spaces in the
  // chain.
  for (const auto& ref : m.references) {
    std::string id = trim_text(ref);
    if (id.empty()) continue;
    if (!chain.empty()) chain += " ";  // long chains are folded between identifiers
    chain += bracketed(id);
  }
  if (!chain.empty()) out += write_header("References", chain);
  out += write_header("MIME-Version", "1.0");

  // Missing text becomes an empty view, so a text part is written in each layout, even beside HTML
  // alone.
  const std::string_view text = m.text ? std::string_view(*m.text) : std::string_view();
  const bool has_html = m.html && !trim_text(lossy_utf8(*m.html)).empty();
  const bool has_attachments = !m.attachments.empty();
  // The two boundaries must differ because one multipart can sit inside the other. The outer one
  // is no prefix of the inner one either: its hash is hex digits, and "alt-" has letters that are
  // not.
  const std::string mixed = "pelmora-" + hash;
  const std::string alternative = "pelmora-alt-" + hash;

  // Room for the bodies in base64 lines, so the message never grows by copying itself.
  std::size_t room = out.size() + 4096 + text.size() / 3 * 4 * 79 / 76;
  if (has_html) room += m.html->size() / 3 * 4 * 79 / 76;
  for (const auto& a : m.attachments) room += a.data_base64.size() * 79 / 76 + 1024;
  out.reserve(room);

  if (!has_html && !has_attachments) {
    append_text_part(out, text);
    return out;
  }
  // HTML without attachments needs no outer multipart, so the alternative itself is the top level
  // and takes the first boundary.
  if (has_html && !has_attachments) {
    append_alternative(out, mixed, text, *m.html);
    return out;
  }
  out += write_header("Content-Type", "multipart/mixed; boundary=\"" + mixed + "\"");
  out += "\r\n";
  out += delimiter(mixed);
  // The body is the first part of the mixed message, with its own nested boundary when it has
  // HTML; the attachments follow in their given order.
  if (has_html) {
    append_alternative(out, alternative, text, *m.html);
  } else {
    append_text_part(out, text);
  }
  for (const auto& a : m.attachments) out += delimiter(mixed) + attachment_part(a);
  out += closing(mixed);
  return out;
}

}  // namespace pelmora::mail
