/*
 * Turns each message of a PST into one line of JSON for a callback, and decodes the strings and
 * times that PST properties hold. The table reader is tried first, and libpff takes over when that
 * gives no outcome. On the libpff path a folder walk supplies node ids; the folder's messages are
 * parsed into a ParsedMessage and written, then its subfolders are fed back into the walk. A
 * failure before the walk ends the read, while a folder or message that fails inside it is counted
 * and passed over.
 */
#include "import/pst_reader.h"

// The Debian package claims libbfio support without shipping its header; the
// reader needs none of it.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/pst_direct_reader.h"
#include "import/pst_message.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Keeps the libpff error between a call and the text built from it. Pass out() to the call, then
// use failed(): out() frees the previous error first, so one holder serves several calls in turn.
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

// Sole owner of a libpff item. Copying is deleted because two owners would free the same item
// twice; a pointer that was not filled stays null and is not freed.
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

// One property of a record set, typed, its bytes kept in `store`.
std::optional<pst::PstValue> property(libpff_record_set_t* set, uint32_t id, std::deque<std::string>& store) {
  libpff_record_entry_t* entry = nullptr;
  if (libpff_record_set_get_entry_by_type(set, id, 0, &entry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, nullptr) !=
      1)
    return std::nullopt;
  pst::PstValue v;
  std::string data;
  size_t size = 0;
  // Failures are gathered in ok rather than returned at once, so the entry is freed on each path.
  // A size of 0 skips the read and gives a value with empty data, unlike the nullopt of an absent
  // property.
  bool ok = libpff_record_entry_get_value_type(entry, &v.type, nullptr) == 1 &&
            libpff_record_entry_get_data_size(entry, &size, nullptr) == 1;
  if (ok && size > 0) {
    data.resize(size);
    ok = libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(data.data()), size, nullptr) == 1;
  }
  libpff_record_entry_free(&entry, nullptr);
  if (!ok) return std::nullopt;
  // The view points at the string inside the deque, whose elements stay put as more are appended.
  // In a vector, growth would move short strings and leave earlier views dangling.
  v.data = store.emplace_back(std::move(data));
  return v;
}

// One record set of an item, read on demand. Each successful get adds a copy of the bytes to
// store_, so the views it returns last as long as this object.
class Properties {
 public:
  Properties(libpff_item_t* item, int index) { libpff_item_get_record_set_by_index(item, index, &set_.set, nullptr); }
  std::optional<pst::PstValue> get(uint32_t id) const {
    if (!set_.set) return std::nullopt;
    return property(set_.set, id, store_);
  }
  // The function captures this, so it must not be called once the Properties object is gone.
  PstProperties getter() const {
    return [this](uint32_t id) { return get(id); };
  }

 private:
  RecordSet set_;
  mutable std::deque<std::string> store_;
};

// The recipients come as one item with a record set for each of them. If that item or its row
// count cannot be had, the message goes on without recipients.
void read_recipients(libpff_item_t* message, ParsedMessage& m) {
  Item recipients;
  if (libpff_message_get_recipients(message, &recipients.item, nullptr) != 1) return;
  int rows = 0;
  if (libpff_item_get_number_of_record_sets(recipients.item, &rows, nullptr) != 1) return;
  for (int i = 0; i < rows; ++i) {
    Properties row(recipients.item, i);
    add_pst_recipient(row.getter(), m);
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
      // A read may return fewer bytes than the stated size; cutting the buffer keeps its zero
      // filling out of the content.
      bytes.resize(static_cast<std::size_t>(n));
    }
    Properties p(attachment.item, 0);
    // i is the position in the PST, not a count of attachments kept: if 0 is skipped, the next
    // still goes in as 1.
    add_pst_attachment(p.getter(), std::move(bytes), static_cast<std::size_t>(i), m);
  }
}

ParsedMessage read_message(libpff_item_t* message) {
  Properties p(message, 0);
  ParsedMessage m;
  read_pst_message_fields(p.getter(), m);
  read_recipients(message, m);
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
  // The division drops an odd last byte, and trailing zero units are trimmed; a zero between other
  // units is kept.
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
      // A high half is paired only when a low half follows within the trimmed text. 0xD83D 0xDE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and ++i steps over the second half.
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
  // The constant is the seconds from 1601 to 1970, so 116444736000000000 gives
  // 1970-01-01T00:00:00+00:00. Fractions of a second are dropped.
  int64_t seconds = static_cast<int64_t>(filetime / 10'000'000) - 11'644'473'600LL;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(buffer);
}

PstReadOutcome read_pst_messages(const std::string& path, const std::function<void(const std::string&)>& message) {
  // An outcome that carries a failure is still an answer and is returned as it is; only an empty
  // one leads to libpff.
  if (auto outcome = read_pst_messages_direct(path, message)) return *outcome;
  return read_pst_messages_libpff(path, message);
}

PstReadOutcome read_pst_messages_libpff(const std::string& path,
                                        const std::function<void(const std::string&)>& message) {
  std::string line;
  JsonTextWriter writer(line);
  ErrorHolder error;
  libpff_file_t* raw = nullptr;
  if (libpff_file_initialize(&raw, error.out()) != 1) return {error.failed("preparar el lector de .pst"), {}};
  // Declared before the items below, hence destroyed after them, so they are freed while the file
  // is still open.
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
  std::optional<uint32_t> subtree = pst_entry_id_node(store_props.get(kPstIpmSubtree));
  if (!subtree) return {std::string("el almacén no nombra la carpeta principal"), {}};
  std::size_t unread_folders = 0, unread_messages = 0;
  std::optional<uint32_t> wastebasket = pst_entry_id_node(store_props.get(kPstWastebasket));

  PstFolderWalk walk(*subtree, wastebasket);
  while (auto next = walk.next()) {
    const auto& [node, parent_path, is_root] = *next;
    Item folder;
    // What lies beneath a folder that cannot be opened is not visited from here, since children
    // are queued only further down; the count rises by one however many there are.
    if (libpff_file_get_item_by_identifier(file.get(), node, &folder.item, nullptr) != 1) {
      ++unread_folders;
      continue;
    }
    std::optional<std::string> path_here;
    // The root has no path, so its messages and direct children receive an unset one. The
    // temporary Properties lasts until the statement ends, long enough for pst_text to read its
    // view.
    if (!is_root)
      path_here =
          pst_folder_path(parent_path, pst_text(Properties(folder.item, 0).get(kPstDisplayName)).value_or(""), false);
    int messages = 0;
    if (libpff_folder_get_number_of_sub_messages(folder.item, &messages, nullptr) != 1) ++unread_folders;
    else {
      for (int i = 0; i < messages; ++i) {
        Item item;
        if (libpff_folder_get_sub_message(folder.item, i, &item.item, nullptr) != 1) {
          ++unread_messages;
          continue;
        }
        // line is the writer's output buffer, emptied for each message and reused. The callback
        // gets a reference to it and must copy what it wants to keep.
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
        // The subfolder is opened here just for its identifier; the walk hands that back later and
        // the folder is opened anew then.
        if (libpff_folder_get_sub_folder(folder.item, i, &sub.item, nullptr) == 1 &&
            libpff_item_get_identifier(sub.item, &id, nullptr) == 1)
          walk.add_child(id, path_here);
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
