#pragma once
// Pure rules of the page bridge: who may call, what a call is, how it is answered.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/json.h"

namespace pelmora::shell {

inline constexpr std::string_view kScheme = "pelmora";
inline constexpr std::string_view kHost = "app";
inline constexpr std::string_view kOriginPrefix = "pelmora://app/";
inline constexpr std::string_view kRefused = "IPC refusado";

// A document of our own origin: "pelmora://app/" and any path or query.
bool is_our_document(std::string_view uri);

// Compares in time that does not depend on where the texts differ.
bool keys_equal(std::string_view expected, std::string_view given);

// Z85 (ZeroMQ base-85): four bytes to five characters, most significant first.
std::string z85_encode(std::span<const uint8_t> bytes);
// 16 bytes from the system's secure random source, as 20 Z85 characters.
std::string make_channel_key();

struct IpcCall {
  std::string cmd;
  Json args;  // always an object
};

// Accepts a posted message only from the top-level document of our origin
// carrying this run's key; none means refused.
std::optional<IpcCall> accept_ipc(Json message, std::string_view expected_key, std::string_view document_uri,
                                  bool top_frame);

// JavaScriptCore writes a lone UTF-16 surrogate of a page string (a text cut in the middle
// of an emoji) as \udXXX, which a strict JSON reader refuses, and the whole call with it.
// Each such escape becomes \ufffd, the same length, in place; pairs stay.
void replace_lone_surrogate_escapes(std::string& json);

// JavaScriptCore holds a string whose characters are all ASCII at one byte a character and
// reads any other UTF-8 into two bytes a character, so a large answer with one accent in it
// crosses into the page, and is parsed there, at twice its size. Every character of a JSON
// text beyond ASCII stands inside one of its strings (or a part of one), where its \u escape
// (a surrogate pair beyond U+FFFF) reads the same: each is written so when the text comes out
// no longer than its two bytes a character would be. Text that is not valid UTF-8 is left as it is.
void escape_beyond_ascii(std::string& json);

struct ServiceCall {
  std::string service;
  std::string verb;
};
// "sql:execute" -> {sql, execute}; none for a program command.
std::optional<ServiceCall> split_service_call(std::string_view cmd);

// {"ok":true,"value":...} or {"ok":false,"error":"text"}.
std::string reply_envelope_ok(const Json& value);
// The same around a value already written as JSON text, wrapped in place (no copy).
std::string reply_envelope_ok_text(std::string value_text);
std::string reply_envelope_error(std::string_view text);

// Top-level documents stay on our origin; frames may also hold inert documents.
bool navigation_allowed(std::string_view uri, bool main_frame);

// Addresses the opener hands to the system.
bool opener_url_allowed(std::string_view url);

// A page-visible event delivery: the script evaluated in a window.
std::string dispatch_script(std::string_view event, const Json& payload, std::string_view source);

}  // namespace pelmora::shell
