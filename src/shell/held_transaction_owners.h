#pragma once
// Which window holds each SQL transaction kept open across calls, so the transactions of a
// window whose page goes (a new document, a crashed page, the window closed) are rolled
// back at once instead of after the service's idle limit, their write lock held meanwhile.
// Pure: runs on the main thread.
#include <map>
#include <string>
#include <vector>

namespace pelmora::shell {

class HeldTransactionOwners {
 public:
  // A part of transaction `id` sent by window `label`; `ends` for the last part or a rollback.
  void noted(const std::string& label, const std::string& id, bool ends);
  // The transactions `label` may still hold, forgotten here.
  std::vector<std::string> take(const std::string& label);
  std::size_t size() const { return owner_.size(); }

 private:
  std::map<std::string, std::string> owner_;  // transaction id -> window label
};

}  // namespace pelmora::shell
