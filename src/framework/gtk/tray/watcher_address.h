#pragma once
// Where the desktop's StatusNotifierWatcher answers on the session bus (its interface is
// status_notifier_watcher.xml).

namespace vorlo::fw::gtk {

inline constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
inline constexpr char kWatcherPath[] = "/StatusNotifierWatcher";

}  // namespace vorlo::fw::gtk
