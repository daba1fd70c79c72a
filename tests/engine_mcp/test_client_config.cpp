// Writing an assistant's MCP configuration into a fake home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "clients/backed_up_file.h"
#include "clients/client_config.h"
#include "support/temp_dir.h"

using vorlo::testing::TempDir;

namespace vorlo::clients {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a fresh temporary home folder; the helpers resolve a client's
// configuration path inside it, write and read raw text, and build the client's status record from
// the same ClientSetup the connect calls use.
class ClientConfigFile : public ::testing::Test {
 protected:
  TempDir home;
  // Declared after home because members are built in declaration order and this uses home.path().
  // In the results, the second value is the written command, the third becomes VORLO_HOME and the
  // fourth is the url of a cloud entry.
  ClientSetup setup{home.path(), "/opt/vorlo/vorlo-core", "/home/u/.vorlo",
                    "https://cloud.test/mcp"};

  // The client's config path is joined under the fake home. find_client is dereferenced unchecked,
  // so the id must name a known client.
  fs::path file(const char* id) { return home.path() / find_client(id)->config; }
  void write(const fs::path& p, const std::string& text) {
    // Creates the parent folder first so a client folder such as .cursor need not exist before the
    // write.
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next call reads it.
    std::ofstream(p) << text;
  }
  std::string read(const fs::path& p) {
    std::ostringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  }
  // With cloud set, the record also reports which target the existing entry points at, as the
  // presence test below shows.
  nlohmann::json record(const char* id, bool cloud = false) {
    return client_record(*find_client(id), setup, cloud);
  }
};

// Connecting replaces only the vorlo entry. Other top-level keys, other servers and the key order
// stay as they were, and the untouched original text is saved next to the file.
TEST_F(ClientConfigFile, ConnectKeepsEveryOtherServerAndKey) {
  const std::string before = R"({
  "numStartups": 42,
  "mcpServers": {
    "github": {"command": "gh-mcp", "args": []},
    "vorlo": {"command": "/old/vorlo-core", "args": ["mcp"]}
  },
  "projects": {"/src": {"allowedTools": ["x"]}}
})";
  write(file("claude-code"), before);
  // false asks for the local entry (command, args and env); true writes a cloud entry holding only
  // a url.
  ASSERT_TRUE(connect_client(*find_client("claude-code"), setup, false));

  // ordered_json keeps keys in file order, which lets begin().key() check that numStartups is
  // still first.
  auto after = nlohmann::ordered_json::parse(read(file("claude-code")));
  EXPECT_EQ(after["numStartups"], 42);
  EXPECT_EQ(after["projects"],
            nlohmann::ordered_json::parse(R"({"/src": {"allowedTools": ["x"]}})"));
  EXPECT_EQ(after["mcpServers"]["github"]["command"], "gh-mcp");
  EXPECT_EQ(
      after["mcpServers"]["vorlo"],
      nlohmann::ordered_json::parse(
          R"({"command": "/opt/vorlo/vorlo-core", "args": ["mcp"], "env": {"VORLO_HOME": "/home/u/.vorlo"}})"));
  // Key order is kept, so the user's file reads as before.
  EXPECT_EQ(after.begin().key(), "numStartups");
  // The backup sits at the config path plus kBackupSuffix and holds the exact bytes from before
  // the write.
  EXPECT_EQ(read(file("claude-code").string() + kBackupSuffix), before);
  EXPECT_TRUE(record("claude-code")["connected"]);
}

// Three connects alternate local, cloud and local, and each rewrites the file. The backup still
// holds the user's text, so a later write never replaces the first copy.
TEST_F(ClientConfigFile, FirstBackupOfTheUsersFileIsKept) {
  const std::string mine = R"({"mcpServers": {"github": {"command": "gh-mcp"}}})";
  write(file("cursor"), mine);
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, true));
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  EXPECT_EQ(read(file("cursor").string() + kBackupSuffix), mine);
}

// With no file present, the first connect creates it. A second identical connect must leave the
// bytes unchanged.
TEST_F(ClientConfigFile, SecondConnectChangesNothing) {
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  const std::string first = read(file("cursor"));
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  EXPECT_EQ(read(file("cursor")), first);
}

// A syntax error makes connect fail as Unparsable and name the file. Neither the file nor a backup
// is written.
TEST_F(ClientConfigFile, UnparsableFileIsLeftUntouched) {
  write(file("claude-desktop"), "{\"mcpServers\": {,}");
  auto outcome = connect_client(*find_client("claude-desktop"), setup, false);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ConnectFault::Unparsable);
  EXPECT_NE(outcome.error().text.find("claude_desktop_config.json"), std::string::npos);
  EXPECT_EQ(read(file("claude-desktop")), "{\"mcpServers\": {,}");
  EXPECT_FALSE(fs::exists(file("claude-desktop").string() + kBackupSuffix));
}

// Each text is unreadable or has the wrong shape: a missing comma, a comment in Claude Desktop's
// file, a trailing comma, an unclosed comment, an array root, or a string mcpServers. The error
// must carry its reason, with the line where one is given, and the full path.
TEST_F(ClientConfigFile, FilesThatCannotTakeTheEntryStayUntouched) {
  const struct {
    const char* client;
    std::string text;
    const char* says;  // part of the error
  } cases[] = {
      {"claude-code", "{\n  \"a\": 1,\n  \"b\": [1 2]\n}", "ligne 3"},
      {"claude-desktop", "{\n  // mine\n}", "ligne 2"},
      {"claude-code", "{\"numStartups\": 1,}", "virgule en trop"},
      {"cursor", "{\n  /* never closed\n}", "ligne 2"},
      {"vscode", "[\"servers\"]", "le document n'est pas un objet"},
      {"cursor", "{\n\n  \"mcpServers\": \"none\"\n}",
       "ligne 3 : «\u00a0mcpServers\u00a0» n'est pas un objet"},
  };
  // Cases share one home and overwrite each other's files. No backup ever appears, because every
  // case fails before writing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(file(c.client), c.text);
    auto outcome = connect_client(*find_client(c.client), setup, false);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ConnectFault::Unparsable);
    EXPECT_NE(outcome.error().text.find(c.says), std::string::npos) << outcome.error().text;
    EXPECT_NE(outcome.error().text.find(file(c.client).string()), std::string::npos);
    EXPECT_EQ(read(file(c.client)), c.text);
    EXPECT_FALSE(fs::exists(file(c.client).string() + kBackupSuffix));
    // A file that cannot be read also reports the client as not connected.
    EXPECT_FALSE(record(c.client)["connected"]);
  }
}

// A number too long for 64 bits and a repeated key survive byte for byte. The entry is spliced
// into the text, indented to match the file's two-space layout, rather than the whole document
// being re-serialised.
TEST_F(ClientConfigFile, KeepsTheUsersTextAroundTheEntry) {
  const std::string before =
      "{\n  \"userID\": 12345678901234567890123,\n  \"tipsShown\": 1,\n  \"tipsShown\": 2,\n"
      "  \"mcpServers\": {}\n}\n";
  write(file("claude-code"), before);
  ASSERT_TRUE(connect_client(*find_client("claude-code"), setup, false));
  EXPECT_EQ(
      read(file("claude-code")),
      "{\n  \"userID\": 12345678901234567890123,\n  \"tipsShown\": 1,\n"
      "  \"tipsShown\": 2,\n  \"mcpServers\": {\n    \"vorlo\": {\n"
      "      \"command\": \"/opt/vorlo/vorlo-core\",\n      \"args\": [\"mcp\"],\n"
      "      \"env\": {\n        \"VORLO_HOME\": \"/home/u/.vorlo\"\n      }\n    }\n  }\n}\n");
  EXPECT_EQ(read(file("claude-code").string() + kBackupSuffix), before);
}

// An entry equal in meaning counts as connected even with a different key order, another layout, a
// comment and a "type" member. Connect then writes nothing, so no backup is made.
TEST_F(ClientConfigFile, AnEntryAlreadyInPlaceIsNotWrittenAgain) {
  // Written by hand, in another order and layout, with a comment.
  const std::string mine =
      "{\"servers\": {\"vorlo\": { // mine\n\"env\": {\"VORLO_HOME\": \"/home/u/.vorlo\"}, "
      "\"args\": [\"mcp\"], \"command\": \"/opt/vorlo/vorlo-core\", \"type\": \"stdio\"}}}";
  write(file("vscode"), mine);
  EXPECT_TRUE(record("vscode")["connected"]);
  ASSERT_TRUE(connect_client(*find_client("vscode"), setup, false));
  EXPECT_EQ(read(file("vscode")), mine);
  EXPECT_FALSE(fs::exists(file("vscode").string() + kBackupSuffix)) << "nothing was written";
}

// Entries with values of the wrong type make the record report not connected instead of failing: a
// numeric command, an array env, a numeric VORLO_HOME, or a string args. A later connect replaces
// them.
TEST_F(ClientConfigFile, AnEntryOfAnotherShapeReadsAsNotConnected) {
  for (const char* entry : {R"({"command": 5, "env": []})", R"({"env": {"VORLO_HOME": 1}})",
                            R"({"command": "/opt/vorlo/vorlo-core", "args": "mcp"})"}) {
    SCOPED_TRACE(entry);
    write(file("cursor"), std::string(R"({"mcpServers": {"vorlo": )") + entry + "}}");
    EXPECT_FALSE(record("cursor")["connected"]);
  }
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  EXPECT_TRUE(record("cursor")["connected"]);
}

// The VS Code file takes the entry under "servers" with type "stdio". A leading comment and the
// other server are kept, and no mcpServers key is added.
TEST_F(ClientConfigFile, VsCodeUsesServersWithStdioTypeAndAcceptsComments) {
  write(file("vscode"),
        "// mine\n{\"servers\": {\"other\": {\"type\": \"http\", \"url\": \"u\"}}}");
  ASSERT_TRUE(connect_client(*find_client("vscode"), setup, false));
  EXPECT_TRUE(record("vscode")["connected"]) << "read through the same comment-aware reader";
  const std::string text = read(file("vscode"));
  ASSERT_TRUE(text.starts_with("// mine\n"));
  // The last argument makes nlohmann skip comments, so the kept "// mine" line does not break the
  // check.
  auto after = nlohmann::json::parse(text, nullptr, true, true);
  EXPECT_EQ(after["servers"]["vorlo"]["type"], "stdio");
  EXPECT_EQ(after["servers"]["other"]["url"], "u");
  EXPECT_FALSE(after.contains("mcpServers"));
}

// present follows the client's folder alone, before any config file exists. target is absent until
// connected, then names the last target written. After a cloud connect the entry is just the url,
// and the local record reads not connected.
TEST_F(ClientConfigFile, ReportsPresenceConnectionAndCloudTarget) {
  EXPECT_FALSE(record("cursor")["present"]);
  fs::create_directories(home.path() / ".cursor");
  EXPECT_TRUE(record("cursor")["present"]);
  EXPECT_FALSE(record("cursor")["connected"]);
  EXPECT_FALSE(record("cursor", true).contains("target"));

  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  EXPECT_EQ(record("cursor", true)["target"], "local");
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, true));
  EXPECT_EQ(record("cursor", true)["target"], "cloud");
  EXPECT_FALSE(record("cursor")["connected"]);
  EXPECT_EQ(nlohmann::json::parse(read(file("cursor")))["mcpServers"]["vorlo"],
            nlohmann::json({{"url", "https://cloud.test/mcp"}}));

  // Claude Desktop takes the account through its own connector settings.
  auto desktop = connect_client(*find_client("claude-desktop"), setup, true);
  // Claude Desktop refuses a cloud connect with NotSupported instead of writing a url entry.
  ASSERT_FALSE(desktop);
  EXPECT_EQ(desktop.error().kind, ConnectFault::NotSupported);
}

// The snippet is a JSON string in the client's own shape, so for VS Code the entry is nested under
// "servers".
TEST_F(ClientConfigFile, SnippetIsTheEntryToPaste) {
  auto snippet = nlohmann::json::parse(record("vscode")["snippet"].get<std::string>());
  EXPECT_EQ(snippet["servers"]["vorlo"]["command"], "/opt/vorlo/vorlo-core");
  EXPECT_EQ(snippet["servers"]["vorlo"]["args"], nlohmann::json::array({"mcp"}));
}

// The config path is a symlink into a dotfiles folder. The write goes through the link, which
// stays a link, the target keeps mode 0600, and the backup copies both the original text and the
// private mode.
TEST_F(ClientConfigFile, KeepsTheFileModeAndFollowsALink) {
  const fs::path real = home.path() / "dotfiles" / "mcp.json";
  write(real, "{}");
  ::chmod(real.c_str(), 0600);
  fs::create_directories(file("cursor").parent_path());
  fs::create_symlink(real, file("cursor"));
  ASSERT_TRUE(connect_client(*find_client("cursor"), setup, false));
  EXPECT_TRUE(fs::is_symlink(file("cursor")));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(nlohmann::json::parse(read(real))["mcpServers"].contains("vorlo"));
  // The copy of a private file is private too.
  EXPECT_EQ(vorlo::testing::mode_of(real.string() + kBackupSuffix), 0600u);
  EXPECT_EQ(read(real.string() + kBackupSuffix), "{}");
}

}  // namespace
}  // namespace vorlo::clients
