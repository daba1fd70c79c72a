// A data folder whose disk is full: an import being received and an export being prepared are
// answered 507 with a text that says so, their files go, and the engine serves on. The disk is
// a small tmpfs mounted for the test (skipped where mounting is not allowed).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <fstream>

#include "base/os_error.h"
#include "engine_fixture.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// Mounts a 16 MiB tmpfs at the given folder for its lifetime, so a test can fill a whole disk
// quickly; when mounting fails, for example without the privilege for it, mounted() is false and
// why() holds the system's error text.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m,mode=0700") == 0;
    if (!mounted_) why_ = base::os_error_text(errno);
  }
  // Detaches the mount lazily, so it goes even while the engine still holds files open in it.
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  uint64_t free_bytes() const {
    struct statvfs fs {};
    ::statvfs(at_.c_str(), &fs);
    // Bytes an unprivileged writer may still use: available blocks times the fragment size.
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  }
  // Writes a file until the disk has no room left.
  void fill(const std::filesystem::path& file) const {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(64 * 1024, 'x');
    // Writes 64 KiB blocks until one is written short; the check after it requires less than one
    // block left free.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    ASSERT_LT(free_bytes(), 64u * 1024);
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_;
};

// Each item is a little over 2000 bytes, so 1000 items make about 2 MB, far more than the room
// left on the filled disk.
std::string import_body(const std::string& word, int count) {
  json data = json::array();
  for (int i = 0; i < count; ++i)
    data.push_back({{"content", word + " " + std::to_string(i) + std::string(2000, 'z')}});
  return json{{"data", std::move(data)}}.dump();
}

TEST(FullDisk, ImportAndExportAreAnswered507AndTheEngineServesOn) {
  TempDir base;
  const auto home = base.path() / "home";
  // The disk is mounted on home before the engine starts, so the engine's data folder lies on the
  // small disk.
  SmallDisk disk(home);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to fill here: " << disk.why();
  EngineProcess engine(home);
  engine.wait_long_for_replies();
  ASSERT_EQ(engine.call("POST", "/api/memory/import", import_body("avant", 200)).status, 200);

  disk.fill(home / "filler");
  // Measured with the disk full; each refused request must later give back at least this much
  // room, which shows the file it wrote was removed.
  const uint64_t free_before = disk.free_bytes();
  const struct {
    const char* name;
    std::string method, path, body;
  } cases[] = {
      {"an import received", "POST", "/api/memory/import", import_body("plein", 1000)},
      {"an export prepared", "GET", "/api/memory/export?include_archived=true", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = engine.call(c.method, c.path, c.body);
    EXPECT_EQ(a.status, 507) << a.body.dump();
    EXPECT_NE(a.body.value("detail", "").find("Espace disque insuffisant"), std::string::npos)
        << a.body.dump();
    EXPECT_TRUE(wait_until([&] { return disk.free_bytes() >= free_before; }))
        << "the file it wrote stays";
    EXPECT_EQ(engine.call("GET", "/api/memory/stats").status, 200);
  }

  std::filesystem::remove(home / "filler");
  auto imported = engine.call("POST", "/api/memory/import", import_body("après", 10));
  EXPECT_EQ(imported.status, 200) << imported.body.dump();
  auto exported = engine.call("GET", "/api/memory/export");
  EXPECT_EQ(exported.status, 200);
  // 200 items from before the disk filled plus the 10 imported after: the refused 1000-item import
  // must have added none.
  EXPECT_EQ(exported.body.value("count", 0), 210);
}

}  // namespace
}  // namespace vorlo::testing
