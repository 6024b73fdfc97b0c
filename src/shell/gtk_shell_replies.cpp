// Large answers: kept per window, taken by the page in parts, dropped when taken,
// when the window goes, or when nobody asks for them in time.
#include <glib.h>

#include <chrono>

#include "shell/gtk_shell.h"
#include "shell/web_window.h"

namespace pelmora::shell {

std::string GtkShell::hand_out_reply(const WebWindow& window, std::string envelope) {
  std::string answer = replies_.hand_out(reply_owner(window), std::move(envelope), ReplyParts::Clock::now());
  if (replies_.held() > 0 && !stale_replies_timer_) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(replies_.keep_for()).count() + 1;
    stale_replies_timer_ = g_timeout_add_seconds(
        static_cast<guint>(seconds),
        [](gpointer data) -> gboolean {
          auto* shell = static_cast<GtkShell*>(data);
          shell->replies_.drop_stale(ReplyParts::Clock::now());
          if (shell->replies_.held() > 0) return G_SOURCE_CONTINUE;
          shell->stale_replies_timer_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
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

}  // namespace pelmora::shell
