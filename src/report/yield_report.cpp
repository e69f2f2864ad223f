/*
 * Turns run-record lines into a yield report. Add filters each line by simulation, period and
 * operation, and records store-run erase counters before the operation filter. It then counts the
 * run into the overall group, its image group and its host group, and into the port, step, hour
 * and run-time tallies. Runs with serials are held per group as boards until Finish turns them
 * into board counts, sorts and flags the results, and clears every tally. key_ is one scratch
 * string that is reassigned before each map lookup.
 */
#include "report/yield_report.h"

#include <algorithm>
#include <cmath>

namespace kv218 {
namespace {

// A port is named as far below the others when, over enough runs, its yield is at least this
// much lower than theirs together and the difference is no chance (a two-proportion z-test).
constexpr std::int64_t kFewestPortRuns = 5;
// The gap is a difference in yield fractions, so 0.10 means ten percentage points.
constexpr double kFarBelowGap = 0.10;
// The z score (p1 - p2) / se must be this value or lower.
constexpr double kFarBelowZ = -3.0;
// Most frequent first-difference addresses kept per step.
constexpr std::size_t kAddressesPerStep = 5;
// The period's hours are filled in when there are no more than this many of them.
constexpr std::int64_t kMostHours = 24 * 400;
// The run-time histogram always has exactly this many bins.
constexpr std::size_t kRunTimeBins = 12;

// Gives nothing when whole is zero or negative; 3 of 4 gives 0.75.
std::optional<double> Fraction(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

// Takes the text after the last '/' or '\'; "a/b\c.hex" gives "c.hex", and a path with no
// separator comes back whole.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "YYYY-MM-DDTHH" of a local ISO time, or nothing.
std::optional<std::string_view> HourOf(std::string_view iso) {
  // Only the layout and digits are checked, not the ranges. Either 'T' or a space is accepted at
  // position 10, and the key keeps whichever separator was written.
  if (iso.size() < 13 || iso[4] != '-' || iso[7] != '-' || (iso[10] != 'T' && iso[10] != ' '))
    return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u}) {
    if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
  }
  return iso.substr(0, 13);
}

// Hours since 1970 of an hour key, and back.
std::int64_t HourNumber(const std::string& hour) {
  // Rebuilds a full time with zero minutes and seconds and divides its milliseconds by 3,600,000.
  // An unparsable key gives 0.
  const auto at = InstantOf(hour.substr(0, 10) + "T" + hour.substr(11, 2) + ":00:00");
  return at ? *at / 3'600'000 : 0;
}

// Splits the number into whole days and an hour of the day; 25 gives day 1, hour 1.
std::string HourKey(std::int64_t number) {
  std::int64_t days = number / 24;
  const int hour = static_cast<int>(number % 24);
  // The civil date of a day number (Howard Hinnant's algorithm).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02d", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), hour);
  return text;
}

}  // namespace

std::optional<double> YieldFigures::FirstPassYield() const {
  return Fraction(passedFirstTime, boards);
}
std::optional<double> YieldFigures::FinalYield() const { return Fraction(passed, boards); }
std::optional<double> PortFigures::Yield() const { return Fraction(passed, passed + failed); }

// The options are copied into the report so that the report shows which filters produced it.
YieldTally::YieldTally(ReportOptions options) : options_(std::move(options)) {
  report_.options = options_;
}

// A torn line counts as a line read and as nothing else.
void YieldTally::AddTorn() {
  ++report_.lines;
  ++report_.tornLines;
}

// Runs that are not started are counted only in notStarted, and interrupted runs add to runs but
// make no board. A verdict run without a serial is settled at once as a board of its own. Runs
// with a serial update one Board: the run with the earliest instant sets firstPassed, with ties
// keeping the first one seen, and any success sets passed. Runs whose time does not parse arrive
// with instant 0, so they count as earliest.
void YieldTally::Count(Group& group, const RunLine& run, std::int64_t at, bool verdict,
                       bool passed) {
  YieldFigures& f = group.figures;
  if (run.result == "not-started") {
    ++f.notStarted;
    return;
  }
  ++f.runs;
  if (!verdict) {
    ++f.interrupted;
    return;
  }
  // Any verdict other than "succeeded", such as a time-out, counts as failed.
  ++(passed ? f.succeeded : f.failed);
  if (run.serial.empty()) {
    ++f.boards;
    if (passed) {
      ++f.passed;
      ++f.passedFirstTime;
    } else {
      ++f.failedBoards;
    }
    return;
  }
  const auto [board, fresh] = group.serials.try_emplace(std::string(run.serial));
  Board& b = board->second;
  if (fresh || at < b.firstAt) {
    b.firstAt = at;
    b.firstPassed = passed;
  }
  b.passed = b.passed || passed;
}

// Adds the held serial boards to a copy of the plain counts. For example, a serial that failed and
// then passed adds one board and one passed board but no first-time pass. The serial map is
// cleared so that a second call cannot count the same boards twice.
YieldFigures YieldTally::Finished(Group& group) {
  YieldFigures f = group.figures;
  for (const auto& [serial, board] : group.serials) {
    ++f.boards;
    if (board.passed) {
      ++f.passed;
    } else {
      ++f.failedBoards;
    }
    if (board.firstPassed) ++f.passedFirstTime;
  }
  group.serials.clear();
  return f;
}

void YieldTally::Add(const RunLine& run) {
  ++report_.lines;
  if (run.simulated && !options_.includeSimulated) {
    ++report_.simulatedLeftOut;
    return;
  }
  // A line without an operation is taken as "program".
  const std::string_view operation = run.operation.empty() ? "program" : run.operation;
  // The start time is used, or the end time when there is no start; this value drives the period
  // filter, the hour and the erase counter's time.
  const std::string_view when = run.start.empty() ? run.end : run.start;
  const std::optional<std::int64_t> at = InstantOf(when);
  // When either bound is set, a run whose time does not parse is left out.
  if ((options_.since && (!at || *at < *options_.since)) ||
      (options_.until && (!at || *at >= *options_.until))) {
    ++report_.outsidePeriod;
    return;
  }
  // The programmers' erase counters, from the store runs whatever the figures are of.
  if (operation == "store" && run.eraseCounter) {
    key_.assign(run.host).append("\n").append(run.port);
    EraseCounter& counter = erase_[key_];
    const auto seen = InstantOf(counter.seen);
    // An existing counter is replaced only by a run whose time parses and is not earlier than the
    // stored one, or when the stored time does not parse.
    if (counter.seen.empty() || (at && (!seen || *at >= *seen))) {
      counter = {std::string(run.host), std::string(run.port), *run.eraseCounter,
                 std::string(when)};
    }
  }
  if (operation != options_.operation) {
    ++report_.otherOperations;
    return;
  }
  const bool passed = run.result == "succeeded";
  const bool started = run.result != "not-started";
  // Interrupted, unfinished and not-started runs have no verdict; every other result is a verdict,
  // and only "succeeded" is a pass.
  const bool verdict = started && run.result != "interrupted" && run.result != "unfinished";
  const std::int64_t instant = at.value_or(0);

  Count(all_, run, instant, verdict, passed);
  // By image: a run without a file (a read, an attempt before any file) has none.
  if (!run.hexSha256.empty() || !run.hexFile.empty()) {
    key_.assign(run.hexSha256).append("\n").append(FileNameOf(run.hexFile));
    auto image = images_.find(key_);
    if (image == images_.end()) {
      image =
          images_
              .emplace(
                  key_,
                  Group{std::string(FileNameOf(run.hexFile)), std::string(run.hexSha256), {}, {}})
              .first;
    }
    Count(image->second, run, instant, verdict, passed);
  }
  key_.assign(run.host);
  auto host = hosts_.find(key_);
  if (host == hosts_.end()) {
    host = hosts_.emplace(key_, Group{std::string(run.host), {}, {}, {}}).first;
  }
  Count(host->second, run, instant, verdict, passed);

  // Ports count runs that started, including interrupted ones.
  if (!started) return;
  key_.assign(run.host).append("\n").append(run.port);
  PortTally& port = ports_[key_];
  port.host = std::string(run.host);
  ++port.runs;
  // Steps, hours, durations and the first and last start are fed only by runs with a verdict.
  if (!verdict) return;
  ++(passed ? port.passed : port.failed);

  if (!passed) {
    // The failed step is used, or else the failed line, or else a fixed label, so every failure
    // lands under some step.
    const std::string_view step = !run.failedStep.empty()   ? run.failedStep
                                  : !run.failedLine.empty() ? run.failedLine
                                                            : std::string_view("(no step line)");
    key_.assign(step);
    StepTally& tally = steps_[key_];
    ++tally.count;
    if (!run.differenceAddress.empty()) ++tally.addresses[std::string(run.differenceAddress)];
  }
  if (const auto hour = HourOf(when)) {
    key_.assign(*hour);
    HourFigures& figures = hours_[key_];
    ++(passed ? figures.passed : figures.failed);
  }
  // Negative durations are dropped. Times are stored as float to keep memory small over long
  // records.
  if (run.durationSeconds && *run.durationSeconds >= 0) {
    durations_.push_back(static_cast<float>(*run.durationSeconds));
  }
  // The first and last starts are kept as text and re-parsed on each comparison.
  if (at) {
    const auto first = InstantOf(report_.firstStart);
    const auto last = InstantOf(report_.lastStart);
    if (!first || *at < *first) report_.firstStart = std::string(when);
    if (!last || *at > *last) report_.lastStart = std::string(when);
  }
}

YieldReport YieldTally::Finish() {
  // report_ is moved out and reset, so its line counts start again from zero after this call.
  YieldReport report = std::move(report_);
  report_ = YieldReport{};
  report.all = Finished(all_);

  for (auto& [key, group] : images_) {
    report.byImage.push_back({group.name, group.sha256, Finished(group)});
  }
  for (auto& [key, group] : hosts_) {
    report.byHost.push_back({group.name, {}, Finished(group)});
  }
  // Sorts by runs, most first, and by name when runs are equal.
  const auto byRuns = [](const GroupFigures& a, const GroupFigures& b) {
    return a.figures.runs != b.figures.runs ? a.figures.runs > b.figures.runs : a.name < b.name;
  };
  std::sort(report.byImage.begin(), report.byImage.end(), byRuns);
  std::sort(report.byHost.begin(), report.byHost.end(), byRuns);

  for (auto& [step, tally] : steps_) {
    StepFailures failures{step, tally.count, {}};
    failures.addresses.assign(tally.addresses.begin(), tally.addresses.end());
    // The sort is stable over the address map's order, so addresses with equal counts stay in text
    // order.
    std::stable_sort(failures.addresses.begin(), failures.addresses.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (failures.addresses.size() > kAddressesPerStep) failures.addresses.resize(kAddressesPerStep);
    report.byStep.push_back(std::move(failures));
  }
  std::stable_sort(report.byStep.begin(), report.byStep.end(),
                   [](const StepFailures& a, const StepFailures& b) { return a.count > b.count; });

  // Set when any port's host differs from the first port's host; names then take a "host: "
  // prefix.
  bool severalHosts = false;
  for (const auto& [key, port] : ports_) {
    severalHosts = severalHosts || port.host != ports_.begin()->second.host;
  }
  std::int64_t allPassed = 0;
  std::int64_t allVerdicts = 0;
  for (const auto& [key, port] : ports_) {
    allPassed += port.passed;
    allVerdicts += port.passed + port.failed;
  }
  // Each port is compared with all other ports pooled. For example, 5 of 10 passed gives p1 = 0.5,
  // and 90 of 100 for the rest gives p2 = 0.9. The pooled yield is 95/110 ≈ 0.864, so se =
  // √(0.864·0.136·0.11) ≈ 0.114 and z ≈ −3.5, which is flagged.
  for (const auto& [key, port] : ports_) {
    const std::string name = key.substr(key.find('\n') + 1);
    PortFigures figures{severalHosts ? port.host + ": " + name : name, port.runs, port.passed,
                        port.failed, false};
    const std::int64_t n1 = port.passed + port.failed;
    const std::int64_t n2 = allVerdicts - n1;
    // Both sides need at least five verdicts, or farBelow stays false.
    if (n1 >= kFewestPortRuns && n2 >= kFewestPortRuns) {
      const double p1 = static_cast<double>(port.passed) / static_cast<double>(n1);
      const double p2 = static_cast<double>(allPassed - port.passed) / static_cast<double>(n2);
      const double pooled = static_cast<double>(allPassed) / static_cast<double>(allVerdicts);
      const double se = std::sqrt(pooled * (1 - pooled) *
                                  (1.0 / static_cast<double>(n1) + 1.0 / static_cast<double>(n2)));
      // se is zero when the pooled yield is exactly 0 or 1, and no port is flagged then.
      figures.farBelow = p2 - p1 >= kFarBelowGap && se > 0 && (p1 - p2) / se <= kFarBelowZ;
    }
    report.byPort.push_back(std::move(figures));
  }

  // Every hour from the first to the last is filled in, with zeros for hours that had no runs,
  // when the span is under 9600 hours; otherwise only the hours that were seen are listed.
  if (!hours_.empty()) {
    const std::int64_t first = HourNumber(hours_.begin()->first);
    const std::int64_t last = HourNumber(hours_.rbegin()->first);
    if (last - first < kMostHours) {
      for (std::int64_t h = first; h <= last; ++h) {
        const std::string key = HourKey(h);
        const auto found = hours_.find(key);
        report.byHour.push_back(found != hours_.end()
                                    ? HourFigures{key, found->second.passed, found->second.failed}
                                    : HourFigures{key, 0, 0});
      }
    } else {
      for (const auto& [key, figures] : hours_) {
        report.byHour.push_back({key, figures.passed, figures.failed});
      }
    }
  }

  for (auto& [key, counter] : erase_) report.eraseCounters.push_back(std::move(counter));

  if (!durations_.empty()) {
    std::vector<float>& d = durations_;
    std::sort(d.begin(), d.end());
    const std::size_t n = d.size();
    // With an even count the two middle values are averaged; [1,2,3,4] gives 2.5.
    report.runTimes.median = n % 2 == 1 ? d[n / 2] : (double(d[n / 2 - 1]) + d[n / 2]) / 2.0;
    // Uses the nearest rank: for n = 20, the rank is 19 and the value is d[18].
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    report.runTimes.p95 = d[std::max<std::size_t>(rank, 1) - 1];
    // Twelve bins of a tenth of a second or more from the shortest whole second up.
    const double from = std::floor(d.front());
    const double longest = d.back();
    // The bin width is the span divided by 12 and rounded up to a tenth. From 3 s to a longest of
    // 9.5 s, the span 6.5 gives 0.5417, which rounds up to 0.6.
    double bin = std::max(0.1, std::ceil((longest - from) / kRunTimeBins * 10.0) / 10.0);
    // When the span is an exact multiple, such as 6.0 giving a width of 0.5, a tenth is added so
    // that the longest run falls inside bin 11.
    if (longest - from >= bin * kRunTimeBins) bin += 0.1;
    report.runTimes.fromSeconds = from;
    report.runTimes.binSeconds = bin;
    report.runTimes.bins.assign(kRunTimeBins, 0);
    for (const float seconds : d) {
      // The clamp keeps any rounding at the top edge inside the last bin.
      const auto at = std::min(kRunTimeBins - 1, static_cast<std::size_t>((seconds - from) / bin));
      ++report.runTimes.bins[at];
    }
  }
  durations_ = {};
  images_.clear();
  hosts_.clear();
  steps_.clear();
  ports_.clear();
  hours_.clear();
  erase_.clear();
  all_ = Group{};
  return report;
}

}  // namespace kv218
