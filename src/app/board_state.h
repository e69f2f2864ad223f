#pragma once
// The board state both windows show over a large area (NOT READY, READY, RUNNING, PASS, FAIL)
// and the count of boards (app/board_count.h), decided here so that the windows only paint
// it. A verdict stays until something the operator does makes it stale: a load, a run,
// another port or type, or the port going away.

#include <optional>
#include <string>
#include <string_view>

#include "app/board_count.h"
#include "ground/window_ops.h"
#include "runs/run_outcome.h"

namespace kv218 {

// What a run needs from the window before PC -> Target may start.
struct Readiness {
  bool fileLoaded = false;
  bool fileSound = true;  // the file loaded is none a run would refuse (image/suspect_file.h)
  bool portOpen = false;
  bool typeChosen = false;
};

inline constexpr std::string_view kNoFileReason = "no file loaded";
inline constexpr std::string_view kSuspectFileReason = "suspect file";
inline constexpr std::string_view kNoPortReason = "port not open";
inline constexpr std::string_view kNoTypeReason = "no target type";

class BoardStateTracker {
 public:
  // The file, port or type changed (a load, a port change or loss, a type change): a verdict
  // shown so far no longer tells about what is in the window now.
  void InputsChanged(const Readiness& now) {
    readiness_ = now;
    verdict_ = Verdict::None;
  }
  // The same inputs, read again (the port back, the start-up): the verdict stays.
  void InputsRead(const Readiness& now) { readiness_ = now; }
  void RunStarted() {
    running_ = true;
    verdict_ = Verdict::None;
  }
  // countsBoard: a PC -> Target run, whose verdict is one more board passed or failed. Nothing
  // when the count was kept (or did not change), otherwise why its file was not written.
  std::optional<std::string> RunEnded(RunOutcome outcome, bool countsBoard);

  // The count is read from path and kept there from now on (the windows: beside the settings
  // file); without it, it counts this session only.
  void KeepCountIn(std::string path) { count_.KeepIn(std::move(path)); }
  const BoardCount& Count() const { return count_.Count(); }
  // The count back to zero: nothing when kept, otherwise why not.
  std::optional<std::string> ResetCount() { return count_.Reset(); }

  // Every input in place: a key may start PC -> Target (also while a verdict is shown). A
  // suspect file is not: the buttons still offer to program it anyway, a key does nothing.
  bool CanStart() const {
    return !running_ && readiness_.fileLoaded && readiness_.fileSound && readiness_.portOpen &&
           readiness_.typeChosen;
  }
  StateShown Shown() const;

 private:
  Readiness readiness_;
  bool running_ = false;
  Verdict verdict_ = Verdict::None;
  KeptBoardCount count_;
};

}  // namespace kv218
