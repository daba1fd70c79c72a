// Exports whose clients do not read: the store stays free for the dashboard's other requests,
// and exports past the bound are refused at once.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "support/raw_http.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

constexpr int kExportsAtOnce = 4;

// Sends an export request and reads no more than its reply's head.
std::pair<Socket, std::string> start_export(const EngineProcess& engine) {
  Socket s = connect_loopback(engine.port());
  int small = 4096;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  send_all(s, request_text("GET", "/api/memory/export",
                           "Authorization: Bearer " + engine.token() + "\r\n"));
  std::string head;
  char c = 0;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(s.fd(), &c, 1, 0) == 1) head += c;
  return {std::move(s), head};
}

TEST(ExportReaders, ExportsNobodyReadsLeaveTheStoreToOtherRequests) {
  TempDir home;
  EngineProcess engine(home.path());
  // Far more than the sockets' buffers hold: each export stays unfinished.
  json items = json::array();
  for (int i = 0; i < 4000; ++i)
    items.push_back({{"id", "m" + std::to_string(i)},
                     {"content", std::string(3000, static_cast<char>('a' + i % 26))}});
  auto imported = engine.call("POST", "/api/memory/import", json{{"data", items}}.dump());
  ASSERT_EQ(imported.status, 200) << imported.body.dump();

  std::vector<Socket> readers;
  for (int i = 0; i < kExportsAtOnce; ++i) {
    auto [socket, head] = start_export(engine);
    ASSERT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
    readers.push_back(std::move(socket));
  }
  auto stats = engine.call("GET", "/api/memory/stats");
  EXPECT_EQ(stats.status, 200) << stats.body.dump();
  EXPECT_EQ(stats.body["total"], 4000);
  EXPECT_EQ(
      engine.call("POST", "/api/memory/smart-store", R"({"content":"pendant l'export"})").status,
      200);

  auto refused = engine.call("GET", "/api/memory/export");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.value("detail", "").find("Trop d'exports en cours"), std::string::npos)
      << refused.body.dump();

  readers.clear();  // the clients leave: their exports end and make room
  EXPECT_TRUE(wait_until([&] { return engine.call("GET", "/api/memory/export").status == 200; }));
}

}  // namespace
}  // namespace vorlo::testing
