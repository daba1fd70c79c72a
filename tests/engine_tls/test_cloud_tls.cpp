// The cloud client over TLS, through the module vorlo-core opens: the server's certificate must
// chain to a trusted authority and name the host the client asked for; otherwise nothing is sent.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "account/cloud_client.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace vorlo::account {
namespace {

struct Certificate {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};

// A self-signed certificate for `names` ("IP:127.0.0.1", "DNS:cloud.example").
Certificate self_signed(const char* names) {
  Certificate c;
  c.key.reset(EVP_EC_gen("P-256"));
  c.cert.reset(X509_new());
  X509* x = c.cert.get();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), std::rand());
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, c.key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("vorlo test"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, names},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, c.key.get(), EVP_sha256());
  return c;
}

void write_pem(const Certificate& c, const std::filesystem::path& file) {
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  PEM_write_X509(f, c.cert.get());
  std::fclose(f);
}

TEST(CloudTls, TheServerMustBeTrustedAndNamedAsAsked) {
  struct Case {
    const char* name;
    const char* server_names;
    bool trusted;  // the server's certificate is the authority the client trusts
    bool answered;
  };
  const Case cases[] = {
      {"trusted, named 127.0.0.1", "IP:127.0.0.1", true, true},
      {"trusted, for another host", "DNS:cloud.example", true, false},
      {"not trusted", "IP:127.0.0.1", false, false},
  };
  testing::TempDir dir;
  const auto authority = dir.path() / "authority.pem";
  const Certificate other = self_signed("IP:127.0.0.1");
  for (const auto& c : cases) {
    const Certificate served = self_signed(c.server_names);
    write_pem(c.trusted ? served : other, authority);
    testing::ScopedEnv env;
    env.set("SSL_CERT_FILE", authority.string());

    httplib::SSLServer server(served.cert.get(), served.key.get());
    std::atomic<int> seen{0};
    server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
      ++seen;
      res.set_content(R"({"ok":true})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // A stop before the server listens would leave it listening for good.
    ASSERT_TRUE(testing::wait_until([&] { return server.is_running(); }));

    CloudClient client("https://127.0.0.1:" + std::to_string(port));
    auto reply = client.send("GET", "/me", "", "tok");
    server.stop();
    serving.join();

    ASSERT_EQ(reply.has_value(), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(reply->status, 200) << c.name;
      EXPECT_EQ(reply->body, R"({"ok":true})") << c.name;
      EXPECT_EQ(seen, 1) << c.name;
    } else {
      EXPECT_EQ(reply.error(), kCloudUnreachable) << c.name;
      EXPECT_EQ(seen, 0) << c.name << ": nothing reaches a server the client does not trust";
    }
  }
}

}  // namespace
}  // namespace vorlo::account
