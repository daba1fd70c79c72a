// /clients and the connect request, in a fake home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "clients/client_routes.h"
#include "engine_fixture.h"
#include "support/scoped_env.h"

namespace vorlo::clients {
namespace {

// Combines the engine fixture, which supplies router, data and call, with a separate fake home.
// SetUp points HOME at that home and clears both cloud variables so the host environment cannot
// change results. Routes are registered with an empty account MCP address, meaning no cloud
// service.
class ClientRoutes : public ::testing::Test, public EngineFixture {
 protected:
  void SetUp() override {
    env.set("HOME", home.path().string()).unset("VORLO_CLOUD_URL").unset("VORLO_CLOUD_MCP_URL");
    register_client_routes(router, data.path(), "");
  }
  TempDir home;
  testing::ScopedEnv env;
};

TEST_F(ClientRoutes, ConnectWritesTheEntryForThisEngine) {
  std::filesystem::create_directories(home.path() / ".cursor");
  auto listed = call("GET", "/clients").body["clients"];
  // Four clients are listed in a fixed order, with cursor third, which is why index 2 is used
  // below.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[2]["id"], "cursor");
  EXPECT_EQ(listed[2]["present"], true);
  EXPECT_EQ(listed[2]["config_path"], (home.path() / ".cursor/mcp.json").string());

  EXPECT_EQ(call("POST", "/clients/cursor/connect").status, 200);
  auto entry =
      nlohmann::json::parse(std::ifstream(home.path() / ".cursor/mcp.json"))["mcpServers"]["vorlo"];
  // The command written is an absolute path, and VORLO_HOME is this engine's data folder, not a
  // fixed value.
  EXPECT_TRUE(std::filesystem::path(entry["command"].get<std::string>()).is_absolute());
  EXPECT_EQ(entry["env"]["VORLO_HOME"], data.path().string());
  EXPECT_EQ(call("GET", "/clients").body["clients"][2]["connected"], true);
  // The ?target=cloud query adds the target field, which reads "local" because the entry just
  // written is a local one.
  EXPECT_EQ(call("GET", "/clients?target=cloud").body["clients"][2]["target"], "local");
}

TEST_F(ClientRoutes, Refusals) {
  std::filesystem::create_directories(home.path() / ".cursor");
  std::ofstream(home.path() / ".cursor/mcp.json") << "not json";
  auto bad = call("POST", "/clients/cursor/connect");
  // An unreadable config file maps to 422, with the reader's reason in detail. An unknown client
  // id maps to 404.
  EXPECT_EQ(bad.status, 422);
  EXPECT_NE(bad.body["detail"].get<std::string>().find("n'est pas du JSON"), std::string::npos);
  EXPECT_EQ(call("POST", "/clients/emacs/connect").status, 404);
  // No cloud service configured: nothing to point the assistant at.
  EXPECT_EQ(call("POST", "/clients/vscode/connect", {{"target", "cloud"}}).status, 400);
}

// The address listed under mcp_url is the account's MCP address, unless VORLO_CLOUD_MCP_URL is
// set, which takes precedence as the third case shows.
TEST_F(ClientRoutes, ListNamesTheAccountAddressWrittenIntoCloudConfigurations) {
  struct Case {
    const char* name;
    const char* account_mcp_url;
    const char* mcp_variable;
    const char* listed;
  };
  for (const Case& c : {
           Case{"no cloud service", "", nullptr, ""},
           Case{"the account's MCP address", "https://cloud.example/mcp", nullptr,
                "https://cloud.example/mcp"},
           Case{"an MCP address of its own", "https://cloud.example/mcp", "https://mcp.example/x",
                "https://mcp.example/x"},
       }) {
    SCOPED_TRACE(c.name);
    env.set("VORLO_CLOUD_MCP_URL",
            c.mcp_variable ? std::optional<std::string>(c.mcp_variable) : std::nullopt);
    // The router is rebuilt and the routes registered again each round, because the account
    // address is only given at registration.
    router = http::Router{};
    register_client_routes(router, data.path(), c.account_mcp_url);
    EXPECT_EQ(call("GET", "/clients?target=cloud").body["mcp_url"], c.listed);
  }
}

}  // namespace
}  // namespace vorlo::clients
