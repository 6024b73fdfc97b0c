/*
 * Keeps two outcomes apart for the caller: no value when the variable is unset or empty, and an
 * empty list when the script file is absent, is not JSON or names no paths.
 */
#ifdef PELMORA_TESTING
#include "shell/scripted_dialogs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/json.h"

namespace pelmora::shell {

std::optional<std::vector<std::filesystem::path>> scripted_dialog_answer(const std::string& title) {
  const char* script = std::getenv("PELMORA_TEST_DIALOGS");
  if (!script || !*script) return std::nullopt;
  const std::filesystem::path file(script);
  std::ofstream(file.string() + ".asked", std::ios::app) << title << '\n';
  std::vector<std::filesystem::path> paths;
  std::ifstream in(file);
  if (!in) return paths;
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  // Passing an error code keeps a failed removal from throwing; the text is already in memory.
  std::error_code ec;
  std::filesystem::remove(file, ec);
  Json answer = Json::parse(text.str(), nullptr, false);
  if (answer.is_object() && answer.contains("paths") && answer["paths"].is_array()) {
    for (const Json& p : answer["paths"])
      if (p.is_string()) paths.emplace_back(p.get<std::string>());
  }
  return paths;
}

}  // namespace pelmora::shell
#endif
