#pragma once
// The window's count of boards: the PC -> Target runs that passed and failed since the count
// was last reset, and the first-pass yield once there are enough boards to speak of one. A
// board is a run, as in a record without serial numbers, so a board programmed again after a
// failure counts twice. The count is kept in a small file of its own beside the settings file
// (never in the settings file), replaced whole at every change, so that a window restarted in
// the middle of a shift goes on counting where it stopped. Toolkit-free: the windows only
// show it.

#include <optional>
#include <string>
#include <string_view>

namespace kv218 {

// Below this many boards a yield says little: none is shown.
inline constexpr int kYieldShownFromBoards = 10;
// The count's file, in the settings file's folder.
inline constexpr std::string_view kBoardCountFileName = "kv218tool-counts.txt";

struct BoardCount {
  int passed = 0;
  int failed = 0;

  int Boards() const { return passed + failed; }
  // The share of boards that passed, in tenths of a per cent, rounded down so that a single
  // failure never shows as 100.0 %; nothing below kYieldShownFromBoards boards.
  std::optional<int> FirstPassYieldTenths() const;
  bool operator==(const BoardCount&) const = default;
};

// "12 passed, 1 failed".
std::string CountText(const BoardCount& count);
// "first pass 92.3 %"; empty while no yield is shown.
std::string YieldText(const BoardCount& count);

// The file's text, and the count read back from one; nothing when the text is no count (a
// file of something else, torn, or a number out of range).
std::string BoardCountFileText(const BoardCount& count);
std::optional<BoardCount> ParseBoardCountFile(std::string_view text);

// The count's file beside the settings file at settingsPath.
std::string BoardCountPathBeside(const std::string& settingsPath);

// The count as kept on the disk. With no file (an empty path: the command line) it counts in
// memory only.
class KeptBoardCount {
 public:
  // Reads the file at path (a missing or unreadable one starts from zero) and keeps every
  // change there from now on.
  void KeepIn(std::string path);
  const BoardCount& Count() const { return count_; }
  // One more board; the file is replaced. Nothing when written, otherwise why not.
  std::optional<std::string> Add(bool passed);
  // Back to zero; the file is replaced.
  std::optional<std::string> Reset();

 private:
  std::optional<std::string> Save() const;

  std::string path_;
  BoardCount count_;
};

}  // namespace kv218
