/*
 * Backs each window with a GtkWindow holding one WebKit view, wired to the command bridge, the
 * page context menu, the navigation policy and load tracking. Signal handlers receive the window's
 * Window record; windows_ maps labels to records for the user-interface thread, while labels_,
 * under labels_mutex_, lets other threads check a label before posting their request. Destroying
 * the last window requests exit code 0.
 */
#include "framework/gtk/gtk_backend.h"

#include <cstdio>

#include "framework/asset_server.h"
#include "framework/fatal.h"
#include "framework/gtk/asset_scheme.h"
#include "framework/gtk/page_context_menu.h"
#include "framework/gtk/ui_thread.h"

namespace vorlo::fw::gtk {
namespace {

using Window = GtkBackend::Window;

Result<> no_window(std::string_view label) {
  return fail("no window labelled " + std::string(label));
}

bool is_web_link(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://");
}

// Returning TRUE stops GTK from destroying the window, so a handler that prevents the close keeps
// it open; otherwise destroy follows and reaches on_destroy.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  WindowEvent event(WindowEventKind::CloseRequested);
  window->backend->window_event(*window, event);
  return event.close_prevented() ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->backend->window_destroyed(*window);
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  WindowEvent ev(event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused);
  window->backend->window_event(*window, ev);
  return FALSE;
}

// Pages stay on the own origin; the web address of a link that asks for a new window goes to the
// application's external-link handler.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // Response decisions are left to WebKit's default by returning FALSE; only navigation and
  // new-window decisions are taken here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  // New-window requests never open a window: an http or https address goes to the external-link
  // handler, any other is dropped.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    if (is_web_link(target)) window->backend->external_link(*window, std::string(target));
    return TRUE;
  }
  if (is_own_origin(target) || target == "about:blank" || target == "about:srcdoc") {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// No callback is given, so the script's result and any error are discarded.
void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (load == WEBKIT_LOAD_STARTED) {
    window->loading = true;
  } else if (load == WEBKIT_LOAD_FINISHED) {
    window->loading = false;
    // Held scripts run once the load finishes, in the order they arrived; clear puts the
    // moved-from vector into a known empty state for the next load.
    auto held = std::move(window->held_scripts);
    window->held_scripts.clear();
    for (const std::string& script : held) evaluate(view, script);
  }
}

// Removes the window's previous init script before adding the new one, so the window keeps at most
// one; an empty script only removes. Start scripts run at document start, so the change applies
// from the next load.
void replace_init_script(Window& window, const std::string& script) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
  if (window.init_script)
    webkit_user_content_manager_remove_script(content, window.init_script.get());
  window.init_script.reset();
  if (!script.empty()) window.init_script = add_start_script(content, script);
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Colours both the web view and the GTK window behind it: red 255, green 128, blue 0 gives the
// view about 1.0, 0.5, 0.0 and the rule #ff8000.
void paint_background(GtkWindow* window, WebKitWebView* view, Color color) {
  const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &rgba);
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  char rule[64];
  std::snprintf(rule, sizeof rule, "window { background-color: #%02x%02x%02x; }", color.red,
                color.green, color.blue);
  gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

GtkBackend::GtkBackend(std::shared_ptr<const AppContext> context,
                       GObjectPtr<WebKitWebContext> web_context, InvokeHandler invoke_handler,
                       WindowEventFn on_window_event, ExternalLinkFn on_external_link)
    : context_(std::move(context)),
      icon_(decode_window_icon(context_->default_window_icon_png())),
      web_context_(std::move(web_context)),
      bridge_(random_nonce(), std::move(invoke_handler)),
      on_window_event_(std::move(on_window_event)),
      on_external_link_(std::move(on_external_link)) {}

// app_ holds the application only weakly; using the backend after the application has ended is
// fatal rather than a null handle.
AppHandle GtkBackend::handle() const {
  auto app = app_.lock();
  if (!app) fatal("application handle used after the application ended");
  return AppHandle(std::move(app));
}

Result<> GtkBackend::build_window(const WindowConfig& config) {
  // From another thread the build runs on the user-interface thread while this call waits; built
  // keeps the loop-ended failure unless the task runs and overwrites it.
  if (on_ui_thread()) return build_window_on_ui(config);
  Result<> built = fail("the event loop has ended");
  TRY(run_on_ui_and_wait([&] { built = build_window_on_ui(config); }));
  return built;
}

Result<> GtkBackend::build_window_on_ui(const WindowConfig& config) {
  if (windows_.contains(config.label)) {
    return fail("a window labelled " + config.label + " already exists");
  }
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // The bridge goes into the content manager before the view is created with it, so its script is
  // present for the first load, as is the init script added below.
  bridge_.install(content.get(), handle());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                            "user-content-manager", content.get(), nullptr));
  if (!view) return fail("the web view could not be created");

  Window& record = records_.emplace_back(Window{this, config.label});
  record.view = view;
  install_page_context_menu(view, content.get(), &record.page_lang);
  if (config.init_script) replace_init_script(record, *config.init_script);
  record.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = record.window;
  gtk_window_set_title(window, config.title.c_str());
  if (config.resizable) {
    gtk_window_set_default_size(window, config.inner_size.width, config.inner_size.height);
    if (config.min_inner_size) {
      gtk_widget_set_size_request(GTK_WIDGET(view), config.min_inner_size->width,
                                  config.min_inner_size->height);
    }
  } else {
    // A fixed-size GTK window takes its size from its content's request.
    gtk_widget_set_size_request(GTK_WIDGET(view), config.inner_size.width,
                                config.inner_size.height);
    gtk_window_set_resizable(window, FALSE);
  }
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.background) paint_background(window, view, *config.background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &record);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &record);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), &record);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), &record);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &record);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), &record);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &record);

  // The label is published only once the window is fully set up; labels_ is the copy other threads
  // read, under the mutex.
  windows_[config.label] = &record;
  {
    std::lock_guard lock(labels_mutex_);
    labels_.insert(config.label);
  }
  webkit_web_view_load_uri(view, (std::string(kOrigin) + "/" + config.page).c_str());
  gtk_widget_show(GTK_WIDGET(view));
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
  return {};
}

void GtkBackend::window_event(Window& window, WindowEvent& event) {
  if (window.alive && on_window_event_) on_window_event_(handle(), window.label, event);
}

void GtkBackend::window_destroyed(Window& window) {
  // A second destroy of the same record does nothing. The label leaves windows_ and labels_ before
  // the Destroyed event, so the handler already sees the window gone and may reuse the label.
  if (!window.alive) return;
  window.alive = false;
  windows_.erase(window.label);
  {
    std::lock_guard lock(labels_mutex_);
    labels_.erase(window.label);
  }
  WindowEvent event(WindowEventKind::Destroyed);
  if (on_window_event_) on_window_event_(handle(), window.label, event);
  if (windows_.empty()) request_exit(0);  // the last window closed
}

void GtkBackend::external_link(Window& window, const std::string& url) {
  if (window.alive && on_external_link_) on_external_link_(handle(), url);
}

GtkBackend::Window* GtkBackend::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

bool GtkBackend::has_window(std::string_view label) {
  std::lock_guard lock(labels_mutex_);
  return labels_.contains(label);
}

Result<> GtkBackend::window_request(std::string_view label, std::function<void(Window&)> op) {
  // On the user-interface thread op runs at once and a missing window is an error. From another
  // thread the label is checked, then op is posted; if the window is destroyed first, op is
  // skipped although success was already returned.
  if (on_ui_thread()) {
    Window* window = find(label);
    if (!window) return no_window(label);
    op(*window);
    return {};
  }
  if (!has_window(label)) return no_window(label);
  return post_to_ui([this, label = std::string(label), op = std::move(op)] {
    if (Window* window = find(label)) op(*window);
  });
}

Result<> GtkBackend::show_window(std::string_view label) {
  return window_request(label, [](Window& w) {
    gtk_window_deiconify(w.window);
    gtk_widget_show(GTK_WIDGET(w.window));
  });
}

Result<> GtkBackend::focus_window(std::string_view label) {
  return window_request(label, [](Window& w) { gtk_window_present(w.window); });
}

Result<> GtkBackend::hide_window(std::string_view label) {
  return window_request(label, [](Window& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
}

// A close request: the window-event handler sees it and may prevent it.
Result<> GtkBackend::close_window(std::string_view label) {
  return window_request(label, [](Window& w) { gtk_window_close(w.window); });
}

bool GtkBackend::window_visible(std::string_view label) {
  Window* window = find(label);
  return window && gtk_widget_get_visible(GTK_WIDGET(window->window));
}

Result<> GtkBackend::set_init_script(std::string_view label, std::string script) {
  return window_request(
      label, [script = std::move(script)](Window& w) { replace_init_script(w, script); });
}

Result<> GtkBackend::eval_script(std::string_view label, std::string script) {
  // The script is always posted, even from the user-interface thread, so it runs after the current
  // task; a window still loading holds it until on_load_changed sees the load finish.
  if (!has_window(label)) return no_window(label);
  return post_to_ui([this, label = std::string(label), script = std::move(script)]() mutable {
    Window* window = find(label);
    if (!window) return;
    if (window->loading) {
      window->held_scripts.push_back(std::move(script));
    } else {
      evaluate(window->view, script);
    }
  });
}

Result<> GtkBackend::run_on_ui_thread(std::function<void()> task) {
  return post_to_ui(std::move(task));
}

void GtkBackend::request_exit(int code) {
  // When the loop has ended the main thread is already exiting with the program's exit code;
  // nothing is left to do here.
  (void)post_to_ui([this, code] {
    if (exit_handler_) exit_handler_(code);
  });
}

Result<std::shared_ptr<MenuItem>> GtkBackend::create_menu_item(const MenuItemConfig& config) {
  return create_tray_menu_item(config);
}

Result<> GtkBackend::build_tray(TrayConfig config) {
  host_watch_.on_change([this, handler = config.on_host_change](bool present) {
    if (handler) handler(handle(), present);
  });
  tray_ = TRY(StatusNotifierTray::build(std::move(config), handle()));
  return {};
}

bool GtkBackend::tray_host_present() { return host_watch_.host_present(); }

std::optional<RgbaImage> GtkBackend::default_window_icon() {
  if (!icon_) return std::nullopt;
  return icon_->rgba;
}

}  // namespace vorlo::fw::gtk
