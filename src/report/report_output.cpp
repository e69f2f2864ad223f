/*
 * Writes a YieldReport as one JSON object and as an aligned text table. ReportJson drives a small
 * Json writer that places commas itself, and Figures writes the shared counts and yields for the
 * whole report and for each image and host group. ReportTable builds rows of strings per section
 * and lets Table size each column to its widest cell. Fractions go through FractionText for the
 * JSON and through PercentText for the table.
 */
#include "report/report_output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "record/json_line.h"

namespace kv218 {

// Fixed notation with four decimals, rounded: 15/16 gives "0.9375" and 2/3 gives "0.6667".
std::string FractionText(double fraction) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, fraction, std::chars_format::fixed, 4);
  return std::string(text, end.ptr);
}

// The fraction times 100 with one decimal, so 0.9375 gives "93.8".
std::string PercentText(double fraction) {
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, fraction * 100.0, std::chars_format::fixed, 1);
  return std::string(text, end.ptr);
}

namespace {

// Three decimals, in millisecond steps: 12.3456 gives "12.346".
std::string SecondsText(double seconds) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
  return std::string(text, end.ptr);
}

// A JSON value written in place, objects and arrays by hand: the report is one object.
class Json {
 public:
  // Writes a comma first when a value came before at this level, then the bracket, and sets first_
  // so the first member inside gets no comma.
  Json& Open(char bracket) {
    Comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  // After a closing bracket the container counts as a written value, so whatever follows at the
  // outer level gets a comma.
  Json& Close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // Setting first_ after the colon keeps Comma from putting a comma between the key and its value.
  Json& Key(std::string_view key) {
    Comma();
    AppendJsonString(out_, key);
    out_ += ':';
    first_ = true;
    return *this;
  }
  Json& Text(std::string_view text) {
    Comma();
    AppendJsonString(out_, text);
    return *this;
  }
  Json& Number(std::int64_t n) {
    Comma();
    out_ += std::to_string(n);
    return *this;
  }
  // Writes text unchanged, for numbers already formatted and for true, false and null.
  Json& Raw(std::string_view text) {
    Comma();
    out_ += text;
    return *this;
  }
  Json& Fraction(const std::optional<double>& f) { return Raw(f ? FractionText(*f) : "null"); }
  Json& Seconds(const std::optional<double>& s) { return Raw(s ? SecondsText(*s) : "null"); }
  Json& Field(std::string_view key, std::int64_t n) { return Key(key).Number(n); }
  Json& Field(std::string_view key, std::string_view text) { return Key(key).Text(text); }
  // Moves the built text out; it is called once, at the end.
  std::string Take() { return std::move(out_); }

 private:
  // first_ is true just after an opening bracket or a key, and any value or key written clears it.
  // So Open('{'), Field("a",1), Field("b",2) gives {"a":1,"b":2.
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

// Writes one YieldFigures as members of the object that is open. failed counts failed boards and
// runs_failed counts failed runs; a yield without a value is written as null.
void Figures(Json& j, const YieldFigures& f) {
  j.Field("runs", f.runs)
      .Field("passed", f.passed)
      .Field("failed", f.failedBoards)
      .Field("interrupted", f.interrupted)
      .Field("not_started", f.notStarted)
      .Key("first_pass_yield")
      .Fraction(f.FirstPassYield())
      .Key("final_yield")
      .Fraction(f.FinalYield())
      .Field("boards", f.boards)
      .Field("passed_first_time", f.passedFirstTime)
      .Field("runs_succeeded", f.succeeded)
      .Field("runs_failed", f.failed);
}

// Text padded to width, left or right aligned.
std::string Pad(std::string_view text, std::size_t width, bool right) {
  const std::size_t shown = text.size();  // the table's texts are mostly ASCII
  if (shown >= width) return std::string(text);
  const std::string blanks(width - shown, ' ');
  return right ? blanks + std::string(text) : std::string(text) + blanks;
}

// Rows of cells, the first column left-aligned, the others right-aligned.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  // widths grows to the longest row, so rows may differ in length; each column is as wide as its
  // widest cell, counted in bytes.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out;
  for (const auto& row : rows) {
    // Each line is indented by two blanks, and columns are two blanks apart.
    std::string line = "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      line += Pad(row[i], widths[i], i > 0);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  }
  return out;
}

// A yield such as "93.8 %", or "-" when it has no value.
std::string Percent(const std::optional<double>& f) { return f ? PercentText(*f) + " %" : "-"; }

// The cells follow the order of kFigureHeads.
std::vector<std::string> FigureRow(std::string name, const YieldFigures& f) {
  return {std::move(name),
          std::to_string(f.runs),
          std::to_string(f.passed),
          std::to_string(f.failedBoards),
          std::to_string(f.interrupted),
          std::to_string(f.notStarted),
          Percent(f.FirstPassYield()),
          Percent(f.FinalYield())};
}

const std::vector<std::string> kFigureHeads = {
    "", "runs", "passed", "failed", "interrupted", "not started", "first pass", "final"};

// The first 12 characters of the digest, or - when there is none.
std::string ShortSha(const std::string& sha) { return sha.empty() ? "-" : sha.substr(0, 12); }

}  // namespace

// Writes the members in a fixed order: the overall figures, by_step, by_port, by_hour, run_time,
// by_image, by_host, erase_counters, operation, the period and the line counts. The page's
// data-json paths name these keys and array indexes.
std::string ReportJson(const YieldReport& r) {
  Json j;
  j.Open('{');
  Figures(j, r.all);
  j.Key("by_step").Open('[');
  for (const StepFailures& step : r.byStep) {
    j.Open('{').Field("step", step.step).Field("count", step.count).Key("addresses").Open('[');
    // Each first difference of the step, with how often it occurred.
    for (const auto& [address, count] : step.addresses) {
      j.Open('{').Field("address", address).Field("count", count).Close('}');
    }
    j.Close(']').Close('}');
  }
  j.Close(']');
  j.Key("by_port").Open('[');
  for (const PortFigures& port : r.byPort) {
    j.Open('{')
        .Field("port", port.port)
        .Field("runs", port.runs)
        .Field("passed", port.passed)
        .Field("failed", port.failed)
        .Key("yield")
        .Fraction(port.Yield())
        .Key("far_below")
        .Raw(port.farBelow ? "true" : "false")
        .Close('}');
  }
  j.Close(']');
  j.Key("by_hour").Open('[');
  for (const HourFigures& hour : r.byHour) {
    j.Open('{')
        .Field("hour", hour.hour)
        .Field("passed", hour.passed)
        .Field("failed", hour.failed)
        .Close('}');
  }
  j.Close(']');
  j.Key("run_time").Open('{');
  j.Key("median_s").Seconds(r.runTimes.median).Key("p95_s").Seconds(r.runTimes.p95);
  // from_s and bin_s are written as null when there are no bins.
  j.Key("from_s").Seconds(r.runTimes.bins.empty() ? std::nullopt
                                                  : std::optional<double>(r.runTimes.fromSeconds));
  j.Key("bin_s").Seconds(r.runTimes.bins.empty() ? std::nullopt
                                                 : std::optional<double>(r.runTimes.binSeconds));
  j.Key("bins").Open('[');
  for (const std::int64_t count : r.runTimes.bins) j.Number(count);
  j.Close(']').Close('}');
  // Images carry file and sha256 and hosts carry host; both are followed by the same figures as
  // the whole report.
  const auto groups = [&j](std::string_view key, const std::vector<GroupFigures>& list,
                           bool image) {
    j.Key(key).Open('[');
    for (const GroupFigures& group : list) {
      j.Open('{');
      if (image) {
        j.Field("file", group.name).Field("sha256", group.sha256);
      } else {
        j.Field("host", group.name);
      }
      Figures(j, group.figures);
      j.Close('}');
    }
    j.Close(']');
  };
  groups("by_image", r.byImage, true);
  groups("by_host", r.byHost, false);
  j.Key("erase_counters").Open('[');
  for (const EraseCounter& counter : r.eraseCounters) {
    // left is kEraseLimit minus the count, and it goes negative once a counter is past the limit.
    j.Open('{')
        .Field("host", counter.host)
        .Field("port", counter.port)
        .Field("erase_counter", counter.count)
        .Field("limit", kEraseLimit)
        .Field("left", kEraseLimit - counter.count)
        .Field("seen", counter.seen)
        .Close('}');
  }
  j.Close(']');
  j.Field("operation", r.options.operation);
  j.Field("first_start", r.firstStart).Field("last_start", r.lastStart);
  j.Key("lines").Open('{');
  j.Field("read", r.lines)
      .Field("torn", r.tornLines)
      .Field("simulated_left_out", r.simulatedLeftOut)
      .Field("other_operations", r.otherOperations)
      .Field("outside_period", r.outsidePeriod);
  j.Close('}');
  j.Close('}');
  // A line feed follows the object.
  return j.Take() + "\n";
}

// Writes the sections in turn, each a title and a Table: the whole report, by image and by host
// when present, failures by step, by port, per hour, run time, and erase counters when there are
// any.
std::string ReportTable(const YieldReport& r) {
  std::string out;
  out += "Yield of " + r.options.operation + " runs";
  // The period appears only when a first start is known.
  if (!r.firstStart.empty()) out += ", " + r.firstStart + " .. " + r.lastStart;
  out += "\n";
  out += "  " + std::to_string(r.lines) + " lines read";
  // Left-out lines are mentioned only when there are some.
  if (r.tornLines > 0) out += ", " + std::to_string(r.tornLines) + " torn (skipped)";
  if (r.simulatedLeftOut > 0)
    out += ", " + std::to_string(r.simulatedLeftOut) + " simulated left out";
  if (r.otherOperations > 0)
    out += ", " + std::to_string(r.otherOperations) + " of other operations";
  if (r.outsidePeriod > 0) out += ", " + std::to_string(r.outsidePeriod) + " outside the period";
  out += "\n\n";

  std::vector<std::vector<std::string>> rows = {kFigureHeads, FigureRow("all", r.all)};
  out += Table(rows);

  if (r.byImage.size() > 0) {
    out += "\nBy image\n";
    rows = {kFigureHeads};
    for (const GroupFigures& g : r.byImage) {
      rows.push_back(
          FigureRow((g.name.empty() ? "-" : g.name) + " " + ShortSha(g.sha256), g.figures));
    }
    out += Table(rows);
  }
  if (r.byHost.size() > 0) {
    out += "\nBy host\n";
    rows = {kFigureHeads};
    for (const GroupFigures& g : r.byHost) {
      rows.push_back(FigureRow(g.name.empty() ? "-" : g.name, g.figures));
    }
    out += Table(rows);
  }

  out += "\nFailures by step\n";
  if (r.byStep.empty()) {
    out += "  none\n";
  } else {
    rows = {{"", "failures", "first differences"}};
    for (const StepFailures& step : r.byStep) {
      std::string addresses;
      for (const auto& [address, count] : step.addresses) {
        if (!addresses.empty()) addresses += ", ";
        // A step's first differences go into one cell as "address (count)", comma-separated.
        addresses += address + " (" + std::to_string(count) + ")";
      }
      rows.push_back({step.step, std::to_string(step.count), addresses});
    }
    out += Table(rows);
  }

  out += "\nBy port\n";
  rows = {{"", "runs", "passed", "failed", "yield", ""}};
  for (const PortFigures& port : r.byPort) {
    rows.push_back({port.port, std::to_string(port.runs), std::to_string(port.passed),
                    std::to_string(port.failed), Percent(port.Yield()),
                    port.farBelow ? "far below the others: check socket and cable" : ""});
  }
  out += Table(rows);

  out += "\nBoards per hour\n";
  rows = {{"", "passed", "failed"}};
  for (const HourFigures& hour : r.byHour) {
    rows.push_back({hour.hour, std::to_string(hour.passed), std::to_string(hour.failed)});
  }
  out += Table(rows);

  out += "\nRun time\n";
  // Median and 95th percentile in seconds, or - when they have no value.
  rows = {{"median", r.runTimes.median ? SecondsText(*r.runTimes.median) + " s" : "-"},
          {"95th percentile", r.runTimes.p95 ? SecondsText(*r.runTimes.p95) + " s" : "-"}};
  out += Table(rows);

  if (!r.eraseCounters.empty()) {
    out += "\nErase counters (limit " + std::to_string(kEraseLimit) + ")\n";
    rows = {{"", "count", "left", "seen"}};
    for (const EraseCounter& counter : r.eraseCounters) {
      // Each counter is named as host: port.
      rows.push_back({counter.host + ": " + counter.port, std::to_string(counter.count),
                      std::to_string(kEraseLimit - counter.count), counter.seen});
    }
    out += Table(rows);
  }
  return out;
}

}  // namespace kv218
