#pragma once
// The engine's status as the tray and the page see it, and its publication.
#include <cstdint>
#include <string_view>

#include "framework/app_handle.h"

namespace vorlo::shell {

enum class EngineStatus { Starting, Up, Down };

// "starting", "up" or "down": the page event's state.
std::string_view status_text(EngineStatus status);
// The tray status line.
std::string_view status_tray_text(EngineStatus status);

// Any thread but the user-interface thread, without the EngineState lock: sets the tray status
// text (waiting for the user-interface thread) and dispatches the page event in `main`. When the
// status is Up and the port not 0, the page first gets the engine's address and token, and every
// later load of `main` (a reload included) starts with them. Best effort: reports nothing.
void publish_engine_state(const fw::AppHandle& app, EngineStatus status, std::uint16_t port,
                          std::string_view token);

}  // namespace vorlo::shell
