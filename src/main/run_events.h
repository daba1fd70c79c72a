#pragma once
// The run-event handler: the exit path that stops the stored engine (user-interface thread).
#include "framework/app_builder.h"

namespace vorlo::shell {

void on_run_event(const fw::AppHandle& app, fw::RunEvent& event);

}  // namespace vorlo::shell
