#pragma once
// The application context built from the tables compiled into the program. Fixed at build time;
// read-only once built.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/app_context.h"

namespace vorlo::ctx {

using fw::AppContext;
using fw::Identity;

struct AssetTable;

// Builds the context from the tables compiled into the program.
Result<std::shared_ptr<const AppContext>> create_app_context();

// The same over another embedded table (test asset sets). Fails when the table has no
// "/index.html", the last fallback of every lookup.
Result<std::shared_ptr<const AppContext>> make_app_context(const AssetTable& table);

// The configured content security policy line.
extern const char kContentSecurityPolicy[];

}  // namespace vorlo::ctx
