#include <gtest/gtest.h>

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
  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(autostart_entry_path(), "/home/a/.config/autostart/Vorlo.desktop");
}

TEST_F(Autostart, OnAndOffTwice) {
  EXPECT_FALSE(autostart_registered());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(autostart_set(true), fw::Result<bool>(true));
    EXPECT_TRUE(autostart_registered());
  }
  // One entry, nothing left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry().parent_path()), {}), 1);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(autostart_set(false), fw::Result<bool>(false));
    EXPECT_FALSE(autostart_registered());
  }
}

TEST_F(Autostart, EntryStartsTheProgramWithoutArguments) {
  ASSERT_TRUE(autostart_set(true));
  const std::string text = read_file(entry());
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_EQ(exec_line(), "Exec=\"" + platform::executable_path()->string() + "\"");
}

struct ProgramCase {
  const char* name;
  enum { File, Folder, Missing, Unset } appimage;
  bool uses_appimage;
};

class AutostartProgram : public Autostart, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(AutostartProgram, AppImageOnlyWhenItNamesAFile) {
  const auto& c = GetParam();
  const auto appimage = tmp / "My Vorlo.AppImage";
  if (c.appimage == ProgramCase::File) testing::write_file(appimage);
  if (c.appimage == ProgramCase::Folder) std::filesystem::create_directory(appimage);
  if (c.appimage != ProgramCase::Unset) env.set("APPIMAGE", appimage.string());
  ASSERT_EQ(autostart_set(true), fw::Result<bool>(true));
  const auto program = c.uses_appimage ? appimage : *platform::executable_path();
  EXPECT_EQ(exec_line(), "Exec=\"" + program.string() + "\"");
}

INSTANTIATE_TEST_SUITE_P(Shell, AutostartProgram,
                         ::testing::Values(ProgramCase{"File", ProgramCase::File, true},
                                           ProgramCase{"Folder", ProgramCase::Folder, false},
                                           ProgramCase{"Missing", ProgramCase::Missing, false},
                                           ProgramCase{"Unset", ProgramCase::Unset, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Autostart, ExecQuotesCharactersTheLauncherWouldReadSpecially) {
  EXPECT_NE(autostart_entry(R"(/opt/a "b" $c `d` 100%\e)")
                .find("\n"
                      R"(Exec="/opt/a \\"b\\" \\$c \\`d\\` 100%%\\\\e")"
                      "\n"),
            std::string::npos);
  // A line feed cannot add a line of its own to the entry.
  EXPECT_NE(autostart_entry("/opt/a\nHidden=true").find("\nExec=\"/opt/a\\nHidden=true\"\n"),
            std::string::npos);
}

TEST_F(Autostart, FailedWriteIsReportedAndReadsBackNothing) {
  testing::write_file(tmp / "config");
  auto result = autostart_set(true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "démarrage automatique non inscrit : Not a directory (os error 20)");
  EXPECT_FALSE(autostart_registered());
}

}  // namespace
}  // namespace vorlo::shell
