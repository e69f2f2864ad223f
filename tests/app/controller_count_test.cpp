// The count of boards the windows keep beside the settings file: PC -> Target runs only, read
// again by a window restarted mid-shift, reset from the log's menu with the figures logged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "app/board_count.h"
#include "app/controller.h"
#include "controller_test.h"
#include "ground/utf8_path.h"
#include "test_hex.h"

namespace kv218 {
namespace {

std::optional<BoardCount> CountInFile(const std::string& path) {
  std::ifstream file(PathFromUtf8(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return ParseBoardCountFile(text.str());
}

std::pair<int, int> Shown(const RecordingWindow& window) {
  return {window.state.passed, window.state.failed};
}

TEST(ControllerCountTest, AWindowRestartedMidShiftGoesOnCounting) {
  testing::ControllerFixture first({"corrupt-readback"});
  const std::string countPath = BoardCountPathBeside(first.settingsPath);
  // Counted from before: the window that ran earlier in the shift left its count.
  first.dir.Write("kv218tool-counts.txt", BoardCountFileText({11, 0}));
  first.controller.KeepBoardCount();
  first.controller.Open();
  EXPECT_EQ(Shown(first.window), std::pair(11, 0));
  const std::string file = first.dir.Write("tk.hex", testing::Type0Hex(64, 0x400));
  first.LoadThroughButton(0, file);
  EXPECT_EQ(first.controller.ProgramTarget(), RunOutcome::Failed);
  EXPECT_EQ(Shown(first.window), std::pair(11, 1));
  EXPECT_EQ(CountInFile(countPath), (BoardCount{11, 1}));  // on the disk at once
  // Neither a store nor a verification is a board.
  EXPECT_NE(first.controller.StoreInProgrammer(), RunOutcome::Busy);
  EXPECT_NE(first.controller.VerifyTarget(), RunOutcome::Busy);
  EXPECT_EQ(CountInFile(countPath), (BoardCount{11, 1}));

  // The window closed and started again on the same settings file.
  testing::ControllerFixture restarted;
  std::filesystem::copy_file(PathFromUtf8(countPath),
                             PathFromUtf8(BoardCountPathBeside(restarted.settingsPath)));
  restarted.controller.KeepBoardCount();
  restarted.controller.Open();
  EXPECT_EQ(Shown(restarted.window), std::pair(11, 1));
  restarted.LoadThroughButton(0, restarted.dir.Write("tk.hex", testing::Type0Hex(64, 0x400)));
  EXPECT_EQ(restarted.controller.ProgramTarget(), RunOutcome::Succeeded);
  EXPECT_EQ(Shown(restarted.window), std::pair(12, 1));
  EXPECT_EQ(CountInFile(BoardCountPathBeside(restarted.settingsPath)), (BoardCount{12, 1}));
}

TEST_F(ControllerTest, ResetCountsStartsAgainFromZeroAndLogsTheFiguresItHad) {
  controller.KeepBoardCount();
  controller.Open();
  LoadThroughButton(0, dir.Write("tk.hex", testing::Type0Hex(64, 0x400)));
  for (int board = 0; board < 3; ++board) {
    EXPECT_EQ(controller.ProgramTarget(), RunOutcome::Succeeded);
  }
  EXPECT_EQ(window.state.state, BoardState::Pass);
  controller.ResetCounts();
  EXPECT_EQ(window.log.back(), "Counts reset (were 3 passed, 0 failed)");
  EXPECT_EQ(Shown(window), std::pair(0, 0));
  EXPECT_EQ(window.state.state, BoardState::Pass);  // the verdict is the board's, not the count's
  EXPECT_EQ(CountInFile(BoardCountPathBeside(settingsPath)), (BoardCount{0, 0}));
}

TEST_F(ControllerTest, WithoutAKeptCountNothingIsWrittenBesideTheSettings) {
  // The command line: its boards are counted for the session alone.
  controller.Open();
  LoadThroughButton(0, dir.Write("tk.hex", testing::Type0Hex(64, 0x400)));
  EXPECT_EQ(controller.ProgramTarget(), RunOutcome::Succeeded);
  EXPECT_EQ(Shown(window), std::pair(1, 0));
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(BoardCountPathBeside(settingsPath))));
}

TEST_F(ControllerTest, ACountThatCannotBeKeptIsSaidOnceAndGoesOnInTheWindow) {
  std::filesystem::create_directories(PathFromUtf8(BoardCountPathBeside(settingsPath)));
  controller.KeepBoardCount();
  controller.Open();
  LoadThroughButton(0, dir.Write("tk.hex", testing::Type0Hex(64, 0x400)));
  int warnings = 0;
  for (int board = 0; board < 2; ++board) {
    EXPECT_EQ(controller.ProgramTarget(), RunOutcome::Succeeded);
  }
  for (const std::string& line : window.log) {
    if (line.rfind("<<WARNING>> Counts not kept: Unable to write to ", 0) == 0) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Shown(window), std::pair(2, 0));
}

}  // namespace
}  // namespace kv218
