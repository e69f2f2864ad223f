/*
 * Gives each run that has a serial plan one board number and settles what became of it. The
 * constructor puts a SerialRun at the head of the station's event chain when the plan has a number
 * source, and the destructor puts the previous listener back. Stamp takes the number, checks its
 * width, writes it into the run's image, logs it and passes it down the chain. While the run goes
 * on, every event is passed to the next listener, and the object notes the last step, any
 * read-back difference and a time-out. RunEnded or Finish then settles the number once, and the
 * settled_ flag stops a second settlement.
 */
#include "runs/board_serial.h"

#include <algorithm>

#include "ground/text.h"
#include "runs/run_log.h"

namespace kv218 {

// A value outside the three enumerators falls through the switch and is named "void".
std::string_view SerialOutcomeName(SerialOutcome outcome) {
  switch (outcome) {
    case SerialOutcome::Programmed:
      return "programmed";
    case SerialOutcome::Void:
      return "void";
    case SerialOutcome::Released:
      return "released";
  }
  return "void";
}

// The hex part shows two digits per byte, capped at 8 bytes. A 4-byte counter of 1000 gives
// "(0x000003E8)", and a 10-byte field still gets only 16 digits.
std::string SerialLine(const BoardNumber& number, std::int64_t address) {
  std::string line = "Serial " + number.text;
  if (number.number) {
    line += " (0x" + Hex(*number.number, 2 * std::min(number.bytes.width, 8)) + ")";
  }
  return line + " at " + SerialAddressText(address);
}

SerialRun::SerialRun(RunContext& run) : run_(run), next_(run.station.events) {
  if (run_.serial != nullptr && run_.serial->numbers != nullptr) run_.station.events = this;
}

SerialRun::~SerialRun() { run_.station.events = next_; }

std::optional<RunOutcome> SerialRun::Stamp() {
  const SerialPlan* plan = run_.serial;
  if (plan == nullptr || plan->numbers == nullptr) return std::nullopt;
  // An empty refusal means the field accepted the address, width and type. Take may then fill the
  // refusal when it has no number.
  std::string refusal = SerialFieldRefusal(plan->address, plan->width, run_.type).value_or("");
  if (refusal.empty()) {
    taken_ = plan->numbers->Take(refusal);
    // The number must be settled as Released before taken_ is reset, because Settle reads
    // taken_->text for its log line. Settle also marks the run settled, so Finish and RunEnded
    // leave it alone afterwards.
    if (taken_ && taken_->bytes.width != plan->width) {
      Settle(SerialOutcome::Released, "not of the field's width");
      refusal = "Serial " + taken_->text + " is not " + std::to_string(plan->width) + " bytes wide";
      taken_.reset();
    }
  }
  if (!taken_) {
    // Nothing was sent: the window goes back to idle as after a refused reload.
    run_.loop.SetTickTimer(false);
    run_.window.ShowError(refusal);
    run_.window.SetButtonsEnabled(true);
    return RunOutcome::Refused;
  }
  // The number goes into this run's image only, so both the write and the read-back comparison
  // carry it.
  StampSerial(run_.station.image, run_.type, plan->address, taken_->bytes);
  run_.window.AppendLog(SerialLine(*taken_, plan->address));
  next_->SerialStamped(SerialStampFacts{taken_->text, plan->address, plan->width, plan->format});
  return std::nullopt;
}

// This does nothing when no number was taken or RunEnded has already settled it. A failed run
// becomes Void once a frame has written the target, and Released otherwise.
void SerialRun::Finish(RunOutcome outcome) {
  if (!taken_ || settled_) return;
  if (outcome == RunOutcome::Succeeded) {
    Settle(SerialOutcome::Programmed, "");
    return;
  }
  const std::string how = outcome == RunOutcome::Interrupted ? "interrupted"
                          : outcome == RunOutcome::TimedOut  ? "time-out"
                                                             : "failed";
  Settle(run_.targetWritten ? SerialOutcome::Void : SerialOutcome::Released, FailureReason(how));
}

void SerialRun::StepStarted(std::string_view line) {
  // Only the step's title is kept. FailureReason compares it with the device-ID step and searches
  // it for "Verify".
  lastStep_ = std::string(StepTitle(line));
  next_->StepStarted(line);
}

void SerialRun::ReadBackDiffered(std::int64_t address, std::uint8_t file, std::uint8_t read,
                                 std::int64_t count) {
  differed_ = true;
  next_->ReadBackDiffered(address, file, read, count);
}

void SerialRun::RunStopped(std::string_view line) {
  // Only the exact time-out line sets the flag, which makes RunEnded name the failure "time-out"
  // instead of "failed".
  if (line == kTimeOutLine) timedOut_ = true;
  next_->RunStopped(line);
}

void SerialRun::RunEnded(bool succeeded) {
  // The record first, then the number's outcome, both on the disk before the closing line: a
  // process killed between the two leaves a number reserved without outcome (void from the
  // next start), never one programmed without its record.
  next_->RunEnded(succeeded);
  if (taken_ && !settled_) {
    if (succeeded) {
      Settle(SerialOutcome::Programmed, "");
    } else {
      Settle(run_.targetWritten ? SerialOutcome::Void : SerialOutcome::Released,
             FailureReason(timedOut_ ? "time-out" : "failed"));
    }
  }
}

// With how "failed", a last step equal to the device-ID step's title gives "identity mismatch". A
// read-back difference, or "Verify" in the title, gives "verification failed at <step>". Otherwise
// the result is "<how> during <step>", or just how when no step has started.
std::string SerialRun::FailureReason(std::string_view how) const {
  if (how == "failed" && StepTitle(kReadDeviceIdStep) == lastStep_) return "identity mismatch";
  if (how == "failed" && (differed_ || lastStep_.find("Verify") != std::string::npos)) {
    return "verification failed at " + lastStep_;
  }
  if (lastStep_.empty()) return std::string(how);
  return std::string(how) + " during " + lastStep_;
}

void SerialRun::Settle(SerialOutcome outcome, const std::string& reason) {
  // The flag is set before the Accounts check, so a number that is only checked, which
  // CheckedNumber reports through Accounts, is also settled exactly once.
  settled_ = true;
  if (!run_.serial->numbers->Accounts()) return;
  const std::optional<std::string> error = run_.serial->numbers->Settle(outcome, reason);
  if (error) {
    run_.window.AppendLog("<<WARNING>> Serial " + taken_->text +
                          ": its outcome could not be kept in the ledger (" + *error +
                          "); the next start counts it void");
    return;
  }
  // A Programmed outcome adds no line here; the run's own record covers it.
  if (outcome == SerialOutcome::Void) {
    run_.window.AppendLog("<<WARNING>> Serial " + taken_->text + " is void (" + reason +
                          "): it may be on this board and is never given again");
  } else if (outcome == SerialOutcome::Released) {
    run_.window.AppendLog("Serial " + taken_->text + " released (" + reason +
                          "): the next board gets it");
  }
}

}  // namespace kv218
