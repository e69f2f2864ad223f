/*
 * Follows the programmer's stand-alone runs through their status reports. OnReport opens a run on
 * the start code and keeps the values of the middle codes; any other code closes the run through
 * Finish. OnTick and Abandon close an open run as unfinished. Finish alone clears the run state,
 * counts the ending in the tally and hands the record to onFinished.
 */
#include "record/standalone_watch.h"

#include "ground/text.h"

namespace kv218 {

void StandaloneRunWatch::OnReport(const StatusReport& report, WallTime now,
                                  const OnFinished& onFinished,
                                  std::optional<SteadyTime> steadyNow) {
  // The previous run is finished before run_ and steadyStart_ are replaced, so its record keeps
  // its own values and ends at its last report.
  if (report.code == kReportStart) {
    // An opening while a run is open: the programmer began again without closing the last.
    if (open_) Finish(Ending::Unfinished, lastHeard_, std::nullopt, onFinished);
    run_ = RunRecord{};
    run_.start = now;
    steadyStart_ = steadyNow;
  }
  switch (report.code) {
    case kReportStart:
      break;
    case kReportReady:
      run_.deviceReady = Hex(report.value, 2);
      break;
    case kReportCodeWritten:
      run_.codeProgrammed = Hex(report.value, 4);
      break;
    case kReportCodeVerified:
      run_.codeVerified = Hex(report.value, 4);
      break;
    case kReportConfigWritten:
      run_.configProgrammed = Hex(report.value, 4);
      break;
    case kReportConfigVerified:
      run_.configVerified = Hex(report.value, 4);
      break;
    // Any code not listed closes the run: only kReportSucceeded counts as succeeded, and every
    // other code counts as failed.
    default:
      Finish(report.code == kReportSucceeded ? Ending::Succeeded : Ending::Failed, now, steadyNow,
             onFinished);
      return;
  }
  // Reached only by the start code and the value codes, so lastHeard_ is always the time of the
  // open run's latest report.
  open_ = true;
  lastHeard_ = now;
}

void StandaloneRunWatch::OnTick(const OnFinished& onFinished) {
  if (!open_) return;
  // Only Heard and Finish reset silentTicks_, so with 60 ticks the 60th tick in a row without a
  // burst ends the run.
  if (++silentTicks_ >= kStandaloneSilenceTicks)
    Finish(Ending::Unfinished, lastHeard_, std::nullopt, onFinished);
}

void StandaloneRunWatch::Abandon(const OnFinished& onFinished) {
  if (open_) Finish(Ending::Unfinished, lastHeard_, std::nullopt, onFinished);
}

void StandaloneRunWatch::Finish(Ending ending, WallTime end, std::optional<SteadyTime> steadyEnd,
                                const OnFinished& onFinished) {
  // run_ is moved out and then reset, so a report arriving later never adds to the finished
  // record.
  RunRecord finished = std::move(run_);
  run_ = RunRecord{};
  open_ = false;
  silentTicks_ = 0;
  finished.kind = RunRecord::Kind::Standalone;
  finished.end = end;
  // Measured on the steady clock where both ends were seen on it; else end - start.
  if (finished.start && steadyStart_ && steadyEnd) {
    finished.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(*steadyEnd - *steadyStart_);
  }
  steadyStart_.reset();
  switch (ending) {
    case Ending::Succeeded:
      ++tally_.passed;
      finished.result = "succeeded";
      break;
    case Ending::Failed:
      ++tally_.failed;
      finished.result = "failed";
      break;
    case Ending::Unfinished:
      ++tally_.unfinished;
      finished.result = "unfinished";
      break;
  }
  // The tally counts the ending even when no callback is given.
  if (onFinished) onFinished(finished);
}

}  // namespace kv218
