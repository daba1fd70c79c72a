/*
 * Publishes one tray icon on the session bus. Tray exports the item's properties and method
 * handlers, serves the menu through a dbusmenu server and owns a per-tray bus name. It registers
 * that name with the watcher once the name is owned and a watcher is on the bus. Host calls come
 * back through the skeleton's handle-* signals and the menu items' activated signal, and are
 * forwarded to the config's callbacks with the app handle. build is the only way in: start sets
 * everything up in order, and the destructor undoes whatever part of it happened.
 */
#include "framework/gtk/tray/status_notifier_tray.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>

#include "framework/gtk/glib_owners.h"
#include "framework/gtk/tray/icon_pixmap.h"
#include "framework/gtk/tray/tray_menu_item.h"
#include "framework/gtk/tray/watcher_address.h"
#include "status_notifier_item_dbus.h"
#include "status_notifier_watcher_dbus.h"

namespace vorlo::fw::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kCategory = "ApplicationStatus";
constexpr const char* kStatus = "Active";

// Each item of the process gets its own name: org.kde.StatusNotifierItem-<pid>-<n>.
std::string next_bus_name() {
  // Shared by every tray in the process; for example, in process 4242 the first tray takes
  // ...-4242-1 and the second ...-4242-2.
  static std::atomic<int> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

Result<GObjectPtr<GDBusConnection>> session_bus() {
  GErrorSlot error;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (!bus) return fail("no session bus: " + error.text());
  return GObjectPtr<GDBusConnection>(bus);
}

class Tray final : public StatusNotifierTray {
 public:
  Tray(TrayConfig config, AppHandle app) : config_(std::move(config)), app_(std::move(app)) {}
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  ~Tray() override;

  // User-interface thread.
  Result<> start();

 private:
  Result<> export_item(GVariantPtr pixmaps);
  Result<> export_menu();
  void register_with_watcher();
  void emit_click(MouseButton button);

  static gboolean on_activate(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint x,
                              gint y, gpointer self);
  static gboolean on_secondary_activate(SnStatusNotifierItem* item, GDBusMethodInvocation* call,
                                        gint x, gint y, gpointer self);
  static gboolean on_context_menu(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint x,
                                  gint y, gpointer self);
  static gboolean on_scroll(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint delta,
                            const gchar* orientation, gpointer self);
  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  TrayConfig config_;
  AppHandle app_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<SnStatusNotifierItem> skeleton_;
  GObjectPtr<DbusmenuMenuitem> root_;
  GObjectPtr<DbusmenuServer> menu_server_;
  // Maps each native menu item to its configured id, so an activation can be reported by id; it is
  // also the list the destructor detaches.
  std::map<DbusmenuMenuitem*, std::string> item_ids_;
  std::string bus_name_;
  guint own_id_ = 0;
  guint watch_id_ = 0;
  bool exported_ = false;
  bool name_owned_ = false;
  bool watcher_present_ = false;
};

// Stops the name-owner and watcher callbacks first, since they hold this, then detaches menu items
// and skeleton handlers, so no signal reaches a destroyed Tray. Each step is guarded by its own
// state, so a start that stopped part way undoes only what it did.
Tray::~Tray() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (own_id_) g_bus_unown_name(own_id_);
  for (const auto& [item, id] : item_ids_) {
    g_signal_handlers_disconnect_by_data(item, this);
    if (root_) dbusmenu_menuitem_child_delete(root_.get(), item);
  }
  if (skeleton_) {
    g_signal_handlers_disconnect_by_data(skeleton_.get(), this);
    if (exported_) g_dbus_interface_skeleton_unexport(G_DBUS_INTERFACE_SKELETON(skeleton_.get()));
  }
}

Result<> Tray::start() {
  std::vector<TrayMenuItem*> items;
  for (const auto& entry : config_.menu) {
    // Every item is checked before the bus is touched, so a foreign item fails the build with
    // nothing exported.
    auto* item = dynamic_cast<TrayMenuItem*>(entry.get());
    if (!item) return fail("a tray menu item was not made for this tray");
    items.push_back(item);
  }
  // The icon is converted before connecting, so a bad image also fails early.
  GVariantPtr pixmaps = TRY(icon_pixmaps(config_.icon));
  bus_ = TRY(session_bus());
  TRY(export_item(std::move(pixmaps)));

  root_.reset(dbusmenu_menuitem_new());
  for (TrayMenuItem* item : items) {
    dbusmenu_menuitem_child_append(root_.get(), item->native());
    item_ids_.emplace(item->native(), item->id());
    g_signal_connect(item->native(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(on_item_activated), this);
  }
  menu_server_.reset(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(menu_server_.get(), root_.get());

  bus_name_ = next_bus_name();
  // Name ownership and the watcher arrive asynchronously, in either order. Each callback records
  // its half and calls register_with_watcher, which sends only when both hold.
  own_id_ = g_bus_own_name_on_connection(
      bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<Tray*>(self)->name_owned_ = true;
        static_cast<Tray*>(self)->register_with_watcher();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        // Losing the name stops later re-registrations until the name is acquired again.
        static_cast<Tray*>(self)->name_owned_ = false;
      },
      this, nullptr);
  // Called at once when a watcher is already there, and again each time one (re)appears.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<Tray*>(self)->watcher_present_ = true;
        static_cast<Tray*>(self)->register_with_watcher();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        // Cleared so that a name reacquired meanwhile does not try to register with an absent
        // watcher.
        static_cast<Tray*>(self)->watcher_present_ = false;
      },
      this, nullptr);
  return {};
}

Result<> Tray::export_item(GVariantPtr pixmaps) {
  skeleton_.reset(sn_status_notifier_item_skeleton_new());
  SnStatusNotifierItem* item = skeleton_.get();
  sn_status_notifier_item_set_category(item, kCategory);
  sn_status_notifier_item_set_id(item, config_.id.c_str());
  // Empty strings and empty pixmap lists fill the properties the tray does not use, so each has a
  // value of its declared type.
  sn_status_notifier_item_set_title(item, "");
  sn_status_notifier_item_set_status(item, kStatus);
  sn_status_notifier_item_set_window_id(item, 0);
  sn_status_notifier_item_set_icon_name(item, "");
  sn_status_notifier_item_set_icon_pixmap(item, pixmaps.get());
  sn_status_notifier_item_set_overlay_icon_name(item, "");
  sn_status_notifier_item_set_overlay_icon_pixmap(item, no_pixmaps().get());
  sn_status_notifier_item_set_attention_icon_name(item, "");
  sn_status_notifier_item_set_attention_icon_pixmap(item, no_pixmaps().get());
  sn_status_notifier_item_set_attention_movie_name(item, "");
  // The tool tip is (icon name, icon pixmaps, title, description); the configured text goes in as
  // the title.
  GVariantPtr tooltip(g_variant_ref_sink(
      g_variant_new("(s@a(iiay)ss)", "", no_pixmaps().get(), config_.tooltip.c_str(), "")));
  sn_status_notifier_item_set_tool_tip(item, tooltip.get());
  // When true, the host opens the menu on a left click instead of sending Activate.
  sn_status_notifier_item_set_item_is_menu(item, config_.menu_on_left_click);
  sn_status_notifier_item_set_menu(item, kMenuPath);

  // Each handler completes the D-Bus call and returns TRUE to mark it handled; only Activate and
  // SecondaryActivate reach the config's callback.
  g_signal_connect(item, "handle-activate", G_CALLBACK(on_activate), this);
  g_signal_connect(item, "handle-secondary-activate", G_CALLBACK(on_secondary_activate), this);
  g_signal_connect(item, "handle-context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(item, "handle-scroll", G_CALLBACK(on_scroll), this);

  GErrorSlot error;
  if (!g_dbus_interface_skeleton_export(G_DBUS_INTERFACE_SKELETON(item), bus_.get(), kItemPath,
                                        error.out())) {
    return fail("the tray icon could not be exported: " + error.text());
  }
  // Read by the destructor: only an exported skeleton is unexported.
  exported_ = true;
  return {};
}

void Tray::register_with_watcher() {
  // Called from both bus callbacks; it does nothing until the name is owned and a watcher is
  // present.
  if (!name_owned_ || !watcher_present_) return;
  // Fire and forget: a watcher that refuses leaves nothing for us to do.
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath,
                         sn_status_notifier_watcher_interface_info()->name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void Tray::emit_click(MouseButton button) {
  if (config_.on_icon_event) config_.on_icon_event(app_, TrayIconEvent{button});
}

gboolean Tray::on_activate(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint, gint,
                           gpointer self) {
  sn_status_notifier_item_complete_activate(item, call);
  static_cast<Tray*>(self)->emit_click(MouseButton::Left);
  return TRUE;
}

gboolean Tray::on_secondary_activate(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint,
                                     gint, gpointer self) {
  sn_status_notifier_item_complete_secondary_activate(item, call);
  // SecondaryActivate is reported as a middle click.
  static_cast<Tray*>(self)->emit_click(MouseButton::Middle);
  return TRUE;
}

// The host opens the exported menu itself.
gboolean Tray::on_context_menu(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint, gint,
                               gpointer) {
  sn_status_notifier_item_complete_context_menu(item, call);
  return TRUE;
}

gboolean Tray::on_scroll(SnStatusNotifierItem* item, GDBusMethodInvocation* call, gint,
                         const gchar*, gpointer) {
  sn_status_notifier_item_complete_scroll(item, call);
  return TRUE;
}

// Items not in item_ids_ are ignored, and so is any activation when there is no menu callback.
void Tray::on_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* tray = static_cast<Tray*>(self);
  auto found = tray->item_ids_.find(item);
  if (found == tray->item_ids_.end() || !tray->config_.on_menu_event) return;
  tray->config_.on_menu_event(tray->app_, MenuEvent{found->second});
}

}  // namespace

Result<std::unique_ptr<StatusNotifierTray>> StatusNotifierTray::build(TrayConfig config,
                                                                      AppHandle app) {
  // If start fails, the tray is dropped here, and its destructor releases whatever start had set
  // up.
  auto tray = std::make_unique<Tray>(std::move(config), std::move(app));
  TRY(tray->start());
  return std::unique_ptr<StatusNotifierTray>(std::move(tray));
}

}  // namespace vorlo::fw::gtk
