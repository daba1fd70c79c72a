#pragma once
// The two windows `splash` and `main`.
#include <string>
#include <string_view>

#include "framework/app_handle.h"
#include "framework/window.h"

namespace vorlo::shell {

fw::WindowConfig splash_window_config();
fw::WindowConfig main_window_config(std::string init_script);

// User-interface thread.
void open_main_window(const fw::AppHandle& app, std::string init_script);
void show_main_window(const fw::AppHandle& app);
// Shows and focuses `main` when it exists and is hidden.
void show_hidden_main_window(const fw::AppHandle& app);
void on_window_event(const fw::AppHandle& app, std::string_view label, fw::WindowEvent& event);

// Any thread. The start-up page shows the failure now and at each later load (a reload
// included), until show_splash_starting.
void show_splash_failure(const fw::AppHandle& app, const std::string& title,
                         const std::string& lead, const std::string& detail);
// Any thread: a start is under way; later loads of the start-up page show it starting.
void show_splash_starting(const fw::AppHandle& app);

}  // namespace vorlo::shell
