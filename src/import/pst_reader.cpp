#include "import/pst_reader.h"

// The Debian package claims libbfio support without shipping its header; the
// reader needs none of it.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>

#include <ctime>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "import/import.h"
#include "mime/parser.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

constexpr std::size_t kMaxFolders = 4096;

enum : uint32_t {
  kSubject = 0x0037,
  kSubmitTime = 0x0039,
  kRecipientType = 0x0C15,
  kSenderName = 0x0C1A,
  kSenderAddress = 0x0C1F,
  kDeliveryTime = 0x0E06,
  kBody = 0x1000,
  kHtml = 0x1013,
  kInternetId = 0x1035,
  kDisplayName = 0x3001,
  kEmailAddress = 0x3003,
  kIpmSubtree = 0x35E0,
  kWastebasket = 0x35E3,
  kAttachData = 0x3701,
  kAttachFileName = 0x3704,
  kAttachLongFileName = 0x3707,
  kAttachMime = 0x370E,
  kAttachContentId = 0x3712,
  kSmtpAddress = 0x39FE,
  kInternetCodepage = 0x3FDE,
  kSenderSmtpAddress = 0x5D01,
};

enum : uint32_t { kInt32 = 0x0003, kString8 = 0x001E, kUnicode = 0x001F, kTime = 0x0040, kBinary = 0x0102 };

struct ErrorHolder {
  libpff_error_t* error = nullptr;
  ~ErrorHolder() { reset(); }
  void reset() {
    if (error) libpff_error_free(&error);
    error = nullptr;
  }
  // "no se pudo <step>", with the reader's own text when it gave one.
  std::string failed(const char* step) {
    std::string t = std::string("no se pudo ") + step;
    if (!error) return t;
    char buffer[512] = {};
    libpff_error_sprint(error, buffer, sizeof buffer);
    std::string detail = utf8::repair(buffer);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    return detail.empty() ? t : t + ": " + detail;
  }
  libpff_error_t** out() {
    reset();
    return &error;
  }
};

struct Item {
  libpff_item_t* item = nullptr;
  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  ~Item() {
    if (item) libpff_item_free(&item, nullptr);
  }
};

struct RecordSet {
  libpff_record_set_t* set = nullptr;
  ~RecordSet() {
    if (set) libpff_record_set_free(&set, nullptr);
  }
};

struct Value {
  uint32_t type = 0;
  std::string data;
};

// One property of a record set, typed, with its raw bytes.
std::optional<Value> property(libpff_record_set_t* set, uint32_t id) {
  libpff_record_entry_t* entry = nullptr;
  if (libpff_record_set_get_entry_by_type(set, id, 0, &entry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, nullptr) !=
      1)
    return std::nullopt;
  Value v;
  size_t size = 0;
  bool ok = libpff_record_entry_get_value_type(entry, &v.type, nullptr) == 1 &&
            libpff_record_entry_get_data_size(entry, &size, nullptr) == 1;
  if (ok && size > 0) {
    v.data.resize(size);
    ok = libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(v.data.data()), size, nullptr) == 1;
  }
  libpff_record_entry_free(&entry, nullptr);
  if (!ok) return std::nullopt;
  return v;
}

class Properties {
 public:
  Properties(libpff_item_t* item, int index) { libpff_item_get_record_set_by_index(item, index, &set_.set, nullptr); }
  explicit Properties(libpff_record_set_t* borrowed) : borrowed_(borrowed) {}
  std::optional<Value> get(uint32_t id) const {
    libpff_record_set_t* s = borrowed_ ? borrowed_ : set_.set;
    if (!s) return std::nullopt;
    return property(s, id);
  }
  std::optional<std::string> text(uint32_t id) const {
    auto v = get(id);
    if (!v) return std::nullopt;
    if (v->type == kUnicode) return pst_utf16_text(v->data, true);
    if (v->type == kString8) return pst_latin1_text(v->data);
    return std::nullopt;
  }
  std::optional<uint32_t> int32(uint32_t id) const {
    auto v = get(id);
    if (!v || v->type != kInt32 || v->data.size() < 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(v->data.data());
    return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
  }
  std::optional<uint64_t> time(uint32_t id) const {
    auto v = get(id);
    if (!v || v->type != kTime || v->data.size() < 8) return std::nullopt;
    uint64_t t = 0;
    for (int i = 7; i >= 0; --i) t = (t << 8) | static_cast<unsigned char>(v->data[i]);
    return t;
  }

 private:
  RecordSet set_;
  libpff_record_set_t* borrowed_ = nullptr;
};

std::string strip_angles(std::string s) {
  s = trim_ascii(s);
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == '<' || s[a] == '>')) ++a;
  while (b > a && (s[b - 1] == '<' || s[b - 1] == '>')) --b;
  return s.substr(a, b - a);
}

bool blank(const std::optional<std::string>& s) { return !s || trim_ascii(*s).empty(); }

std::optional<uint32_t> entry_id_node(const std::optional<Value>& v) {
  if (!v || v->type != kBinary || v->data.size() < 24) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(v->data.data()) + 20;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

std::optional<std::string> html_of(const Properties& p) {
  auto v = p.get(kHtml);
  if (!v) return std::nullopt;
  if (v->type == kUnicode || v->type == kString8) return p.text(kHtml);
  if (v->type != kBinary) return std::nullopt;
  auto page = p.int32(kInternetCodepage);
  if (page && *page >= 1) {
    if (*page == 1200) return pst_utf16_text(v->data, true);
    if (*page == 1201) return pst_utf16_text(v->data, false);
    if (*page == 65001) return utf8::repair(v->data);
  }
  return pst_latin1_text(v->data);
}

void read_recipients(libpff_item_t* message, ParsedMessage& m) {
  Item recipients;
  if (libpff_message_get_recipients(message, &recipients.item, nullptr) != 1) return;
  int rows = 0;
  if (libpff_item_get_number_of_record_sets(recipients.item, &rows, nullptr) != 1) return;
  for (int i = 0; i < rows; ++i) {
    Properties row(recipients.item, i);
    // An empty SMTP column counts as none, so the e-mail address still serves.
    auto smtp = row.text(kSmtpAddress);
    std::string address = trim_ascii(!blank(smtp) ? *smtp : row.text(kEmailAddress).value_or(""));
    if (address.empty() || address.front() == '/') continue;
    ParsedAddress a;
    a.email = address;
    if (auto name = row.text(kDisplayName); !blank(name)) a.name = *name;
    uint32_t type = row.int32(kRecipientType).value_or(1);
    (type == 1 ? m.to : type == 2 ? m.cc : m.bcc).push_back(std::move(a));
  }
}

void read_attachments(libpff_item_t* message, ParsedMessage& m) {
  int count = 0;
  if (libpff_message_get_number_of_attachments(message, &count, nullptr) != 1) return;
  for (int i = 0; i < count; ++i) {
    Item attachment;
    if (libpff_message_get_attachment(message, i, &attachment.item, nullptr) != 1) continue;
    int type = 0;
    if (libpff_attachment_get_type(attachment.item, &type, nullptr) != 1 || type != LIBPFF_ATTACHMENT_TYPE_DATA)
      continue;
    size64_t size = 0;
    if (libpff_attachment_get_data_size(attachment.item, &size, nullptr) != 1) continue;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
      libpff_attachment_data_seek_offset(attachment.item, 0, SEEK_SET, nullptr);
      ssize_t n = libpff_attachment_data_read_buffer(attachment.item, reinterpret_cast<uint8_t*>(bytes.data()),
                                                     bytes.size(), nullptr);
      if (n < 0) continue;
      bytes.resize(static_cast<std::size_t>(n));
    }
    Properties p(attachment.item, 0);
    ParsedPart part;
    auto long_name = p.text(kAttachLongFileName);
    auto short_name = p.text(kAttachFileName);
    part.name = !blank(long_name) ? *long_name : !blank(short_name) ? *short_name : "adjunto-" + std::to_string(i + 1);
    auto mime = p.text(kAttachMime);
    part.mime = blank(mime) ? "application/octet-stream" : trim_ascii(*mime);
    part.size = bytes.size();
    part.data = std::move(bytes);
    std::string cid = strip_angles(p.text(kAttachContentId).value_or(""));
    if (!cid.empty()) {
      part.cid = cid;
      m.inline_parts.push_back(std::move(part));
    } else {
      m.attachments.push_back(std::move(part));
    }
  }
}

ParsedMessage read_message(libpff_item_t* message) {
  Properties p(message, 0);
  ParsedMessage m;
  std::string id = strip_angles(p.text(kInternetId).value_or(""));
  if (!id.empty()) m.message_id = id;
  m.subject = p.text(kSubject).value_or("");
  std::string sender = trim_ascii(p.text(kSenderAddress).value_or(""));
  // An Exchange directory name is no address: the SMTP form stands in when stored.
  if (!sender.empty() && sender.front() == '/') {
    std::string smtp = trim_ascii(p.text(kSenderSmtpAddress).value_or(""));
    if (!smtp.empty()) sender = smtp;
  }
  if (!sender.empty()) {
    ParsedAddress from;
    from.email = sender;
    if (auto name = p.text(kSenderName); !blank(name)) from.name = *name;
    m.from.push_back(std::move(from));
  }
  read_recipients(message, m);
  std::optional<uint64_t> when = p.time(kDeliveryTime);
  if (!when) when = p.time(kSubmitTime);
  if (when) m.date = filetime_iso(*when);
  m.text = p.text(kBody);
  m.html = html_of(p);
  m.preview = m.text ? make_preview(m.text) : m.html ? make_preview(m.html) : "";
  read_attachments(message, m);
  return m;
}

}  // namespace

std::string pst_latin1_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Straight from the bytes to UTF-8, without a copy as UTF-16 units first: every text
// property of every message passes here.
std::string pst_utf16_text(std::string_view bytes, bool little_endian) {
  const auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::size_t units = bytes.size() / 2;
  while (units > 0 && unit(units - 1) == 0) --units;
  std::string out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool paired = c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF;
      c = paired ? 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00) : 0xFFFD;  // a lone one is replaced
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else {
      if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      }
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::optional<std::string> filetime_iso(uint64_t filetime) {
  if (filetime < 1) return std::nullopt;
  int64_t seconds = static_cast<int64_t>(filetime / 10'000'000) - 11'644'473'600LL;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(buffer);
}

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

PstReadOutcome read_pst_messages(const std::string& path, const std::function<void(const std::string&)>& message) {
  std::string line;
  JsonTextWriter writer(line);
  ErrorHolder error;
  libpff_file_t* raw = nullptr;
  if (libpff_file_initialize(&raw, error.out()) != 1) return {error.failed("preparar el lector de .pst"), {}};
  std::unique_ptr<libpff_file_t, void (*)(libpff_file_t*)> file(raw, [](libpff_file_t* f) {
    libpff_file_close(f, nullptr);
    libpff_file_free(&f, nullptr);
  });
  if (libpff_file_open(file.get(), path.c_str(), LIBPFF_OPEN_READ, error.out()) != 1)
    return {error.failed("abrir el archivo como .pst"), {}};
  Item store;
  if (libpff_file_get_message_store(file.get(), &store.item, error.out()) != 1)
    return {error.failed("leer el almacén de mensajes"), {}};
  Properties store_props(store.item, 0);
  std::optional<uint32_t> subtree = entry_id_node(store_props.get(kIpmSubtree));
  if (!subtree) return {std::string("el almacén no nombra la carpeta principal"), {}};
  std::size_t unread_folders = 0, unread_messages = 0;
  std::optional<uint32_t> wastebasket = entry_id_node(store_props.get(kWastebasket));

  std::deque<std::pair<uint32_t, std::optional<std::string>>> queue{{*subtree, std::nullopt}};
  std::set<uint32_t> seen;
  bool root = true;
  while (!queue.empty()) {
    auto [node, parent_path] = queue.front();
    queue.pop_front();
    bool is_root = root;
    root = false;
    if (seen.count(node)) continue;
    seen.insert(node);
    if (seen.size() > kMaxFolders) break;
    if (wastebasket && node == *wastebasket) continue;
    Item folder;
    if (libpff_file_get_item_by_identifier(file.get(), node, &folder.item, nullptr) != 1) {
      ++unread_folders;
      continue;
    }
    std::optional<std::string> path_here;
    if (!is_root) {
      std::string name = trim_ascii(Properties(folder.item, 0).text(kDisplayName).value_or(""));
      if (!parent_path || parent_path->empty())
        path_here = name.empty() ? std::nullopt : std::optional<std::string>(name);
      else path_here = name.empty() ? *parent_path : *parent_path + " / " + name;
    }
    int messages = 0;
    if (libpff_folder_get_number_of_sub_messages(folder.item, &messages, nullptr) != 1) ++unread_folders;
    else {
      for (int i = 0; i < messages; ++i) {
        Item item;
        if (libpff_folder_get_sub_message(folder.item, i, &item.item, nullptr) != 1) {
          ++unread_messages;
          continue;
        }
        line.clear();
        write_imported_message(writer, read_message(item.item), path_here);
        message(line);
      }
    }
    int folders = 0;
    if (libpff_folder_get_number_of_sub_folders(folder.item, &folders, nullptr) == 1) {
      for (int i = 0; i < folders; ++i) {
        Item sub;
        uint32_t id = 0;
        if (libpff_folder_get_sub_folder(folder.item, i, &sub.item, nullptr) == 1 &&
            libpff_item_get_identifier(sub.item, &id, nullptr) == 1)
          queue.emplace_back(id, path_here ? *path_here : std::string());
        else ++unread_folders;
      }
    } else {
      ++unread_folders;
    }
  }
  if (unread_folders == 0 && unread_messages == 0) return {};
  std::string unread = "no se pudieron leer ";
  if (unread_folders) unread += counted(unread_folders, "carpeta", "carpetas");
  if (unread_folders && unread_messages) unread += " y ";
  if (unread_messages) unread += counted(unread_messages, "mensaje", "mensajes");
  return {std::nullopt, unread};
}

}  // namespace pelmora::mail
