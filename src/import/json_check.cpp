#include "import/json_check.h"

#include <optional>
#include <vector>

#include "support/utf8.h"

namespace pelmora::mail {

namespace {

class Checker {
 public:
  explicit Checker(std::string_view text) : s_(text) {}

  bool object_alone() {
    space();
    if (at_end() || s_[pos_] != '{') return false;
    if (!value()) return false;
    space();
    return at_end();
  }

 private:
  bool at_end() const { return pos_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[pos_]; }

  void space() {
    while (!at_end() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool digits() {
    std::size_t start = pos_;
    while (!at_end() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number() {
    if (peek() == '-') ++pos_;
    if (peek() == '0') ++pos_;
    else if (!digits()) return false;
    if (peek() == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  // The four hex digits after "\\u".
  std::optional<unsigned> escaped_unit() {
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return std::nullopt;
      const char c = s_[pos_++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }

  // The bytes themselves were checked as UTF-8 beforehand; only controls and escapes matter here.
  bool string() {
    ++pos_;  // the opening quote
    while (!at_end()) {
      const auto c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_end()) return false;
      const char e = s_[pos_++];
      if (e == 'u') {
        // A surrogate escape must come as a pair, high then low, as JSON readers demand.
        auto unit = escaped_unit();
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return false;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
          if (!literal("\\u")) return false;
          auto low = escaped_unit();
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
        }
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
        return false;
      }
    }
    return false;
  }

  bool scalar() {
    switch (peek()) {
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  // Containers are walked with a stack of their kinds (true: object), not by recursion,
  // so a deep line cannot exhaust this process's stack.
  bool value() {
    std::vector<bool> open;
    for (;;) {
      space();
      const char c = peek();
      if (c == '{' || c == '[') {
        ++pos_;
        open.push_back(c == '{');
        space();
        if (peek() == (c == '{' ? '}' : ']')) {
          ++pos_;
          open.pop_back();
        } else {
          if (c == '{' && !key()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: a comma and the next member, or the end of containers.
      for (;;) {
        if (open.empty()) return true;
        space();
        const char next = peek();
        if (next == ',') {
          ++pos_;
          if (open.back() && !key()) return false;
          break;
        }
        if (next != (open.back() ? '}' : ']')) return false;
        ++pos_;
        open.pop_back();
      }
    }
  }

  // `"name" :` before a member's value.
  bool key() {
    space();
    if (peek() != '"' || !string()) return false;
    space();
    if (peek() != ':') return false;
    ++pos_;
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

bool is_json_object_text(std::string_view text) { return utf8::is_valid(text) && Checker(text).object_alone(); }

}  // namespace pelmora::mail
