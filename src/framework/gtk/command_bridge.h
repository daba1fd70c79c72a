#pragma once
// The page-to-shell command bridge: `window.__VORLO_BRIDGE__.invoke(name, args)` in the top frame
// of every window, carried as a script message with reply on the handler "vorlo". Each run has a
// secret known only to the bridge script's closure; messages without it (sub-frames, other pages)
// are refused.
#include <webkit2/webkit2.h>

#include <string>

#include "framework/command.h"
#include "framework/gtk/glib_owners.h"

namespace vorlo::fw::gtk {

using UserScriptPtr = Owned<WebKitUserScript, webkit_user_script_unref>;

// Adds a script that runs at document start of every top-frame load, before the page's own;
// the handle removes it again (webkit_user_content_manager_remove_script).
UserScriptPtr add_start_script(WebKitUserContentManager* content, const std::string& source);

class CommandBridge {
 public:
  CommandBridge(std::string secret, InvokeHandler handler);

  // Installs the bridge script and the message handler in a window's content manager.
  // User-interface thread.
  void install(WebKitUserContentManager* content, AppHandle app);

  // Hands one call to the invoke handler (user-interface thread); unhandled calls are rejected
  // as not found.
  void dispatch(Invoke& call) const;

  const std::string& secret() const { return secret_; }

 private:
  std::string secret_;
  std::string script_;
  InvokeHandler handler_;
};

}  // namespace vorlo::fw::gtk
