// mail_imap_sync of a 5,000-message mailbox over TLS from a local Dovecot, beside
// mbsync pulling the same mailbox into an empty Maildir, in the same run (with
// FSync off, as our side writes nothing to disk), and beside a bare reader that sends
// one UID FETCH for the whole folder and drops what comes (the protocol's floor).
// Each side runs in a child process so its wall time and peak memory are its own.
// Usage: bench_imap_sync [--large] [--rounds N] [messages] [answer-file]
// (BEFORE=<another build of this bench>: its sync in pieces beside ours in every round)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/managed_states.h"
#include "commands/mail_imap.h"
#include "mail/imap/imap_response.h"
#include "mail/imap/imap_session.h"
#include "servers/dovecot/dovecot_server.h"
#include "servers/test_ca.h"

namespace {

using pelmora::testing::DovecotServer;

std::string base64_of_random(std::size_t bytes, std::mt19937& random) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  b64.reserve(bytes / 3 * 4 + bytes / 57 * 2 + 8);
  std::size_t line = 0;
  for (std::size_t i = 0; i + 2 < bytes; i += 3) {
    uint32_t v = random() & 0xffffff;
    for (int k = 18; k >= 0; k -= 6) b64.push_back(alphabet[(v >> k) & 63]);
    if ((line += 4) == 76) {
      b64 += "\r\n";
      line = 0;
    }
  }
  return b64;
}

// Mixed: mostly small plain text, some long text, every seventh HTML beside its text,
// every tenth with a base64 attachment of one of a few sizes, and one very large one
// in the middle of the mailbox.
std::string make_message(int n, int count, std::mt19937& random) {
  std::uniform_int_distribution<int> small(200, 6000), large(20000, 120000);
  std::string text;
  int size = (n % 17 == 0) ? large(random) : small(random);
  while (static_cast<int>(text.size()) < size)
    text += "Línea de prueba del mensaje " + std::to_string(n) + " con texto.\r\n";
  std::string head = "Message-ID: <bench" + std::to_string(n) +
                     "@pelmora.test>\r\n"
                     "From: Ana <ana@pelmora.test>\r\nTo: Beto <beto@pelmora.test>\r\n"
                     "Subject: Mensaje de prueba " +
                     std::to_string(n) +
                     "\r\n"
                     "Date: Mon, 01 Dec 2025 10:00:00 +0000\r\nMIME-Version: 1.0\r\n";
  std::string body_part = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
  if (n % 7 == 0) {
    std::string html = "<html><body><p>" + text + "</p><p><b>Fin</b> del mensaje.</p></body></html>";
    body_part = "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n" + body_part +
                "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                html + "\r\n--alt--\r\n";
  }
  const bool huge = n == count / 2;
  if (n % 10 != 0 && !huge) return head + body_part;
  static const std::size_t kAttachment[] = {30'000, 200'000, 1'000'000};
  std::size_t bytes = huge ? 25'000'000 : kAttachment[(n / 10) % 3];
  return head + "Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n--bb\r\n" + body_part +
         "\r\n--bb\r\nContent-Type: application/octet-stream; name=\"datos.bin\"\r\n"
         "Content-Disposition: attachment; filename=\"datos.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         base64_of_random(bytes, random) + "\r\n--bb--\r\n";
}

// Large letters, as real mailboxes hold them: mostly short texts, and every eighth with an
// attachment between 100 KB and 5 MB as sent (spread evenly over the logarithm of its size).
std::string make_large_letter(int n, std::mt19937& random) {
  std::uniform_int_distribution<int> small(1000, 20000);
  std::string text;
  int size = small(random);
  while (static_cast<int>(text.size()) < size)
    text += "Línea de prueba del mensaje " + std::to_string(n) + " con texto.\r\n";
  std::string head = "Message-ID: <large" + std::to_string(n) +
                     "@pelmora.test>\r\n"
                     "From: Ana <ana@pelmora.test>\r\nTo: Beto <beto@pelmora.test>\r\n"
                     "Subject: Carta " +
                     std::to_string(n) +
                     "\r\n"
                     "Date: Mon, 01 Dec 2025 10:00:00 +0000\r\nMIME-Version: 1.0\r\n";
  std::string body_part = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
  if (n % 8 != 0) return head + body_part;
  std::uniform_real_distribution<double> exponent(std::log(100'000.0 * 3 / 4), std::log(5'000'000.0 * 3 / 4));
  auto bytes = static_cast<std::size_t>(std::exp(exponent(random)));
  return head + "Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n--bb\r\n" + body_part +
         "\r\n--bb\r\nContent-Type: application/pdf; name=\"informe.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"informe.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         base64_of_random(bytes, random) + "\r\n--bb--\r\n";
}

// The answer's messages, counted without building a tree (the text of a message
// cannot hold this unescaped).
std::size_t messages_in(const std::string& answer) {
  static const std::string kStart = "{\"folder\":\"INBOX\",\"uid\":";
  std::size_t n = 0;
  for (auto at = answer.find(kStart); at != std::string::npos; at = answer.find(kStart, at + 1)) ++n;
  return n;
}

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system: less moved by the machine's load than the wall
  double peak_mib = 0;
  int status = -1;
  double server_cpu_seconds = -1;  // Dovecot's, for this run's connection; < 0: not known
};

// CPU seconds of a process and its reaped children (user and system), from /proc.
double process_tree_cpu(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  auto after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  double ticks = 0;
  // Fields 3.. after the name; utime, stime, cutime, cstime are fields 14-17.
  for (int i = 3; i <= 17 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Dovecot's master: the CPU of each connection's processes reaches it once they end.
pid_t g_server = -1;

// Runs `work` in a child; wall time and the child's peak resident set, and Dovecot's CPU
// over the same time once the connection's processes have ended.
template <typename Work>
Run measure(Work&& work) {
  const double server_before = g_server > 0 ? process_tree_cpu(g_server) : 0;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_mib = usage.ru_maxrss / 1024.0;
  r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  if (g_server > 0) {
    // Settled when two looks 200 ms apart agree (at most 3 s).
    double seen = process_tree_cpu(g_server);
    for (int i = 0; i < 15; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      double now = process_tree_cpu(g_server);
      if (now == seen && i > 0) break;
      seen = now;
    }
    r.server_cpu_seconds = seen - server_before;
  }
  return r;
}

struct NullShell : pelmora::Shell {
  void emit_event(const std::string&, const pelmora::Json&) override {}
  void emit_to(const std::string&, const std::string&, const pelmora::Json&) override {}
  void show_main_window() override {}
  std::filesystem::path app_data_dir() override { return "/tmp"; }
  std::filesystem::path app_config_dir() override { return "/tmp"; }
  bool window_exists(const std::string&) override { return false; }
  void create_window(const pelmora::WindowSpec&) override {}
  void show_window(const std::string&, bool) override {}
  void hide_window(const std::string&) override {}
  void place_window(const std::string&, const pelmora::Rect&) override {}
  std::optional<pelmora::Rect> window_rect(const std::string&) override { return std::nullopt; }
  std::optional<pelmora::Rect> primary_work_area() override { return std::nullopt; }
  double scale_factor() override { return 1; }
  bool tray_set_visible(bool) override { return false; }
  void tray_set_labels(const std::string&, const std::string&, const std::string&) override {}
  void tray_set_status(const std::string&, const std::string&) override {}
  void exit(int) override {}
};
struct NoDialogs : pelmora::Dialogs {
  std::vector<std::filesystem::path> pick_files(const std::string&, const std::vector<pelmora::FileFilter>&,
                                                bool) override {
    return {};
  }
  std::optional<std::filesystem::path> pick_save(const std::string&, const std::string&,
                                                 const std::vector<pelmora::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> pick_folder(const std::string&) override { return std::nullopt; }
};
struct NoOpener : pelmora::Opener {
  void open_path(const std::filesystem::path&) override {}
  void open_url(const std::string&) override {}
};
struct OneSecret : pelmora::Keyring {
  std::optional<std::string> get(const std::string&, const std::string&) override { return DovecotServer::kPassword; }
  void set(const std::string&, const std::string&, const std::string&) override {}
  bool remove(const std::string&, const std::string&) override { return false; }
};
struct SystemClock : pelmora::Clock {
  int64_t now_ms() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// The program's services as the sync commands see them, with nothing behind them but the
// one password.
struct BenchApp {
  NullShell shell;
  NoDialogs dialogs;
  NoOpener opener;
  OneSecret keyring;
  SystemClock clock;
  pelmora::ManagedStates states;
  pelmora::App app{shell, dialogs, opener, keyring, clock, states};
};

// One UID FETCH of every message after the first, each body read and dropped: what the
// protocol itself costs over this connection. Answers the bodies seen.
std::size_t bare_fetch(const pelmora::mail::ServerSettings& server) {
  using namespace pelmora::mail;
  ImapSession session =
      imap_login(server, DovecotServer::kUser, {ImapCredential::Kind::Password, DovecotServer::kPassword});
  imap_select(session, "INBOX");
  std::string tag = imap_send_tagged(session, "UID FETCH 2:* (UID FLAGS RFC822.SIZE BODY.PEEK[])");
  set_exchange_deadline(session.connection, std::chrono::hours(1));
  std::size_t bodies = 0;
  for (;;) {
    ResponseLine line = imap_read_line(session);
    if (line.literal) ++bodies;
    else if (is_tagged(line.text, tag)) return is_tagged_ok(line.text, tag) ? bodies : 0;
  }
}

// The sync with its answer handed on in pieces, each dropped once counted (as the page
// takes them while the sync goes on). Exit status: 0 when every message came.
int sync_in_pieces(uint16_t port, uint32_t uid_validity, int count) {
  BenchApp context;
  pelmora::App& app = context.app;
  pelmora::mail::MailServerArgs m{{"127.0.0.1", port, "tls"}, DovecotServer::kUser, "account:pelmora"};
  std::size_t got = 0, bytes = 0, largest = 0;
  try {
    pelmora::mail::mail_imap_sync_pieces(app, m, {{"INBOX", uid_validity, 1}}, {}, {"INBOX"}, false,
                                         [&](std::string&& piece) {
                                           got += messages_in(piece);
                                           bytes += piece.size();
                                           largest = std::max(largest, piece.size());
                                         });
  } catch (const std::exception& e) {
    std::cerr << "pelmora (pieces) failed: " << e.what() << "\n";
    return 1;
  }
  const double mib = 1024.0 * 1024.0;
  std::cerr << "pelmora (pieces): " << got << " messages, answer " << bytes / mib << " MiB, largest piece "
            << largest / mib << " MiB\n";
  return got == static_cast<std::size_t>(count - 1) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Client only, against a mailbox seeded by another run (BEFORE= runs another build this way).
  if (argc == 5 && std::string(argv[1]) == "--sync-pieces")
    return sync_in_pieces(static_cast<uint16_t>(std::atoi(argv[2])), static_cast<uint32_t>(std::stoul(argv[3])),
                          std::atoi(argv[4]));
  const bool large = argc > 1 && std::string(argv[1]) == "--large";
  if (large) {
    --argc;
    ++argv;
  }
  // --serve: seed, print the port and UIDVALIDITY, and keep Dovecot up until stdin ends
  // (to profile one side with --sync-pieces meanwhile).
  const bool serve = argc > 1 && std::string(argv[1]) == "--serve";
  if (serve) {
    --argc;
    ++argv;
  }
  int rounds = 1;
  if (argc > 2 && std::string(argv[1]) == "--rounds") {
    rounds = std::max(1, std::atoi(argv[2]));
    argc -= 2;
    argv += 2;
  }
  // Another build of this bench: its sync in pieces runs before ours in every round.
  const char* before = std::getenv("BEFORE");
  const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
  DovecotServer dovecot;
  setenv("SSL_CERT_FILE", dovecot.ca_file().c_str(), 1);
  unsetenv("SSL_CERT_DIR");

  // Made in a child, so the parent (whose memory every measured child starts from) stays small.
  std::size_t sizes_seen[2] = {0, 0};  // all bytes, largest batch of one UID FETCH
  {
    int sizes[2];
    if (pipe(sizes) != 0) return 1;
    pid_t maker = fork();
    if (maker == 0) {
      std::mt19937 random(42);
      std::vector<std::string> messages;
      std::size_t seen[2] = {0, 0}, batch = 0;
      for (int i = 1; i <= count; ++i) {
        messages.push_back(large ? make_large_letter(i, random) : make_message(i, count, random));
        seen[0] += messages.back().size();
        // The sync fetches UIDs 2.. in chunks of 20.
        if (i >= 2) {
          if ((i - 2) % 20 == 0) batch = 0;
          batch += messages.back().size();
          seen[1] = std::max(seen[1], batch);
        }
      }
      dovecot.seed("INBOX", messages);
      if (write(sizes[1], seen, sizeof seen) != sizeof seen) _exit(1);
      _exit(0);
    }
    if (read(sizes[0], sizes_seen, sizeof sizes_seen) != sizeof sizes_seen) return 1;
    waitpid(maker, nullptr, 0);
  }
  // Let Dovecot number the mailbox before either side is timed.
  std::string status = dovecot.doveadm(std::string("-f flow mailbox status -u ") + DovecotServer::kUser +
                                       " 'messages uidvalidity' INBOX");
  uint32_t uid_validity = static_cast<uint32_t>(std::stoul(status.substr(status.find("uidvalidity=") + 12)));
  const double mib = 1024.0 * 1024.0;
  const double batch_mib = sizes_seen[1] / mib;
  std::cout << "mailbox: " << count << " messages, " << sizes_seen[0] / mib << " MiB, largest batch of 20 " << batch_mib
            << " MiB; " << status;

  std::cout.flush();
  if (serve) {
    std::cout << "serving: --sync-pieces " << dovecot.imaps_port << " " << uid_validity << " " << count
              << " (SSL_CERT_FILE=" << dovecot.ca_file().string() << ")" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
  }
  g_server = dovecot.pid();
  auto sync_once = [&](const std::function<int(const std::string&)>& use) {
    BenchApp context;
    pelmora::App& app = context.app;
    pelmora::mail::MailServerArgs m{{"127.0.0.1", dovecot.imaps_port, "tls"}, DovecotServer::kUser, "account:pelmora"};
    try {
      // The text is what the page receives.
      pelmora::JsonText answer =
          pelmora::mail::mail_imap_sync(app, m, {{"INBOX", uid_validity, 1}}, {}, {"INBOX"}, false);
      return use(answer.text);
    } catch (const std::exception& e) {
      std::cerr << "pelmora failed: " << e.what() << "\n";
      return 1;
    }
  };

  auto peer_dir = dovecot.root() / "mbsync";
  std::filesystem::create_directories(peer_dir);
  std::ofstream(peer_dir / "password") << DovecotServer::kPassword;
  std::ofstream(peer_dir / "mbsyncrc")
      << "FSync no\n\nIMAPAccount bench\nHost localhost\nPort " << dovecot.imaps_port << "\nUser "
      << DovecotServer::kUser << "\nPassCmd \"cat " << (peer_dir / "password").string()
      << "\"\nSSLType IMAPS\nCertificateFile " << dovecot.ca_file().string()
      << "\n\nIMAPStore far\nAccount bench\n\nMaildirStore near\nPath " << (peer_dir / "Maildir").string()
      << "/\nInbox " << (peer_dir / "Maildir" / "INBOX").string()
      << "\n\nChannel bench\nFar :far:INBOX\nNear :near:\nSync Pull\nCreate Near\nExpunge None\nSyncState *\n";
  // mbsync into an empty Maildir each time: answers the messages it pulled.
  auto run_mbsync = [&](Run& peer) {
    std::filesystem::remove_all(peer_dir / "Maildir");
    std::filesystem::create_directories(peer_dir / "Maildir");
    peer = measure([&] {
      std::string rc = (peer_dir / "mbsyncrc").string();
      execlp("mbsync", "mbsync", "-q", "-c", rc.c_str(), "bench", static_cast<char*>(nullptr));
      return 127;
    });
    std::size_t pulled = 0;
    for (const char* sub : {"cur", "new"}) {
      auto dir = peer_dir / "Maildir" / "INBOX" / sub;
      if (std::filesystem::exists(dir))
        pulled += static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    return pulled;
  };
  auto row = [&](const char* name, const Run& r, std::size_t n) {
    std::printf("%-30s exit %3d  %6zu msgs  %8.2f s  %7.2f s CPU  %8.1f MiB peak  %9.0f msgs/s  Dovecot %5.2f s CPU\n",
                name, r.status, n, r.seconds, r.cpu_seconds, r.peak_mib, n / r.seconds, r.server_cpu_seconds);
    std::fflush(stdout);
  };
  auto uptime = [] {
    std::ifstream load("/proc/loadavg");
    std::string one;
    load >> one;
    return one;
  };

  if (large) {
    // Rounds, each: the other build's sync in pieces (BEFORE), ours in pieces, mbsync, and in
    // the first round also the whole answer and the bare reader.
    const std::string port = std::to_string(dovecot.imaps_port), validity = std::to_string(uid_validity),
                      n = std::to_string(count);
    int failures = 0;
    for (int round = 1; round <= rounds; ++round) {
      std::printf("\nround %d (load %s)\n", round, uptime().c_str());
      std::fflush(stdout);
      Run old_pieces;
      if (before) {
        old_pieces = measure([&] {
          execl(before, before, "--sync-pieces", port.c_str(), validity.c_str(), n.c_str(),
                static_cast<char*>(nullptr));
          return 127;
        });
        row("before, answer in pieces", old_pieces, static_cast<std::size_t>(count - 1));
      }
      // Started as the other build is, so both peaks count the same.
      Run pieces = measure([&] {
        execl("/proc/self/exe", "bench_imap_sync", "--sync-pieces", port.c_str(), validity.c_str(), n.c_str(),
              static_cast<char*>(nullptr));
        return 127;
      });
      row("pelmora, answer in pieces", pieces, static_cast<std::size_t>(count - 1));
      Run peer;
      std::size_t pulled = run_mbsync(peer);
      row("mbsync (isync)", peer, pulled);
      if (round == 1) {
        Run ours = measure([&] {
          return sync_once([&](const std::string& answer) {
            std::size_t got = messages_in(answer);
            std::cerr << "pelmora: " << got << " messages, answer " << answer.size() / mib << " MiB\n";
            return got == static_cast<std::size_t>(count - 1) ? 0 : 2;
          });
        });
        row("pelmora mail_imap_sync", ours, static_cast<std::size_t>(count - 1));
        Run bare = measure([&] {
          try {
            std::size_t got = bare_fetch({"127.0.0.1", dovecot.imaps_port, "tls"});
            return got == static_cast<std::size_t>(count - 1) ? 0 : 2;
          } catch (const std::exception& e) {
            std::cerr << "bare fetch failed: " << e.what() << "\n";
            return 1;
          }
        });
        row("one UID FETCH, bodies dropped", bare, static_cast<std::size_t>(count - 1));
        std::printf("ratio whole answer/mbsync: wall %.2f, peak memory %.2f\n", ours.seconds / peer.seconds,
                    ours.peak_mib / peer.peak_mib);
        std::printf("ratio in pieces/one UID FETCH: wall %.2f\n", pieces.seconds / bare.seconds);
        failures += ours.status != 0 || bare.status != 0;
      }
      if (before)
        std::printf("ratio before/mbsync: wall %.2f (aim 1.0), CPU %.2f, peak memory %.2f (aim 3)\n",
                    old_pieces.seconds / peer.seconds, old_pieces.cpu_seconds / peer.cpu_seconds,
                    old_pieces.peak_mib / peer.peak_mib);
      std::printf("ratio in pieces/mbsync: wall %.2f (aim 1.0), CPU %.2f, peak memory %.2f (aim 3)\n",
                  pieces.seconds / peer.seconds, pieces.cpu_seconds / peer.cpu_seconds,
                  pieces.peak_mib / peer.peak_mib);
      failures += pieces.status != 0 || peer.status != 0 || (before && old_pieces.status != 0);
    }
    std::printf("load at the end %s\n", uptime().c_str());
    return failures == 0 ? 0 : 1;
  }

  Run ours = measure([&] {
    return sync_once([&](const std::string& answer) {
      std::size_t got = messages_in(answer);
      std::cerr << "pelmora: " << got << " messages, answer " << answer.size() / mib << " MiB\n";
      return got == static_cast<std::size_t>(count - 1) ? 0 : 2;
    });
  });
  Run pieces = measure([&] { return sync_in_pieces(dovecot.imaps_port, uid_validity, count); });
  // The answer kept for the page's merge benchmark, outside the timed run.
  if (argc > 2) {
    Run saved = measure([&] {
      return sync_once([&](const std::string& answer) {
        std::ofstream(argv[2], std::ios::binary) << answer;
        return 0;
      });
    });
    if (saved.status != 0) return 1;
  }

  Run bare = measure([&] {
    try {
      std::size_t got = bare_fetch({"127.0.0.1", dovecot.imaps_port, "tls"});
      return got == static_cast<std::size_t>(count - 1) ? 0 : 2;
    } catch (const std::exception& e) {
      std::cerr << "bare fetch failed: " << e.what() << "\n";
      return 1;
    }
  });
  Run peer;
  std::size_t pulled = run_mbsync(peer);

  std::printf("\n");
  row("pelmora mail_imap_sync", ours, static_cast<std::size_t>(count - 1));
  row("pelmora, answer in pieces", pieces, static_cast<std::size_t>(count - 1));
  row("mbsync (isync)", peer, pulled);
  row("one UID FETCH, bodies dropped", bare, static_cast<std::size_t>(count - 1));
  std::printf("ratio pelmora/mbsync: wall %.2f (aim 1.0), peak memory %.2f (aim 3)\n", ours.seconds / peer.seconds,
              ours.peak_mib / peer.peak_mib);
  std::printf("ratio pelmora, answer in pieces/mbsync: wall %.2f (aim 1.0), peak memory %.2f (aim 3)\n",
              pieces.seconds / peer.seconds, pieces.peak_mib / peer.peak_mib);
  std::printf("ratio pelmora/one UID FETCH: wall %.2f; in pieces %.2f\n", ours.seconds / bare.seconds,
              pieces.seconds / bare.seconds);
  std::printf("pelmora peak / largest batch of 20 messages: %.2f (aim 3)\n", ours.peak_mib / batch_mib);
  return ours.status == 0 && pieces.status == 0 && peer.status == 0 && bare.status == 0 ? 0 : 1;
}
