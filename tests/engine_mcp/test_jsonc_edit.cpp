// Setting the "vorlo" member of a configuration text: the rest of the text stays as written.
#include <gtest/gtest.h>

#include <string>

#include "clients/jsonc_document.h"
#include "clients/jsonc_edit.h"

namespace vorlo::clients {
namespace {

using ojson = nlohmann::ordered_json;

// ordered_json keeps "command" before "args", which the expected texts below rely on.
const ojson kEntry = ojson::parse(R"({"command": "v", "args": ["mcp"]})");
// The parent object holding kEntry, as written one level inside a two-space root.
const std::string kServers =
    "{\n    \"vorlo\": {\n      \"command\": \"v\",\n      \"args\": [\"mcp\"]\n    }\n  }";

// The helper reads the text in the given dialect and sets parent.vorlo to kEntry. On either
// failure it reports the reason and returns an empty string, so the comparison that follows fails
// under the case's name.
std::string edit(Dialect dialect, const char* parent, const std::string& text) {
  auto doc = JsoncDocument::read(text, dialect);
  EXPECT_TRUE(doc) << doc.error().reason << " at line " << doc.error().line;
  if (!doc) return {};
  auto out = set_member(*doc, parent, "vorlo", kEntry);
  EXPECT_TRUE(out) << out.error().reason;
  return out ? *out : std::string();
}

// Each case fixes the exact output. Only the needed text is inserted, and the file's indentation
// (two, four spaces or tabs), CRLF line ends, byte-order mark, one-line layout, comments and
// trailing commas are kept. Empty input yields a new object ending in a newline, while "{}" stays
// without one.
TEST(JsoncEdit, WritesOnlyTheMemberInTheFilesOwnLayout) {
  const struct {
    const char* name;
    Dialect dialect;
    const char* parent;
    std::string before, after;
  } cases[] = {
      {"empty file", Dialect::Json, "mcpServers", "", "{\n  \"mcpServers\": " + kServers + "\n}\n"},
      {"white space only", Dialect::Json, "mcpServers", "\n  \n",
       "{\n  \"mcpServers\": " + kServers + "\n}\n"},
      {"empty object", Dialect::Json, "mcpServers", "{}",
       "{\n  \"mcpServers\": " + kServers + "\n}"},
      {"missing parent after big numbers and repeated keys", Dialect::Json, "mcpServers",
       "{\n  \"n\": 12345678901234567890123,\n  \"f\": 1.50e+3,\n  \"a\": 1,\n  \"a\": 2\n}\n",
       "{\n  \"n\": 12345678901234567890123,\n  \"f\": 1.50e+3,\n  \"a\": 1,\n  \"a\": 2,\n"
       "  \"mcpServers\": " +
           kServers + "\n}\n"},
      {"existing entry replaced, its neighbours kept", Dialect::Json, "mcpServers",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"gh\"},\n"
       "    \"vorlo\": {\"command\": \"old\"},\n    \"z\": {}\n  }\n}\n",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"gh\"},\n"
       "    \"vorlo\": {\n      \"command\": \"v\",\n      \"args\": [\"mcp\"]\n    },\n"
       "    \"z\": {}\n  }\n}\n"},
      {"comments and trailing commas", Dialect::Jsonc, "mcpServers",
       "// my servers\n{\n  \"mcpServers\": {\n    /* keep */\n"
       "    \"github\": {\"command\": \"gh\"}, // trailing\n  },\n}\n",
       "// my servers\n{\n  \"mcpServers\": {\n    /* keep */\n"
       "    \"github\": {\"command\": \"gh\"}, // trailing\n"
       "    \"vorlo\": {\n      \"command\": \"v\",\n      \"args\": [\"mcp\"]\n    },\n  },\n}\n"},
      {"a comment after the last member stays on its line", Dialect::Jsonc, "mcpServers",
       "{\n  \"a\": 1 // one\n}", "{\n  \"a\": 1, // one\n  \"mcpServers\": " + kServers + "\n}"},
      {"CRLF and tabs", Dialect::Json, "mcpServers",
       "{\r\n\t\"mcpServers\": {\r\n\t\t\"a\": {}\r\n\t}\r\n}\r\n",
       "{\r\n\t\"mcpServers\": {\r\n\t\t\"a\": {},\r\n\t\t\"vorlo\": {\r\n\t\t\t\"command\": "
       "\"v\",\r\n"
       "\t\t\t\"args\": [\"mcp\"]\r\n\t\t}\r\n\t}\r\n}\r\n"},
      {"four-space indentation", Dialect::Json, "mcpServers", "{\n    \"x\": true\n}\n",
       "{\n    \"x\": true,\n    \"mcpServers\": {\n        \"vorlo\": {\n"
       "            \"command\": \"v\",\n            \"args\": [\"mcp\"]\n        }\n    }\n}\n"},
      {"byte-order mark", Dialect::Json, "mcpServers", "\xEF\xBB\xBF{\n  \"x\": true\n}\n",
       "\xEF\xBB\xBF{\n  \"x\": true,\n  \"mcpServers\": " + kServers + "\n}\n"},
      {"one-line file stays on one line", Dialect::Json, "mcpServers",
       R"({"mcpServers": {"github": {"command": "gh"}}})",
       R"({"mcpServers": {"github": {"command": "gh"}, "vorlo": {"command": "v", "args": ["mcp"]}}})"},
      {"one-line entry replaced on one line", Dialect::Json, "mcpServers",
       R"({"mcpServers": {"vorlo": {"command": "old"}}, "k": 0.10})",
       R"({"mcpServers": {"vorlo": {"command": "v", "args": ["mcp"]}}, "k": 0.10})"},
      {"VS Code servers beside an untouched mcpServers", Dialect::Jsonc, "servers",
       R"({"mcpServers": {"vorlo": {"command": "stale"}}, "servers": {}})",
       R"({"mcpServers": {"vorlo": {"command": "stale"}}, "servers": {"vorlo": {"command": "v", "args": ["mcp"]}}})"},
      {"the same entry written otherwise is left alone", Dialect::Json, "mcpServers",
       "{\"mcpServers\":{\"vorlo\":{\"args\":[\"mcp\"],\"command\":\"v\"}}}",
       "{\"mcpServers\":{\"vorlo\":{\"args\":[\"mcp\"],\"command\":\"v\"}}}"},
      {"null parent becomes the object", Dialect::Json, "mcpServers",
       "{\n  \"mcpServers\": null\n}\n", "{\n  \"mcpServers\": " + kServers + "\n}\n"},
      {"repeated parent: the last one, which readers keep", Dialect::Json, "mcpServers",
       "{\n  \"mcpServers\": {\"a\": 1},\n  \"mcpServers\": {\n  }\n}\n",
       "{\n  \"mcpServers\": {\"a\": 1},\n  \"mcpServers\": " + kServers + "\n}\n"},
      {"escaped key names the entry", Dialect::Json, "mcpServers",
       R"({"mcpServers": {"\u0076orlo": {}}})",
       R"({"mcpServers": {"\u0076orlo": {"command": "v", "args": ["mcp"]}}})"},
      {"comments only", Dialect::Jsonc, "servers", "// nothing yet",
       "// nothing yet\n{\n  \"servers\": " + kServers + "\n}\n"},
  };
  // Every expected text must also read back in the same dialect and hold the entry. This catches
  // output that matches the string but is not valid for its dialect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit(c.dialect, c.parent, c.before), c.after);
    // The result reads back, and holds the entry.
    auto again = JsoncDocument::read(c.after, c.dialect);
    ASSERT_TRUE(again);
    const Member* parent = again->root().find(c.parent);
    ASSERT_NE(parent, nullptr);
    const Member* entry = parent->value.find("vorlo");
    ASSERT_NE(entry, nullptr);
    // Converting both sides to unordered json makes the comparison ignore key order.
    EXPECT_EQ(nlohmann::json(again->to_json(entry->value)), nlohmann::json(kEntry));
  }
}

TEST(JsoncEdit, RefusesWhatCannotBeReadAndNamesTheLine) {
  const struct {
    const char* name;
    Dialect dialect;
    std::string text;
    std::size_t line;
    const char* reason;  // part of it
  } cases[] = {
      {"stray comma", Dialect::Json, "{\"mcpServers\": {,}", 1, "clé"},
      {"comment in plain JSON", Dialect::Json, "{\n  // mine\n  \"a\": 1\n}", 2, "commentaire"},
      {"trailing comma in plain JSON", Dialect::Json, "{\n  \"a\": 1,\n}", 2, "virgule en trop"},
      {"unclosed comment", Dialect::Jsonc, "{\n  /* open\n}", 2, "jamais fermé"},
      {"unclosed object", Dialect::Jsonc, "{\n  \"a\": 1\n", 3, "fin du fichier"},
      {"missing colon", Dialect::Json, "{\n\n  \"a\" 1}", 3, "«\u00a0:\u00a0»"},
      {"leading zero", Dialect::Json, "{\"a\": 01}", 1, "attendu"},
      {"bare word", Dialect::Jsonc, "{\"a\": yes}", 1, "valeur inattendue"},
      {"control character in a string", Dialect::Json, "{\"a\": \"x\n\"}", 1, "contrôle"},
      {"invalid UTF-8 in a string", Dialect::Json, "{\"a\": \"\xFF\"}", 1, "UTF-8"},
      {"bad escape", Dialect::Json, R"({"a": "\q"})", 1, "échappement"},
      {"text after the document", Dialect::Json, "{}\n{}", 2, "après la fin"},
      {"nesting without end", Dialect::Json, std::string(100000, '['), 1, "imbrication"},
      {"65 levels", Dialect::Json, std::string(65, '[') + std::string(65, ']'), 1, "imbrication"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = JsoncDocument::read(c.text, c.dialect);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().line, c.line);
    EXPECT_NE(doc.error().reason.find(c.reason), std::string::npos) << doc.error().reason;
  }
  // 64 nested arrays are the deepest input that still reads, the boundary just below the 65-level
  // case.
  EXPECT_TRUE(JsoncDocument::read(std::string(64, '[') + std::string(64, ']'), Dialect::Json));
}

TEST(JsoncEdit, RefusesAParentThatIsNotAnObject) {
  const struct {
    const char* name;
    std::string text;
    std::size_t line;
  } cases[] = {
      {"array document", "[1, 2]", 1},
      {"servers as a list", "{\n  \"mcpServers\": [\n  ]\n}", 2},
      {"servers as a number", "{\"a\": 1,\n\"mcpServers\": 5}", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = JsoncDocument::read(c.text, Dialect::Json);
    ASSERT_TRUE(doc);
    auto out = set_member(*doc, "mcpServers", "vorlo", kEntry);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().line, c.line);
    EXPECT_NE(out.error().reason.find("n'est pas un objet"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorlo::clients
