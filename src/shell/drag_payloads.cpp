/*
 * Holds one string per type: storing again under a type replaces the former payload, and taking
 * moves it out and erases its slot.
 */
#include "shell/drag_payloads.h"

namespace pelmora::shell {

bool DragPayloads::put(std::string_view type, std::string data) {
  if (type.empty() || data.size() > kMaxBytes) return false;
  slots_.insert_or_assign(std::string(type), std::move(data));
  return true;
}

std::optional<std::string> DragPayloads::take(std::string_view type) {
  auto it = slots_.find(type);
  if (it == slots_.end()) return std::nullopt;
  std::string data = std::move(it->second);
  slots_.erase(it);
  return data;
}

}  // namespace pelmora::shell
