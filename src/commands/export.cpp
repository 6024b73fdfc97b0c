/*
 * Writes messages as export files, either into the exports folder under the app data directory or
 * into a folder picked in a dialog, and answers with a path as text. The commands that ask go
 * through pick_export_folder and answer null when no folder was chosen. The two that take a job
 * hold a WriteJob for the whole call, pass its stop() to the writer and turn WriteStopped into a
 * CommandError.
 */
#include "commands/export.h"

#include <optional>

#include "app/command_error.h"
#include "commands/backups.h"
#include "commands/write_jobs.h"
#include "files/export_files.h"
#include "files/safe_file_name.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> pick_export_folder(App& app, const std::string& title) {
  std::optional<fs::path> folder = app.dialogs.pick_folder(title);
  if (folder) create_export_folder(*folder);
  return folder;
}

}  // namespace

Json mail_export_write(App& app, const std::string& name, const std::string& format,
                       const std::vector<mail::ExportMessage>& messages) {
  return path_text(write_export_file(exports_dir(app.shell.app_data_dir()), name, format, messages));
}

Json mail_export_write_to(App& app, const std::string& name, const std::string& format,
                          const std::vector<mail::ExportMessage>& messages, const std::string& title,
                          const std::string& job) {
  // Made before the dialog opens, so the job already exists while the user is still choosing a
  // folder.
  WriteJob write(job);
  std::optional<fs::path> folder = pick_export_folder(app, title);
  if (!folder) return nullptr;
  try {
    return path_text(write_export_file(*folder, name, format, messages, write.stop()));
  } catch (const WriteStopped&) {
    throw CommandError(kWriteCancelled);
  }
}

Json mail_export_eml_to(App& app, const std::string& name, const mail::ExportMessage& message,
                        const std::string& title) {
  std::optional<fs::path> folder = pick_export_folder(app, title);
  if (!folder) return nullptr;
  return path_text(write_eml_file(*folder, name, message));
}

Json mail_export_emls_to(App& app, const std::vector<mail::ExportMessage>& messages, const std::string& title,
                         const std::string& job) {
  // Checked first, so an empty list fails without the user being asked for a folder.
  if (messages.empty()) throw CommandError(kNothingToExport);
  WriteJob write(job);
  std::optional<fs::path> folder = pick_export_folder(app, title);
  if (!folder) return nullptr;
  try {
    write_emls_staged(*folder, messages, write.stop());
  } catch (const WriteStopped&) {
    throw CommandError(kWriteCancelled);
  }
  // The answer is the folder itself, as the call may have written many files.
  return path_text(*folder);
}

Json mail_export_dir_path(App& app) { return path_text(exports_dir(app.shell.app_data_dir())); }

}  // namespace pelmora
