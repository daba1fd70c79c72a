/*
 * Replaces every page's right-click menu: outside an editable spot no menu appears, and inside one
 * WebKit's menu is rebuilt from just its cut, copy and paste entries, labelled in French or
 * English. A start script posts the document's lang on each contextmenu event to the vorloLang
 * handler, on_lang stores it in the caller's string, and on_context_menu reads that string when
 * WebKit builds the menu. That shared string is the only state linking the two handlers.
 */
#include "framework/gtk/page_context_menu.h"

#include <array>
#include <string_view>

#include "framework/gtk/command_bridge.h"
#include "framework/gtk/glib_owners.h"

namespace vorlo::fw::gtk {
namespace {

// Must match both the name the start script looks up in messageHandlers and the detail of the
// script-message-received signal connected below.
constexpr char kLangHandler[] = "vorloLang";

// Tells the shell the page's language as a right click begins, before WebKit asks for the menu
// (both travel in order on the web process's one connection).
constexpr char kLangScript[] = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.vorloLang;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  window.addEventListener("contextmenu", function () {
    var root = document.documentElement;
    post(String((root && root.lang) || ""));
  }, true);
})();)JS";

struct EditAction {
  WebKitContextMenuAction action;
  const char* french;
  const char* english;
};

constexpr std::array<EditAction, 3> kEditActions{{
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "Couper", "Cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Copier", "Copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Coller", "Paste"},
}};

// Case-insensitive "en" alone or followed by a subtag: "en", "EN" and "en-GB" count as English;
// "eng", "fr" and an empty lang do not, so they get French.
bool is_english(std::string_view lang) {
  return lang.size() >= 2 && (lang[0] == 'e' || lang[0] == 'E') &&
         (lang[1] == 'n' || lang[1] == 'N') && (lang.size() == 2 || lang[2] == '-');
}

// A message that is not a string leaves the last language in place; a null conversion stores an
// empty string, which counts as French.
void on_lang(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  *static_cast<std::string*>(data) = text ? text.get() : "";
}

// Whether WebKit offered the action in this menu, and enabled it.
const EditAction* edit_action_of(WebKitContextMenuItem* item) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  for (const EditAction& edit : kEditActions) {
    if (edit.action == action) return &edit;
  }
  return nullptr;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;  // no menu at all
  const bool english = is_english(*static_cast<const std::string*>(data));
  std::array<bool, kEditActions.size()> offered{};
  std::array<bool, kEditActions.size()> enabled{};
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    const EditAction* edit = edit_action_of(item);
    if (!edit) continue;
    // The entry's position in kEditActions; for example, the Paste entry gives 2, so offered and
    // enabled line up with the table.
    const auto index = static_cast<std::size_t>(edit - kEditActions.data());
    offered[index] = true;
    GAction* action = webkit_context_menu_item_get_gaction(item);
    // An item without a GAction is taken as enabled.
    enabled[index] = !action || g_action_get_enabled(action);
  }
  // WebKit's items are dropped and fresh ones appended in table order, so the menu reads cut,
  // copy, paste whatever order WebKit used, with only the ones WebKit offered.
  webkit_context_menu_remove_all(menu);
  for (std::size_t i = 0; i < kEditActions.size(); ++i) {
    if (!offered[i]) continue;
    const EditAction& edit = kEditActions[i];
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_stock_action_with_label(
        edit.action, english ? edit.english : edit.french);
    GAction* action = webkit_context_menu_item_get_gaction(item);
    if (action && G_IS_SIMPLE_ACTION(action)) {
      g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled[i]);
    }
    webkit_context_menu_append(menu, item);
  }
  // TRUE tells WebKit not to show the menu, here when no edit action was offered.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void install_page_context_menu(WebKitWebView* view, WebKitUserContentManager* content,
                               std::string* page_lang) {
  (void)add_start_script(content, kLangScript);
  webkit_user_content_manager_register_script_message_handler(content, kLangHandler);
  g_signal_connect(content, "script-message-received::vorloLang", G_CALLBACK(on_lang), page_lang);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), page_lang);
}

}  // namespace vorlo::fw::gtk
