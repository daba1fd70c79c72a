#pragma once
// The command dispatcher for the pages: retry_engine, open_external, autostart_get,
// autostart_set and save_download (user-interface thread, one call at a time).
#include "framework/command.h"
#include "main/open_external.h"
#include "main/setup.h"

namespace vorlo::shell {

// What the commands start outside the process; the program passes the real ones.
struct CommandServices {
  StartEngineThread start_engine_thread;  // retry_engine
  UrlOpener open_url = open_in_browser;   // open_external
};

// Answers the call and returns true for the five commands; false leaves the call unanswered.
bool invoke_handler(fw::Invoke& call, const CommandServices& services);

}  // namespace vorlo::shell
