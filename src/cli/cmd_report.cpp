/*
 * Registers the report subcommand, whose callback parses --since and --until into local instants
 * and falls back to the settings' record file when no record is named. It feeds every line of each
 * record into one YieldTally and prints the finished report as a table or JSON, after writing the
 * HTML page when one is asked for.
 */
#include "cli/cmd_report.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ground/platform.h"
#include "ground/shown_text.h"
#include "record/record_location.h"
#include "report/record_reader.h"
#include "report/report_output.h"
#include "report/yield_report.h"
#include "settings/settings.h"

namespace kv218::cli {
namespace {

struct ReportArguments {
  std::vector<std::string> records;
  bool json = false;
  std::string html;
  std::string since;
  std::string until;
  std::string operation = "program";
  bool includeSimulated = false;
};

// Reads one record into the tally; false after a message when it cannot be read.
bool ReadRecord(const std::string& name, YieldTally& tally) {
  // "-" names standard input, which is read like a file but never closed here.
  const bool standardInput = name == "-";
  std::FILE* stream = standardInput ? stdin : OpenFile(name, "rb");
  if (stream == nullptr) {
    std::cerr << "kv218 report: cannot open " << ShownText(name) << ": " << LastErrorText() << '\n';
    return false;
  }
  RunLine run;
  std::string scratch;
  const std::string error = ReadLines(stream, [&](const StreamLine& line) {
    // Blank lines, including a lone carriage return left by CRLF line endings, are skipped without
    // counting as torn.
    if (line.text.empty() || line.text == "\r") return;
    // A line cut short by the reader's length limit is never parsed and counts as torn, like a
    // line ReadRunLine rejects.
    if (!line.tooLong && ReadRunLine(line.text, run, scratch)) {
      tally.Add(run);
    } else {
      tally.AddTorn();
    }
  });
  if (!standardInput) std::fclose(stream);
  if (!error.empty()) {
    std::cerr << "kv218 report: cannot read " << ShownText(name) << ": " << error << '\n';
    return false;
  }
  return true;
}

int RunReport(const CommonOptions& common, const ReportArguments& args) {
  ReportOptions options;
  options.operation = args.operation;
  options.includeSimulated = args.includeSimulated;
  // Both bounds go through one loop: an empty text leaves its bound unset, and anything
  // LocalInstantOf cannot parse is a usage error.
  for (const auto& [text, bound] :
       {std::pair{&args.since, &options.since}, std::pair{&args.until, &options.until}}) {
    if (text->empty()) continue;
    *bound = LocalInstantOf(*text);
    if (!*bound) {
      std::cerr << "kv218 report: '" << ShownText(*text)
                << "' is no local date and time (2026-12-10T14:00 or 2026-12-10)\n";
      return kExitUsage;
    }
  }
  std::vector<std::string> records = args.records;
  if (records.empty()) {
    const Settings settings = ReadSettings(SettingsPathOf(common));
    // An empty path is taken to mean the settings keep no record, so the records must be named.
    const std::string path = RecordFileFor(settings.RecordFile, SystemRecordEnvironment());
    if (path.empty()) {
      std::cerr << "kv218 report: no record is kept (FILE=off in the settings file's [RECORD]); "
                   "name the record files\n";
      return kExitUsage;
    }
    records.push_back(path);
  }
  YieldTally tally(options);
  for (const std::string& name : records) {
    // The first record that fails stops the command with nothing printed, even when earlier
    // records were already tallied.
    if (!ReadRecord(name, tally)) return kExitUsage;
  }
  const YieldReport report = tally.Finish();
  if (!args.html.empty()) {
    ReplacementFile page(args.html);
    // The page goes through a ReplacementFile and Commit; a failure here ends the command before
    // the table or JSON is printed.
    if (!page.IsOpen() || !page.Write(ReportPage(report)) || !page.Commit()) {
      std::cerr << "kv218 report: Unable to write to " << ShownText(args.html) << ": "
                << page.Error() << '\n';
      return kExitFailure;
    }
  }
  std::cout << (args.json ? ReportJson(report) : ReportTable(report));
  std::cout.flush();
  // The stream's state after flushing decides the exit code, so output that could not be written
  // fails the command.
  return std::cout ? kExitOk : kExitFailure;
}

}  // namespace

void AddReportCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
  auto args = std::make_shared<ReportArguments>();
  CLI::App* command = app.add_subcommand(
      "report",
      "A shift's figures from the record of runs: runs, boards passed and failed, first-pass "
      "and final yield, failures by step, ports, boards per hour, run times, erase counters");
  command
      ->add_option("RECORD", args->records,
                   "Record files (- for standard input; default: the record the runs write to)")
      ->type_name("RECORD...");
  command->add_flag("--json", args->json, "One JSON object for scripts instead of the table");
  command->add_option("--html", args->html, "Also write the figures as one self-contained page")
      ->type_name("OUT.html");
  command->add_option("--since", args->since, "Only runs that began at or after this local time")
      ->type_name("YYYY-MM-DD[THH:MM]");
  command->add_option("--until", args->until, "Only runs that began before this local time")
      ->type_name("YYYY-MM-DD[THH:MM]");
  command
      ->add_option("--operation", args->operation, "The runs the figures are of (default: program)")
      ->check(CLI::IsMember(
          {"program", "store", "verify", "verify-flash", "read", "read-flash", "standalone"}));
  command->add_flag("--include-simulated", args->includeSimulated,
                    "Count runs with a simulated programmer too");
  command->callback([args, &common, &exitCode] { exitCode = RunReport(common, *args); });
}

}  // namespace kv218::cli
