#pragma once
// The custom protocol that serves the embedded assets at vorlo://localhost/<path>.
#include <webkit2/webkit2.h>

#include <memory>

#include "framework/app_context.h"

namespace vorlo::fw::gtk {

inline constexpr char kScheme[] = "vorlo";
inline constexpr char kOrigin[] = "vorlo://localhost";

// True for vorlo://localhost itself and every address below it.
bool is_own_origin(std::string_view uri);

// Registers the scheme on the web context, secure and CORS-enabled. User-interface thread.
void register_asset_scheme(WebKitWebContext* web_context,
                           std::shared_ptr<const AppContext> context);

}  // namespace vorlo::fw::gtk
