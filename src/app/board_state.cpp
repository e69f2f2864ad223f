/*
 * Turns a run's end and the window's inputs into the verdict, state and count the windows paint.
 * RunEnded clears running, sets the verdict and, for a counted run, adds one board; Shown prefers
 * running, then a verdict, then the first missing input.
 */
#include "app/board_state.h"

namespace kv218 {

std::optional<std::string> BoardStateTracker::RunEnded(RunOutcome outcome, bool countsBoard) {
  running_ = false;
  switch (outcome) {
    case RunOutcome::Succeeded:
      verdict_ = Verdict::Succeeded;
      // Add's answer is returned as is: nothing when the count's file was written, otherwise why
      // not.
      if (countsBoard) return count_.Add(true);
      break;
    case RunOutcome::Failed:
    case RunOutcome::TimedOut:
      verdict_ = Verdict::Failed;
      if (countsBoard) return count_.Add(false);
      break;
    default:
      // Refused, interrupted or not loaded: the board got no verdict, the inputs tell again.
      verdict_ = Verdict::None;
      break;
  }
  return std::nullopt;
}

StateShown BoardStateTracker::Shown() const {
  StateShown shown;
  shown.passed = count_.Count().passed;
  shown.failed = count_.Count().failed;
  if (running_) {
    shown.state = BoardState::Running;
  } else if (verdict_ == Verdict::Succeeded) {
    shown.state = BoardState::Pass;
  } else if (verdict_ == Verdict::Failed) {
    shown.state = BoardState::Fail;
  } else if (!readiness_.fileLoaded) {
    shown.reason = kNoFileReason;
  } else if (!readiness_.fileSound) {
    shown.reason = kSuspectFileReason;
  } else if (!readiness_.portOpen) {
    shown.reason = kNoPortReason;
  } else if (!readiness_.typeChosen) {
    shown.reason = kNoTypeReason;
  } else {
    shown.state = BoardState::Ready;
  }
  return shown;
}

}  // namespace kv218
