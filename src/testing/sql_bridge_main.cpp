// pelmora-sql-bridge [CONFIG-DIR]
// The SQL service over standard input and output, so the page's database code can be
// tested against the real C++ service: one request {"verb", "args"} per line, one
// reply {"ok": true, "value"} or {"ok": false, "error"} per line (an "id" is echoed).
// The folder defaults to the application config folder of the XDG variables.
#include <iostream>
#include <string>

#include "sql/sql_service.h"
#include "support/paths.h"

using namespace pelmora;

int main(int argc, char** argv) {
  const std::filesystem::path config = argc > 1 ? std::filesystem::path(argv[1]) : paths::config_dir();
  SqlService sql(config);
  // Unsynced streams read a line at a time instead of a character at a time.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json reply;
    Json request;
    try {
      request = Json::parse(line);
      if (!request.is_object() || !request.contains("verb") || !request["verb"].is_string()) {
        throw std::runtime_error("a request is {\"verb\": text, \"args\": object}");
      }
      const Json args = request.contains("args") ? request["args"] : Json::object();
      reply = {{"ok", true}, {"value", sql.call(request["verb"].get<std::string>(), args)}};
    } catch (const std::exception& e) {
      reply = {{"ok", false}, {"error", e.what()}};
    }
    if (request.is_object() && request.contains("id")) reply["id"] = request["id"];
    std::cout << reply.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}
