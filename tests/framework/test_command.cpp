/*
 * Checks fw::Invoke against a fake app. The tests cover how string_arg and bool_arg take values
 * from the JSON arguments and what error texts they give, how argument forms the JSON cannot show
 * (BigInt, lone surrogate, raw byte payload) are refused only when read, and that a call answers
 * exactly once. Every case resolves its call so that no Invoke is left unanswered.
 */
#include <gtest/gtest.h>

#include "framework/command.h"
#include "support/fake_backend.h"

namespace vorlo {
namespace {

struct ArgCase {
  const char* name;
  nlohmann::json args;
  bool raw_payload;
  std::string expected_error;  // empty: the string "x" is extracted
};

TEST(InvokeArguments, StringExtractionFollowsTheWireForm) {
  const ArgCase cases[] = {
      {"present", {{"url", "x"}}, false, ""},
      {"extra keys ignored", {{"url", "x"}, {"other", 1}}, false, ""},
      {"missing", nlohmann::json::object(), false, fw::missing_key_text("open_external", "url")},
      {"null",
       {{"url", nullptr}},
       false,
       fw::wrong_type_text("open_external", "url", "a string", "null")},
      {"number",
       {{"url", 3}},
       false,
       fw::wrong_type_text("open_external", "url", "a string", "a number")},
      {"byte payload", nlohmann::json::object(), true,
       fw::raw_payload_text("open_external", "url")},
  };
  testing::FakeApp app;
  for (const auto& c : cases) {
    fw::Invoke call(app.handle, "open_external", c.args, {}, {.raw_payload = c.raw_payload});
    auto url = call.string_arg("url");
    if (c.expected_error.empty()) {
      ASSERT_TRUE(url.has_value()) << c.name;
      EXPECT_EQ(*url, "x") << c.name;
    } else {
      ASSERT_FALSE(url.has_value()) << c.name;
      EXPECT_EQ(url.error(), c.expected_error) << c.name;
    }
    call.resolve(nullptr);
  }
}

// What the bridge found in the page's arguments is refused when the command reads them.
TEST(InvokeArguments, FormsTheJsonCannotShowAreRefusedOnExtraction) {
  const struct {
    const char* name;
    fw::ArgsForm form;
    std::string expected_error;
  } cases[] = {
      {"BigInt",
       {.big_ints = {"url"}},
       fw::wrong_type_text("open_external", "url", "a string", "a BigInt")},
      {"BigInt in another argument", {.big_ints = {"other"}}, ""},
      {"lone surrogate", {.lone_surrogate = true}, fw::lone_surrogate_text("open_external")},
  };
  testing::FakeApp app;
  for (const auto& c : cases) {
    fw::Invoke call(app.handle, "open_external", {{"url", "x"}}, {}, c.form);
    auto url = call.string_arg("url");
    EXPECT_EQ(url ? std::string() : url.error(), c.expected_error) << c.name;
    call.resolve(nullptr);
  }
}

TEST(InvokeArguments, BooleanIsNotConverted) {
  testing::FakeApp app;
  // Neither the string "true" nor the number 1 is accepted as a boolean.
  for (auto value : {nlohmann::json("true"), nlohmann::json(1)}) {
    fw::Invoke call(app.handle, "autostart_set", {{"enabled", value}}, {});
    EXPECT_FALSE(call.bool_arg("enabled").has_value()) << value.dump();
    call.resolve(nullptr);
  }
}

// The first call goes out of scope unanswered, and its callback receives the not-found error. In
// the second call, the reject after resolve is dropped, so there are exactly two replies.
TEST(InvokeReply, AnswersOnceAndUnansweredCallIsNotFound) {
  testing::FakeApp app;
  std::vector<fw::Reply> replies;
  {
    fw::Invoke call(app.handle, "nope", nlohmann::json::object(),
                    [&](fw::Reply r) { replies.push_back(std::move(r)); });
  }
  {
    fw::Invoke call(app.handle, "retry_engine", nlohmann::json::object(),
                    [&](fw::Reply r) { replies.push_back(std::move(r)); });
    call.resolve(nullptr);
    call.reject("second answer is dropped");
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].error(), fw::command_not_found_text("nope"));
  EXPECT_TRUE(replies[1].has_value());
}

}  // namespace
}  // namespace vorlo
