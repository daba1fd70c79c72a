// /clients and the connect request, in a fake home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "clients/client_routes.h"
#include "engine_fixture.h"

namespace vorlo::clients {
namespace {

class ClientRoutes : public ::testing::Test, public EngineFixture {
 protected:
  void SetUp() override {
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("VORLO_CLOUD_URL");
    ::unsetenv("VORLO_CLOUD_MCP_URL");
    register_client_routes(router, services);
  }
  TempDir home;
};

TEST_F(ClientRoutes, ConnectWritesTheEntryForThisEngine) {
  std::filesystem::create_directories(home.path() / ".cursor");
  auto listed = call("GET", "/clients").body["clients"];
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[2]["id"], "cursor");
  EXPECT_EQ(listed[2]["present"], true);
  EXPECT_EQ(listed[2]["config_path"], (home.path() / ".cursor/mcp.json").string());

  EXPECT_EQ(call("POST", "/clients/cursor/connect").status, 200);
  auto entry =
      nlohmann::json::parse(std::ifstream(home.path() / ".cursor/mcp.json"))["mcpServers"]["vorlo"];
  EXPECT_TRUE(std::filesystem::path(entry["command"].get<std::string>()).is_absolute());
  EXPECT_EQ(entry["env"]["VORLO_HOME"], data.path().string());
  EXPECT_EQ(call("GET", "/clients").body["clients"][2]["connected"], true);
  EXPECT_EQ(call("GET", "/clients?target=cloud").body["clients"][2]["target"], "local");
}

TEST_F(ClientRoutes, Refusals) {
  std::filesystem::create_directories(home.path() / ".cursor");
  std::ofstream(home.path() / ".cursor/mcp.json") << "not json";
  auto bad = call("POST", "/clients/cursor/connect");
  EXPECT_EQ(bad.status, 422);
  EXPECT_NE(bad.body["detail"].get<std::string>().find("n'est pas du JSON"), std::string::npos);
  EXPECT_EQ(call("POST", "/clients/emacs/connect").status, 404);
  // No cloud service configured: nothing to point the assistant at.
  EXPECT_EQ(call("POST", "/clients/vscode/connect", {{"target", "cloud"}}).status, 400);
}

TEST_F(ClientRoutes, ListNamesTheAccountAddressWrittenIntoCloudConfigurations) {
  struct Case {
    const char* name;
    const char* cloud_url;
    const char* mcp_url;
    const char* listed;
  };
  for (const Case& c : {
           Case{"no cloud service", nullptr, nullptr, ""},
           Case{"the service's own MCP address", "https://cloud.example/", nullptr,
                "https://cloud.example/mcp"},
           Case{"an MCP address of its own", "https://cloud.example", "https://mcp.example/x",
                "https://mcp.example/x"},
       }) {
    SCOPED_TRACE(c.name);
    c.cloud_url ? ::setenv("VORLO_CLOUD_URL", c.cloud_url, 1) : ::unsetenv("VORLO_CLOUD_URL");
    c.mcp_url ? ::setenv("VORLO_CLOUD_MCP_URL", c.mcp_url, 1) : ::unsetenv("VORLO_CLOUD_MCP_URL");
    EXPECT_EQ(call("GET", "/clients?target=cloud").body["mcp_url"], c.listed);
  }
  ::unsetenv("VORLO_CLOUD_URL");
  ::unsetenv("VORLO_CLOUD_MCP_URL");
}

}  // namespace
}  // namespace vorlo::clients
