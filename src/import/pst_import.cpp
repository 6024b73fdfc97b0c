#include "import/pst_import.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "import/json_check.h"
#include "import/pst_reader.h"

namespace pelmora::mail {

namespace {

// The child's limits: libpff on a damaged file may loop or allocate without end.
constexpr rlim_t kChildMemoryBytes = rlim_t(2) << 30;
std::atomic<long long> child_time_limit_ms{300'000};
std::atomic<int> child_fault{
    0};  // tests: 1 crashes the child, 2 makes it hang, 3 writes junk, 4 crashes after the messages
// How much of the child's lines gathers before one write, and what the parent takes per read.
constexpr std::size_t kChildChunkBytes = 1 << 16;
constexpr std::size_t kParentReadBytes = 1 << 20;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(3);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs in the child: one line per message ("M" and its JSON), then "P" and what could not
// be read if anything, then "D"; or "E" and why nothing could be read.
[[noreturn]] void child_main(const std::filesystem::path& path, int out) {
#if !defined(__SANITIZE_ADDRESS__)
  rlimit memory{kChildMemoryBytes, kChildMemoryBytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  if (child_fault == 1) ::abort();
  if (child_fault == 2) ::pause();
  if (child_fault == 3) write_all(out, "M{\"cut\":\nM[1]\nM\"}],\"problem\":null}\nM{} {}\nMnull\n");
  // Lines leave in chunks: a write per message would wake the parent once per message.
  std::string chunk;
  chunk.reserve(2 * kChildChunkBytes);
  PstReadOutcome outcome = read_pst_messages(path.string(), [&](const std::string& message) {
    chunk.append("M").append(message).push_back('\n');
    if (chunk.size() >= kChildChunkBytes) {
      write_all(out, chunk);
      chunk.clear();
    }
  });
  auto one_line = [](std::string text) {
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    return text;
  };
  if (child_fault == 4) {
    write_all(out, chunk);
    ::abort();
  }
  if (outcome.failure) {
    chunk.append("E").append(one_line(*outcome.failure)).push_back('\n');
  } else {
    if (outcome.unread) chunk.append("P").append(one_line(*outcome.unread)).push_back('\n');
    chunk.append("D\n");
  }
  write_all(out, chunk);
  ::_exit(0);
}

std::string child_end_text(int status) {
  if (WIFSIGNALED(status)) return "el lector de .pst se cayó (señal " + std::to_string(WTERMSIG(status)) + ")";
  return "el lector de .pst terminó sin contestar (estado " + std::to_string(WEXITSTATUS(status)) + ")";
}

// libpff in a child process of ours, read line by line as it goes.
// The child is not trusted either: a line that is not one JSON object is skipped, so
// nothing it writes can reach outside its own message in the reply.
bool is_message_object(std::string_view json) {
  return !json.empty() && json.front() == '{' && is_json_object_text(json);
}

void read_in_child(const std::filesystem::path& path, const std::string& file,
                   const std::function<void(std::size_t)>& progress, JsonTextWriter& writer, ImportCount& out) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    out.problem = ImportProblem{"unreadable", std::strerror(errno)};
    return;
  }
  pid_t child = ::fork();
  if (child < 0) {
    out.problem = ImportProblem{"unreadable", std::strerror(errno)};
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    child_main(path, pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  const int in = pipe_fds[0];
  // Room for many messages in the pipe, so the reader seldom waits for this side to catch up.
  (void)::fcntl(in, F_SETPIPE_SZ, 1 << 20);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(child_time_limit_ms.load());
  std::string pending;
  std::optional<std::string> failure, unread;
  bool done = false, timed_out = false;
  std::size_t count = 0;
  std::vector<char> buffer(kParentReadBytes);
  while (!done) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{in, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t lf; !done && (lf = pending.find('\n', start)) != std::string::npos; start = lf + 1) {
      std::string_view line(pending.data() + start, lf - start);
      if (line.empty()) continue;
      if (line[0] == 'M') {
        std::string_view message = line.substr(1);
        if (!is_message_object(message)) continue;
        if (count > 0) writer.raw(",");
        writer.raw(message);
        writer.may_hand_on();
        progress(++count);
      } else if (line[0] == 'E') {
        failure = std::string(line.substr(1));
        done = true;
      } else if (line[0] == 'P') {
        unread = std::string(line.substr(1));
      } else if (line[0] == 'D') {
        done = true;
      }
    }
    pending.erase(0, start);
  }
  ::close(in);
  if (timed_out) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  out.kept = count;
  if (timed_out) out.problem = ImportProblem{"unreadable", file + ": el lector de .pst no terminó a tiempo"};
  else if (failure) out.problem = ImportProblem{"unreadable", file + ": " + *failure};
  else if (!done) out.problem = ImportProblem{"unreadable", file + ": " + child_end_text(status)};
  else if (unread) out.problem = ImportProblem{"unreadable", file + ": " + *unread};  // the messages read stay
  else if (count == 0) out.problem = ImportProblem{"empty", ""};
}

}  // namespace

std::optional<ImportProblem> check_pst_header(std::string_view head, const std::string& file) {
  const ImportProblem no_header{"unreadable", file + ": no tiene el encabezado de un .pst"};
  if (head.size() < 12 || head.substr(0, 4) != "!BDN") return no_header;
  unsigned version = static_cast<unsigned char>(head[10]) | (static_cast<unsigned char>(head[11]) << 8);
  if (version == 14 || version == 15) return ImportProblem{"old-pst", file};
  if (version != 23) return no_header;
  return std::nullopt;
}

ImportCount write_pst(const std::filesystem::path& path, const std::string& file,
                      const std::function<void(std::size_t)>& progress, JsonTextWriter& writer) {
  ImportCount out;
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    out.problem = ImportProblem{"unreadable", ec.message()};
    return out;
  }
  if (size == 0) {
    out.problem = ImportProblem{"empty", ""};
    return out;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    out.problem = ImportProblem{"unreadable", std::strerror(errno)};
    return out;
  }
  char head[12];
  std::size_t n = std::fread(head, 1, sizeof head, f);
  bool failed = std::ferror(f);
  int saved = errno;
  std::fclose(f);
  if (failed) {
    out.problem = ImportProblem{"unreadable", std::strerror(saved)};
    return out;
  }
  out.problem = check_pst_header(std::string_view(head, n), file);
  if (out.problem) return out;
  const std::size_t start = writer.mark();
  read_in_child(path, file, progress, writer, out);
  if (out.problem) writer.truncate(start);  // when nothing was handed on yet
  return out;
}

PstImport import_pst(const std::filesystem::path& path, const std::string& file,
                     const std::function<void(std::size_t)>& progress) {
  std::string elements;
  JsonTextWriter writer(elements);
  ImportCount count = write_pst(path, file, progress, writer);
  PstImport out;
  out.messages = Json::parse("[" + elements + "]");
  out.problem = std::move(count.problem);
  return out;
}

#ifdef PELMORA_TESTING
void set_pst_child_for_tests(int fault, std::chrono::milliseconds time_limit) {
  child_fault = fault;
  child_time_limit_ms = time_limit.count();
}
#endif

}  // namespace pelmora::mail
