/*
 * Checks a command's arguments and carries its single reply. Each typed accessor goes through arg,
 * which rejects a call whose form marks a byte payload, a lone surrogate or the key as a big
 * integer before requiring the key in an object payload; the helpers here build every error text.
 * Replies pass through answer, which lets only the first one reach the responder, and the
 * destructor sends a command-not-found error when nothing was answered.
 */
#include "framework/command.h"

#include <algorithm>

namespace vorlo::fw {
namespace {

// Names a value's type for error texts; every type not listed, which covers the numeric kinds,
// reads as "a number".
std::string_view json_type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::binary:
      return "bytes";
    default:
      return "a number";
  }
}

// For key "id" and command "get" this gives "invalid args `id` for command `get`: ".
std::string args_prefix(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

}  // namespace

std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return args_prefix(command, key) + "missing required key " + std::string(key);
}

std::string wrong_type_text(std::string_view command, std::string_view key,
                            std::string_view expected, std::string_view found) {
  return args_prefix(command, key) + "invalid type: " + std::string(found) + ", expected " +
         std::string(expected);
}

std::string raw_payload_text(std::string_view command, std::string_view key) {
  return args_prefix(command, key) + "expected a value for key " + std::string(key) +
         " but the call used a byte payload";
}

// Names only the command, not the key, since the whole call is refused; no-break spaces sit inside
// the guillemets.
std::string lone_surrogate_text(std::string_view command) {
  return "appel «\u00a0" + std::string(command) +
         "\u00a0» refusé : un texte passé contient une moitié de paire UTF-16 isolée, qui n'est "
         "pas un "
         "caractère";
}

Invoke::Invoke(AppHandle app, std::string command, nlohmann::json args, Responder responder,
               ArgsForm form)
    : app_(std::move(app)),
      command_(std::move(command)),
      args_(std::move(args)),
      responder_(std::move(responder)),
      form_(std::move(form)) {}

// An Invoke dropped without resolve or reject still answers, with the not-found text.
Invoke::~Invoke() {
  if (!answered_) answer(std::unexpected(command_not_found_text(command_)));
}

// The checks run in a fixed order: byte payload, lone surrogate, big integer, then presence, so a
// key listed in big_ints reports "a BigInt" even when it exists; expected is used only in that
// message.
Result<const nlohmann::json*> Invoke::arg(std::string_view key, std::string_view expected) const {
  if (form_.raw_payload) return fail(raw_payload_text(command_, key));
  if (form_.lone_surrogate) return fail(lone_surrogate_text(command_));
  if (std::find(form_.big_ints.begin(), form_.big_ints.end(), key) != form_.big_ints.end()) {
    return fail(wrong_type_text(command_, key, expected, "a BigInt"));
  }
  // A payload that is not an object reports every key as missing rather than a wrong type.
  if (!args_.is_object() || !args_.contains(key)) return fail(missing_key_text(command_, key));
  return &args_.at(std::string(key));
}

Result<std::string> Invoke::string_arg(std::string_view key) const {
  const nlohmann::json* value = TRY(arg(key, "a string"));
  if (!value->is_string())
    return fail(wrong_type_text(command_, key, "a string", json_type_name(*value)));
  return value->get<std::string>();
}

Result<bool> Invoke::bool_arg(std::string_view key) const {
  const nlohmann::json* value = TRY(arg(key, "a boolean"));
  if (!value->is_boolean())
    return fail(wrong_type_text(command_, key, "a boolean", json_type_name(*value)));
  return value->get<bool>();
}

// Any type is accepted; the value is copied out.
Result<nlohmann::json> Invoke::value_arg(std::string_view key) const {
  const nlohmann::json* value = TRY(arg(key, "a JSON value"));
  return *value;
}

void Invoke::resolve(nlohmann::json value) { answer(std::move(value)); }

void Invoke::reject(std::string text) { answer(std::unexpected(std::move(text))); }

// answered_ is set before the responder runs, so a reply sent from inside the responder is
// ignored; with no responder the reply is dropped but still counts as given.
void Invoke::answer(Reply reply) {
  if (answered_) return;
  answered_ = true;
  if (responder_) responder_(std::move(reply));
}

}  // namespace vorlo::fw
