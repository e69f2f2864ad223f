#pragma once
// The serial number ledger: the one account of a product's board numbers, so that no number
// is ever on two boards and every number taken is accounted for, whatever happens to the PC.
// One file, only ever appended to, one JSON object a line, one line per event:
//   reserved    a run took the number for its board (before its first frame)
//   programmed  the board's run passed with the number on it
//   void        the run failed or stopped after writing to the board: never given again
//   released    the run ended before writing to the board: given again
// Each line is written whole and on the disk (fsync) before the call returns. A number
// reserved by a process of this machine that no longer runs, with no outcome, is made void
// with the reason "unknown" by the next process that opens the ledger. While a number is
// taken the file is locked, so that ports, threads and processes sharing a ledger never take
// the same number. A line that cannot be read (cut short, or not one of these events) makes
// the ledger refuse everything, naming the line; the file is never rewritten.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "image/serial_field.h"
#include "record/ledger_file.h"
#include "runs/board_serial.h"

namespace kv218 {

// How a product's numbers run: a counter (start, start + step, ... up to last, each in a
// format over a width), or the values of a list, in order.
class SerialNumbering {
 public:
  // The counter must have passed SerialCounterRefusal.
  static SerialNumbering Counter(std::uint64_t start, std::uint64_t step, std::uint64_t last,
                                 int width, SerialFormat format);
  static SerialNumbering List(std::vector<SerialBytes> values);

  std::uint64_t Count() const;
  int width() const { return width_; }
  BoardNumber At(std::uint64_t index) const;
  std::string TextAt(std::uint64_t index) const;
  // The index of the number of this text; nothing for a text that is none of them.
  std::optional<std::uint64_t> IndexOf(std::string_view text) const;
  // The same for every copy of one numbering, different for every other numbering made.
  std::uint64_t id() const { return id_; }

 private:
  SerialNumbering();
  std::uint64_t id_ = 0;
  bool list_ = false;
  std::uint64_t start_ = 1;
  std::uint64_t step_ = 1;
  std::uint64_t last_ = 1;
  int width_ = 0;
  SerialFormat format_ = SerialFormat::Le;
  std::vector<SerialBytes> values_;
  std::unordered_map<std::string, std::uint64_t> indexOf_;
};

struct LedgerEvent {
  int line = 0;
  std::string event;  // "reserved", "programmed", "void", "released"
  std::string serial;
  std::string reason;  // void, released
  std::string time;    // UTC, "2026-12-12T12:40:11Z"
  std::string host;
  std::int64_t pid = 0;
  std::string port;
};

// Numbers by their state now (released: how many times a number was given back).
struct LedgerCounts {
  std::int64_t programmed = 0;
  std::int64_t voided = 0;
  std::int64_t released = 0;
  std::int64_t reserved = 0;  // taken, no outcome yet
};

// "3 programmed, 1 void, 2 released".
std::string CountsText(const LedgerCounts& counts);

class SerialLedger {
 public:
  explicit SerialLedger(std::string path);

  // Opens the file (created when missing), reads it, and voids the numbers of processes gone.
  // What went wrong, or nothing.
  std::optional<std::string> Open();

  // The next numbers for boards on ports (one each, in that order), each reserved on the disk
  // before this returns. Refused as a whole, nothing reserved, when fewer are left
  // (exhausted) or the ledger cannot be read or written.
  struct Taking {
    std::vector<BoardNumber> numbers;
    std::string refusal;
    bool exhausted = false;
  };
  Taking Take(const SerialNumbering& numbering, const std::vector<std::string>& ports);

  // The outcome of a number this process reserved, on the disk before this returns.
  std::optional<std::string> Settle(std::string_view serial, SerialOutcome outcome,
                                    std::string_view reason, std::string_view port);

  // The ledger as it stands now: the counts, the next number of numbering (when given and
  // one is left) and up to lastEvents of the latest events.
  struct Summary {
    LedgerCounts counts;
    std::optional<BoardNumber> next;
    std::vector<LedgerEvent> last;
    std::string error;
  };
  Summary Look(const SerialNumbering* numbering, std::size_t lastEvents);

  const std::string& path() const { return path_; }

 private:
  enum class State { Reserved, Programmed, Void, Released };
  struct Number {
    State state = State::Reserved;
    std::string host;
    std::int64_t pid = 0;
  };

  // Under the lock: the lines appended since the last look, taken into the state.
  std::optional<std::string> CatchUp();
  std::optional<std::string> Apply(const LedgerEvent& event);
  // Under the lock: lines appended, then read back into the state.
  std::optional<std::string> Write(const std::string& lines);
  std::optional<std::string> VoidOrphans();
  std::string EventLine(std::string_view event, std::string_view serial, std::string_view reason,
                        std::string_view port) const;
  std::vector<std::uint64_t> FreeIndexes(const SerialNumbering& numbering, std::size_t wanted);
  LedgerCounts Counts() const;

  std::string path_;
  std::string host_;
  std::int64_t pid_ = 0;
  std::mutex mutex_;
  LedgerFile file_;
  std::string error_;  // once the ledger cannot be read: every call refuses with it
  std::uint64_t readUpTo_ = 0;
  int lines_ = 0;
  std::unordered_map<std::string, Number> numbers_;
  std::unordered_set<std::string> outstanding_;  // reserved, no outcome yet
  std::int64_t releases_ = 0;
  std::deque<LedgerEvent> recent_;
  // Every index below hint_ of the numbering hintFor_ is taken: the search for a free number
  // starts there, so that taking one costs the same on a long ledger as on a new one. A
  // release below it moves it back.
  std::uint64_t hintFor_ = 0;
  std::uint64_t hint_ = 0;
  std::vector<std::string> releasedSinceHint_;
};

// A port's board numbers from a ledger, for one run at a time: each run takes the next number,
// or the one handed to it beforehand (several ports numbered in port order), and settles it.
class LedgerNumbers final : public BoardNumbers {
 public:
  LedgerNumbers(SerialLedger& ledger, const SerialNumbering& numbering, std::string port)
      : ledger_(ledger), numbering_(numbering), port_(std::move(port)) {}
  // The number the next run takes, reserved beforehand.
  void Hand(BoardNumber number) { handed_ = std::move(number); }
  // The number handed and not taken by a run, given back (the run never began).
  std::optional<std::string> ReleaseUnused(std::string_view reason);

  std::optional<BoardNumber> Take(std::string& refusal) override;
  std::optional<std::string> Settle(SerialOutcome outcome, std::string_view reason) override;

 private:
  SerialLedger& ledger_;
  const SerialNumbering& numbering_;
  std::string port_;
  std::optional<BoardNumber> handed_;
  std::optional<std::string> taken_;
};

}  // namespace kv218
