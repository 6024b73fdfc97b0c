#include "mime/parser.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "mime/header_bounds.h"
#include "mime/mime_codec.h"
#include "mime/parser_string_stream.h"
#include "mime/pgp/openpgp.h"
#include "mime/pgp_status.h"
#include "support/gobject_ptr.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

// Deeper trees than this are read as far as this level; the rest is ignored.
constexpr int kMaxDepth = 64;

// A header value with its folding removed.
std::string unfold(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw)
    if (c != '\r' && c != '\n') out += c;
  return trim_ascii(out);
}

// The last occurrence of a header field among an object's headers.
GMimeHeader* last_header(GMimeObject* object, const char* name) {
  if (!object) return nullptr;
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  if (!list) return nullptr;
  GMimeHeader* found = nullptr;
  int count = g_mime_header_list_get_count(list);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
    const char* n = h ? g_mime_header_get_name(h) : nullptr;
    if (n && g_ascii_strcasecmp(n, name) == 0) found = h;
  }
  return found;
}

std::optional<std::string> last_raw(GMimeObject* object, const char* name) {
  GMimeHeader* h = last_header(object, name);
  if (!h) return std::nullopt;
  const char* raw = g_mime_header_get_raw_value(h);
  return unfold(raw ? raw : "");
}

std::optional<ContentField> last_content_field(GMimeObject* object, const char* name) {
  auto raw = last_raw(object, name);
  if (!raw) return std::nullopt;
  return parse_content_field(*raw);
}

int hex_pair_value(char hi, char lo) {
  auto v = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int a = v(hi), b = v(lo);
  if (a < 0 || b < 0) return -1;
  return a * 16 + b;
}

// GMime decodes adjacent base64 words with one running decoder, so a word that ends in
// padding swallows the words after it (our own writer pads 44-byte chunks). Each base64
// word is rewritten as the same bytes in a Q word before GMime reads the header.
std::string b_words_as_q(std::string_view text) {
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find("=?", pos);
    if (start == std::string_view::npos) break;
    size_t q1 = text.find('?', start + 2);
    size_t q2 = q1 == std::string_view::npos ? q1 : text.find('?', q1 + 1);
    size_t end = q2 == std::string_view::npos ? q2 : text.find("?=", q2 + 1);
    if (end == std::string_view::npos) break;
    std::string_view encoding = text.substr(q1 + 1, q2 - q1 - 1);
    std::optional<std::string> bytes;
    if (encoding == "B" || encoding == "b") bytes = decode_base64_text(text.substr(q2 + 1, end - q2 - 1));
    if (!bytes) {
      out.append(text.substr(pos, start + 2 - pos));
      pos = start + 2;
      continue;
    }
    out.append(text.substr(pos, q1 + 1 - pos));
    out += "Q?";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : *bytes) {
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        out += static_cast<char>(c);
      } else {
        out += '=';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    out += "?=";
    pos = end + 2;
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Converts through iconv; an unknown charset name gives nothing.
std::optional<std::string> iconv_to_utf8(std::string_view charset, std::string_view bytes) {
  init_mime();  // GMime's charset name table
  std::string name(charset);
  const char* iconv_name = g_mime_charset_iconv_name(name.c_str());
  iconv_t cd = iconv_open("UTF-8", iconv_name ? iconv_name : name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() * 2);
  std::string input(bytes);
  char* in = input.data();
  size_t in_left = input.size();
  char buffer[4096];
  while (in_left > 0) {
    char* outp = buffer;
    size_t out_left = sizeof buffer;
    size_t rc = iconv(cd, &in, &in_left, &outp, &out_left);
    out.append(buffer, static_cast<size_t>(outp - buffer));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or truncated sequence: one replacement character, skip a byte.
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush a stateful encoding's final shift.
  char* outp = buffer;
  size_t out_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outp, &out_left);
  out.append(buffer, static_cast<size_t>(outp - buffer));
  iconv_close(cd);
  return lossy_utf8(out);
}

std::optional<ContentField> field_or_none(GMimeObject* object, const char* name) {
  return last_content_field(object, name);
}

std::string param_value(const std::optional<ContentField>& field, std::string_view name) {
  std::string value;
  if (!field) return value;
  for (const auto& [n, v] : field->params)
    if (n == name) value = v;
  return value;
}

std::string media_type_of(const std::optional<ContentField>& ct) {
  if (!ct || ct->type.empty()) return "text/plain";
  if (ct->subtype.empty()) return ct->type;
  return ct->type + "/" + ct->subtype;
}

bool is_inline_media(std::string_view type) {
  return type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/");
}

std::string write_object(GMimeObject* object) {
  std::string out;
  if (!object) return out;
  GObjectPtr<GMimeStream> stream(string_sink_stream_new(out));
  g_mime_object_write_to_stream(object, nullptr, stream.get());
  return out;
}

// Room for a part's decoded bytes: base64 gives back at most three bytes for four, the
// other encodings never more than they read.
size_t decoded_capacity(GMimeDataWrapper* content) {
  GMimeStream* source = g_mime_data_wrapper_get_stream(content);
  gint64 encoded = source ? g_mime_stream_length(source) : -1;
  if (encoded <= 0) return 0;
  size_t length = static_cast<size_t>(encoded);
  if (g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64) return length / 4 * 3 + 3;
  return length;
}

// The encoded bytes of a part parsed from memory, read in place: the parser hands each part
// a bounded view of its own memory stream, so no stream has to copy them out.
std::optional<std::string_view> bytes_in_memory(GMimeStream* stream) {
  if (!stream || G_OBJECT_TYPE(stream) != GMIME_TYPE_STREAM_MEM) return std::nullopt;
  GByteArray* buffer = GMIME_STREAM_MEM(stream)->buffer;
  if (!buffer) return std::nullopt;
  gint64 start = stream->bound_start, end = stream->bound_end < 0 ? buffer->len : stream->bound_end;
  if (start < 0 || end < start || end > static_cast<gint64>(buffer->len)) return std::nullopt;
  std::string_view whole(reinterpret_cast<const char*>(buffer->data), buffer->len);
  // GMime takes the line end before a boundary to be as long as the headers' (two bytes in a
  // CRLF message), so a bare-LF body would lose its last byte to it: only the line end goes.
  auto at = static_cast<size_t>(end);
  if (at + 3 < whole.size() && whole[at] != '\r' && whole[at] != '\n' && whole[at + 1] == '\n' &&
      whole.substr(at + 2, 2) == "--")
    ++at;
  return whole.substr(static_cast<size_t>(start), at - static_cast<size_t>(start));
}

// Base64 as writers send it (whole quads of the alphabet in lines, padding only in the last
// quad) read a quad at a time; anything else is left to GMime's decoder, which skips stray
// bytes its own way. Without `out` only the decoded length is counted; `lines` gets the
// text without its line breaks.
std::optional<size_t> walk_plain_base64(std::string_view in, char* out, std::string* lines = nullptr) {
  static constexpr std::array<int8_t, 256> rank = [] {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i)
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
  }();
  auto at = [&](std::string_view line, size_t i) -> int { return rank[static_cast<unsigned char>(line[i])]; };
  auto put = [&](size_t o, uint32_t byte) {
    if (out) out[o] = static_cast<char>(byte);
  };
  size_t o = 0, pos = 0;
  bool ended = false;
  while (pos < in.size()) {
    size_t lf = in.find('\n', pos);
    size_t stop = lf == std::string_view::npos ? in.size() : lf;
    if (stop > pos && in[stop - 1] == '\r') --stop;
    std::string_view line = in.substr(pos, stop - pos);
    pos = lf == std::string_view::npos ? in.size() : lf + 1;
    if (line.empty()) continue;
    if (ended || line.size() % 4 != 0) return std::nullopt;
    if (lines) lines->append(line);
    for (size_t i = 0; i < line.size(); i += 4) {
      int a = at(line, i), b = at(line, i + 1), c = at(line, i + 2), d = at(line, i + 3);
      if ((a | b | c | d) >= 0) {
        uint32_t v = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
        put(o, v >> 16);
        put(o + 1, v >> 8);
        put(o + 2, v);
        o += 3;
        continue;
      }
      if (i + 4 != line.size() || a < 0 || b < 0 || line[i + 3] != '=') return std::nullopt;
      if (line[i + 2] == '=') {
        put(o++, static_cast<uint32_t>(a << 2 | b >> 4));
      } else if (c >= 0) {
        uint32_t v = static_cast<uint32_t>(a << 18 | b << 12 | c << 6);
        put(o, v >> 16);
        put(o + 1, v >> 8);
        o += 2;
      } else {
        return std::nullopt;
      }
      ended = true;
    }
  }
  return o;
}

// The part's base64 joined without its line breaks, with the decoded length, when encoding
// the decoded bytes gives that text back: plain base64 whose padding bits are zero.
std::optional<std::pair<std::string, size_t>> joined_plain_base64(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64) return std::nullopt;
  auto encoded = bytes_in_memory(g_mime_data_wrapper_get_stream(content));
  if (!encoded) return std::nullopt;
  std::string joined;
  joined.reserve(encoded->size());
  auto length = walk_plain_base64(*encoded, nullptr, &joined);
  if (!length) return std::nullopt;
  if (joined.size() != (*length + 2) / 3 * 4) return std::nullopt;
  // "QR==" reads as "A" but "A" is written "QQ==": bits under the padding must be zero.
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (joined.ends_with("==")) {
    if (kAlphabet.find(joined[joined.size() - 3]) & 0x0F) return std::nullopt;
  } else if (joined.ends_with("=")) {
    if (kAlphabet.find(joined[joined.size() - 2]) & 0x03) return std::nullopt;
  }
  return std::pair{std::move(joined), *length};
}

std::optional<std::string> plain_base64(std::string_view in) {
  std::string out(in.size() / 4 * 3 + 3, '\0');
  auto written = walk_plain_base64(in, out.data());
  if (!written) return std::nullopt;
  out.resize(*written);
  return out;
}

// GMime's own decoder run once over the whole part, as its stream filter would run it
// chunk by chunk (the decoder keeps its state between chunks, so the result is the same).
std::optional<std::string> decoded_in_place(GMimeDataWrapper* content) {
  auto encoding = g_mime_data_wrapper_get_encoding(content);
  bool identity = encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
                  encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY;
  if (!identity && encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
    return std::nullopt;
  auto encoded = bytes_in_memory(g_mime_data_wrapper_get_stream(content));
  if (!encoded) return std::nullopt;
  if (identity) return std::string(*encoded);
  if (encoding == GMIME_CONTENT_ENCODING_BASE64)
    if (auto plain = plain_base64(*encoded)) return plain;
  GMimeEncoding state;
  g_mime_encoding_init_decode(&state, encoding);
  std::string out(g_mime_encoding_outlen(&state, encoded->size()), '\0');
  out.resize(g_mime_encoding_step(&state, encoded->data(), encoded->size(), out.data()));
  return out;
}

std::string transfer_decoded(GMimePart* part) {
  std::string out;
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return out;
  if (auto decoded = decoded_in_place(content)) return std::move(*decoded);
  out.reserve(decoded_capacity(content));
  GObjectPtr<GMimeStream> stream(string_sink_stream_new(out));
  g_mime_data_wrapper_write_to_stream(content, stream.get());
  return out;
}

// The length transfer_decoded would give, without keeping the bytes where the encoded
// form allows counting them in place.
size_t transfer_decoded_size(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return 0;
  auto encoding = g_mime_data_wrapper_get_encoding(content);
  bool identity = encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
                  encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY;
  if (identity || encoding == GMIME_CONTENT_ENCODING_BASE64) {
    if (auto encoded = bytes_in_memory(g_mime_data_wrapper_get_stream(content))) {
      if (identity) return encoded->size();
      if (auto counted = walk_plain_base64(*encoded, nullptr)) return *counted;
    }
  }
  return transfer_decoded(part).size();
}

// Every line end becomes CRLF, as a signed MIME entity is canonicalised (RFC 3156).
std::string canonical_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

enum class BodyKind { Text, Bytes, Message, Container };

// One leaf of the MIME tree, in document order.
struct Leaf {
  GMimeObject* object = nullptr;
  BodyKind kind = BodyKind::Bytes;
  std::string type;  // lower-case type/subtype
  std::optional<ContentField> content_type;
  std::optional<ContentField> disposition;
  std::optional<std::string> name;
  GMimeObject* signed_content = nullptr;  // for the signature part of a multipart/signed
  std::string path;                       // as IMAP numbers the part ("1", "2.1")
};

class TreeWalker {
 public:
  std::vector<Leaf> leaves;
  std::vector<size_t> text_body, html_body, attachments;

  void walk_root(GMimeObject* root) {
    std::vector<GMimeObject*> parts{root};
    walk(parts, {""}, nullptr, "mixed", false, &html_body, &text_body, 0);
  }

 private:
  size_t add_leaf(GMimeObject* object, GMimeObject* signed_content, std::string path) {
    Leaf leaf;
    leaf.object = object;
    // A letter that is one leaf has it as part 1.
    leaf.path = path.empty() ? "1" : std::move(path);
    leaf.content_type = field_or_none(object, "Content-Type");
    leaf.disposition = field_or_none(object, "Content-Disposition");
    leaf.type = media_type_of(leaf.content_type);
    if (GMIME_IS_MESSAGE_PART(object)) leaf.kind = BodyKind::Message;
    else if (GMIME_IS_PART(object) && leaf.type.starts_with("text/")) leaf.kind = BodyKind::Text;
    else if (GMIME_IS_PART(object)) leaf.kind = BodyKind::Bytes;
    else leaf.kind = BodyKind::Container;
    leaf.name = part_filename(leaf.disposition, leaf.content_type);
    leaf.signed_content = signed_content;
    leaves.push_back(std::move(leaf));
    return leaves.size() - 1;
  }

  // RFC 8621 section 4.1.4, parseStructure.
  void walk(const std::vector<GMimeObject*>& parts, const std::vector<std::string>& paths, GMimeObject* signed_content,
            const std::string& multipart_type, bool in_alternative, std::vector<size_t>* html,
            std::vector<size_t>* text, int depth) {
    long text_length = text ? static_cast<long>(text->size()) : -1;
    long html_length = html ? static_cast<long>(html->size()) : -1;
    for (size_t i = 0; i < parts.size(); ++i) {
      GMimeObject* part = parts[i];
      if (GMIME_IS_MULTIPART(part)) {
        if (depth >= kMaxDepth) continue;
        auto ct = field_or_none(part, "Content-Type");
        std::string sub = ct && ct->type == "multipart" ? ct->subtype : "";
        if (sub.empty()) {
          GMimeContentType* gct = g_mime_object_get_content_type(part);
          const char* s = gct ? g_mime_content_type_get_media_subtype(gct) : nullptr;
          sub = ascii_lower(s ? s : "mixed");
        }
        GMimeMultipart* mp = GMIME_MULTIPART(part);
        std::vector<GMimeObject*> children;
        std::vector<std::string> child_paths;
        int n = g_mime_multipart_get_count(mp);
        for (int k = 0; k < n; ++k)
          if (GMimeObject* child = g_mime_multipart_get_part(mp, k)) {
            children.push_back(child);
            child_paths.push_back((paths[i].empty() ? "" : paths[i] + ".") + std::to_string(k + 1));
          }
        GMimeObject* signed_first = sub == "signed" && !children.empty() ? children[0] : nullptr;
        walk(children, child_paths, signed_first, sub, in_alternative || sub == "alternative", html, text, depth + 1);
        continue;
      }
      size_t index = add_leaf(part, i > 0 ? signed_content : nullptr, paths[i]);
      const Leaf& leaf = leaves[index];
      bool media = is_inline_media(leaf.type);
      bool not_attachment = !leaf.disposition || leaf.disposition->type != "attachment";
      bool is_inline = not_attachment && (leaf.type == "text/plain" || leaf.type == "text/html" || media) &&
                       (i == 0 || (multipart_type != "related" && (media || !leaf.name)));
      if (!is_inline) {
        attachments.push_back(index);
        continue;
      }
      if (multipart_type == "alternative") {
        if (leaf.type == "text/plain" && text) text->push_back(index);
        else if (leaf.type == "text/html" && html) html->push_back(index);
        else attachments.push_back(index);
        continue;
      }
      if (in_alternative) {
        if (leaf.type == "text/plain") html = nullptr;
        if (leaf.type == "text/html") text = nullptr;
      }
      if (text) text->push_back(index);
      if (html) html->push_back(index);
      if ((!text || !html) && media) attachments.push_back(index);
    }
    if (multipart_type == "alternative" && text && html) {
      long tl = static_cast<long>(text->size()), hl = static_cast<long>(html->size());
      if (text_length == tl && html_length != hl)
        for (long k = html_length; k < hl; ++k) text->push_back((*html)[static_cast<size_t>(k)]);
      if (html_length == hl && text_length != tl)
        for (long k = text_length; k < tl; ++k) html->push_back((*text)[static_cast<size_t>(k)]);
    }
  }
};

std::string charset_of(const Leaf& leaf) {
  std::string charset = ascii_lower(trim_ascii(param_value(leaf.content_type, "charset")));
  return charset.empty() ? "utf-8" : charset;
}

// Valid UTF-8 is kept as it is, without a copy.
std::string valid_or_repaired(std::string text) {
  if (is_valid_utf8(text)) return text;
  return lossy_utf8(text);
}

bool is_utf8_charset(std::string_view charset) {
  return charset == "us-ascii" || charset == "ascii" || charset == "utf-8" || charset == "utf8";
}

// The text of a text part: transfer-decoded, then converted from its charset once.
std::string decoded_text(const Leaf& leaf) {
  std::string raw = transfer_decoded(GMIME_PART(leaf.object));
  std::string charset = charset_of(leaf);
  if (charset == "utf-7") return decode_utf7(lossy_utf8(raw));
  if (is_utf8_charset(charset)) return valid_or_repaired(std::move(raw));
  return decode_charset(charset, raw);
}

std::string nested_message_bytes(const Leaf& leaf) {
  GMimeMessage* nested = g_mime_message_part_get_message(GMIME_MESSAGE_PART(leaf.object));
  return write_object(GMIME_OBJECT(nested));
}

std::string body_text(const Leaf& leaf) {
  std::string text;
  switch (leaf.kind) {
    case BodyKind::Text:
      return decoded_text(leaf);
    case BodyKind::Bytes:
      text = transfer_decoded(GMIME_PART(leaf.object));
      break;
    case BodyKind::Message:
      text = nested_message_bytes(leaf);
      break;
    case BodyKind::Container:
      return {};
  }
  if (!is_valid_utf8(text)) return {};
  if (charset_of(leaf) == "utf-7") return decode_utf7(text);
  return text;
}

std::string part_contents(const Leaf& leaf) {
  switch (leaf.kind) {
    case BodyKind::Text:
      return decoded_text(leaf);
    case BodyKind::Bytes:
      return transfer_decoded(GMIME_PART(leaf.object));
    case BodyKind::Message:
      return nested_message_bytes(leaf);
    case BodyKind::Container:
      return {};
  }
  return {};
}

// The bodies of a list joined in order. Entries of the list's own type (text/plain for
// the text list, text/html for the HTML list) are joined when there are any; otherwise
// every entry but media. Pictures and other media are parts, not text.
std::optional<std::string> joined_body(const TreeWalker& tree, const std::vector<size_t>& list,
                                       std::string_view own_type) {
  bool has_own = std::any_of(list.begin(), list.end(), [&](size_t i) { return tree.leaves[i].type == own_type; });
  std::optional<std::string> out;
  for (size_t index : list) {
    const Leaf& leaf = tree.leaves[index];
    if (is_inline_media(leaf.type) || (has_own && leaf.type != own_type)) continue;
    std::string piece = body_text(leaf);
    if (!out) {
      out = std::move(piece);
    } else {
      if (!out->empty() && out->back() != '\n') *out += '\n';
      *out += piece;
    }
  }
  return out;
}

std::string default_extension(std::string_view mime) {
  static const std::map<std::string_view, std::string_view> table = {
      {"text/plain", "txt"}, {"text/html", "html"}, {"text/calendar", "ics"},  {"image/png", "png"},
      {"image/jpeg", "jpg"}, {"image/gif", "gif"},  {"application/pdf", "pdf"}};
  auto it = table.find(mime);
  return std::string(it == table.end() ? "bin" : it->second);
}

std::optional<std::string> content_id(GMimeObject* object) {
  auto raw = last_raw(object, "Content-ID");
  if (!raw) return std::nullopt;
  GCharPtr decoded(g_mime_utils_decode_message_id(raw->c_str()));
  std::string id = trim_text(lossy_utf8(decoded ? decoded.get() : raw->c_str()));
  size_t a = 0, b = id.size();
  while (a < b && (id[a] == '<' || id[a] == '>')) ++a;
  while (b > a && (id[b - 1] == '<' || id[b - 1] == '>')) --b;
  if (a == b) return std::nullopt;
  return id.substr(a, b - a);
}

std::optional<std::string> address_text(const char* text) {
  if (!text) return std::nullopt;
  return trim_text(lossy_utf8(text));
}

void collect_addresses(InternetAddressList* list, std::vector<ParsedAddress>& out, int depth) {
  if (!list || depth > 8) return;
  int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      collect_addresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    auto email = address_text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    if (!email || email->empty()) continue;
    ParsedAddress entry;
    entry.email = *email;
    if (auto name = address_text(internet_address_get_name(address))) {
      std::string decoded = trim_text(decode_encoded_words(*name));
      if (!decoded.empty()) entry.name = decoded;
    }
    out.push_back(std::move(entry));
  }
}

// GMime's message already holds each address field parsed, every occurrence appended, as
// written. That is our own reading of the field when it occurs once, on one line, with no
// base64 word (which we rewrite before parsing, see b_words_as_q) and nothing at its ends
// that trimming would take but GMime might not: then the second parse is skipped.
bool parsed_list_serves(std::string_view raw) {
  if (raw.ends_with("\r\n")) raw.remove_suffix(2);
  else if (raw.ends_with("\n")) raw.remove_suffix(1);
  if (raw.find_first_of("\r\n") != std::string_view::npos) return false;
  if (!raw.empty() && (raw.front() == '\v' || raw.front() == '\f' || raw.back() == '\v' || raw.back() == '\f'))
    return false;
  return raw.find("?b?") == std::string_view::npos && raw.find("?B?") == std::string_view::npos;
}

std::vector<ParsedAddress> address_list(GMimeMessage* message, GMimeAddressType type, const char* name) {
  std::vector<ParsedAddress> out;
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  GMimeHeader* last = nullptr;
  int occurrences = 0;
  for (int i = 0, count = headers ? g_mime_header_list_get_count(headers) : 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    const char* n = h ? g_mime_header_get_name(h) : nullptr;
    if (n && g_ascii_strcasecmp(n, name) == 0) {
      last = h;
      ++occurrences;
    }
  }
  if (!last) return out;
  const char* raw = g_mime_header_get_raw_value(last);
  if (occurrences == 1 && parsed_list_serves(raw ? raw : "")) {
    collect_addresses(g_mime_message_get_addresses(message, type), out, 0);
    return out;
  }
  GObjectPtr<InternetAddressList> list(
      internet_address_list_parse(nullptr, b_words_as_q(unfold(raw ? raw : "")).c_str()));
  collect_addresses(list.get(), out, 0);
  return out;
}

std::optional<std::string> read_date(GMimeObject* root) {
  auto raw = last_raw(root, "Date");
  if (!raw) return std::nullopt;
  GDateTime* dt = g_mime_utils_header_decode_date(raw->c_str());
  if (!dt) return std::nullopt;
  int year = g_date_time_get_year(dt);
  int month = g_date_time_get_month(dt), day = g_date_time_get_day_of_month(dt);
  int hour = g_date_time_get_hour(dt), minute = g_date_time_get_minute(dt), second = g_date_time_get_second(dt);
  GTimeSpan offset = g_date_time_get_utc_offset(dt);
  g_date_time_unref(dt);
  bool west = offset < 0;
  long long minutes = (west ? -offset : offset) / G_TIME_SPAN_MINUTE;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", year, month, day, hour, minute,
                second, west ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(buffer);
}

std::optional<std::string> read_message_id(GMimeObject* root) {
  auto raw = last_raw(root, "Message-ID");
  if (!raw) return std::nullopt;
  GCharPtr decoded(g_mime_utils_decode_message_id(raw->c_str()));
  if (!decoded) return std::nullopt;
  std::string id = trim_text(lossy_utf8(decoded.get()));
  if (id.empty()) return std::nullopt;
  return id;
}

std::vector<std::string> read_references(GMimeObject* root) {
  std::vector<std::string> out;
  auto raw = last_raw(root, "References");
  if (!raw) return out;
  std::unique_ptr<GMimeReferences, decltype(&g_mime_references_free)> refs(
      g_mime_references_parse(nullptr, raw->c_str()), &g_mime_references_free);
  if (!refs) return out;
  for (int i = 0, n = g_mime_references_length(refs.get()); i < n; ++i) {
    const char* id = g_mime_references_get_message_id(refs.get(), i);
    std::string text = id ? trim_text(lossy_utf8(id)) : std::string();
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

std::string read_subject(GMimeObject* root) {
  auto raw = last_raw(root, "Subject");
  if (!raw) return {};
  GCharPtr value(g_mime_utils_header_decode_text(nullptr, b_words_as_q(*raw).c_str()));
  return decode_encoded_words(lossy_utf8(value ? value.get() : ""));
}

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string cleartext_signed_text(const openpgp::CleartextMessage& message) {
  return crlf_to_lf(lossy_utf8(message.signed_text));
}

void detect_pgp(ParsedMessage& m, const std::optional<std::string>& detached, const std::string& signed_entity) {
  if (!m.text) return;
  size_t pos = 0;
  const std::string& body = *m.text;
  while (pos < body.size()) {
    size_t at = pos;
    if (!is_unicode_space(next_code_point(body, pos))) {
      pos = at;
      break;
    }
  }
  std::string_view t = std::string_view(body).substr(std::min(pos, body.size()));
  if (!t.starts_with("-----BEGIN PGP ")) {
    if (!detached) return;
    // A PGP/MIME signature covers the signed entity itself, headers and CRLF included.
    m.pgp = PgpBlock{signed_entity.empty() ? body : signed_entity, *detached};
    m.signature = detached_signature_status(*detached);
    return;
  }
  if (t.starts_with("-----BEGIN PGP MESSAGE-----")) {
    PgpStatus s = pgp_status_new("encrypted");
    pgp_status_set_detail(s, "el cuerpo está cifrado con PGP y no se descifra en este equipo");
    m.signature = s;
    m.pgp = PgpBlock{body, std::nullopt};
    m.text.reset();
    m.html.reset();
    return;
  }
  if (t.starts_with("-----BEGIN PGP SIGNED MESSAGE-----")) {
    auto read = openpgp::read_cleartext(body);
    m.pgp = PgpBlock{body, std::nullopt};
    if (auto* message = std::get_if<openpgp::CleartextMessage>(&read)) {
      PgpStatus s = pgp_status_new("unknown-key");
      pgp_status_set_detail(s, "hay firma en línea y todavía no se comprobó con una clave");
      m.signature = s;
      m.text = cleartext_signed_text(*message);
    } else {
      PgpStatus s = pgp_status_new("invalid");
      pgp_status_set_detail(s, "el bloque firmado no se pudo leer");
      m.signature = s;
    }
    return;
  }
  m.signature = pgp_status_new("none");
  m.pgp = PgpBlock{body, std::nullopt};
}

// Whether the parts keep their bytes, or only their length (the sync form shows no bytes).
enum class PartBytes { Keep, Count, Base64 };

void build_parts(ParsedMessage& m, TreeWalker& tree, std::optional<std::string>& detached, std::string& signed_entity,
                 PartBytes bytes, LeftOutParts* left_out) {
  std::set<size_t> chosen(tree.attachments.begin(), tree.attachments.end());
  for (const auto* list : {&tree.text_body, &tree.html_body})
    for (size_t index : *list)
      if (is_inline_media(tree.leaves[index].type)) chosen.insert(index);
  for (size_t index : chosen) {
    const Leaf& leaf = tree.leaves[index];
    // Unnamed plain and HTML texts are stray bodies, not attachments.
    if (!leaf.name && leaf.kind == BodyKind::Text && (leaf.type == "text/plain" || leaf.type == "text/html")) continue;
    if (iequals_ascii(leaf.type, "application/pgp-signature")) {
      std::string contents = part_contents(leaf);
      if (is_valid_utf8(contents)) {
        detached = trim_text(contents);
        signed_entity = leaf.signed_content ? canonical_crlf(lossy_utf8(write_object(leaf.signed_content))) : "";
      }
      continue;
    }
    ParsedPart part;
    part.cid = content_id(leaf.object);
    part.mime = leaf.type;
    part.name = leaf.name ? *leaf.name : "adjunto." + default_extension(leaf.type);
    std::optional<std::pair<std::string, size_t>> joined;
    if (bytes == PartBytes::Base64 && leaf.kind == BodyKind::Bytes)
      joined = joined_plain_base64(GMIME_PART(leaf.object));
    if (joined) {
      part.base64 = std::move(joined->first);
      part.size = joined->second;
    } else if (bytes == PartBytes::Count && leaf.kind == BodyKind::Bytes) {
      auto given = left_out ? left_out->sizes.find(leaf.path) : std::map<std::string, uint64_t>::iterator{};
      if (left_out && given != left_out->sizes.end()) {
        part.size = given->second;
        ++left_out->used;
      } else {
        part.size = transfer_decoded_size(GMIME_PART(leaf.object));
      }
    } else {
      part.data = part_contents(leaf);
      part.size = part.data.size();
    }
    if (part.cid) m.inline_parts.push_back(std::move(part));
    else m.attachments.push_back(std::move(part));
  }
}

}  // namespace

void init_mime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string parse_error_text(ParseFailure failure) {
  return failure == ParseFailure::Empty ? "el mensaje está vacío" : "los bytes no son un mensaje MIME";
}

namespace {

// One parser per thread, pointed at each message's stream in turn: a new parser's buffers
// cost more to allocate than reading most messages does. A parse inside a parse (none
// today) would get a parser of its own.
class ThreadParser {
 public:
  explicit ThreadParser(GMimeStream* stream) {
    thread_local GObjectPtr<GMimeParser> shared(g_mime_parser_new());
    thread_local bool busy = false;
    if (busy) {
      own_.reset(g_mime_parser_new());
      parser_ = own_.get();
    } else {
      parser_ = shared.get();
      busy_ = &busy;
      busy = true;
    }
    g_mime_parser_init_with_stream(parser_, stream);
    g_mime_parser_set_format(parser_, GMIME_FORMAT_MESSAGE);
  }
  ~ThreadParser() {
    if (!busy_) return;
    // The stream reads the caller's bytes: the shared parser must not keep it.
    thread_local GObjectPtr<GMimeStream> idle(g_mime_stream_mem_new());
    g_mime_parser_init_with_stream(parser_, idle.get());
    *busy_ = false;
  }
  ThreadParser(const ThreadParser&) = delete;
  ThreadParser& operator=(const ThreadParser&) = delete;
  GMimeParser* get() const { return parser_; }

 private:
  GObjectPtr<GMimeParser> own_;
  GMimeParser* parser_ = nullptr;
  bool* busy_ = nullptr;
};

std::variant<ParsedMessage, ParseFailure> parse_record(std::string_view bytes, PartBytes part_bytes,
                                                       LeftOutParts* left_out = nullptr) {
  if (bytes.empty()) return ParseFailure::Empty;
  init_mime();
  std::optional<std::string> bounded = bound_header_structures(bytes);
  if (bounded) bytes = *bounded;
  // GMime reads the caller's bytes in place: the memory stream is given a byte array that
  // only points at them and is told it does not own it, so it never frees or grows it.
  // Only reads reach it (the parser and the substreams of the parts, all released
  // before this function returns), and `view` outlives every one of them.
  GByteArray view{const_cast<guint8*>(reinterpret_cast<const guint8*>(bytes.data())), static_cast<guint>(bytes.size())};
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(&view));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  ThreadParser parser(stream.get());
  GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return ParseFailure::NotMime;
  GMimeObject* body = g_mime_message_get_mime_part(message.get());
  if (!body) return ParseFailure::NotMime;
  GMimeObject* root = GMIME_OBJECT(message.get());

  ParsedMessage m;
  m.message_id = read_message_id(root);
  m.references = read_references(root);
  m.subject = read_subject(root);
  m.from = address_list(message.get(), GMIME_ADDRESS_TYPE_FROM, "From");
  m.to = address_list(message.get(), GMIME_ADDRESS_TYPE_TO, "To");
  m.cc = address_list(message.get(), GMIME_ADDRESS_TYPE_CC, "Cc");
  m.bcc = address_list(message.get(), GMIME_ADDRESS_TYPE_BCC, "Bcc");
  m.reply_to = address_list(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, "Reply-To");
  m.date = read_date(root);

  TreeWalker tree;
  tree.walk_root(body);
  m.text = joined_body(tree, tree.text_body, "text/plain");
  m.html = joined_body(tree, tree.html_body, "text/html");

  std::optional<std::string> detached;
  std::string signed_entity;
  build_parts(m, tree, detached, signed_entity, part_bytes, left_out);
  detect_pgp(m, detached, signed_entity);
  m.preview = make_preview(m.text ? m.text : m.html);
  return m;
}

}  // namespace

std::variant<ParsedMessage, ParseFailure> parse_mime_message(std::string_view bytes, PartData part_data) {
  return parse_record(bytes, part_data == PartData::Base64 ? PartBytes::Base64 : PartBytes::Keep);
}

ParsedMessageSync parse_message(std::string_view bytes, LeftOutParts* left_out) {
  if (left_out) left_out->used = 0;
  auto result = parse_record(bytes, PartBytes::Count, left_out);
  if (auto* m = std::get_if<ParsedMessage>(&result)) return to_sync_form(std::move(*m));
  return ParsedMessageSync{};
}

bool message_has_content(const ParsedMessage& m) {
  auto blank = [](const std::optional<std::string>& t) { return !t || trim_text(*t).empty(); };
  return !trim_text(m.subject).empty() || !m.from.empty() || m.date || !blank(m.text) || !blank(m.html) ||
         !m.attachments.empty();
}

std::string make_preview(const std::optional<std::string>& text) {
  if (!text) return {};
  // Only the first 160 characters are read, so the text is neither checked nor repaired
  // as a whole: an ill-formed sequence met on the way becomes U+FFFD, as repair makes it.
  std::string_view view = *text;
  std::string out;
  size_t count = 0, pos = 0;
  bool pending_space = false;
  while (pos < view.size() && count < 160) {
    size_t at = pos;
    char32_t cp = static_cast<unsigned char>(view[pos]);
    if (cp < 0x80) ++pos;
    else cp = utf8::next_scalar(view, pos);
    if (is_unicode_space(cp)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out += ' ';
      ++count;
      pending_space = false;
      if (count == 160) break;
    }
    if (cp == 0xFFFD) append_utf8(out, cp);  // for ill-formed bytes too
    else out.append(view, at, pos - at);
    ++count;
  }
  return out;
}

std::string decode_charset(std::string_view charset, std::string_view bytes) {
  if (is_utf8_charset(charset)) return lossy_utf8(bytes);
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "iso8859-1") return latin1_to_utf8(bytes);
  if (auto converted = iconv_to_utf8(charset, bytes)) return *converted;
  return latin1_to_utf8(bytes);
}

std::optional<std::string> decode_base64_text(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  std::string valid = lossy_utf8(text);
  size_t pos = 0;
  while (pos < valid.size()) {
    size_t at = pos;
    char32_t cp = next_code_point(valid, pos);
    if (!is_unicode_space(cp)) compact.append(valid, at, pos - at);
  }
  while (!compact.empty() && compact.back() == '=') compact.pop_back();
  while (compact.size() % 4 != 0) compact += '=';
  return base64_decode(compact);
}

std::string decode_utf7(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t shift = text.find_first_of("+&", pos);
    if (shift == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, shift - pos));
    size_t dash = text.find('-', shift + 1);
    if (dash == std::string_view::npos) {
      out.append(text.substr(shift));
      break;
    }
    std::string_view run = text.substr(shift + 1, dash - shift - 1);
    if (run.empty()) {
      out += text[shift];
    } else if (auto bytes = decode_base64_text(run)) {
      // Big-endian UTF-16 units; an odd last byte is ignored.
      std::vector<char16_t> units;
      for (size_t i = 0; i + 1 < bytes->size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) << 8 |
                                              static_cast<unsigned char>((*bytes)[i + 1])));
      for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
          ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
          append_utf8(out, 0xFFFD);
        } else {
          append_utf8(out, u);
        }
      }
    } else {
      out += text[shift];
      out.append(run);
    }
    pos = dash + 1;
  }
  return out;
}

std::string decode_encoded_words(std::string_view text) {
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  std::string out;
  size_t pos = 0;
  bool last_was_word = false;
  while (pos < text.size()) {
    size_t start = text.find("=?", pos);
    if (start == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    std::string_view between = text.substr(pos, start - pos);
    std::optional<std::string> decoded;
    size_t end = std::string_view::npos;
    size_t q1 = text.find('?', start + 2);
    size_t q2 = q1 == std::string_view::npos ? q1 : text.find('?', q1 + 1);
    if (q2 != std::string_view::npos) end = text.find("?=", q2 + 1);
    if (end != std::string_view::npos) {
      std::string charset = ascii_lower(trim_ascii(text.substr(start + 2, q1 - start - 2)));
      std::string encoding = ascii_lower(trim_ascii(text.substr(q1 + 1, q2 - q1 - 1)));
      std::string_view payload = text.substr(q2 + 1, end - q2 - 1);
      if (encoding == "q") {
        std::string bytes;
        for (size_t i = 0; i < payload.size(); ++i) {
          char c = payload[i];
          if (c == '_') {
            bytes += ' ';
          } else if (c == '=' && i + 2 < payload.size() + 0 && hex_pair_value(payload[i + 1], payload[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_pair_value(payload[i + 1], payload[i + 2]));
            i += 2;
          } else {
            bytes += c;
          }
        }
        decoded = decode_charset(charset, bytes);
      } else if (encoding == "b") {
        if (auto bytes = decode_base64_text(payload)) decoded = decode_charset(charset, *bytes);
      }
    }
    if (!decoded) {
      out.append(between);
      out.append("=?");
      pos = start + 2;
      last_was_word = false;
      continue;
    }
    bool blank = trim_text(lossy_utf8(between)).empty();
    if (!(last_was_word && blank)) out.append(between);
    out += *decoded;
    pos = end + 2;
    last_was_word = true;
  }
  return out;
}

std::string decode_rfc2231(const std::vector<Rfc2231Piece>& pieces) {
  std::string charset = "utf-8";
  std::string bytes;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view value = pieces[i].value;
    if (!pieces[i].encoded) {
      bytes.append(value);
      continue;
    }
    if (i == 0) {
      size_t first = value.find('\'');
      size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
      if (second != std::string_view::npos) {
        charset = ascii_lower(trim_ascii(value.substr(0, first)));
        value = value.substr(second + 1);
      }
    }
    for (size_t k = 0; k < value.size(); ++k) {
      if (value[k] == '%' && k + 2 < value.size() + 0 && hex_pair_value(value[k + 1], value[k + 2]) >= 0) {
        bytes += static_cast<char>(hex_pair_value(value[k + 1], value[k + 2]));
        k += 2;
      } else {
        bytes += value[k];
      }
    }
  }
  return decode_charset(charset, bytes);
}

ContentField parse_content_field(std::string_view value) {
  ContentField field;
  size_t pos = 0;
  auto skip_space = [&] {
    while (pos < value.size() && is_ascii_space(value[pos])) ++pos;
  };
  skip_space();
  size_t end = value.find(';', pos);
  std::string_view head = value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  size_t slash = head.find('/');
  if (slash == std::string_view::npos) {
    field.type = ascii_lower(trim_ascii(head));
  } else {
    field.type = ascii_lower(trim_ascii(head.substr(0, slash)));
    field.subtype = ascii_lower(trim_ascii(head.substr(slash + 1)));
  }
  // A comment or stray text after the subtype is not part of it.
  if (auto cut = field.subtype.find_first_of(" \t("); cut != std::string::npos) field.subtype.resize(cut);
  pos = end == std::string_view::npos ? value.size() : end;
  while (pos < value.size()) {
    ++pos;  // the ';'
    skip_space();
    size_t name_start = pos;
    while (pos < value.size() && value[pos] != '=' && value[pos] != ';') ++pos;
    std::string name = ascii_lower(trim_ascii(value.substr(name_start, pos - name_start)));
    if (pos >= value.size() || value[pos] == ';') {
      continue;  // a name without a value says nothing
    }
    ++pos;  // '='
    skip_space();
    std::string v;
    if (pos < value.size() && value[pos] == '"') {
      ++pos;
      while (pos < value.size() && value[pos] != '"') {
        if (value[pos] == '\\' && pos + 1 < value.size()) ++pos;
        v += value[pos++];
      }
      if (pos < value.size()) ++pos;  // closing quote
      while (pos < value.size() && value[pos] != ';') ++pos;
    } else {
      size_t vstart = pos;
      while (pos < value.size() && value[pos] != ';') ++pos;
      v = trim_ascii(value.substr(vstart, pos - vstart));
    }
    if (!name.empty()) field.params.emplace_back(std::move(name), std::move(v));
  }
  return field;
}

namespace {

// The value of parameter `name` in one field, RFC 2231 pieces and extended values included.
std::optional<std::string> parameter_in(const ContentField& field, const std::string& name) {
  std::optional<std::string> plain, extended;
  struct Piece {
    uint64_t number;
    Rfc2231Piece piece;
  };
  std::vector<Piece> pieces;
  for (const auto& [key, value] : field.params) {
    if (key == name) {
      plain = value;
    } else if (key.size() == name.size() + 1 && key.starts_with(name) && key.back() == '*') {
      extended = value;
    } else if (key.size() > name.size() + 1 && key.starts_with(name) && key[name.size()] == '*') {
      std::string_view rest = std::string_view(key).substr(name.size() + 1);
      bool encoded = !rest.empty() && rest.back() == '*';
      if (encoded) rest.remove_suffix(1);
      uint64_t number = 0;
      bool readable = !rest.empty() && rest.size() <= 10;
      for (char c : rest) {
        if (c < '0' || c > '9') readable = false;
        else number = number * 10 + static_cast<uint64_t>(c - '0');
      }
      if (number > 0xFFFFFFFFULL) readable = false;
      if (!readable) number = pieces.size();
      pieces.push_back({number, {value, encoded}});
    }
  }
  if (!pieces.empty()) {
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.number < b.number; });
    std::vector<Rfc2231Piece> ordered;
    for (auto& p : pieces) ordered.push_back(p.piece);
    return decode_rfc2231(ordered);
  }
  if (extended) return decode_rfc2231({{*extended, true}});
  if (plain) return decode_encoded_words(lossy_utf8(*plain));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> part_filename(const std::optional<ContentField>& disposition,
                                         const std::optional<ContentField>& content_type) {
  for (const auto* field : {&disposition, &content_type}) {
    if (!*field) continue;
    for (const char* name : {"filename", "name"})
      if (auto value = parameter_in(**field, name)) return value;
  }
  return std::nullopt;
}

}  // namespace pelmora::mail
