#pragma once
// Test builds only: the end-to-end rig answers the native file dialogs through a file.
// When PELMORA_TEST_DIALOGS names a file, every dialog reads it, deletes it and answers
// its "paths" (no file: the dialog counts as cancelled); the dialog's title is appended
// to the same name plus ".asked".
#ifdef PELMORA_TESTING
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::shell {
std::optional<std::vector<std::filesystem::path>> scripted_dialog_answer(const std::string& title);
}  // namespace pelmora::shell
#endif
