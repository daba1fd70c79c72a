/*
 * Tests the JavaScript text the shell puts into its pages. init_script sets the API address, the
 * token and the page's opener. status_script dispatches the engine event and sets the address and
 * token again only when the engine is up with a real port. The failure helpers pass their texts as
 * escaped string literals, either directly or once the document is parsed.
 */
#include <gtest/gtest.h>

#include "main/page_scripts.h"

namespace vorlo::shell {
namespace {

TEST(PageScripts, InitScriptCarriesPortTokenAndOpener) {
  // The quote and the backslash in the token are escaped, so it stays a single string literal.
  EXPECT_EQ(init_script(8123, "to\"k\\en"),
            "window.__VORLO_API__ = \"http://127.0.0.1:8123\";\n"
            "window.__VORLO_TOKEN__ = \"to\\\"k\\\\en\";\n"
            "window.__VORLO_OPEN__ = function (url) {\n"
            "  if (window.__VORLO_BRIDGE__) window.__VORLO_BRIDGE__.invoke(\"open_external\", "
            "{ url: url });\n"
            "};");
}

struct StatusCase {
  const char* name;
  const char* state;
  std::uint16_t port;
  bool assigns_api;
};

class StatusScript : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusScript, AssignsTheAddressAndTokenOnlyWhenUpWithAPort) {
  const auto& c = GetParam();
  const std::string event = std::string(
                                "window.dispatchEvent(new CustomEvent(\"vorlo-engine\", "
                                "{ detail: { state: \"") +
                            c.state + "\" } }));";
  const std::string expected =
      c.assigns_api ? "window.__VORLO_API__ = \"http://127.0.0.1:" + std::to_string(c.port) +
                          "\";\nwindow.__VORLO_TOKEN__ = \"n\\\"ew\";\n" + event
                    : event;
  // Port 0 with "up" assigns nothing, and 65535 checks the top of the port range.
  EXPECT_EQ(status_script(c.state, c.port, "n\"ew"), expected);
}

INSTANTIATE_TEST_SUITE_P(Shell, StatusScript,
                         ::testing::Values(StatusCase{"UpWithPort", "up", 65535, true},
                                           StatusCase{"UpWithZero", "up", 0, false},
                                           StatusCase{"DownWithPort", "down", 4242, false},
                                           StatusCase{"Starting", "starting", 4242, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageScripts, FailureCallPassesEachTextAsAStringLiteral) {
  EXPECT_EQ(splash_failure_call("say \"hi\"", "C:\\dir\nnext", "<b>é</b>\t\x01"),
            "window.__vorloFailed(\"say \\\"hi\\\"\", \"C:\\\\dir\\nnext\", "
            "\"<b>é</b>\\t\\u0001\")");
}

TEST(PageScripts, FailureOnLoadCallsTheFailureOnceThePageIsParsed) {
  // Waiting for DOMContentLoaded ensures __vorloFailed runs only after the page has been parsed.
  EXPECT_EQ(splash_failure_on_load("T", "L", "D"),
            "document.addEventListener(\"DOMContentLoaded\", function () {\n"
            "  window.__vorloFailed(\"T\", \"L\", \"D\");\n"
            "});");
}

}  // namespace
}  // namespace vorlo::shell
