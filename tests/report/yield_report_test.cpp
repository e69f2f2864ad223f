// The yield report's figures from small hand-made records: what a supervisor reads off them
// must follow from the lines, whatever order, version or state the lines are in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "report/record_reader.h"
#include "report/report_output.h"
#include "report/yield_report.h"

namespace kv218 {
namespace {

// A record line as the tool writes it, the fields a report reads given.
struct Line {
  std::string start = "2026-12-10T08:00:00.000+01:00";
  std::string result = "succeeded";
  std::string port = "/dev/ttyUSB0";
  std::string step;     // failed_step
  std::string address;  // first_difference's address
  std::string serial;   // none: each run is a board
  std::string operation = "program";
  double duration = 20.0;
  bool simulated = false;
  std::string host = "line-1";
  Line& Start(std::string v) { return start = std::move(v), *this; }
  Line& Result(std::string v) { return result = std::move(v), *this; }
  Line& Port(std::string v) { return port = std::move(v), *this; }
  Line& Step(std::string v) { return step = std::move(v), *this; }
  Line& Address(std::string v) { return address = std::move(v), *this; }
  Line& Serial(std::string v) { return serial = std::move(v), *this; }
  Line& Operation(std::string v) { return operation = std::move(v), *this; }
  Line& Duration(double v) { return duration = v, *this; }
  Line& Host(std::string v) { return host = std::move(v), *this; }
  std::string Text() const {
    std::string t =
        "{\"start\":\"" + start + "\",\"end\":\"" + start +
        "\",\"duration_s\":" + std::to_string(duration) + ",\"operation\":\"" + operation +
        "\",\"port\":\"" + port +
        "\",\"hex_file\":\"/srv/fw/board.hex\",\"hex_sha256\":\"ab12\",\"target_type\":0,"
        "\"image_checksum\":\"1234\",\"config_checksum\":null,\"device_identity\":null,"
        "\"erase_counter\":null,\"result\":\"" +
        result + "\",\"failed_step\":" + (step.empty() ? "null" : "\"" + step + "\"") +
        ",\"failed_line\":null,\"first_difference\":" +
        (address.empty()
             ? "null"
             : "{\"address\":\"" + address + "\",\"file\":\"5E\",\"read\":\"4E\",\"count\":1}") +
        ",\"host\":\"" + host + "\",\"version\":\"1.0.0\",\"forced\":null";
    if (!serial.empty()) t += ",\"serial\":{\"value\":\"" + serial + "\",\"source\":\"operator\"}";
    if (simulated) t += ",\"simulated\":true";
    return t + "}\n";
  }
};

std::string At(int hour, int minute = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "2026-12-10T%02d:%02d:00.000+01:00", hour, minute);
  return text;
}

// The report of record text, read as kv218 report reads a file.
YieldReport ReportOf(const std::string& text, ReportOptions options = {}) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  YieldTally tally(options);
  RunLine run;
  std::string scratch;
  const std::string error = ReadLines(file, [&](const StreamLine& line) {
    if (line.text.empty()) return;
    if (!line.tooLong && ReadRunLine(line.text, run, scratch)) {
      tally.Add(run);
    } else {
      tally.AddTorn();
    }
  });
  std::fclose(file);
  EXPECT_EQ(error, "");
  return tally.Finish();
}

std::string Lines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.Text();
  return text;
}

constexpr char kVerifyStep[] = "5. Verify Program Memory";

struct FiguresCase {
  std::string name;
  std::string record;
  std::int64_t runs, passed, failed, interrupted, notStarted, torn;
  std::optional<double> firstPass, final;
};

std::vector<FiguresCase> FiguresCases() {
  std::vector<FiguresCase> cases;
  {
    std::vector<Line> lines(4);
    for (int i = 0; i < 4; ++i) lines[i].start = At(8, i);
    cases.push_back({"AllPassed", Lines(lines), 4, 4, 0, 0, 0, 0, 1.0, 1.0});
  }
  {
    // S1 fails, then passes on its retry; S2 passes; S3 fails twice. The retry's line comes
    // first in the file (another station's file read first): its time decides, not its place.
    std::vector<Line> lines(5);
    lines[0] = Line().Start(At(9, 5)).Serial("S1");
    lines[1] = Line().Start(At(9, 0)).Result("failed").Step(kVerifyStep).Serial("S1");
    lines[2] = Line().Start(At(9, 1)).Serial("S2");
    lines[3] = Line().Start(At(9, 2)).Result("failed").Step(kVerifyStep).Serial("S3");
    lines[4] = Line().Start(At(9, 3)).Result("time-out").Serial("S3");
    cases.push_back({"RetriedBoardsWithSerials", Lines(lines), 5, 2, 1, 0, 0, 0, 1.0 / 3, 2.0 / 3});
  }
  {
    // Interrupted runs and attempts that never started make no board.
    std::vector<Line> lines(5);
    lines[1].result = "interrupted";
    lines[2].result = "interrupted";
    lines[3].result = "not-started";
    lines[4].result = "failed";
    cases.push_back({"InterruptedAndNotStarted", Lines(lines), 4, 1, 1, 2, 1, 0, 0.5, 0.5});
  }
  {
    // An older version's lines: no operation, duration, host, digest, forced or version.
    const std::string older =
        "{\"start\":\"2026-11-02T10:00:00.000+01:00\",\"end\":\"2026-11-02T10:00:21.000+01:00\","
        "\"port\":\"\\\\\\\\.\\\\COM1\",\"hex_file\":\"C:\\\\fw\\\\a.hex\",\"target_type\":0,"
        "\"result\":\"succeeded\",\"failed_step\":null}\n"
        "{\"start\":\"2026-11-02T10:01:00.000+01:00\",\"end\":\"2026-11-02T10:01:05.000+01:00\","
        "\"port\":\"\\\\\\\\.\\\\COM1\",\"hex_file\":\"C:\\\\fw\\\\a.hex\",\"target_type\":0,"
        "\"result\":\"failed\",\"failed_step\":\"1. Reading Device ID\"}\n";
    cases.push_back({"OlderLines", older, 2, 1, 1, 0, 0, 0, 0.5, 0.5});
  }
  {
    // A crash cut the last line short; the lines before it count.
    std::string text = Lines(std::vector<Line>(3));
    text += Line{}.Text().substr(0, 90);
    cases.push_back({"TornLastLine", text, 3, 3, 0, 0, 0, 1, 1.0, 1.0});
  }
  {
    // Simulated runs are no boards; lines of other operations are not counted.
    std::vector<Line> lines(4);
    lines[1].simulated = true;
    lines[2].simulated = true;
    lines[3].operation = "store";
    cases.push_back({"SimulatedAndOtherOperations", Lines(lines), 1, 1, 0, 0, 0, 0, 1.0, 1.0});
  }
  { cases.push_back({"Empty", "", 0, 0, 0, 0, 0, 0, std::nullopt, std::nullopt}); }
  return cases;
}

class Figures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(Figures, CountsBoardsAndYields) {
  const FiguresCase& c = GetParam();
  const YieldReport report = ReportOf(c.record);
  EXPECT_EQ(report.all.runs, c.runs);
  EXPECT_EQ(report.all.passed, c.passed);
  EXPECT_EQ(report.all.failedBoards, c.failed);
  EXPECT_EQ(report.all.interrupted, c.interrupted);
  EXPECT_EQ(report.all.notStarted, c.notStarted);
  EXPECT_EQ(report.tornLines, c.torn);
  ASSERT_EQ(report.all.FirstPassYield().has_value(), c.firstPass.has_value());
  if (c.firstPass) {
    EXPECT_DOUBLE_EQ(*report.all.FirstPassYield(), *c.firstPass);
  }
  if (c.final) {
    EXPECT_DOUBLE_EQ(*report.all.FinalYield(), *c.final);
  }
}

INSTANTIATE_TEST_SUITE_P(HandMadeRecords, Figures, ::testing::ValuesIn(FiguresCases()),
                         [](const auto& tested) { return tested.param.name; });

// Four ports, the third with a bad socket: named far below the others, and its verification
// failures lead the Pareto with their most frequent address first.
TEST(YieldReport, NamesThePortFarBelowTheOthersAndSortsTheFailures) {
  std::vector<Line> lines;
  for (int port = 0; port < 4; ++port) {
    for (int i = 0; i < 10; ++i) {
      Line line = Line().Start(At(10 + i / 5, i)).Port("/dev/ttyUSB" + std::to_string(port));
      if (port == 2 && i < 6) {
        line.result = "failed";
        line.step = kVerifyStep;
        line.address = i < 4 ? "0x048D" : "0x0100";
      }
      lines.push_back(line);
    }
  }
  lines.push_back(
      Line().Start(At(12)).Result("failed").Port("/dev/ttyUSB0").Step("1. Reading Device ID"));
  const YieldReport report = ReportOf(Lines(lines));

  ASSERT_EQ(report.byPort.size(), 4u);
  for (const PortFigures& port : report.byPort) {
    EXPECT_EQ(port.farBelow, port.port == "/dev/ttyUSB2") << port.port;
  }
  EXPECT_EQ(report.byPort[2].runs, 10);
  EXPECT_EQ(report.byPort[2].failed, 6);

  ASSERT_EQ(report.byStep.size(), 2u);
  EXPECT_EQ(report.byStep[0].step, kVerifyStep);
  EXPECT_EQ(report.byStep[0].count, 6);
  ASSERT_EQ(report.byStep[0].addresses.size(), 2u);
  EXPECT_EQ(report.byStep[0].addresses[0], (std::pair<std::string, std::int64_t>{"0x048D", 4}));
  EXPECT_EQ(report.byStep[0].addresses[1], (std::pair<std::string, std::int64_t>{"0x0100", 2}));
  EXPECT_EQ(report.byStep[1].count, 1);
}

// Equal ports, or too few runs to tell, name none.
TEST(YieldReport, NamesNoPortWhenTheDifferenceMayBeChance) {
  std::vector<Line> lines;
  for (int port = 0; port < 3; ++port) {
    for (int i = 0; i < 4; ++i) {
      Line line = Line().Start(At(8, i)).Port("P" + std::to_string(port));
      if (port == 1 && i < 2) line.result = "failed";  // two of four: few runs
      lines.push_back(line);
    }
  }
  for (const PortFigures& port : ReportOf(Lines(lines)).byPort) EXPECT_FALSE(port.farBelow);
}

// Every hour of the period, the empty ones too, from the records of two stations whose
// lines overlap in time; the period's bounds are local times.
TEST(YieldReport, CountsEveryHourOfThePeriodAcrossOverlappingFiles) {
  const std::string a = Lines(
      {Line().Start(At(7, 50)), Line().Start(At(8, 10)).Result("failed"), Line().Start(At(11, 5))});
  const std::string b = Lines({Line().Start(At(8, 20)).Host("line-2"),
                               Line().Start(At(7, 55)).Result("time-out").Host("line-2")});
  const YieldReport report = ReportOf(a + b);
  ASSERT_EQ(report.byHour.size(), 5u);
  const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> expected = {
      {"2026-12-10T07", 1, 1},
      {"2026-12-10T08", 1, 1},
      {"2026-12-10T09", 0, 0},
      {"2026-12-10T10", 0, 0},
      {"2026-12-10T11", 1, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report.byHour[i].hour, std::get<0>(expected[i]));
    EXPECT_EQ(report.byHour[i].passed, std::get<1>(expected[i]));
    EXPECT_EQ(report.byHour[i].failed, std::get<2>(expected[i]));
  }
  ASSERT_EQ(report.byHost.size(), 2u);
  EXPECT_EQ(report.firstStart, At(7, 50));
  EXPECT_EQ(report.lastStart, At(11, 5));

  ReportOptions morning;
  morning.since = InstantOf("2026-12-10T08:00:00+01:00");
  morning.until = InstantOf("2026-12-10T09:00:00+01:00");
  const YieldReport part = ReportOf(a + b, morning);
  EXPECT_EQ(part.all.runs, 2);
  EXPECT_EQ(part.outsidePeriod, 3);
}

TEST(YieldReport, RunTimesAndEraseCounters) {
  std::vector<Line> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back(Line().Start(At(9, i)).Duration(i * 1.0));
  std::string text = Lines(lines);
  // Store runs tell the programmer's erase counter: the latest one counts.
  Line store = Line().Start(At(7)).Operation("store");
  std::string storeLine = store.Text();
  storeLine.replace(storeLine.find("\"erase_counter\":null"), 20, "\"erase_counter\":99990");
  text += storeLine;
  store.start = At(6);
  storeLine = store.Text();
  storeLine.replace(storeLine.find("\"erase_counter\":null"), 20, "\"erase_counter\":99000");
  text += storeLine;

  const YieldReport report = ReportOf(text);
  ASSERT_TRUE(report.runTimes.median.has_value());
  EXPECT_DOUBLE_EQ(*report.runTimes.median, 10.5);
  EXPECT_DOUBLE_EQ(*report.runTimes.p95, 19.0);
  std::int64_t binned = 0;
  for (const std::int64_t n : report.runTimes.bins) binned += n;
  EXPECT_EQ(binned, 20);
  ASSERT_EQ(report.eraseCounters.size(), 1u);
  EXPECT_EQ(report.eraseCounters[0].count, 99990);
  EXPECT_EQ(report.otherOperations, 2);
}

// The JSON's top level has what scripts rely on, fractions 0..1.
TEST(YieldReport, JsonHasTheTopLevelFigures) {
  std::vector<Line> lines(4);
  lines[3].result = "failed";
  lines[3].step = kVerifyStep;
  const std::string json = ReportJson(ReportOf(Lines(lines)));
  for (const char* field :
       {"\"runs\":4,", "\"passed\":3,", "\"failed\":1,", "\"interrupted\":0,", "\"not_started\":0,",
        "\"first_pass_yield\":0.7500,", "\"final_yield\":0.7500,",
        "\"by_step\":[{\"step\":\"5. Verify Program Memory\",\"count\":1,",
        "\"by_port\":[{\"port\":\"/dev/ttyUSB0\",\"runs\":4,\"passed\":3,\"failed\":1,",
        "\"by_hour\":[{\"hour\":\"2026-12-10T08\",\"passed\":3,\"failed\":1}]"}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
  }
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

}  // namespace
}  // namespace kv218
