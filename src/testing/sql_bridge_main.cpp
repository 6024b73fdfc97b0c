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

#include "sql/json_reader.h"
#include "sql/json_text.h"
#include "sql/sql_service.h"
#include "support/paths.h"

using namespace pelmora;

int main(int argc, char** argv) {
  const std::filesystem::path config = argc > 1 ? std::filesystem::path(argv[1]) : paths::config_dir();
  SqlService sql(config);
  std::ios::sync_with_stdio(false);
  // Requests are read in large blocks and cut at newlines, in place: a save can send tens
  // of megabytes on one line. The buffers keep their room from request to request.
  std::string pending;
  std::size_t scanned = 0;
  std::size_t consumed = 0;  // the line handed out last, dropped at the next call
  std::string_view line;
  std::vector<char> block(1 << 20);
  const auto next_line = [&]() -> bool {
    pending.erase(0, consumed);
    consumed = 0;
    for (;;) {
      const std::size_t end = pending.find('\n', scanned);
      if (end != std::string::npos) {
        line = std::string_view(pending).substr(0, end);
        consumed = end + 1;
        scanned = 0;
        return true;
      }
      scanned = pending.size();
      const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (pending.empty()) return false;
        line = pending;
        consumed = pending.size();
        scanned = 0;
        return true;
      }
      pending.append(block.data(), static_cast<std::size_t>(got));
    }
  };
  std::string reply;
  while (next_line()) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Read where it stands: a save's arguments can run to tens of megabytes.
    std::string_view id;
    try {
      sql::JsonReader reader(line);
      std::string_view verb;
      std::string_view args;
      if (reader.peek() == '{') {
        reader.read_object([&](std::string_view key, sql::JsonReader& value) {
          const std::string_view text = value.next_value();
          if (key == "id") id = text;
          if (key == "verb") verb = text;
          if (key == "args") args = text;
        });
      } else {
        reader.next_value();
      }
      reader.expect_end();
      if (!sql::JsonReader::is_string(verb))
        throw std::runtime_error("a request is {\"verb\": text, \"args\": object}");
      std::string scratch;
      const std::string_view name = sql::JsonReader::string_of(verb, scratch);
      // The answer is already JSON text (a load's rows are written straight to it).
      reply = "{\"ok\":true,\"value\":";
      sql.call_text(name, args, reply);
    } catch (const std::exception& e) {
      reply = "{\"ok\":false,\"error\":";
      sql::append_json_string(reply, e.what());
    }
    if (!id.empty()) {
      reply += ",\"id\":";
      reply += id;
    }
    reply += "}\n";
    std::cout.write(reply.data(), static_cast<std::streamsize>(reply.size()));
    std::cout.flush();
  }
  return 0;
}
