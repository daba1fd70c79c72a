#pragma once
// What route modules reach: the data folder, the store, and hooks one module fills for another.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "store/store.h"

namespace vorlo::http {

struct EngineServices {
  std::filesystem::path data_dir;
  std::shared_ptr<store::Store> store;
  int port = 0;  // the port this engine listens on (0 before it listens)

  // The `account` object of the mode reply: {signed_in, username, expired, plan}. The account
  // module replaces it; until then there is no cloud account.
  std::function<nlohmann::json()> account_state = [] {
    return nlohmann::json{
        {"signed_in", false}, {"username", ""}, {"expired", false}, {"plan", "free"}};
  };
};

}  // namespace vorlo::http
