// The record of runs read back and summed up, from any bytes: every line is either a record or
// counted as one that does not read, the texts read lie inside the line or its scratch, and
// the figures add up. The table, the JSON and the page are made from whatever was read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/record_reader.h"
#include "report/report_output.h"
#include "report/yield_report.h"

namespace {

bool Inside(std::string_view text, std::string_view line, const std::string& scratch) {
  if (text.empty()) return true;
  const auto within = [&text](const char* begin, std::size_t size) {
    return text.data() >= begin && text.data() + text.size() <= begin + size;
  };
  return within(line.data(), line.size()) || within(scratch.data(), scratch.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);

  kv218::ReportOptions options;
  options.includeSimulated = size % 2 == 0;
  kv218::YieldTally tally(options);
  kv218::RunLine run;
  std::string scratch;
  std::int64_t lines = 0;
  std::int64_t records = 0;
  kv218::ReadLines(file, [&](const kv218::StreamLine& line) {
    if (line.text.empty()) return;
    ++lines;
    if (!line.tooLong && kv218::ReadRunLine(line.text, run, scratch)) {
      ++records;
      for (const std::string_view field :
           {run.start, run.end, run.operation, run.port, run.hexFile, run.hexSha256, run.result,
            run.failedStep, run.failedLine, run.differenceAddress, run.host, run.serial,
            run.reason}) {
        if (!Inside(field, line.text, scratch)) std::abort();
      }
      if (run.result.empty()) std::abort();
      tally.Add(run);
    } else {
      tally.AddTorn();
    }
  });
  std::fclose(file);

  const kv218::YieldReport report = tally.Finish();
  if (report.lines != lines || report.tornLines != lines - records) std::abort();
  const kv218::YieldFigures& all = report.all;
  if (all.passed + all.failedBoards != all.boards || all.passedFirstTime > all.passed ||
      all.succeeded + all.failed + all.interrupted != all.runs) {
    std::abort();
  }
  std::int64_t hourly = 0;
  for (const kv218::HourFigures& hour : report.byHour) hourly += hour.passed + hour.failed;
  if (hourly > all.succeeded + all.failed) std::abort();
  const std::string json = kv218::ReportJson(report);
  if (json.empty() || json.front() != '{') std::abort();
  kv218::ReportTable(report);
  kv218::ReportPage(report);
  return 0;
}
