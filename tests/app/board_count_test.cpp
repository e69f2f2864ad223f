// The window's count of boards: the yield it shows, and the file that keeps the count across a
// restart of the window.

#include "app/board_count.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "ground/utf8_path.h"
#include "testkit/temp_folder.h"

namespace kv218 {
namespace {

TEST(BoardCountTest, TheYieldIsShownFromTenBoardsAndNeverRoundsAFailureAway) {
  const struct {
    int passed;
    int failed;
    const char* yield;  // as the window shows it; empty: none shown
  } cases[] = {
      {0, 0, ""},
      {9, 0, ""},  // too few boards to speak of a yield
      {5, 4, ""},
      {10, 0, "first pass 100.0 %"},
      {9, 1, "first pass 90.0 %"},
      {0, 10, "first pass 0.0 %"},
      {2, 1, ""},
      {11, 1, "first pass 91.6 %"},    // 91.66...: rounded down
      {1999, 1, "first pass 99.9 %"},  // 99.95: a failure never shows as 100.0 %
      {std::numeric_limits<int>::max() - 1, 1, "first pass 99.9 %"},  // no overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passed) + " " + std::to_string(c.failed));
    EXPECT_EQ(YieldText({c.passed, c.failed}), c.yield);
  }
  EXPECT_EQ(CountText({12, 1}), "12 passed, 1 failed");
}

TEST(BoardCountTest, OnlyACountFileReadsAsACount) {
  const struct {
    const char* name;
    std::string text;
    std::optional<BoardCount> count;
  } cases[] = {
      {"as written", BoardCountFileText({12, 1}), BoardCount{12, 1}},
      {"CR LF, no heading", "passed=3\r\nfailed=0\r\n", BoardCount{3, 0}},
      {"no final break", "failed=2\npassed=7", BoardCount{7, 2}},
      {"empty", "", std::nullopt},
      {"a key missing", "passed=3\n", std::nullopt},
      {"negative", "passed=-1\nfailed=0\n", std::nullopt},
      {"not a number", "passed=3x\nfailed=0\n", std::nullopt},
      {"out of range", "passed=99999999999\nfailed=0\n", std::nullopt},
      {"no room for one more", "passed=2147483647\nfailed=0\n", std::nullopt},
      {"a settings file", "[COM PORT SETTING]\r\nPORT=COM1\r\n", std::nullopt},
      {"torn", "# kv218tool\npassed=12\nfail", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseBoardCountFile(c.text), c.count);
  }
}

TEST(BoardCountTest, TheCountGoesOnFromItsFileAfterARestart) {
  const testing::TempFolder dir("kv218-count");
  const std::string path = BoardCountPathBeside(Utf8FromPath(dir.path() / "kv218tool.INI"));
  EXPECT_EQ(PathFromUtf8(path), dir.path() / "kv218tool-counts.txt");
  {
    KeptBoardCount window;
    window.KeepIn(path);  // no file yet: from zero
    EXPECT_EQ(window.Count(), (BoardCount{0, 0}));
    EXPECT_FALSE(window.Add(true).has_value());
    EXPECT_FALSE(window.Add(false).has_value());
    EXPECT_FALSE(window.Add(true).has_value());
  }
  KeptBoardCount restarted;
  restarted.KeepIn(path);
  EXPECT_EQ(restarted.Count(), (BoardCount{2, 1}));
  EXPECT_FALSE(restarted.Add(true).has_value());
  EXPECT_FALSE(restarted.Reset().has_value());
  KeptBoardCount again;
  again.KeepIn(path);
  EXPECT_EQ(again.Count(), (BoardCount{0, 0}));
  // Nothing but the count's own file beside the settings (no temporary left behind).
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(BoardCountTest, AFileThatIsNoCountStartsFromZeroAndACountThatCannotBeWrittenSaysWhy) {
  const testing::TempFolder dir("kv218-count");
  const std::string garbled = dir.Write("kv218tool-counts.txt", "passed=lots\n");
  KeptBoardCount count;
  count.KeepIn(garbled);
  EXPECT_EQ(count.Count(), (BoardCount{0, 0}));
  EXPECT_FALSE(count.Add(false).has_value());
  std::ostringstream text;
  text << std::ifstream(PathFromUtf8(garbled)).rdbuf();
  EXPECT_EQ(ParseBoardCountFile(text.str()), (BoardCount{0, 1}));

  // A folder where the file should be: the count goes on in memory, and the reason is given.
  const std::filesystem::path blocked = dir.path() / "blocked";
  std::filesystem::create_directories(blocked / "kv218tool-counts.txt");
  KeptBoardCount unwritable;
  unwritable.KeepIn(Utf8FromPath(blocked / "kv218tool-counts.txt"));
  const std::optional<std::string> error = unwritable.Add(true);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("Unable to write to ", 0), 0u) << *error;
  EXPECT_EQ(unwritable.Count(), (BoardCount{1, 0}));

  // No file at all (the command line): counted in memory, nothing written.
  KeptBoardCount session;
  EXPECT_FALSE(session.Add(true).has_value());
  EXPECT_EQ(session.Count(), (BoardCount{1, 0}));
}

}  // namespace
}  // namespace kv218
