#include "framework/gtk/tray/tray_host_watch.h"

namespace vorlo::fw::gtk {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kHostProperty = "IsStatusNotifierHostRegistered";
constexpr int kAskTimeoutMs = 2000;

GVariant* host_property_args() { return g_variant_new("(ss)", kWatcherName, kHostProperty); }

// The property's value from a Get reply.
bool host_registered_in(GVariant* reply) {
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  GVariantPtr boxed(value);
  return g_variant_is_of_type(boxed.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(boxed.get());
}

}  // namespace

TrayHostWatch::TrayHostWatch() {
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus_) return;
  // A host registering or leaving: the property says whether any host is left.
  host_signals_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant*,
         gpointer self) {
        const std::string_view name = member;
        if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") {
          static_cast<TrayHostWatch*>(self)->refresh();
        }
      },
      this, nullptr);
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* watch = static_cast<TrayHostWatch*>(self);
        watch->watcher_present_ = true;
        watch->refresh();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* watch = static_cast<TrayHostWatch*>(self);
        watch->forget();
        watch->watcher_present_ = false;
        watch->host_registered_ = false;
      },
      this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  forget();
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (host_signals_) g_dbus_connection_signal_unsubscribe(bus_.get(), host_signals_);
}

bool TrayHostWatch::host_present() {
  if (!bus_) return false;
  if (!host_registered_) {
    // The watcher appeared moments ago and has not answered yet: ask and wait.
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        host_property_args(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kAskTimeoutMs, nullptr,
        nullptr));
    return reply && host_registered_in(reply.get());
  }
  return *host_registered_;
}

void TrayHostWatch::forget() {
  if (pending_) g_cancellable_cancel(pending_.get());
  pending_.reset();
}

void TrayHostWatch::refresh() {
  forget();
  if (!watcher_present_) return;
  host_registered_.reset();
  pending_.reset(g_cancellable_new());
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties",
                         "Get", host_property_args(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                         kAskTimeoutMs, pending_.get(), on_reply, this);
}

void TrayHostWatch::on_reply(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  // A cancelled call belongs to a watch that moved on, or is gone: nothing of it may be touched.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* watch = static_cast<TrayHostWatch*>(self);
  watch->pending_.reset();
  // A watcher that cannot tell has no host to offer.
  watch->host_registered_ = reply && host_registered_in(reply.get());
}

}  // namespace vorlo::fw::gtk
