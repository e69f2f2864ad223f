/*
 * RunRecorder fills one RunRecord between Begin and End. Begin resets every per-run field and sets
 * inRun_. The RunEvents callbacks in between store facts only while inRun_ is set. End clears
 * inRun_, hands over the record, and picks the result, the reason or the failure line from what
 * was gathered. Each step is kept as its title and its full log line, so a failure can name the
 * last step reached and what it showed.
 */
#include "record/run_recorder.h"

#include <filesystem>

#include "ground/text.h"
#include "ground/utf8_path.h"
#include "runs/run_log.h"

namespace kv218 {

// Outcomes that stopped before the programmer was reached map to "not-started". Failed,
// LoadFailed, Busy and any value not listed fall through to "failed".
std::string_view ResultName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Succeeded:
      return "succeeded";
    case RunOutcome::TimedOut:
      return "time-out";
    case RunOutcome::Interrupted:
      return "interrupted";
    case RunOutcome::NoFile:
    case RunOutcome::NoPort:
    case RunOutcome::NoType:
    case RunOutcome::Refused:
      return "not-started";
    case RunOutcome::Failed:
    case RunOutcome::LoadFailed:
    case RunOutcome::Busy:
      break;
  }
  return "failed";
}

void RunRecorder::Begin(Opening opening, WallTime now, SteadyTime steadyNow) {
  // Starting from an empty RunRecord drops anything an earlier Begin left behind if End was not
  // called.
  record_ = RunRecord{};
  record_.kind = opening.kind;
  record_.start = now;
  steadyStart_ = steadyNow;
  timedOut_ = false;
  failedAfterSteps_.reset();
  notStarted_.reset();
  record_.port = std::move(opening.port);
  // Absolute, so that the line still names the file wherever it is read.
  std::error_code error;
  // The error_code overload does not throw. If it fails, the path is recorded as it was given.
  const auto absolute = std::filesystem::absolute(PathFromUtf8(opening.hexFile), error);
  // A read starts from no file.
  if (!opening.hexFile.empty()) record_.hexFile = error ? opening.hexFile : Utf8FromPath(absolute);
  record_.targetType = opening.targetType;
  inRun_ = true;
  stepIsLastLine_ = false;
  steps_.clear();
  notice_.reset();
}

void RunRecorder::FileRead(std::optional<std::string> sha256) {
  // A nullopt is stored too, so a file that was not read whole leaves no digest.
  if (inRun_) record_.hexSha256 = std::move(sha256);
}

void RunRecorder::ImageLoaded(std::string_view checksum) {
  if (inRun_) record_.imageChecksum = std::string(checksum);
}

void RunRecorder::LoadFailed(std::string_view message) {
  // Only the first notice is kept. A later loader error or stop line does not replace it.
  if (inRun_ && !notice_) notice_ = std::string(message);
}

void RunRecorder::SerialStamped(const SerialStampFacts& facts) {
  if (inRun_) {
    record_.serial = RunRecord::Serial{std::string(facts.value), facts.address, facts.width,
                                       std::string(facts.format)};
  }
}

void RunRecorder::NotStarted(std::string reason) {
  if (inRun_) notStarted_ = std::move(reason);
}

void RunRecorder::Forced(std::vector<std::string> reasons) {
  if (inRun_) record_.forced = std::move(reasons);
}

void RunRecorder::StepStarted(std::string_view line) {
  if (!inRun_) return;
  // StepTitle takes the title from the line. The line itself is stored whole so that StepResult
  // can append to it.
  steps_.push_back(Step{std::string(StepTitle(line)), std::string(line)});
  stepIsLastLine_ = true;
}

void RunRecorder::StepResult(std::string_view text) {
  // A result that arrives after another line of the run (the erase counter's note, a stop, the
  // closing line) is no longer attached to the step.
  if (inRun_ && stepIsLastLine_) steps_.back().line.append(text);
}

void RunRecorder::IdentityRead(std::string_view values) {
  // The values count when they complete the identity step's own line.
  if (inRun_ && stepIsLastLine_ && steps_.back().title == StepTitle(kReadDeviceIdStep) &&
      !record_.deviceIdentity) {
    record_.deviceIdentity = std::string(values);
  }
}

void RunRecorder::EraseCounterRead(std::uint32_t count) {
  // This is cleared even outside a run, because the counter's note becomes the log's last line.
  stepIsLastLine_ = false;
  if (inRun_) record_.eraseCounter = count;
}

void RunRecorder::ReadBackDiffered(std::int64_t address, std::uint8_t file, std::uint8_t read,
                                   std::int64_t count) {
  if (!inRun_) return;
  // The first read-back that differed: a run ends at its first NG.
  if (!record_.firstDifference)
    record_.firstDifference = ByteDifference{address, file, read, count};
}

void RunRecorder::RunStopped(std::string_view line) {
  stepIsLastLine_ = false;
  // Only a line equal to kTimeOutLine sets TimedOut. Every stop line can still become the notice.
  if (inRun_ && line == kTimeOutLine) timedOut_ = true;
  if (inRun_ && !notice_) notice_ = std::string(line);
}

void RunRecorder::RunEnded(bool succeeded) {
  stepIsLastLine_ = false;
  // The handler runs before End, so the caller can write the record before the verdict is shown.
  if (inRun_ && onEnded_) onEnded_(succeeded);
}

void RunRecorder::FailedAfterSteps(std::string line) {
  if (inRun_) failedAfterSteps_ = std::move(line);
}

RunRecord RunRecorder::End(RunOutcome outcome, const Station& station, WallTime now,
                           SteadyTime steadyNow) {
  inRun_ = false;
  RunRecord record = std::move(record_);
  record_ = RunRecord{};
  record.end = now;
  // The steady clock does not step, so a wall-clock change during the run leaves the duration as
  // it was.
  record.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow - steadyStart_);
  record.result = std::string(ResultName(outcome));
  // The configuration checksum is shown (on the load line) for type 0 only, once the image
  // was read: the same moment the status bar got its checksum.
  if (record.targetType == 0 && record.imageChecksum) {
    // The checksum is read from the station at the end, not while the run progresses.
    record.configChecksum = Hex(station.image.ConfigChecksum, 4);
  }
  if (record.result == "not-started") {
    // Without a NotStarted reason the field still reads "not started", so a not-started line
    // always carries a reason.
    record.reason = notStarted_ ? std::move(notStarted_) : std::string("not started");
  } else if (outcome != RunOutcome::Succeeded) {
    // The failure line is chosen in this order: the line given to FailedAfterSteps, then the last
    // step started (its title and its line with results), then the first notice. If there was no
    // notice, failedLine stays null.
    if (failedAfterSteps_) {
      record.failedLine = std::move(failedAfterSteps_);
    } else if (!steps_.empty()) {
      record.failedStep = steps_.back().title;
      record.failedLine = steps_.back().line;
    } else {
      record.failedLine = notice_;
    }
  }
  return record;
}

}  // namespace kv218
