/*
 * Looks a file up by hash with an online service and turns the answer into a ScanVerdict.
 * scan_api_lookup checks the URL template, then fetches the key, and only then connects and sends
 * the request. A Deadline thread bounds the exchange by shutting down the socket, and
 * read_api_answer judges the body of a 200 reply. Bad settings, a missing key and mail::MailError
 * failures all become "unknown" verdicts with a detail text.
 */
#include "scan/scan_reputation.h"

#include <openssl/evp.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "auth/credentials.h"
#include "net/connection.h"
#include "net/http_response.h"
#include "net/mail_error.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora {

namespace {

std::atomic<long long> api_deadline_ms{30'000};

ScanVerdict unknown(std::string detail) { return {"unknown", "api", std::nullopt, std::move(detail)}; }

bool has_space_or_control(std::string_view s) {
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and count as
  // control characters.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

// "+443" and "443" read as 443; anything else (or above 65,535) as 443 too.
uint16_t read_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Five digits at most keep the sum far from overflow; "70000" gets through here and falls back
  // to 443 at the range check.
  if (text.empty() || text.size() > 5) return 443;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 443;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value > 65535 ? 443 : static_cast<uint16_t>(value);
}

// Shuts the socket down when the deadline passes, so any read in progress ends.
class Deadline {
 public:
  Deadline(int fd, std::chrono::milliseconds after)
      : thread_([this, fd, after] {
          std::unique_lock lock(mutex_);
          // The predicate ignores spurious wake-ups. False means the time passed with done_ still
          // unset.
          if (!changed_.wait_for(lock, after, [this] { return done_; })) {
            // Set before the shutdown and under the lock, so a reader woken by it sees expired()
            // as true.
            expired_ = true;
            ::shutdown(fd, SHUT_RDWR);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    // Joining here means the thread cannot touch the descriptor once the Deadline is gone.
    thread_.join();
  }
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool expired_ = false;
  // Declared last so that the mutex, condition and flags exist before the thread starts using
  // them.
  std::thread thread_;
};

bool whole_number(const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0); }

uint64_t count_of(const Json& stats, const char* key) {
  auto it = stats.find(key);
  // A missing count, a negative number, a fraction or a string all read as 0.
  if (it == stats.end() || !whole_number(*it)) return 0;
  return it->get<uint64_t>();
}

}  // namespace

Json to_json(const ScanVerdict& v) {
  Json j = Json::object();
  j["level"] = v.level;
  j["engine"] = v.engine;
  // Absent optionals leave their key out instead of writing null.
  if (v.threat) j["threat"] = *v.threat;
  if (v.detail) j["detail"] = *v.detail;
  return j;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    // Each byte gives two digits, high half first: 0xA7 becomes "a7". The 32-byte digest makes 64
    // characters.
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

ScanVerdict read_api_answer(const std::string& body) {
  Json answer;
  try {
    answer = Json::parse(body);
  } catch (const Json::parse_error& e) {
    return unknown(std::string("la API no contestó JSON: ") + e.what());
  }
  if (answer.is_object() && answer.contains("error")) return unknown("la API no conoce este archivo");
  const Json::json_pointer where("/data/attributes/last_analysis_stats");
  // The path is tested first because at() throws when it is missing.
  if (!answer.contains(where) || !answer.at(where).is_object())
    return unknown("la API no trajo el análisis del archivo");
  const Json& stats = answer.at(where);
  uint64_t malicious = count_of(stats, "malicious");
  uint64_t suspicious = count_of(stats, "suspicious");
  // Malicious counts take precedence: 2 malicious and 5 suspicious give "2 motores", and the
  // suspicious ones are not mentioned.
  if (malicious > 0) return {"threat", "api", std::to_string(malicious) + " motores", std::nullopt};
  if (suspicious > 0) return {"threat", "api", std::to_string(suspicious) + " motores sospechan", std::nullopt};
  return {"clean", "api", std::nullopt, std::nullopt};
}

ScanVerdict scan_api_lookup(std::string_view bytes, const std::string& url_template, Keyring& keyring) {
  const std::string hash = sha256_hex(bytes);
  const std::string url = trim_ascii(url_template);
  if (url.rfind("https://", 0) != 0)
    return unknown("la API tiene que ser https: por http el hash y la clave viajan en claro");
  if (has_space_or_control(url)) return unknown("la dirección de la API tiene espacios o caracteres de control");
  // Skips the 8 characters of the prefix. A remainder of "server:8443/f/{hash}" splits into
  // authority "server:8443" and path "/f/{hash}"; without a slash the path is "/".
  std::string rest = url.substr(8);
  std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (authority.empty()) return unknown("falta el servidor de la API");

  std::optional<std::string> key;
  try {
    key = mail::credential_get(keyring, "scan:api");
  } catch (const std::exception& e) {
    return unknown(e.what());
  }
  if (!key) return unknown("la API está configurada pero no tiene clave en el llavero");
  // A line break inside the key would end its header early and let the remainder be read as
  // further headers.
  if (mail::has_line_break(*key)) return unknown("la clave de la API tiene un salto de línea y no se envía");

  std::string host = authority;
  uint16_t port = 443;
  if (std::size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = read_port(std::string_view(authority).substr(colon + 1));
  }
  // The search resumes after the inserted hash, so each placeholder is replaced once and the loop
  // ends.
  for (std::size_t at = path.find("{hash}"); at != std::string::npos; at = path.find("{hash}", at + hash.size()))
    path.replace(at, 6, hash);

  try {
    mail::Connection connection = mail::connect_server({host, port, "tls"});
    // Declared after the connection, so it is destroyed first: the thread is joined before the
    // socket closes and cannot shut down a reused descriptor. Time spent connecting is not
    // counted.
    Deadline deadline(connection.socket_fd(), std::chrono::milliseconds(api_deadline_ms.load()));
    try {
      mail::send_all(connection, "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\nx-apikey: " + *key +
                                     "\r\nAccept: application/json\r\nConnection: close\r\n\r\n");
      mail::HttpHead head = mail::read_http_head(connection);
      if (head.status == 404) return unknown("la API no conoce este archivo");
      if (head.status != 200) return unknown("la API contestó " + utf8::repair(head.status_line));
      std::string body = utf8::repair(mail::read_http_body(connection, head, kApiAnswerMaxBytes));
      // The shutdown can look like a normal end of the body, so a cut-off answer is ruled out
      // before it is parsed.
      if (deadline.expired()) return unknown("la API no terminó de contestar a tiempo");
      return read_api_answer(body);
    } catch (const mail::MailError&) {
      // After expiry the read error is only a result of the shutdown, so the time-out is reported
      // instead. Other errors go to the outer handler, which also covers a failed connection.
      if (deadline.expired()) return unknown("la API no terminó de contestar a tiempo");
      throw;
    }
  } catch (const mail::MailError& e) {
    return unknown(e.detail);
  }
}

#ifdef PELMORA_TESTING
// Takes effect from the next lookup, since each Deadline reads the value once when it is built.
void set_api_deadline_for_tests(std::chrono::milliseconds deadline) { api_deadline_ms = deadline.count(); }
#endif

}  // namespace pelmora
