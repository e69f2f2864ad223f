#pragma once
// A board's own number in a run: taken when the run has reloaded its file and before the
// first frame, stamped into that run's image only (so the write and the read-back check carry
// it), named on a log line of its own, and settled before the run's closing line: programmed
// when the run passed, void when it failed or stopped after a frame that writes or erases
// the target went out (the number may be on a board), released when it ended before any such
// frame (the number is given again).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "image/serial_field.h"
#include "protocol/run_events.h"
#include "runs/run_context.h"
#include "runs/run_outcome.h"

namespace kv218 {

enum class SerialOutcome { Programmed, Void, Released };
std::string_view SerialOutcomeName(SerialOutcome outcome);  // "programmed", "void", "released"

// One board's number: its bytes, its text (a counter's decimal number, a list value's bytes as
// "00:1B:C5:0A:00:01") and, for a counter, the number.
struct BoardNumber {
  SerialBytes bytes;
  std::string text;
  std::optional<std::uint64_t> number;
};

// Where a run's board numbers come from and where their outcomes go: the ledger for runs
// that program, one number named by the operator for a verification.
class BoardNumbers {
 public:
  virtual ~BoardNumbers() = default;
  // The board's number; nothing, with the reason in refusal, when there is none for it.
  virtual std::optional<BoardNumber> Take(std::string& refusal) = 0;
  // What became of the number taken last; reason says why a number is void or released.
  // What went wrong in keeping it, or nothing.
  virtual std::optional<std::string> Settle(SerialOutcome outcome, std::string_view reason) = 0;
  // Whether outcomes are kept at all (a verification's number is only checked).
  virtual bool Accounts() const { return true; }
};

// The one number a verification checks a board against: taken every time, accounted nowhere.
class CheckedNumber final : public BoardNumbers {
 public:
  explicit CheckedNumber(BoardNumber number) : number_(std::move(number)) {}
  std::optional<BoardNumber> Take(std::string&) override { return number_; }
  std::optional<std::string> Settle(SerialOutcome, std::string_view) override {
    return std::nullopt;
  }
  bool Accounts() const override { return false; }

 private:
  BoardNumber number_;
};

// A run's serial: the field and where its numbers come from.
struct SerialPlan {
  std::int64_t address = 0;
  int width = 0;
  std::string format;  // "le", "be", "bcd", "ascii", or "list"
  BoardNumbers* numbers = nullptr;
};

// "Serial 1000 (0x000003E8) at 0x01F000", "Serial 00:1B:C5:0A:00:01 at 0x001000".
std::string SerialLine(const BoardNumber& number, std::int64_t address);

// The serial part of one run, between the station and whoever heard its events before, for
// the run's length.
class SerialRun final : public RunEvents {
 public:
  explicit SerialRun(RunContext& run);
  ~SerialRun() override;
  SerialRun(const SerialRun&) = delete;
  SerialRun& operator=(const SerialRun&) = delete;

  // After the reload, before the first frame: the number taken and stamped into the run's
  // image, its line logged and told to the record. Nothing when the run goes on (also without
  // a plan); otherwise the run is refused (nothing sent, the window idle again).
  std::optional<RunOutcome> Stamp();
  // The run's end: a number its closing line did not settle (a run interrupted) is settled by
  // how the run ended.
  void Finish(RunOutcome outcome);

  void ImageLoaded(std::string_view checksum) override { next_->ImageLoaded(checksum); }
  void LoadFailed(std::string_view message) override { next_->LoadFailed(message); }
  void StepStarted(std::string_view line) override;
  void StepResult(std::string_view text) override { next_->StepResult(text); }
  void IdentityRead(std::string_view values) override { next_->IdentityRead(values); }
  void EraseCounterRead(std::uint32_t count) override { next_->EraseCounterRead(count); }
  void ReadBackDiffered(std::int64_t address, std::uint8_t file, std::uint8_t read,
                        std::int64_t count) override;
  void RunStopped(std::string_view line) override;
  void RunEnded(bool succeeded) override;
  void SerialStamped(const SerialStampFacts& facts) override { next_->SerialStamped(facts); }

 private:
  void Settle(SerialOutcome outcome, const std::string& reason);
  std::string FailureReason(std::string_view how) const;

  RunContext& run_;
  RunEvents* next_;
  std::optional<BoardNumber> taken_;
  bool settled_ = false;
  bool timedOut_ = false;
  bool differed_ = false;
  std::string lastStep_;
};

}  // namespace kv218
