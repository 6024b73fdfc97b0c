#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mime/export_message.h"
#include "support/atomic_file.h"

namespace pelmora {

// The pieces, exposed for their tests.
// "Tue Mar 05 09:07:02 2024" from an ISO date, in the text's own zone.
std::string mbox_separator_date(const std::string& iso_date);
// The "From " line of one message, CRLF included.
std::string mbox_separator_line(const mail::ExportMessage& message);
// Separator, the message's lines with "From " quoted, one empty line; CRLF throughout.
std::string mbox_entry(const mail::ExportMessage& message);
// "007-Subject" for the numbered EML files (a "/" in the subject never cuts the number off).
std::string numbered_eml_name(std::size_t number, const std::string& subject);
// `stop` is asked between messages and pieces: a stop throws WriteStopped and leaves no file.
std::filesystem::path write_export_file(const std::filesystem::path& folder, const std::string& name,
                                        const std::string& format, const std::vector<mail::ExportMessage>& messages,
                                        const StopAsked& stop = {});

inline constexpr const char* kNothingToExport = "no hay correo para exportar";
// Creates the folder with its missing parents; throws FileError with the system's text.
void create_export_folder(const std::filesystem::path& folder);
// One message as "<safe name>.eml" in the folder, written atomically.
std::filesystem::path write_eml_file(const std::filesystem::path& folder, const std::string& name,
                                     const mail::ExportMessage& message);
// The numbered EML files of the messages into the folder, all of them or none.
void write_emls_staged(const std::filesystem::path& target, const std::vector<mail::ExportMessage>& messages,
                       const StopAsked& stop = {});

}  // namespace pelmora
