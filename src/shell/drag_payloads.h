#pragma once
// What a page put aside when a drag started, for a drop in another window whose
// web view did not receive the drag data (WebKitGTK may drop custom types
// between two views). One payload per type; taking it empties the slot.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::shell {

class DragPayloads {
 public:
  static constexpr std::size_t kMaxBytes = 64 * 1024;  // an attachment's description, not its bytes

  // False (and nothing kept) for an empty type or an oversized payload.
  bool put(std::string_view type, std::string data);
  std::optional<std::string> take(std::string_view type);

 private:
  std::map<std::string, std::string, std::less<>> slots_;
};

}  // namespace pelmora::shell
