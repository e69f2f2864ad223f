/*
 * FailureWatch passes every run event on to the next listener unchanged and notes the first sign
 * of why the run failed, while NextStepLine turns a run's outcome, a lost port and that noted
 * cause into one line of advice. StepStarted must come before its StepResult, because the step
 * title it keeps decides which cause an NG result means.
 */
#include "app/next_step.h"

#include "runs/run_log.h"

namespace kv218 {

void FailureWatch::StepStarted(std::string_view line) {
  step_ = std::string(StepTitle(line));
  next_.StepStarted(line);
}

void FailureWatch::StepResult(std::string_view text) {
  // Only the first NG counts. An NG on the device-identity step means Identity, and an NG on any
  // other step means ReadBack.
  if (text.starts_with(" NG") && cause_ == FailureCause::None) {
    cause_ =
        step_ == StepTitle(kReadDeviceIdStep) ? FailureCause::Identity : FailureCause::ReadBack;
  }
  next_.StepResult(text);
}

void FailureWatch::ReadBackDiffered(std::int64_t address, std::uint8_t file, std::uint8_t read,
                                    std::int64_t count) {
  if (cause_ == FailureCause::None) cause_ = FailureCause::ReadBack;
  next_.ReadBackDiffered(address, file, read, count);
}

std::optional<std::string> NextStepLine(RunOutcome outcome, bool portLost, FailureCause cause,
                                        bool targetRun) {
  // The checks run in order of priority. A lost port wins over a time-out, and a time-out wins
  // over the cause, so a pulled cable is never blamed on the board.
  if (outcome != RunOutcome::Failed && outcome != RunOutcome::TimedOut) return std::nullopt;
  if (portLost) return "the port was lost: check the cable";
  if (outcome == RunOutcome::TimedOut) {
    return "no byte from the programmer: check the programmer's power and cable, then try again";
  }
  if (cause == FailureCause::Identity) return "no board or a wrong one in the socket: re-seat it";
  // A ReadBack failure on a run that was not about a board gets no advice, and neither does a run
  // with no cause noted.
  if (cause == FailureCause::ReadBack && targetRun) {
    return "re-seat the board and program it again; if it fails twice, set it aside";
  }
  return std::nullopt;
}

}  // namespace kv218
