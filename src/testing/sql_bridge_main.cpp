// pelmora-sql-bridge [CONFIG-DIR]
// The SQL service over standard input and output, so the page's database code can be
// tested against the real C++ service: one request {"verb", "args"} per line, one
// reply {"ok": true, "value"} or {"ok": false, "error"} per line (an "id" is echoed).
// The folder defaults to the application config folder of the XDG variables.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "sql/sql_service.h"
#include "support/paths.h"

using namespace pelmora;

int main(int argc, char** argv) {
  const std::filesystem::path config = argc > 1 ? std::filesystem::path(argv[1]) : paths::config_dir();
  SqlService sql(config);
  std::ios::sync_with_stdio(false);
  // Requests are read in large blocks and cut at newlines: a save can send tens of
  // megabytes on one line, which a stream's small buffer would copy many times over.
  std::string pending;
  std::size_t scanned = 0;
  std::string line;
  std::vector<char> block(1 << 20);
  const auto next_line = [&]() -> bool {
    for (;;) {
      const std::size_t end = pending.find('\n', scanned);
      if (end != std::string::npos) {
        line.assign(pending, 0, end);
        pending.erase(0, end + 1);
        scanned = 0;
        return true;
      }
      scanned = pending.size();
      const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (pending.empty()) return false;
        line.swap(pending);
        pending.clear();
        scanned = 0;
        return true;
      }
      pending.append(block.data(), static_cast<std::size_t>(got));
    }
  };
  while (next_line()) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json reply;
    Json request;
    try {
      request = Json::parse(line);
      if (!request.is_object() || !request.contains("verb") || !request["verb"].is_string()) {
        throw std::runtime_error("a request is {\"verb\": text, \"args\": object}");
      }
      static const Json kNoArgs = Json::object();
      // By reference: a save's arguments can run to tens of megabytes.
      const Json& args = request.contains("args") ? request["args"] : kNoArgs;
      reply = {{"ok", true}, {"value", sql.call(request["verb"].get<std::string>(), args)}};
    } catch (const std::exception& e) {
      reply = {{"ok", false}, {"error", e.what()}};
    }
    if (request.is_object() && request.contains("id")) reply["id"] = request["id"];
    std::cout << reply.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}
