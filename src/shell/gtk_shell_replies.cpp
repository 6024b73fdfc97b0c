// Large answers: kept per window, taken by the page in parts, dropped when taken,
// when the window goes, or when nobody asks for them in time.
#include <glib.h>

#include <chrono>

#include "shell/gtk_shell.h"
#include "shell/ipc_policy.h"
#include "shell/main_thread.h"
#include "shell/sweep_timer.h"
#include "shell/web_window.h"

namespace pelmora::shell {

std::string GtkShell::hand_out_reply(const WebWindow& window, std::string envelope) {
  std::string answer = replies_.hand_out(reply_owner(window), std::move(envelope), ReplyParts::Clock::now());
  if (replies_.held() > 0) {
    start_sweeping(stale_replies_timer_, sweep_every(replies_.keep_for()), [this] {
      replies_.drop_stale(ReplyParts::Clock::now());
      return replies_.held() > 0;
    });
  }
  return answer;
}

std::optional<std::string> GtkShell::take_reply_part(const WebWindow& window, const Json& args) {
  if (!args.is_object()) return std::nullopt;
  auto id = args.find("id");
  auto index = args.find("index");
  if (id == args.end() || !id->is_string() || index == args.end() || !index->is_number_unsigned()) {
    return std::nullopt;
  }
  return replies_.take(reply_owner(window), id->get_ref<const std::string&>(), index->get<size_t>(),
                       ReplyParts::Clock::now());
}

bool GtkShell::is_streamed_reply(const Json& args) const {
  if (!args.is_object()) return false;
  auto id = args.find("id");
  return id != args.end() && id->is_string() && streamed_.has(id->get_ref<const std::string&>());
}

void GtkShell::take_streamed_part(const WebWindow& window, const Json& args, StreamedReplies::Waiter waiter) {
  auto id = args.find("id");
  auto index = args.find("index");
  if (!is_streamed_reply(args) || index == args.end() || !index->is_number_unsigned()) {
    waiter(StreamedReplies::Answer{});
    return;
  }
  streamed_.take(reply_owner(window), id->get_ref<const std::string&>(), index->get<size_t>(),
                 StreamedReplies::Clock::now(), std::move(waiter));
}

void GtkShell::stream_reply(const std::string& label, const CommandSpec& spec, Json args,
                            std::function<void(std::string)> reply, CallQueue::Done done) {
  WebWindow* window = find(label);
  if (!window) return done();  // the window went while the call waited: nobody to answer
  std::string id = streamed_.open(reply_owner(*window), StreamedReplies::Clock::now());
  streamed_.add(id, R"({"ok":true,"value":)");
  reply(Json{{"ok", true}, {"stream", {{"id", id}}}}.dump());
  // A page that stops asking (reloaded mid-answer) leaves its answer to this timer, which
  // also lets the maker waiting for room go on.
  start_sweeping(stale_streams_timer_, sweep_every(streamed_.keep_for()), [this] {
    streamed_.drop_stale(StreamedReplies::Clock::now());
    return streamed_.held() > 0;
  });
  App* app = app_handle_;
  const CommandSpec* command = &spec;
  auto work = [this, app, command, id, gate = streamed_.gate(id), args = std::move(args)]() {
    auto failure = run_command_pieces(*app, *command, args, [this, &id, &gate](std::string&& piece) {
      // Waits while the page has not taken the pieces before: the answer's memory stays
      // bounded whatever the page's pace. Closed: nobody takes it, the piece is dropped.
      if (!gate->wait_for_room()) return;
      std::string text = std::move(piece);
      piece = gate->spare();  // the room of a piece copied into the parts, for the next
      post_to_main([this, id, gate, text = std::move(text)]() mutable {
        streamed_.add_piece(id, text);
        gate->give_back(std::move(text));
      });
    });
    post_to_main([this, id, failure = std::move(failure)]() mutable {
      if (failure) {
        streamed_.fail(id, std::move(*failure));
      } else {
        streamed_.add(id, "}");
        streamed_.finish(id);
      }
    });
  };
  if (spec.kind == CommandKind::Async) {
    tasks_->spawn(std::move(work));
    return done();
  }
  // A synchronous command keeps the call order: the next call waits for its end.
  tasks_->spawn([work = std::move(work), done = std::move(done)]() mutable {
    work();
    post_to_main([done = std::move(done)]() mutable { done(); });
  });
}

}  // namespace pelmora::shell
