#pragma once
// A shift's figures from the record of runs: runs, boards passed and failed, first-pass and
// final yield, the failures by step, the ports, the hours, the run times and the programmers'
// erase counters. Fed one record line at a time (record_reader.h) from as many files as
// there are stations, in any order; only the figures are kept, never the lines, so a year of
// records takes little memory.
//
// A board is its serial number where the line carries one, otherwise each run is a board.
// A board's attempts are its runs that reached a verdict (succeeded, failed, time-out); it
// passed when any of them succeeded, passed first time when its earliest did, and failed when
// none did. Interrupted runs and runs that never reached the programmer (not-started) are
// counted on their own, and make no board.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/record_reader.h"

namespace kv218 {

// The programmer's flash is good for this many bulk erases.
inline constexpr std::int64_t kEraseLimit = 100000;

struct ReportOptions {
  std::optional<std::int64_t> since;  // instants (ms since 1970 UTC); runs that began before
  std::optional<std::int64_t> until;  // since or at or after until are left out
  std::string operation = "program";  // the runs the figures are of ("program", "store", ...)
  bool includeSimulated = false;      // runs with a simulated programmer count too
};

// Runs and boards of one group (all, an image, a host).
struct YieldFigures {
  std::int64_t runs = 0;          // runs that reached the programmer
  std::int64_t succeeded = 0;     // runs
  std::int64_t failed = 0;        // runs failed or timed out
  std::int64_t interrupted = 0;   // runs
  std::int64_t notStarted = 0;    // attempts that never reached the programmer
  std::int64_t boards = 0;        // boards with at least one verdict
  std::int64_t passed = 0;        // boards that passed
  std::int64_t failedBoards = 0;  // boards that never passed
  std::int64_t passedFirstTime = 0;
  // passedFirstTime / boards and passed / boards; nothing without boards.
  std::optional<double> FirstPassYield() const;
  std::optional<double> FinalYield() const;
};

struct StepFailures {
  std::string step;  // the failed step's title, or the line that stopped a run before any step
  std::int64_t count = 0;
  // The most frequent first-difference addresses of its failed read-backs, most frequent first.
  std::vector<std::pair<std::string, std::int64_t>> addresses;
};

struct PortFigures {
  std::string port;  // as recorded; "host: port" when the runs came from several hosts
  std::int64_t runs = 0;
  std::int64_t passed = 0;  // runs
  std::int64_t failed = 0;  // runs failed or timed out
  bool farBelow = false;    // its yield is far below the other ports' together
  std::optional<double> Yield() const;
};

struct HourFigures {
  std::string hour;         // local "YYYY-MM-DDTHH" as the record wrote the run's start
  std::int64_t passed = 0;  // runs
  std::int64_t failed = 0;
};

struct GroupFigures {
  std::string name;    // image: the file's name; host: the host name
  std::string sha256;  // image only
  YieldFigures figures;
};

struct EraseCounter {
  std::string host;
  std::string port;
  std::int64_t count = 0;  // the latest count a store run reported
  std::string seen;        // when (the run's start)
};

struct RunTimes {
  std::optional<double> median;  // seconds, of runs with a verdict
  std::optional<double> p95;
  // Counts of run times in equal bins from the shortest whole second to the longest (for the
  // page's chart).
  double fromSeconds = 0;
  double binSeconds = 0;
  std::vector<std::int64_t> bins;
};

struct YieldReport {
  ReportOptions options;
  YieldFigures all;
  std::vector<StepFailures> byStep;  // largest first
  std::vector<PortFigures> byPort;   // by port name
  std::vector<HourFigures> byHour;   // every hour from the first to the last, in order
  std::vector<GroupFigures> byImage;
  std::vector<GroupFigures> byHost;
  std::vector<EraseCounter> eraseCounters;
  RunTimes runTimes;
  std::string firstStart;  // the earliest and latest start of the runs counted
  std::string lastStart;
  // The lines read and those left out.
  std::int64_t lines = 0;
  std::int64_t tornLines = 0;  // lines that do not read as a record (cut short)
  std::int64_t simulatedLeftOut = 0;
  std::int64_t otherOperations = 0;
  std::int64_t outsidePeriod = 0;
};

class YieldTally {
 public:
  explicit YieldTally(ReportOptions options);
  // One line of a record file, as read.
  void Add(const RunLine& run);
  // A line that did not read as a record.
  void AddTorn();
  YieldReport Finish();

 private:
  struct Board {
    std::int64_t firstAt = 0;
    bool firstPassed = false;
    bool passed = false;
  };
  struct Group {
    std::string name;
    std::string sha256;
    YieldFigures figures;
    std::unordered_map<std::string, Board> serials;
  };
  struct StepTally {
    std::int64_t count = 0;
    std::map<std::string, std::int64_t> addresses;
  };
  struct PortTally {
    std::string host;
    std::int64_t runs = 0;
    std::int64_t passed = 0;
    std::int64_t failed = 0;
  };

  static void Count(Group& group, const RunLine& run, std::int64_t at, bool verdict, bool passed);
  static YieldFigures Finished(Group& group);

  ReportOptions options_;
  YieldReport report_;
  Group all_;
  std::unordered_map<std::string, Group> images_;
  std::unordered_map<std::string, Group> hosts_;
  std::map<std::string, StepTally> steps_;
  std::map<std::string, PortTally> ports_;  // keyed "host\nport"
  std::map<std::string, HourFigures> hours_;
  std::map<std::string, EraseCounter> erase_;  // keyed "host\nport"
  std::vector<float> durations_;
  std::string key_;  // reused for lookups
};

}  // namespace kv218
