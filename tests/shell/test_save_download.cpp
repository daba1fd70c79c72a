/*
 * Tests the download saving path: checked_file_name trims and vets a suggested name, numbered_name
 * builds the " (n)" variants, download_dir picks the folder, and save_download joins the three to
 * write bytes under a free name. The SaveDownload fixture points HOME and XDG_CONFIG_HOME into a
 * temporary folder and unsets the download variables, so each case starts from a bare home folder
 * with no desktop setting.
 */
#include <gtest/gtest.h>

#include "main/save_download.h"
#include "shell_fixtures.h"

namespace vorlo::shell {
namespace {

using testing::read_file;
using testing::repeat;
using testing::write_file;

struct NameCase {
  const char* name;
  std::string input;
  std::optional<std::string> accepted;  // the name used; none: "nom de fichier refusé"
};

class NameChecks : public ::testing::TestWithParam<NameCase> {};

// Trimming comes before the checks, so an input that is blank only, or starts with a dot once its
// blanks are gone, is refused, as BlanksOnly and BlankThenDot show.
TEST_P(NameChecks, TrimThenRefuseOrAccept) {
  const auto& c = GetParam();
  auto result = checked_file_name(c.input);
  if (c.accepted) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, *c.accepted);
  } else {
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(result.error(), "nom de fichier refusé");
  }
}

// The limit is 180 bytes after trimming, not characters: 175 letters plus ".json" is 180 and
// passes, one more letter is 181 and fails, and 90 "é" at two UTF-8 bytes each make 180 and pass.
// A dot is refused only when it comes first or is doubled.
INSTANTIATE_TEST_SUITE_P(
    Shell, NameChecks,
    ::testing::Values(
        NameCase{"TwoBlanksAround", "  export.json  ", "export.json"},
        NameCase{"UnicodeSpacesAround", "\u3000\u00a0\texport.json\u2029\u0085", "export.json"},
        NameCase{"InnerBlanksKept", "my export.json", "my export.json"},
        NameCase{"Of180Bytes", repeat("a", 175) + ".json", repeat("a", 175) + ".json"},
        NameCase{"Of181Bytes", repeat("a", 176) + ".json", {}},
        NameCase{"NinetyLettersEAcute", repeat("é", 90), repeat("é", 90)},
        NameCase{"Of180BytesAfterTrimming", " " + repeat("b", 180) + " ", repeat("b", 180)},
        NameCase{"DotFirst", ".json", {}}, NameCase{"DoubleDot", "a..json", {}},
        NameCase{"Solidus", "a/b.json", {}}, NameCase{"ReverseSolidus", "a\\b.json", {}},
        NameCase{"Colon", "C:x.json", {}}, NameCase{"Nul", std::string("a\0b", 3), {}},
        NameCase{"BlanksOnly", "   ", {}}, NameCase{"Empty", "", {}},
        NameCase{"InnerDot", "a.b.json", "a.b.json"}, NameCase{"BlankThenDot", " .json", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Number 1 leaves the name unchanged; any other number goes in as " (n)" before the last dot, so
// .gz stays the extension, a name without a dot gets it at the end and a trailing dot stays last.
TEST(NumberedNames, SplitAtTheLastDot) {
  EXPECT_EQ(numbered_name("export.json", 1), "export.json");
  EXPECT_EQ(numbered_name("export.json", 2), "export (2).json");
  EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_name("notes", 2), "notes (2)");
  EXPECT_EQ(numbered_name("notes.", 998), "notes (998).");
}

class SaveDownload : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME names a folder never created here, so no desktop setting is found; unsetting
  // XDG_DOWNLOAD_DIR and USERPROFILE keeps the runner's environment from choosing the folder.
  SaveDownload() {
    env.set("HOME", home.string())
        .set("XDG_CONFIG_HOME", (tmp / "config").string())
        .unset("XDG_DOWNLOAD_DIR")
        .unset("USERPROFILE");
    std::filesystem::create_directory(home);
  }
  testing::TempDir tmp;
  std::filesystem::path home = tmp / "home";
  testing::ScopedEnv env;
};

// The UTF-8 and the CR LF come back unchanged, the answer is the full path under the trimmed name,
// and empty content still creates a file of size zero.
TEST_F(SaveDownload, WritesTheExactBytesAndAnswersThePath) {
  const std::string content = "{\"é\": \"a\r\nb\"}";
  auto path = save_download("  export.json  ", content);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (home / "export.json").string());
  EXPECT_EQ(read_file(*path), content);

  auto empty = save_download("empty.txt", "");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(std::filesystem::exists(*empty));
  EXPECT_EQ(std::filesystem::file_size(*empty), 0u);
}

// The plain name and number 2 are taken, so the search goes on to 3 and both old files keep their
// contents.
TEST_F(SaveDownload, NeverOverwritesAndTakesTheNextFreeNumber) {
  write_file(home / "export.json", "old");
  write_file(home / "export (2).json", "old 2");
  auto path = save_download("export.json", "new");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (home / "export (3).json").string());
  EXPECT_EQ(read_file(home / "export.json"), "old");
  EXPECT_EQ(read_file(home / "export (3).json"), "new");
}

// The dangling link makes a.json taken though nothing exists at its target, and no file is created
// at that target.
TEST_F(SaveDownload, BrokenLinkCountsAsTakenAndIsNotFollowed) {
  std::filesystem::create_symlink(tmp / "elsewhere", home / "a.json");
  auto path = save_download("a.json", "x");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (home / "a (2).json").string());
  EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
}

// Names are tried from the plain one up to number 998 only; with all taken the call fails, never
// tries 999 and leaves the existing file empty.
TEST_F(SaveDownload, AllNumbersTakenWritesNothing) {
  write_file(home / "n.txt");
  for (int n = 2; n <= 998; ++n) write_file(home / numbered_name("n.txt", n));
  auto result = save_download("n.txt", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "trop de fichiers du même nom");
  EXPECT_FALSE(std::filesystem::exists(home / "n (999).txt"));
  EXPECT_EQ(read_file(home / "n.txt"), "");
}

// The name is checked before the folder is looked at, so a refused name leaves the missing home
// uncreated.
TEST_F(SaveDownload, RefusedNameCreatesNothing) {
  env.set("HOME", (tmp / "missing-home").string());
  auto result = save_download("a/b.json", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "nom de fichier refusé");
  EXPECT_FALSE(std::filesystem::exists(tmp / "missing-home"));
}

// A nested missing folder is created with its parents; a plain file where a parent should be gives
// the system's message after "dossier inaccessible : ".
TEST_F(SaveDownload, MissingFolderIsCreatedAndAFileInTheWayIsReported) {
  env.set("HOME", (tmp / "new/home").string());
  auto created = save_download("a.json", "x");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, (tmp / "new/home/a.json").string());

  write_file(tmp / "file");
  env.set("HOME", (tmp / "file/home").string());
  auto blocked = save_download("a.json", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "dossier inaccessible : Not a directory (os error 20)");
}

// A folder named x.json takes the name as a file would.
TEST_F(SaveDownload, FolderInTheWayCountsAsTaken) {
  env.set("XDG_DOWNLOAD_DIR", (tmp / "dl").string());
  std::filesystem::create_directory(tmp / "dl");
  std::filesystem::create_directory(tmp / "dl/x.json");
  auto path = save_download("x.json", "x");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (tmp / "dl/x (2).json").string());
}

struct FolderCase {
  const char* name;
  enum { File, Missing, Folder, Unset } xdg;
  bool fr, en;
  std::string expected;  // relative to the temporary folder
};

class DownloadFolder : public SaveDownload, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DownloadFolder, FirstThatApplies) {
  const auto& c = GetParam();
  const auto xdg = tmp / "xdg";
  if (c.xdg == FolderCase::File) write_file(xdg);
  if (c.xdg == FolderCase::Folder) std::filesystem::create_directory(xdg);
  if (c.xdg != FolderCase::Unset) env.set("XDG_DOWNLOAD_DIR", xdg.string());
  if (c.fr) std::filesystem::create_directory(home / "Téléchargements");
  if (c.en) std::filesystem::create_directory(home / "Downloads");
  EXPECT_EQ(download_dir(), tmp / c.expected);
}

// XDG_DOWNLOAD_DIR counts only when it names an existing folder; then come home/Téléchargements,
// home/Downloads, and home itself.
INSTANTIATE_TEST_SUITE_P(
    Shell, DownloadFolder,
    ::testing::Values(
        FolderCase{"XdgFolder", FolderCase::Folder, true, true, "xdg"},
        FolderCase{"XdgFileSkipped", FolderCase::File, false, true, "home/Downloads"},
        FolderCase{"XdgMissingSkipped", FolderCase::Missing, true, false, "home/Téléchargements"},
        FolderCase{"FrenchBeforeEnglish", FolderCase::Unset, true, true, "home/Téléchargements"},
        FolderCase{"NeitherGivesHome", FolderCase::Unset, false, false, "home"}),
    [](const auto& info) { return std::string(info.param.name); });

// The desktop's user-dirs.dirs names the download folder. GLib reads the configuration and home
// folders once per process, so each case runs in a process of its own.
TEST_F(SaveDownload, DesktopFolderSettingComesBeforeTheFallbacks) {
  // The threadsafe style runs each death-test body in a freshly started copy of the test program,
  // so GLib reads the folders anew for each case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    std::string setting;   // the XDG_DOWNLOAD_DIR line of user-dirs.dirs
    bool variable;         // XDG_DOWNLOAD_DIR also in the environment, naming tmp/xdg
    std::string expected;  // relative to the temporary folder
  } cases[] = {
      {"under home", "\"$HOME/Descargas\"", false, "home/Descargas"},
      {"absolute", "\"" + (tmp / "elsewhere").string() + "\"", false, "elsewhere"},
      {"missing folder", "\"$HOME/Nowhere\"", false, "home/Downloads"},
      {"variable first", "\"$HOME/Descargas\"", true, "xdg"},
  };
  // Exit code 1 marks a wrong first folder and 2 a wrong folder after the setting changes; with
  // the variable set it wins both times.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          for (const char* dir : {"home/Descargas", "home/Downloads", "elsewhere", "xdg", "config"})
            std::filesystem::create_directories(tmp / dir);
          write_file(tmp / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=" + c.setting + "\n");
          if (c.variable) env.set("XDG_DOWNLOAD_DIR", (tmp / "xdg").string());
          if (download_dir() != tmp / c.expected) std::_Exit(1);
          // A setting changed while the program runs is seen by the next call.
          write_file(tmp / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
          const auto after = c.variable ? tmp / "xdg" : home / "Downloads";
          std::_Exit(download_dir() == after ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

// A relative XDG_DOWNLOAD_DIR is used as it stands, so the answered path is relative too.
TEST_F(SaveDownload, RelativeFolderGivesARelativePath) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  env.set("XDG_DOWNLOAD_DIR", "rel");
  std::filesystem::create_directory("rel");
  auto path = save_download("a.txt", "x");
  // The working folder is restored before the assertions, so one ending the test early cannot
  // leave the process in the temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "rel/a.txt");
}

}  // namespace
}  // namespace vorlo::shell
