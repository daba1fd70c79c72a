/*
 * Tracks whether a tray host is registered with the StatusNotifierWatcher and reports changes
 * through on_change_. A proxy is built asynchronously. Once it is ready, owner changes and host
 * announcements trigger ask, which fetches the property with an explicit Properties.Get and stores
 * the answer in the proxy's cache. update then reads that cache and calls back only when the
 * result flips. The cancellable ties every pending call to the object's lifetime.
 */
#include "framework/gtk/tray/tray_host_watch.h"

#include "framework/gtk/tray/watcher_address.h"
#include "status_notifier_watcher_dbus.h"

namespace vorlo::fw::gtk {
namespace {

constexpr char kHostProperty[] = "IsStatusNotifierHostRegistered";

bool cancelled(const GErrorSlot& error) {
  return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// DO_NOT_AUTO_START keeps the proxy from launching a watcher through D-Bus activation; it only
// follows one that is already there or comes later.
TrayHostWatch::TrayHostWatch() : cancellable_(g_cancellable_new()) {
  // The proxy follows the name's owner and loads the properties whenever a watcher appears.
  sn_status_notifier_watcher_proxy_new_for_bus(
      G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, kWatcherName, kWatcherPath,
      cancellable_.get(), on_proxy_ready, this);
}

TrayHostWatch::~TrayHostWatch() {
  // Cancelling makes pending proxy creation and Get calls finish as cancelled, and their callbacks
  // return before touching this.
  g_cancellable_cancel(cancellable_.get());
  if (proxy_) g_signal_handlers_disconnect_by_data(proxy_.get(), this);
}

void TrayHostWatch::on_proxy_ready(GObject*, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  SnStatusNotifierWatcher* proxy =
      sn_status_notifier_watcher_proxy_new_for_bus_finish(result, error.out());
  if (!proxy) return;  // cancelled (the watch is gone), or no session bus: no host
  auto* watch = static_cast<TrayHostWatch*>(self);
  watch->proxy_.reset(G_DBUS_PROXY(proxy));
  const auto ask =
      +[](GObject*, GParamSpec*, gpointer watch) { static_cast<TrayHostWatch*>(watch)->ask(); };
  const auto ask_again =
      +[](SnStatusNotifierWatcher*, gpointer watch) { static_cast<TrayHostWatch*>(watch)->ask(); };
  const auto changed = +[](GDBusProxy*, GVariant*, GStrv, gpointer watch) {
    static_cast<TrayHostWatch*>(watch)->update();
  };
  g_signal_connect(proxy, "notify::g-name-owner", G_CALLBACK(ask), watch);
  g_signal_connect(proxy, "status-notifier-host-registered", G_CALLBACK(ask_again), watch);
  g_signal_connect(proxy, "status-notifier-host-unregistered", G_CALLBACK(ask_again), watch);
  g_signal_connect(proxy, "g-properties-changed", G_CALLBACK(changed), watch);
  // The first reading, from the properties the proxy loaded along with it.
  watch->update();
}

// The watcher announces hosts by signals, not by a property change: the property is read again.
void TrayHostWatch::ask() {
  GCharPtr owner(g_dbus_proxy_get_name_owner(proxy_.get()));
  // No watcher on the bus: update reports no host without asking.
  if (!owner) return update();
  g_dbus_proxy_call(
      proxy_.get(), "org.freedesktop.DBus.Properties.Get",
      g_variant_new("(ss)", g_dbus_proxy_get_interface_name(proxy_.get()), kHostProperty),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_host_reply, this);
}

void TrayHostWatch::on_host_reply(GObject* source, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  GVariantPtr reply(g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, error.out()));
  // Any other failure still goes on, with no value, and clears the cached property.
  if (!reply && cancelled(error)) return;  // the watch is gone
  auto* watch = static_cast<TrayHostWatch*>(self);
  GVariant* value = nullptr;
  if (reply) g_variant_get(reply.get(), "(v)", &value);
  GVariantPtr owned(value);
  // A watcher that cannot tell has no host to offer.
  const bool answered = owned && g_variant_is_of_type(owned.get(), G_VARIANT_TYPE_BOOLEAN);
  g_dbus_proxy_set_cached_property(G_DBUS_PROXY(source), kHostProperty,
                                   answered ? owned.get() : nullptr);
  watch->update();
}

void TrayHostWatch::update() {
  GCharPtr owner(g_dbus_proxy_get_name_owner(proxy_.get()));
  const bool present = owner && sn_status_notifier_watcher_get_is_status_notifier_host_registered(
                                    SN_STATUS_NOTIFIER_WATCHER(proxy_.get()));
  // Only a change reaches the handler: two true answers in a row call it once.
  if (present == present_) return;
  present_ = present;
  if (on_change_) on_change_(present);
}

}  // namespace vorlo::fw::gtk
