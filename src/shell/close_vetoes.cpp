/*
 * Keeps the labels of the windows that want to answer a close themselves, and turns a close
 * request into one of three actions from the label and that set.
 */
#include "shell/close_vetoes.h"

namespace pelmora::shell {

namespace {
// The hyphen counts: "compose-3" passes, "compose" does not.
bool is_compose(std::string_view label) { return label.substr(0, 8) == "compose-"; }
}  // namespace

void CloseVetoes::set(std::string_view label, bool enabled) {
  if (!enabled) {
    if (auto it = labels_.find(label); it != labels_.end()) labels_.erase(it);
    return;
  }
  if (is_compose(label)) labels_.emplace(label);
}

bool CloseVetoes::holds(std::string_view label) const { return labels_.find(label) != labels_.end(); }

CloseAction CloseVetoes::on_request(std::string_view label) const {
  if (label == "main") return CloseAction::MainHook;
  return holds(label) ? CloseAction::AskPage : CloseAction::Close;
}

}  // namespace pelmora::shell
