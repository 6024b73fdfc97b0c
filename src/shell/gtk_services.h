#pragma once
// The platform services that command bodies use: native dialogs and the opener.
#include "app/app.h"

namespace pelmora::shell {

// GtkFileChooserNative; runs on the main thread (hops there from a worker).
class GtkDialogs final : public Dialogs {
 public:
  std::vector<std::filesystem::path> pick_files(const std::string& title, const std::vector<FileFilter>& filters,
                                                bool multiple) override;
  std::optional<std::filesystem::path> pick_save(const std::string& title, const std::string& suggested_name,
                                                 const std::vector<FileFilter>& filters) override;
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override;
};

// Hands paths and addresses to the user's default programs.
class GtkOpener final : public Opener {
 public:
  void open_path(const std::filesystem::path& path) override;
  void open_url(const std::string& url) override;
  // Shows a file selected in its folder (the file manager's ShowItems, else the folder).
  void reveal(const std::filesystem::path& path);
};

}  // namespace pelmora::shell
