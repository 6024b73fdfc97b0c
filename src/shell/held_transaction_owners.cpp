#include "shell/held_transaction_owners.h"

namespace pelmora::shell {

void HeldTransactionOwners::noted(const std::string& label, const std::string& id, bool ends) {
  if (ends) {
    owner_.erase(id);
  } else {
    owner_[id] = label;
  }
}

std::vector<std::string> HeldTransactionOwners::take(const std::string& label) {
  std::vector<std::string> out;
  for (auto it = owner_.begin(); it != owner_.end();) {
    if (it->second == label) {
      out.push_back(it->first);
      it = owner_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

}  // namespace pelmora::shell
