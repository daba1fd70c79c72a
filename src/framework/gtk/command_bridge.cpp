#include "framework/gtk/command_bridge.h"

#include <memory>
#include <string_view>

#include "framework/gtk/glib_owners.h"
#include "framework/gtk/ui_thread.h"

namespace vorlo::fw::gtk {
namespace {

constexpr char kHandlerName[] = "vorlo";

using ReplyPtr = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// The postMessage of the handler is taken at document start, before any page script runs, so a
// page cannot slip itself between the bridge and the shell.
std::string bridge_script(const std::string& secret) {
  return std::string(R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.vorlo;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var secret = ")JS") +
         secret + R"JS(";
  // A BigInt argument does not survive the message: it is named instead, for a type refusal.
  function bigInts(args) {
    var keys = [];
    if (args === null || typeof args !== "object") return keys;
    for (var key in args) {
      if (Object.prototype.hasOwnProperty.call(args, key) && typeof args[key] === "bigint") {
        keys.push(key);
      }
    }
    return keys;
  }
  function invoke(name, args) {
    try {
      var raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      var big = raw ? [] : bigInts(args);
      if (big.length) {
        args = Object.assign({}, args);
        big.forEach(function (key) { delete args[key]; });
      }
      return post({ secret: secret, cmd: String(name), raw: raw, bigInts: big,
                    args: raw || args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(e);
    }
  }
  Object.defineProperty(window, ")JS" +
         std::string(kBridgeGlobal) + R"JS(", {
    value: Object.freeze({ invoke: invoke }), enumerable: false, configurable: false, writable: false
  });
})();)JS";
}

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit of a "\uXXXX" escape at `at`, or -1.
int escaped_unit(std::string_view json, size_t at) {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(json[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// A page string may hold half of a UTF-16 pair, which is no text: the message's JSON then
// carries a lone surrogate escape. Each becomes U+FFFD so that the call can still be read (and
// its arguments refused when the command reads them); `found` tells whether there was one.
std::string without_lone_surrogates(std::string_view json, bool& found) {
  std::string out;
  out.reserve(json.size());
  found = false;
  for (size_t i = 0; i < json.size();) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i++];
      continue;
    }
    const int unit = escaped_unit(json, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.append(json.substr(i, 2));  // any other escape, kept whole
      i += 2;
      continue;
    }
    const int next = escaped_unit(json, i + 6);
    if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(json.substr(i, 12));
      i += 12;
      continue;
    }
    out += "\\ufffd";
    found = true;
    i += 6;
  }
  return out;
}

// Holds the pending reply and the script context its value is built in.
struct PendingReply {
  ReplyPtr reply;
  GObjectPtr<JSCContext> js;
  void send(const Reply& answer) {
    if (!answer) {
      webkit_script_message_reply_return_error_message(reply.get(), answer.error().c_str());
      return;
    }
    std::string json = answer->dump();
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(js.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

struct HandlerData {
  const CommandBridge* bridge;
  AppHandle app;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  auto* data = static_cast<HandlerData*>(user_data);
  auto pending = std::make_shared<PendingReply>(ReplyPtr(webkit_script_message_reply_ref(reply)),
                                                ref_object(jsc_value_get_context(message)));
  GCharPtr text(jsc_value_to_json(message, 0));
  bool lone_surrogate = false;
  nlohmann::json call = nlohmann::json::parse(
      without_lone_surrogates(text ? text.get() : "", lone_surrogate), nullptr, false);
  if (!call.is_object() || !call.contains("secret") || !call["secret"].is_string() ||
      !same_secret(call["secret"].get<std::string>(), data->bridge->secret()) ||
      !call.contains("cmd") || !call["cmd"].is_string()) {
    pending->send(std::unexpected(std::string("command bridge: call refused")));
    return TRUE;
  }
  Responder responder = [pending](Reply answer) {
    if (on_ui_thread()) return pending->send(answer);
    (void)post_to_ui([pending, answer = std::move(answer)] { pending->send(answer); });
  };
  ArgsForm form{.raw_payload = call.value("raw", false), .lone_surrogate = lone_surrogate};
  for (const auto& key : call.value("bigInts", nlohmann::json::array())) {
    if (key.is_string()) form.big_ints.push_back(key.get<std::string>());
  }
  nlohmann::json args =
      form.raw_payload ? nlohmann::json::object() : call.value("args", nlohmann::json::object());
  // The command is looked up first: one that is not known is answered as not found whatever its
  // arguments hold.
  Invoke invoke(data->app, call["cmd"].get<std::string>(), std::move(args), std::move(responder),
                std::move(form));
  data->bridge->dispatch(invoke);
  return TRUE;
}

}  // namespace

CommandBridge::CommandBridge(std::string secret, InvokeHandler handler)
    : secret_(std::move(secret)), script_(bridge_script(secret_)), handler_(std::move(handler)) {}

UserScriptPtr add_start_script(WebKitUserContentManager* content, const std::string& source) {
  UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  return script;
}

void CommandBridge::install(WebKitUserContentManager* content, AppHandle app) {
  (void)add_start_script(content, script_);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  g_signal_connect_data(
      content, "script-message-with-reply-received::vorlo", G_CALLBACK(on_message),
      new HandlerData{this, std::move(app)},
      [](gpointer d, GClosure*) { delete static_cast<HandlerData*>(d); }, GConnectFlags(0));
}

void CommandBridge::dispatch(Invoke& call) const {
  // An unanswered call is rejected as not found when it is released.
  if (handler_) handler_(call);
}

}  // namespace vorlo::fw::gtk
