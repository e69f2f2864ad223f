#include "runs/target_sequence.h"

#include <string_view>

#include "image/blank.h"
#include "runs/read_back_check.h"
#include "runs/run_start.h"
#include "runs/steps.h"

namespace kv218 {
namespace {

RunOutcome Stopped(WaitResult result) {
  return result == WaitResult::Closed ? RunOutcome::Interrupted : RunOutcome::TimedOut;
}

// Reset and the closing line after a passed verification; "9." after the configuration's
// steps, "6." without them.
RunOutcome ResetTarget(RunContext& run) {
  if (!run.target->reset) {
    LogOf(run).Ended(true);
    return RunOutcome::Succeeded;
  }
  RunLog log = LogOf(run);
  log.Step(run.target->configBits ? kResetStep24 : kResetStep16);
  run.frames.ResetTarget();
  const WaitResult reset = AwaitFlag(run, run.station.flags.target.ResetDone, kTargetTimeoutTicks,
                                     [&] { log.Result(" OK"); });
  if (reset != WaitResult::FlagSet) return Stopped(reset);
  LogOf(run).Ended(true);
  return RunOutcome::Succeeded;
}

// Type 0 after the program memory compared equal: configuration bits written, read back and
// compared, then the reset.
RunOutcome ConfigurationAndReset(RunContext& run) {
  Station& station = run.station;
  TargetFlags& flags = station.flags.target;
  RunLog log = LogOf(run);
  log.Result(" OK");
  log.Step(kWriteConfigStep);
  run.frames.WriteConfig();
  WaitResult wait =
      AwaitFlag(run, flags.ConfigWriteDone, kTargetTimeoutTicks, [&] { log.Result(" OK"); });
  if (wait != WaitResult::FlagSet) return Stopped(wait);
  ClearConfigBytes(station.readBack);
  log.Step(kReadConfigStep);
  run.frames.ReadConfig();
  wait = AwaitFlag(run, flags.ConfigReadDone, kTargetTimeoutTicks, [&] { log.Result(" OK"); });
  if (wait != WaitResult::FlagSet) return Stopped(wait);
  log.Step(kVerifyConfigStep);
  if (!TargetConfigAgrees(run)) {
    log.Ended(false);
    return RunOutcome::Failed;
  }
  log.Result(" OK");
  return ResetTarget(run);
}

// Type 3: the programmer programs the whole image on its own and answers with its result.
RunOutcome AutoProgram(RunContext& run) {
  RunLog log = LogOf(run);
  run.window.SetProgress(0);
  log.Step(kAutoProgramStep);
  run.frames.AutoProgram();
  const std::int32_t& result = run.station.flags.target.AutoProgramDone;
  const WaitResult wait = AwaitFlag(run, result, kTargetTimeoutTicks, [&] {
    run.window.SetProgress(100);
    log.Result(result == 1 ? " OK" : " NG");
    log.Ended(result == 1);
  });
  if (wait != WaitResult::FlagSet) return Stopped(wait);
  return result == 1 ? RunOutcome::Succeeded : RunOutcome::Failed;
}

// The run's steps after its opening. A run stopped by a wait was already ended by AbortRun;
// any other outcome leaves the end (EndRun) to the caller.
RunOutcome Converse(RunContext& run) {
  Station& station = run.station;
  TargetFlags& flags = station.flags.target;
  RunLog log = LogOf(run);

  // No type: nothing is sent, and the wait for an identity times out.
  if (run.target == nullptr) {
    const WaitResult wait = AwaitFlag(run, flags.DeviceIdResult, kTargetTimeoutTicks);
    return wait != WaitResult::FlagSet ? Stopped(wait) : RunOutcome::Failed;
  }
  if (!run.target->blockTransfers) return AutoProgram(run);

  WaitResult result = ReadIdentity(run);
  if (result != WaitResult::FlagSet) return Stopped(result);
  if (flags.DeviceIdResult != 1) {
    log.Ended(false);
    return RunOutcome::Failed;
  }

  result = BulkErase(run);
  if (result != WaitResult::FlagSet) return Stopped(result);

  result = WriteProgramMemory(run);
  if (result != WaitResult::FlagSet) return Stopped(result);

  BlankImage(station.readBack, run.target->layout);
  result = ReadProgramMemory(run, kReadProgramStep);
  if (result != WaitResult::FlagSet) return Stopped(result);
  if (!ReadBackWhole(station)) {
    // Data of a block never arrived: its step line says NG, and there is nothing to verify.
    log.Ended(false);
    return RunOutcome::Failed;
  }

  log.Step(kVerifyProgramStep);
  if (!TargetProgramAgrees(run)) {
    log.Ended(false);
    return RunOutcome::Failed;
  }
  if (run.target->configBits) return ConfigurationAndReset(run);
  log.Result(" OK");
  return ResetTarget(run);
}

}  // namespace

RunOutcome RunTargetSequence(RunContext& run) {
  HoldTargetType(run);
  if (auto ended = OpenRun(run, 1)) return *ended;
  run.station.flags.target = TargetFlags{};
  AnnounceRun(run);
  run.window.AppendLog("");
  run.window.AppendLog(TimedLine(kProgramTargetHead));
  const RunOutcome outcome = Converse(run);
  if (!WasAborted(outcome)) EndRunNormally(run);
  return outcome;
}

}  // namespace kv218
