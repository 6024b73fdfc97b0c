// Large requests: joined per window from the page's pieces, then handled like any
// other call without building their tree on the main loop.
#include <glib.h>

#include <chrono>
#include <optional>

#include "app/command_error.h"
#include "shell/gtk_shell.h"
#include "shell/ipc_policy.h"
#include "shell/main_thread.h"
#include "shell/sweep_timer.h"
#include "shell/web_window.h"
#include "sql/held_transactions.h"

namespace pelmora::shell {

namespace {

// None when the text is not JSON, as a posted message that is not JSON is refused.
std::optional<Json> parse_args(std::string& text) {
  replace_lone_surrogate_escapes(text);
  Json args = Json::parse(text, nullptr, false);
  if (args.is_discarded()) return std::nullopt;
  return args.is_object() ? std::move(args) : Json::object();
}

}  // namespace

RequestParts::Step GtkShell::take_request_part(const WebWindow& window, const Json& args, std::string text) {
  auto piece = read_request_piece(args, std::move(text));
  if (!piece) return RequestParts::Refused{kRequestBroken};
  auto step = requests_.offer(reply_owner(window), std::move(*piece), RequestParts::Clock::now());
  if (requests_.pending() > 0) {
    start_sweeping(stale_requests_timer_, sweep_every(requests_.keep_for()), [this] {
      requests_.drop_stale(RequestParts::Clock::now());
      return requests_.pending() > 0;
    });
  }
  return step;
}

void GtkShell::handle_request_text(WebWindow& window, std::string cmd, std::string args_text,
                                   std::function<void(std::string)> reply) {
  std::string label = window.label;
  std::optional<sql::TransactionPartName> part;
  if (cmd == "sql:batch") part = sql::transaction_part_of(args_text);
  if (part && !part->id.empty()) held_owners_.noted(label, part->id, part->ends);
  (part ? parts_ : queue_)
      .submit([this, label, cmd = std::move(cmd), text = std::move(args_text),
               reply = std::move(reply)](CallQueue::Done done) mutable {
        route_text(label, cmd, std::move(text), std::move(reply), std::move(done));
      });
}

// Holds its place in the line throughout: the SQL service reads the text where it
// stands on a worker; anything else is parsed on a worker and then routed as if posted.
void GtkShell::route_text(const std::string& label, const std::string& cmd, std::string args_text,
                          std::function<void(std::string)> reply, CallQueue::Done done) {
  if (!tasks_) {
    auto args = parse_args(args_text);
    if (args) return route(label, cmd, std::move(*args), std::move(reply), std::move(done));
    reply(reply_envelope_error(kRefused));
    return done();
  }
  auto service = split_service_call(cmd);
  if (service && service->service == "sql" && options_.permitted && options_.permitted(label, cmd)) {
    auto sql = options_.sql;
    std::string verb = service->verb;
    return run_blocking(
        [sql, verb, text = std::move(args_text)]() mutable {
          try {
            if (!sql) throw CommandError("El servicio SQL no está disponible.");
            replace_lone_surrogate_escapes(text);
            return reply_envelope_ok_text(sql(verb, text));
          } catch (const std::exception& e) {
            return reply_envelope_error(e.what());
          }
        },
        std::move(reply), std::move(done));
  }
  tasks_->spawn(
      [this, label, cmd, text = std::move(args_text), reply = std::move(reply), done = std::move(done)]() mutable {
        auto args = parse_args(text);
        text = std::string();
        post_to_main(
            [this, label, cmd, args = std::move(args), reply = std::move(reply), done = std::move(done)]() mutable {
              if (args) return route(label, cmd, std::move(*args), std::move(reply), std::move(done));
              reply(reply_envelope_error(kRefused));
              done();
            });
      });
}

}  // namespace pelmora::shell
