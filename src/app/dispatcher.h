#pragma once
// The one door from the page to the back end's commands.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/args.h"
#include "app/task_pool.h"

namespace pelmora {

enum class CommandKind { Sync, Async };

struct CommandSpec {
  using Body = Json (*)(App& app, const Args& args);
  // Bodies whose value is too large for a tree write its JSON text themselves.
  using TextBody = JsonText (*)(App& app, const Args& args);
  // Bodies whose answer grows with what they read hand it on in pieces as they make it.
  using PiecesBody = void (*)(App& app, const Args& args, const TextPieces& hand_on);
  constexpr CommandSpec(std::string_view n, CommandKind k, bool b, Body body)
      : name(n), kind(k), blocking(b), run(body) {}
  constexpr CommandSpec(std::string_view n, CommandKind k, bool b, TextBody body)
      : name(n), kind(k), blocking(b), run_text(body) {}
  constexpr CommandSpec(std::string_view n, CommandKind k, bool b, PiecesBody body)
      : name(n), kind(k), blocking(b), run_pieces(body) {}
  // A command that only the windows holding the shell's grant `g` may call ("updater:check").
  constexpr CommandSpec(std::string_view n, CommandKind k, bool b, std::string_view g, Body body)
      : name(n), kind(k), blocking(b), grant(g), run(body) {}

  std::string_view name;
  CommandKind kind;
  // A synchronous command that may wait on I/O: the shell keeps the call order
  // (nothing else is dispatched until it answers) but runs it off the main loop.
  bool blocking;
  // Empty: every window may call it.
  std::string_view grant{};
  Body run = nullptr;
  TextBody run_text = nullptr;
  PiecesBody run_pieces = nullptr;
};

// Exactly one per call: ok with a value (a tree, or JSON text when `text` is set),
// or a failure text.
struct Outcome {
  bool ok = true;
  Json value;
  std::string error;
  std::optional<std::string> text;
  static Outcome success(Json v) { return Outcome{true, std::move(v), {}, std::nullopt}; }
  static Outcome success(JsonText v) { return Outcome{true, nullptr, {}, std::move(v.text)}; }
  static Outcome failure(std::string text) { return Outcome{false, nullptr, std::move(text), std::nullopt}; }
  // The value as JSON text, whichever form it came in.
  std::string value_text() && {
    return text ? std::move(*text) : value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
};
using ReplyFn = std::function<void(Outcome)>;

std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);
std::string command_not_found(std::string_view name);

// The refusal text when the calling window lacks the command's grant; none when it may call it.
std::optional<std::string> command_refusal(std::string_view caller, const CommandSpec& spec);

// Reads the arguments and runs the body; every failure becomes the outcome's text. A body
// that hands on pieces has them joined into the outcome's text.
Outcome run_command(App& app, const CommandSpec& spec, const Json& arguments);
// Runs a body that hands on pieces (run_pieces), giving each to `hand_on` as it is made;
// answers the failure text, or nothing when the answer is whole. After a failure the
// pieces already given are void.
std::optional<std::string> run_command_pieces(App& app, const CommandSpec& spec, const Json& arguments,
                                              const TextPieces& hand_on);

class Dispatcher {
 public:
  Dispatcher(App& app, TaskRunner& tasks) : app_(app), tasks_(tasks) {}
  // False when the name is not a command (the caller answers "Command {} not found"). `caller` is the
  // label of the calling window: a command with a grant refuses the windows that lack it.
  bool dispatch(std::string_view caller, std::string_view name, Json arguments, ReplyFn reply);

 private:
  App& app_;
  TaskRunner& tasks_;
};

}  // namespace pelmora
