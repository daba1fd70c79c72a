#pragma once
// The engine's routes: every module's, on the engine's data folder and store.
#include <filesystem>

#include "http/router.h"
#include "store/store.h"

namespace vorlo::serve {

// Registers every module's routes (the list is in route_modules.cpp).
void register_route_modules(http::Router& router, const std::filesystem::path& data_dir,
                            store::Store& store);

}  // namespace vorlo::serve
