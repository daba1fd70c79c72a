/*
 * Tests the shell's page commands. open_external checks each address before handing it to the
 * browser opener. spawn_detached passes arguments unsplit and leaves the shell's descriptors
 * behind. invoke_handler dispatches command names with their JSON arguments. The Dispatcher
 * fixture replaces engine-thread starts and URL opening in CommandServices with a counter and a
 * list, runs one fw::Invoke per call on a FakeApp, and takes the reply once that Invoke is
 * destroyed. The framework's argument checks reject bad input before a command body can reach the
 * opener or the file system.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/command.h"
#include "main/commands.h"
#include "main/open_external.h"
#include "platform/spawn_detached.h"
#include "shell_fixtures.h"
#include "support/fake_backend.h"
#include "support/wait_until.h"

namespace vorlo::shell {
namespace {

using nlohmann::json;
using testing::repeat;

struct UrlCase {
  const char* name;
  std::string url;
  std::optional<std::string> error;  // none: accepted and handed on unchanged
};

const char* kScheme = "adresse refusée : seuls http et https sont ouverts";
const char* kRefused = "adresse refusée";

class AddressChecks : public ::testing::TestWithParam<UrlCase> {};

TEST_P(AddressChecks, RefuseOrHandOnUnchanged) {
  const auto& c = GetParam();
  std::vector<std::string> opened;
  // The opener records whatever reaches it, so a refused address must leave the list empty.
  auto result = open_external(c.url, [&](const std::string& url) -> Result<> {
    opened.push_back(url);
    return {};
  });
  if (c.error) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *c.error);
    EXPECT_TRUE(opened.empty());
  } else {
    EXPECT_TRUE(result) << result.error();
    EXPECT_EQ(opened, std::vector<std::string>{c.url});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, AddressChecks,
    ::testing::Values(UrlCase{"Https", "https://example.org/a?b=c", {}},
                      UrlCase{"HttpAlone", "http://", {}},
                      UrlCase{"Capitals", "HTTPS://example.org", kScheme},
                      UrlCase{"LeadingBlank", " https://example.org", kScheme},
                      UrlCase{"OtherScheme", "file:///etc/passwd", kScheme},
                      UrlCase{"CapitalsCheckedBeforeLength", "HTTP://" + repeat("a", 3000),
                              kScheme},
                      UrlCase{"Exactly2000Bytes", "https://" + repeat("a", 1992), {}},
                      UrlCase{"Of2001Bytes", "https://" + repeat("a", 1993), kRefused},
                      UrlCase{"ThousandAsciiLetters", "https://" + repeat("a", 1000), {}},
                      UrlCase{"ThousandLettersEAcute", "https://" + repeat("é", 1000), kRefused},
                      UrlCase{"TabAndBlankAndQuotes", "https://a.org/x\ty \"z\"", {}},
                      UrlCase{"LineFeedAtTheEnd", "https://a.org/\n", kRefused},
                      UrlCase{"CarriageReturn", "https://a.org/\rx", kRefused},
                      UrlCase{"Nul", std::string("https://a.org/\0x", 15), kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenExternal, BrowserThatCannotStartIsReported) {
  auto result = open_external("https://a.org", [](const std::string&) -> Result<> {
    return fail("No such file or directory (os error 2)");
  });
  ASSERT_FALSE(result);
  // An opener failure is wrapped with the French prefix and keeps the system text unchanged.
  EXPECT_EQ(result.error(),
            "le navigateur n'a pas pu être ouvert : No such file or directory (os error 2)");
}

TEST(SpawnDetached, MissingProgramGivesTheSystemText) {
  // When the program cannot be found, the system text is given with its errno, here ENOENT = 2.
  auto result = platform::spawn_detached("vorlo-no-such-program", {"x"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST(SpawnDetached, PassesEachArgumentWhole) {
  testing::TempDir tmp;
  const auto out = tmp / "out";
  // With sh -c, the following "sh" becomes $0, so the address is $1 and the output path is $2.
  // Writing to .part and then renaming makes the file appear only once complete, so the polling
  // below never reads half a write.
  ASSERT_TRUE(platform::spawn_detached(
      "sh", {"-c", "printf '%s' \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"", "sh",
             "https://a.org/x y \"z\"", out.string()}));
  testing::wait_until([&] { return std::filesystem::exists(out); });
  EXPECT_EQ(testing::read_file(out), "https://a.org/x y \"z\"");
}

TEST(SpawnDetached, ChildKeepsNoneOfTheShellsDescriptors) {
  testing::TempDir tmp;
  const auto out = tmp / "out";
  // Inheritable, as descriptors opened by libraries often are.
  const int held = ::open("/dev/null", O_RDONLY);
  // At least 3, so it is not one of the standard streams the child may legitimately keep.
  ASSERT_GE(held, 3);
  const std::string fd = std::to_string(held);
  ASSERT_TRUE(platform::spawn_detached(
      "sh", {"-c",
             "if [ -e /proc/$$/fd/" + fd + " ]; then r=kept; else r=closed; fi; " +
                 "echo $r > \"$1.part\" && mv \"$1.part\" \"$1\"",
             "sh", out.string()}));
  ::close(held);
  testing::wait_until([&] { return std::filesystem::exists(out); });
  EXPECT_EQ(testing::read_file(out), "closed\n");
}

// One call through the dispatcher, with what the page would receive.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    services.start_engine_thread = [this](const fw::AppHandle&) { ++engine_starts; };
    services.open_url = [this](const std::string& url) -> Result<> {
      opened.push_back(url);
      return {};
    };
  }

  // Returns whether it was handled, and the reply once the call is released.
  std::pair<bool, fw::Reply> call(const std::string& command, json args) {
    // The callback fills reply when the Invoke answers, or when it is destroyed unanswered at the
    // end of the inner block.
    std::optional<fw::Reply> reply;
    bool handled;
    {
      fw::Invoke invoke(app.handle, command, std::move(args),
                        [&](fw::Reply r) { reply = std::move(r); });
      handled = invoke_handler(invoke, services);
      // A handled command must have answered by the time invoke_handler returns. An unhandled one
      // must not have answered.
      EXPECT_EQ(invoke.answered(), handled);
    }
    // The reply is read after the block closes, because an unanswered call only gets its reply on
    // release.
    return {handled, *reply};
  }

  testing::FakeApp app;
  CommandServices services;
  int engine_starts = 0;
  std::vector<std::string> opened;
  testing::TempDir tmp;
  testing::ScopedEnv env;
};

TEST_F(Dispatcher, UnknownOrCaseDifferingNamesAreLeftToTheFramework) {
  // Name matching is exact and case-sensitive. Prefixes, other cases and "retry" all fall through
  // to the framework's not-found reply.
  for (const char* name : {"open_externa", "Open_external", "OPEN_EXTERNAL", "retry"}) {
    auto [handled, reply] = call(name, {{"url", "https://a.org"}});
    EXPECT_FALSE(handled) << name;
    EXPECT_EQ(reply, fw::Reply(std::unexpected(fw::command_not_found_text(name)))) << name;
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(Dispatcher, RetryEngineStartsAThreadAndAnswersNull) {
  // Each call starts another engine thread. Repeated calls are not merged into one.
  EXPECT_EQ(call("retry_engine", json::object()), std::make_pair(true, fw::Reply(nullptr)));
  EXPECT_EQ(call("retry_engine", json::object()), std::make_pair(true, fw::Reply(nullptr)));
  EXPECT_EQ(engine_starts, 2);
}

TEST_F(Dispatcher, OpenExternalAnswersNullOrTheRefusal) {
  // Unknown extra keys are ignored. The refusal is returned as the reply's error text, and only
  // the accepted address reaches the opener.
  EXPECT_EQ(call("open_external", {{"url", "https://a.org"}, {"extra", 1}}).second,
            fw::Reply(nullptr));
  EXPECT_EQ(call("open_external", {{"url", "ftp://a.org"}}).second,
            fw::Reply(std::unexpected(std::string(kScheme))));
  EXPECT_EQ(opened, std::vector<std::string>{"https://a.org"});
}

struct RejectionCase {
  const char* name;
  const char* command;
  json args;
  std::string rejection;
};

class FrameworkRejections : public Dispatcher,
                            public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(FrameworkRejections, BodyDoesNotRun) {
  const auto& c = GetParam();
  // Both the config and download folders point at tmp, so any file written by autostart_set or
  // save_download would make is_empty fail.
  env.set("XDG_CONFIG_HOME", tmp.path().string()).set("XDG_DOWNLOAD_DIR", tmp.path().string());
  auto [handled, reply] = call(c.command, c.args);
  EXPECT_TRUE(handled);
  EXPECT_EQ(reply, fw::Reply(std::unexpected(c.rejection)));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, FrameworkRejections,
    ::testing::Values(
        RejectionCase{"UrlMissing", "open_external", json::object(),
                      fw::missing_key_text("open_external", "url")},
        RejectionCase{"UrlNumber",
                      "open_external",
                      {{"url", 5}},
                      fw::wrong_type_text("open_external", "url", "a string", "a number")},
        RejectionCase{"UrlNull",
                      "open_external",
                      {{"url", nullptr}},
                      fw::wrong_type_text("open_external", "url", "a string", "null")},
        RejectionCase{"EnabledNumber",
                      "autostart_set",
                      {{"enabled", 1}},
                      fw::wrong_type_text("autostart_set", "enabled", "a boolean", "a number")},
        RejectionCase{"EnabledText",
                      "autostart_set",
                      {{"enabled", "true"}},
                      fw::wrong_type_text("autostart_set", "enabled", "a boolean", "a string")},
        RejectionCase{"NameCheckedBeforeContent",
                      "save_download",
                      {{"content", 3}},
                      fw::missing_key_text("save_download", "name")},
        RejectionCase{"ContentNull",
                      "save_download",
                      {{"name", "a.json"}, {"content", nullptr}},
                      fw::wrong_type_text("save_download", "content", "a string", "null")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatcher, StartAtLoginAndDownloadRepliesAreJson) {
  // XDG_DOWNLOAD_DIR gives save_download its target folder, and the reply is the path of the saved
  // file.
  env.set("XDG_CONFIG_HOME", (tmp / "config").string())
      .set("XDG_DOWNLOAD_DIR", tmp.path().string())
      .unset("APPIMAGE");
  EXPECT_EQ(call("autostart_get", json::object()).second, fw::Reply(false));
  EXPECT_EQ(call("autostart_set", {{"enabled", true}}).second, fw::Reply(true));
  EXPECT_EQ(call("autostart_get", json::object()).second, fw::Reply(true));
  EXPECT_EQ(call("save_download", {{"name", "a.json"}, {"content", "{}"}}).second,
            fw::Reply((tmp / "a.json").string()));
}

}  // namespace
}  // namespace vorlo::shell
