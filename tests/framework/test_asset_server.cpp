/*
 * Checks the asset server and the app context against the test asset table. The tests cover how
 * request paths map to table keys, how script hashes and fresh style nonces enter the
 * Content-Security-Policy of HTML pages while other files get none, how content types are chosen,
 * and what identity and icon a context carries. The fixture builds a context from kTestAssets for
 * each test. The free tests call pure functions or build their own context.
 */
#include <gtest/gtest.h>

#include "context/app_context.h"
#include "context/asset_table.h"
#include "framework/asset_server.h"

namespace vorlo::ctx {
extern const AssetTable kTestAssets;
}

namespace vorlo {
namespace {

class AssetServer : public ::testing::Test {
 protected:
  std::shared_ptr<const ctx::AppContext> context = *ctx::make_app_context(ctx::kTestAssets);
};

// "" and "/" map to the index. An extensionless path gets ".html" when that key exists, so "/404"
// → "/404.html". A trailing slash is dropped and percent escapes are decoded before lookup.
// Unknown paths, a bare folder and a bad escape all fall back to "/index.html".
TEST_F(AssetServer, ResolvesRequestPaths) {
  const struct {
    const char* request;
    const char* key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/404", "/404.html"},
      {"/404/", "/404.html"},
      {"/404/index.html", "/404/index.html"},
      {"/splash", "/splash.html"},
      {"/static/classic.js", "/static/classic.js"},
      {"/static/classic.js/", "/static/classic.js"},
      {"/space%20name.txt", "/space name.txt"},
      {"/%73plash.html", "/splash.html"},
      {"/memory", "/index.html"},
      {"/static/", "/index.html"},
      {"/bad%zzescape", "/index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::resolve_asset_key(*context, c.request), c.key) << "request " << c.request;
  }
}

TEST_F(AssetServer, ReadsThePathOfARequestUri) {
  // The path keeps its escapes, which are decoded only during key resolution. The query and
  // fragment are cut off, and a URI with no path gives "".
  EXPECT_EQ(fw::uri_path("vorlo://localhost/a%20b?x=1#top"), "/a%20b");
  EXPECT_EQ(fw::uri_path("vorlo://localhost"), "");
  EXPECT_EQ(fw::uri_path("vorlo://localhost/"), "/");
}

TEST_F(AssetServer, PairedPathsShareBytesAndHashes) {
  EXPECT_EQ(context->asset("/404.html"), context->asset("/404/index.html"));
  EXPECT_EQ(context->asset("/icon.png"), context->asset("/icon-512.png"));
  EXPECT_TRUE(context->asset("/404.html").has_value());
  EXPECT_EQ(context->script_hashes("/404.html"), context->script_hashes("/404/index.html"));
}

TEST_F(AssetServer, PageHashListsFollowTheGlobalList) {
  const auto global = context->script_hashes("/no-such-page.html");
  ASSERT_EQ(global.size(), 3u);  // classic.js, module.js, probe.js
  const auto index = context->script_hashes("/index.html");
  // Two non-empty inline scripts; the empty one and those with src are not hashed.
  ASSERT_EQ(index.size(), global.size() + 2);
  EXPECT_TRUE(std::equal(global.begin(), global.end(), index.begin()));
  for (const auto& h : index) EXPECT_TRUE(h.starts_with("sha256-")) << h;
  // Indices 3 and 4 are the two inline hashes that follow the three global ones. Different scripts
  // give different hashes.
  EXPECT_NE(index[3], index[4]);
}

// Each serve draws one nonce from next, so the counter gives n1 and then n2. The second header
// must not name the first nonce.
TEST_F(AssetServer, FillsEachNoncePlaceholderAndNamesItInTheHeader) {
  int counter = 0;
  auto next = [&] { return "n" + std::to_string(++counter); };
  auto first = fw::serve_asset(*context, "/splash.html", next);
  auto second = fw::serve_asset(*context, "/splash.html", next);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->body.find("<style nonce=\"n1\">"), std::string::npos);
  EXPECT_EQ(first->body.find(fw::kStyleNoncePlaceholder), std::string::npos);
  EXPECT_NE(first->content_security_policy->find("style-src 'self' 'unsafe-inline' 'nonce-n1'"),
            std::string::npos);
  EXPECT_NE(second->body.find("<style nonce=\"n2\">"), std::string::npos);
  EXPECT_NE(second->content_security_policy->find("'nonce-n2'"), std::string::npos);
  EXPECT_EQ(second->content_security_policy->find("'nonce-n1'"), std::string::npos);
}

// "/memory" resolves to the index key, and its policy names every hash in the index's list.
TEST_F(AssetServer, PolicyOnlyOnHtmlPages) {
  for (const char* path : {"/static/classic.js", "/static/site.css", "/static/font.woff2",
                           "/icon.png", "/space%20name.txt"}) {
    auto served = fw::serve_asset(*context, path);
    ASSERT_TRUE(served) << path;
    EXPECT_FALSE(served->content_security_policy) << path;
  }
  auto page = fw::serve_asset(*context, "/memory");
  ASSERT_TRUE(page && page->content_security_policy);
  EXPECT_EQ(page->key, "/index.html");
  for (const auto& hash : context->script_hashes("/index.html")) {
    EXPECT_NE(page->content_security_policy->find("'" + hash + "'"), std::string::npos) << hash;
  }
}

// Nonces and hashes are appended to the directive after its existing sources, nonces first. 'self'
// is added when it is missing, and an absent directive is appended starting with 'self'.
TEST(Csp, ComposesNoncesAndHashes) {
  const std::string policy = ctx::kContentSecurityPolicy;
  const struct {
    const char* name;
    std::string policy;
    fw::CspSources script, style;
    std::string expected;
  } cases[] = {
      {"nothing to add", policy, {}, {}, policy},
      {"script hashes after 'self'",
       "default-src 'self'; script-src 'self' 'unsafe-inline'",
       {{}, {"sha256-A", "sha256-B"}},
       {},
       "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-A' 'sha256-B'"},
      {"nonces before hashes",
       "script-src 'self'",
       {{"n1"}, {"sha256-A"}},
       {},
       "script-src 'self' 'nonce-n1' 'sha256-A'"},
      {"'self' made sure of",
       "style-src 'unsafe-inline'",
       {},
       {{"n1", "n2"}, {}},
       "style-src 'unsafe-inline' 'self' 'nonce-n1' 'nonce-n2'"},
      {"absent directive added",
       "default-src 'self'",
       {{}, {"sha256-A"}},
       {},
       "default-src 'self'; script-src 'self' 'sha256-A'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::compose_csp(c.policy, c.script, c.style), c.expected) << c.name;
  }
}

TEST(Csp, ConfiguredPolicyLine) {
  EXPECT_STREQ(ctx::kContentSecurityPolicy,
               "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
               "font-src 'self' data:; script-src 'self' 'unsafe-inline'; "
               "connect-src 'self' http://127.0.0.1:*");
}

// Text types come from the extension, other types from the leading bytes. For example,
// "/static/f.bin" starting like a WOFF2 file gives font/woff2, and unrecognised bytes give
// application/octet-stream.
TEST(ContentType, ByExtensionForTextAndByContentForTheRest) {
  const struct {
    const char* key;
    std::string bytes;
    const char* type;
  } cases[] = {
      {"/index.html", "<!doctype html>", "text/html; charset=utf-8"},
      {"/static/a.js", "x", "text/javascript; charset=utf-8"},
      {"/static/a.css", "x", "text/css; charset=utf-8"},
      {"/favicon.svg", "<svg/>", "image/svg+xml"},
      {"/favicon.ico", std::string("\0\0\1\0", 4), "image/x-icon"},
      {"/index.txt", "x", "text/plain; charset=utf-8"},
      {"/manifest.json", "{}", "application/json"},
      {"/icon.png", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"/static/f.woff2", "wOF2....", "font/woff2"},
      {"/static/f.woff", "wOFF....", "font/woff"},
      {"/static/f.bin", "wOF2....", "font/woff2"},
      {"/static/unknown", "????", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::content_type_for(c.key, c.bytes), c.type) << c.key;
}

TEST(Nonce, FreshAndAtLeast64Bits) {
  const std::string a = fw::random_nonce(), b = fw::random_nonce();
  EXPECT_NE(a, b);
  // Each hexadecimal digit holds 4 bits, so at least 16 digits are needed.
  EXPECT_GE(a.size() * 4, 64u);  // hexadecimal digits
}

TEST(AppContext, IdentityAndDefaultIcon) {
  auto context = ctx::create_app_context();
  ASSERT_TRUE(context) << context.error();
  const auto& id = (*context)->identity();
  EXPECT_EQ(id.identifier, "com.vorlo.memory");
  EXPECT_EQ(id.version, "0.1.1");
  EXPECT_EQ(id.package_description, "Vorlo — votre mémoire, sur votre ordinateur");
  // The icon stays the embedded PNG: the toolkit decodes it, once.
  const auto png = (*context)->default_window_icon_png();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
}

TEST(AppContext, TableWithoutPageShellOrIcon) {
  // An empty table gives an error. A table that lacks only the icon still builds and reports an
  // empty icon.
  const ctx::AssetTable empty{};
  EXPECT_FALSE(ctx::make_app_context(empty).has_value());

  ctx::AssetTable no_icon = ctx::kTestAssets;
  no_icon.icon_png = {};
  auto context = ctx::make_app_context(no_icon);
  ASSERT_TRUE(context);
  EXPECT_TRUE((*context)->default_window_icon_png().empty());
}

}  // namespace
}  // namespace vorlo
