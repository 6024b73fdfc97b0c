#pragma once
// Which windows asked to answer their own close requests (a compose window with
// unsaved text shows its dialog instead of vanishing).
#include <set>
#include <string>
#include <string_view>

namespace pelmora::shell {

enum class CloseAction {
  MainHook,  // the main window: hide or quit, as the close behaviour says
  AskPage,   // refuse the close and send "window:close-requested" to that window
  Close,     // let it close
};

class CloseVetoes {
 public:
  // Only compose windows may hold a veto; any other label is ignored.
  void set(std::string_view label, bool enabled);
  bool holds(std::string_view label) const;
  // What a close request from the desktop (the title bar, Alt+F4) does to that window.
  CloseAction on_request(std::string_view label) const;
  // The page's own close: it has asked already, so the veto goes first.
  void release(std::string_view label) { set(label, false); }

 private:
  std::set<std::string, std::less<>> labels_;
};

}  // namespace pelmora::shell
