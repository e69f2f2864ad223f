/*
 * Keeps the window's count of passed and failed boards in a small text file beside the settings
 * file, and formats that count and its first-pass yield for display. ParseBoardCountFile reads the
 * file strictly and BoardCountFileText writes the form it accepts. KeptBoardCount loads the file
 * once in KeepIn, then rewrites it whole after each Add or Reset.
 */
#include "app/board_count.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "ground/platform.h"
#include "ground/utf8_path.h"

namespace kv218 {

namespace {
constexpr std::string_view kHeading =
    "# kv218tool: boards counted by the window since its counts were last reset\n";
constexpr std::string_view kPassedKey = "passed=";
constexpr std::string_view kFailedKey = "failed=";

// Only the whole text as a non-negative decimal int is accepted; "", "12x", "-1" or a value past
// int's range give nullopt.
std::optional<int> CountValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}
}  // namespace

// Tenths of a percent, truncated, with long long so passed*1000 cannot overflow: 7 passed and 2
// failed give 7000/9 = 777, which YieldText shows as "77.7 %".
std::optional<int> BoardCount::FirstPassYieldTenths() const {
  const long long boards = static_cast<long long>(passed) + failed;
  if (boards < kYieldShownFromBoards) return std::nullopt;
  return static_cast<int>(static_cast<long long>(passed) * 1000 / boards);
}

std::string CountText(const BoardCount& count) {
  return std::to_string(count.passed) + " passed, " + std::to_string(count.failed) + " failed";
}

std::string YieldText(const BoardCount& count) {
  const std::optional<int> tenths = count.FirstPassYieldTenths();
  if (!tenths) return {};
  return "first pass " + std::to_string(*tenths / 10) + "." + std::to_string(*tenths % 10) + " %";
}

std::string BoardCountFileText(const BoardCount& count) {
  return std::string(kHeading) + std::string(kPassedKey) + std::to_string(count.passed) + "\n" +
         std::string(kFailedKey) + std::to_string(count.failed) + "\n";
}

// A trailing \r is dropped and '#' lines and blank lines are skipped. A repeated key keeps its
// last value, and any other line rejects the whole text.
std::optional<BoardCount> ParseBoardCountFile(std::string_view text) {
  std::optional<int> passed;
  std::optional<int> failed;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with(kPassedKey)) {
      passed = CountValue(line.substr(kPassedKey.size()));
      if (!passed) return std::nullopt;
    } else if (line.starts_with(kFailedKey)) {
      failed = CountValue(line.substr(kFailedKey.size()));
      if (!failed) return std::nullopt;
    } else {
      return std::nullopt;  // not a count file
    }
  }
  // A count that cannot grow by one more board is no count this window made.
  if (!passed || !failed || *passed > std::numeric_limits<int>::max() - 1 - *failed) {
    return std::nullopt;
  }
  return BoardCount{*passed, *failed};
}

std::string BoardCountPathBeside(const std::string& settingsPath) {
  const std::filesystem::path folder = PathFromUtf8(settingsPath).parent_path();
  return Utf8FromPath(folder / PathFromUtf8(std::string(kBoardCountFileName)));
}

// The count is zeroed before reading, so a missing, unreadable or rejected file starts from zero;
// the path is kept either way, so the next Save writes it.
void KeptBoardCount::KeepIn(std::string path) {
  path_ = std::move(path);
  count_ = {};
  std::FILE* file = OpenFile(path_, "rb");
  if (file == nullptr) return;
  // A count file is a few dozen bytes; anything far larger is no count.
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  if (const std::optional<BoardCount> kept = ParseBoardCountFile(text)) count_ = *kept;
}

std::optional<std::string> KeptBoardCount::Add(bool passed) {
  if (count_.Boards() == std::numeric_limits<int>::max()) return std::nullopt;  // never wraps
  // The count changes in memory before Save, so a failed write still leaves this board counted,
  // and the error is returned.
  ++(passed ? count_.passed : count_.failed);
  return Save();
}

std::optional<std::string> KeptBoardCount::Reset() {
  count_ = {};
  return Save();
}

// nullopt means written, or that no path was set; the file changes only when Commit succeeds.
std::optional<std::string> KeptBoardCount::Save() const {
  if (path_.empty()) return std::nullopt;
  ReplacementFile file(path_);
  if (file.IsOpen() && file.Write(BoardCountFileText(count_)) && file.Commit()) {
    return std::nullopt;
  }
  return "Unable to write to " + path_ + ": " + file.Error();
}

}  // namespace kv218
