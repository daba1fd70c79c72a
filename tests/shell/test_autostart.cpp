/*
 * Tests the login autostart entry. It covers where the entry goes under XDG_CONFIG_HOME or HOME,
 * and that autostart_set writes or removes it the same way when called twice. It also checks which
 * program the Exec line names, that GLib's desktop-entry launcher starts that program whatever
 * characters its path holds, and that autostart_registered reads an entry as a desktop would. The
 * fixture points XDG_CONFIG_HOME at a temporary folder and clears APPIMAGE, and ScopedEnv restores
 * both after each test.
 */
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "framework/gtk/glib_owners.h"
#include "main/autostart.h"
#include "platform/files.h"
#include "shell_fixtures.h"

namespace vorlo::shell {
namespace {

using testing::read_file;

class Autostart : public ::testing::Test {
 protected:
  Autostart() { env.set("XDG_CONFIG_HOME", (tmp / "config").string()).unset("APPIMAGE"); }

  std::filesystem::path entry() const { return tmp / "config/autostart/Vorlo.desktop"; }
  // Searching for "\nExec=" matches the key only at a line start and skips the first line. The
  // line is returned without its newline, for example "Exec=\"/x\"". When no newline follows, find
  // gives npos and substr takes the rest of the text. When there is no Exec line, the result is
  // empty.
  std::string exec_line() const {
    const std::string text = read_file(entry());
    const auto start = text.find("\nExec=");
    if (start == std::string::npos) return "";
    return text.substr(start + 1, text.find('\n', start + 1) - start - 1);
  }

  testing::TempDir tmp;
  testing::ScopedEnv env;
};

TEST_F(Autostart, EntryPathFollowsXdgConfigHome) {
  EXPECT_EQ(autostart_entry_path(), entry());
  env.unset("XDG_CONFIG_HOME").set("HOME", "/home/a");
  EXPECT_EQ(autostart_entry_path(), "/home/a/.config/autostart/Vorlo.desktop");
  // A relative XDG_CONFIG_HOME is ignored and HOME's .config is used instead.
  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(autostart_entry_path(), "/home/a/.config/autostart/Vorlo.desktop");
}

TEST_F(Autostart, OnAndOffTwice) {
  EXPECT_FALSE(autostart_registered());
  for (int round = 0; round < 2; ++round) {
    // Each call answers with the state now set. Turning autostart on a second time must not add a
    // second entry or fail.
    EXPECT_EQ(autostart_set(true), Result<bool>(true));
    EXPECT_TRUE(autostart_registered());
  }
  // One entry, nothing left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry().parent_path()), {}), 1);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(autostart_set(false), Result<bool>(false));
    EXPECT_FALSE(autostart_registered());
  }
}

TEST_F(Autostart, EntryStartsTheProgramWithoutArguments) {
  ASSERT_TRUE(autostart_set(true));
  const std::string text = read_file(entry());
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  // With APPIMAGE unset, Exec names the running executable, quoted as a whole, with no arguments
  // or field codes after it.
  EXPECT_EQ(exec_line(), "Exec=\"" + platform::executable_path()->string() + "\"");
}

struct ProgramCase {
  const char* name;
  // File: an executable file at the path. Folder: a directory there. Missing: nothing there. In
  // those three cases APPIMAGE names the path. Unset: APPIMAGE is left cleared.
  enum { File, Folder, Missing, Unset } appimage;
  bool uses_appimage;
};

class AutostartProgram : public Autostart, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(AutostartProgram, AppImageOnlyWhenItNamesAFile) {
  const auto& c = GetParam();
  const auto appimage = tmp / "My Vorlo.AppImage";
  if (c.appimage == ProgramCase::File) {
    testing::write_file(appimage);
    // owner_all makes the stand-alone file executable, like a real AppImage.
    std::filesystem::permissions(appimage, std::filesystem::perms::owner_all);
  }
  if (c.appimage == ProgramCase::Folder) std::filesystem::create_directory(appimage);
  if (c.appimage != ProgramCase::Unset) env.set("APPIMAGE", appimage.string());
  ASSERT_EQ(autostart_set(true), Result<bool>(true));
  // Only the File case may name the AppImage. A folder or a missing path falls back to the running
  // executable.
  const auto program = c.uses_appimage ? appimage : *platform::executable_path();
  EXPECT_EQ(exec_line(), "Exec=\"" + program.string() + "\"");
}

INSTANTIATE_TEST_SUITE_P(Shell, AutostartProgram,
                         ::testing::Values(ProgramCase{"File", ProgramCase::File, true},
                                           ProgramCase{"Folder", ProgramCase::Folder, false},
                                           ProgramCase{"Missing", ProgramCase::Missing, false},
                                           ProgramCase{"Unset", ProgramCase::Unset, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts the entry as a desktop session does (GLib's loader and launcher) and returns the path
// the program was started under, which the test program writes to $VORLO_TEST_MARK.
std::string started_as(const std::filesystem::path& entry, const std::filesystem::path& mark) {
  // The loader may refuse an entry it cannot parse, and the text returned then can never equal a
  // program path, so the test fails with a readable reason.
  fw::gtk::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!info) return "(refused by the loader)";
  GPid pid = 0;
  fw::gtk::GErrorSlot error;
  // G_SPAWN_DO_NOT_REAP_CHILD keeps the child waitable, and the callback stores its pid for the
  // waitpid below.
  const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
      info.get(), nullptr, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
      nullptr, nullptr,
      [](GDesktopAppInfo*, GPid child, gpointer out) { *static_cast<GPid*>(out) = child; }, &pid,
      error.out());
  if (!launched) return "(not started: " + error.text() + ")";
  int status = 0;
  // Waiting for the child ensures the script has written the mark before it is read.
  waitpid(pid, &status, 0);
  return read_file(mark);
}

TEST_F(Autostart, EntryStartsTheProgramWhateverItsPathHolds) {
  const auto mark = tmp / "started-as";
  env.set("VORLO_TEST_MARK", mark.string());
  // The folder names cover desktop-entry field codes, percent signs, blanks, quotes, shell
  // expansions, a backslash, backticks and non-ASCII text. Each must reach the launched script
  // unchanged, as its $0.
  for (const char* folder :
       {"plain", "100%", "a%b", "%f %u", "%%", "a b", "q\"d", "d$x $(no)", "b\\s", "t`x`", "é"}) {
    const auto program = tmp / folder / "vorlo";
    std::filesystem::create_directories(program.parent_path());
    // The script writes the path it was started under, its $0, to the mark without a trailing
    // newline.
    testing::write_file(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$VORLO_TEST_MARK\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Removing the mark keeps a previous round's file from passing for this round.
    std::filesystem::remove(mark);
    env.set("APPIMAGE", program.string());
    EXPECT_EQ(autostart_set(true), Result<bool>(true)) << folder;
    EXPECT_EQ(started_as(entry(), mark), program.string()) << folder << ": " << exec_line();
  }
}

TEST_F(Autostart, LineFeedInThePathAddsNoLineToTheEntry) {
  // A line feed in the path is written as the two-character escape inside the quoted Exec value,
  // so "Hidden=true" cannot become a key of its own.
  EXPECT_NE(autostart_entry("/opt/a\nHidden=true").find("\nExec=\"/opt/a\\nHidden=true\"\n"),
            std::string::npos);
}

TEST_F(Autostart, AnswersWhatTheDesktopWillDo) {
  const std::string written = autostart_entry(platform::executable_path()->string());
  const std::string enabled_line = "X-GNOME-Autostart-enabled=true\n";
  ASSERT_NE(written.find(enabled_line), std::string::npos);
  // Returns the written entry with its GNOME enabled line replaced by the given text. An empty
  // line removes the key.
  const auto with = [&](const std::string& line) {
    std::string text = written;
    return text.replace(text.find(enabled_line), enabled_line.size(), line);
  };
  // The entry counts as on only when it exists, is a desktop entry, is not hidden, is not disabled
  // for GNOME, is shown in this desktop and names an existing program. A missing GNOME key still
  // counts as on.
  const struct {
    const char* name;
    std::optional<std::string> entry;  // none: no entry at all
    bool on;
  } cases[] = {
      {"no entry", std::nullopt, false},
      {"the entry as written", written, true},
      {"hidden by the desktop", written + "Hidden=true\n", false},
      {"turned off in GNOME", with("X-GNOME-Autostart-enabled=false\n"), false},
      {"no GNOME key", with(""), true},
      {"for another desktop only", written + "OnlyShowIn=NoSuchDesktop;\n", false},
      {"program missing", autostart_entry((tmp / "gone").string()), false},
      {"not a desktop entry", std::string("Exec=\"/bin/true\"\n"), false},
  };
  for (const auto& c : cases) {
    // Removing the entry first keeps each case from seeing the previous case's file.
    std::filesystem::remove(entry());
    if (c.entry) {
      std::filesystem::create_directories(entry().parent_path());
      testing::write_file(entry(), *c.entry);
    }
    EXPECT_EQ(autostart_registered(), c.on) << c.name;
  }
}

TEST_F(Autostart, FailedWriteIsReportedAndReadsBackNothing) {
  // A plain file at config makes creating config/autostart fail with ENOTDIR. The error text is
  // the French prefix followed by the system text and its errno.
  testing::write_file(tmp / "config");
  auto result = autostart_set(true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "démarrage automatique non inscrit : Not a directory (os error 20)");
  // A failed write leaves nothing that reads back as registered.
  EXPECT_FALSE(autostart_registered());
}

}  // namespace
}  // namespace vorlo::shell
