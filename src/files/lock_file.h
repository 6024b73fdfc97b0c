#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <filesystem>
#include <optional>
#include <string>

namespace pelmora {

// The record in lock.json of the data folder, or none when there is no file. The
// back end never looks inside it; text that is not UTF-8 fails.
std::optional<std::string> read_lock(const std::filesystem::path& data_dir);
// Writes the record atomically, or removes the file when there is none.
void write_lock(const std::filesystem::path& data_dir, const std::optional<std::string>& record);

}  // namespace pelmora
