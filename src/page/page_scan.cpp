/*
 * Looks through HTML for script written into the page itself and reports the first case with its
 * line, or nothing. The scan jumps from one "<" to the next with a single offset, which
 * read_attributes also advances, stepping over comments and raw-text elements on the way. Tag
 * names are searched in a lower-case copy while attributes are read from the original, so
 * ascii_lower must keep the length for offsets to fit both.
 */
#include "page/page_scan.h"
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pelmora {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string trimmed_lower(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_space(s[a])) ++a;
  while (b > a && is_space(s[b - 1])) --b;
  return ascii_lower(s.substr(a, b - a));
}

// A bare name and an empty value look the same here: value is empty for both.
struct Attribute {
  std::string name;  // lower case
  std::string value;
};

// Reads the attributes of a tag starting after its name; `at` ends past the '>'.
std::vector<Attribute> read_attributes(std::string_view html, std::size_t& at) {
  std::vector<Attribute> attributes;
  while (at < html.size()) {
    while (at < html.size() && (is_space(html[at]) || html[at] == '/')) ++at;
    if (at >= html.size()) break;
    if (html[at] == '>') {
      ++at;
      break;
    }
    std::size_t start = at;
    while (at < html.size() && !is_space(html[at]) && html[at] != '=' && html[at] != '>' && html[at] != '/') ++at;
    Attribute attribute{ascii_lower(html.substr(start, at - start)), {}};
    while (at < html.size() && is_space(html[at])) ++at;
    if (at < html.size() && html[at] == '=') {
      ++at;
      while (at < html.size() && is_space(html[at])) ++at;
      if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        const char quote = html[at++];
        const std::size_t end = html.find(quote, at);
        // An unclosed quote takes the rest of the text as its value. The min below then keeps `at`
        // from passing the end.
        const std::size_t stop = end == std::string_view::npos ? html.size() : end;
        attribute.value = html.substr(at, stop - at);
        at = std::min(html.size(), stop + 1);
      } else {
        // A "/" belongs to an unquoted value, so src=/a.js is read whole, though the same
        // character ends a name.
        start = at;
        while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
        attribute.value = html.substr(start, at - start);
      }
    }
    // A stray "=" gives an empty name; it has been consumed by now, so dropping the entry still
    // leaves the loop moving forward.
    if (!attribute.name.empty()) attributes.push_back(std::move(attribute));
  }
  return attributes;
}

}  // namespace

std::optional<InlineScript> find_inline_script(std::string_view html) {
  const std::string folded = ascii_lower(html);
  const auto line_of = [&](std::size_t offset) {
    // Lines count from 1: the newlines before the offset, plus one.
    return static_cast<std::size_t>(std::count(html.begin(), html.begin() + static_cast<long>(offset), '\n')) + 1;
  };
  std::size_t at = 0;
  while ((at = folded.find('<', at)) != std::string::npos) {
    const std::size_t tag_start = at;
    if (folded.compare(at, 4, "<!--") == 0) {
      const std::size_t end = folded.find("-->", at + 4);
      // An unclosed comment hides all that follows, so the scan ends with nothing found.
      if (end == std::string::npos) break;
      at = end + 3;
      continue;
    }
    ++at;
    // Closing tags, doctypes and the like are passed over; `at` is already beyond the "<", so the
    // next search cannot find it again.
    if (at < folded.size() && (folded[at] == '/' || folded[at] == '!' || folded[at] == '?')) continue;
    std::size_t name_end = at;
    while (name_end < folded.size() &&
           (std::isalnum(static_cast<unsigned char>(folded[name_end])) || folded[name_end] == '-')) {
      ++name_end;
    }
    // A "<" with no name after it, as in "a < b", is plain text.
    if (name_end == at) continue;
    const std::string name = folded.substr(at, name_end - at);
    at = name_end;
    const auto attributes = read_attributes(html, at);
    for (const Attribute& a : attributes) {
      // Any longer name starting with "on" counts, without a list of known events; "on" by itself
      // does not.
      if (a.name.size() > 2 && a.name.compare(0, 2, "on") == 0) {
        return InlineScript{line_of(tag_start), "event handler attribute " + a.name};
      }
      // Tested on every attribute, not just href, after trimming and lower-casing: " JavaScript:x"
      // matches. The 11 is the length of "javascript:", and a shorter value simply compares
      // unequal.
      if (trimmed_lower(a.value).compare(0, 11, "javascript:") == 0) {
        return InlineScript{line_of(tag_start), "javascript: address in attribute " + a.name};
      }
    }
    if (name == "script") {
      const bool has_src =
          std::any_of(attributes.begin(), attributes.end(), [](const Attribute& a) { return a.name == "src"; });
      // The body runs to the next "</script", or to the end of the text when none follows.
      // Whitespace alone does not count as a body, and the type attribute plays no part, so a data
      // block without src is reported too.
      const std::size_t close = folded.find("</script", at);
      const std::size_t body_end = close == std::string::npos ? folded.size() : close;
      const bool has_body = !trimmed_lower(html.substr(at, body_end - at)).empty();
      if (!has_src) return InlineScript{line_of(tag_start), "<script> without src"};
      if (has_body) return InlineScript{line_of(tag_start), "<script src> with a body"};
      at = body_end;
    } else if (name == "style" || name == "textarea" || name == "title") {
      // Raw text: a "<" inside is not a tag.
      const std::size_t close = folded.find("</" + name, at);
      // Without a closing tag the offset goes to the end, where the next search for "<" fails and
      // the loop stops.
      at = close == std::string::npos ? folded.size() : close;
    }
  }
  return std::nullopt;
}

}  // namespace pelmora
