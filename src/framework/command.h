#pragma once
// One call from a page through the command bridge: a name, a JSON object of arguments, and a
// responder that answers exactly once with a JSON value or a rejection text.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/app_handle.h"

namespace vorlo::fw {

// The page global through which the bridge is reached: `window.__VORLO_BRIDGE__.invoke(name,
// args)` returns a promise of the call's answer.
inline constexpr std::string_view kBridgeGlobal = "__VORLO_BRIDGE__";

// The page receives a value (the promise resolves) or a text (the promise rejects with it).
using Reply = Result<nlohmann::json>;
using Responder = std::function<void(Reply)>;

// What the page sent that the JSON arguments cannot show; the arguments are refused when the
// command reads them, so that a command that is not known is still answered as not found.
struct ArgsForm {
  bool raw_payload = false;           // bytes instead of a JSON object of arguments
  bool lone_surrogate = false;        // a text held half of a UTF-16 pair
  std::vector<std::string> big_ints;  // arguments whose value was a BigInt (not in the JSON)
};

class Invoke {
 public:
  Invoke(AppHandle app, std::string command, nlohmann::json args, Responder responder,
         ArgsForm form = {});
  ~Invoke();  // a call released unanswered is rejected as not found (see CommandBridge)

  const AppHandle& app() const { return app_; }
  const std::string& command() const { return command_; }
  const nlohmann::json& args() const { return args_; }

  // Argument extraction with the framework's own rejection texts (missing key, wrong type
  // including null and BigInt, byte payload, lone surrogate); no conversion between types.
  Result<std::string> string_arg(std::string_view key) const;
  Result<bool> bool_arg(std::string_view key) const;
  Result<nlohmann::json> value_arg(std::string_view key) const;  // any JSON value

  void resolve(nlohmann::json value);
  void reject(std::string text);
  void answer(Reply reply);
  bool answered() const { return answered_; }

 private:
  AppHandle app_;
  std::string command_;
  nlohmann::json args_;
  // The argument's value, or the refusal that comes before its JSON type is looked at.
  Result<const nlohmann::json*> arg(std::string_view key, std::string_view expected) const;

  Responder responder_;
  ArgsForm form_;
  bool answered_ = false;
};

// Returns true when it handled (and answered) the call; false leaves the not-found rejection to
// the framework.
using InvokeHandler = std::function<bool(Invoke&)>;

// The framework's rejection texts, shared by the bridge and the tests.
std::string command_not_found_text(std::string_view command);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string wrong_type_text(std::string_view command, std::string_view key,
                            std::string_view expected, std::string_view found);
std::string raw_payload_text(std::string_view command, std::string_view key);
std::string lone_surrogate_text(std::string_view command);

}  // namespace vorlo::fw
