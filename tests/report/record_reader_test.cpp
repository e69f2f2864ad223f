// Reading record lines back: escapes, unknown and nested fields, wrong kinds of values, and
// lines that are not whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "report/record_reader.h"

namespace kv218 {
namespace {

TEST(RecordReader, ReadsTheFieldsAndPassesOverTheRest) {
  const std::string line =
      R"({"start":"2026-12-10T14:05:09.123+01:00","end":null,"duration_s":12.5,)"
      R"("operation":"program","port":"\\\\.\\COM3","hex_file":"C:\\fw\\b\u00e4r.hex",)"
      R"("forced":["no data records"],"nested":{"a":[1,{"b":"}"}]},"erase_counter":7,)"
      R"("result":"failed","failed_step":"5. Verify \"Program\" Memory",)"
      R"("first_difference":{"address":"0x048D","file":"5E","read":"4E","count":1},)"
      R"("serial":{"value":"SN-1"},"simulated":true,"host":"h\ud83d\ude00"})";
  RunLine run;
  std::string scratch;
  ASSERT_TRUE(ReadRunLine(line, run, scratch));
  EXPECT_EQ(run.start, "2026-12-10T14:05:09.123+01:00");
  EXPECT_EQ(run.end, "");
  EXPECT_EQ(run.durationSeconds, 12.5);
  EXPECT_EQ(run.port, "\\\\.\\COM3");
  EXPECT_EQ(run.hexFile, "C:\\fw\\b\xC3\xA4r.hex");
  EXPECT_EQ(run.eraseCounter, 7);
  EXPECT_EQ(run.result, "failed");
  EXPECT_EQ(run.failedStep, "5. Verify \"Program\" Memory");
  EXPECT_EQ(run.differenceAddress, "0x048D");
  EXPECT_EQ(run.serial, "SN-1");
  EXPECT_TRUE(run.simulated);
  EXPECT_EQ(run.host, "h\xF0\x9F\x98\x80");
}

TEST(RecordReader, RefusesWhatIsNoWholeRecord) {
  RunLine run;
  std::string scratch;
  for (const char* line : {"", "{", R"({"start":"2026-12-10T14:05)", R"({"result":"succeeded")",
                           R"({"result":"succeeded"} x)", R"({"port":"a"})", "[1,2]",
                           R"({"result":"succeeded","x":tru})", R"({"result":5})"}) {
    EXPECT_FALSE(ReadRunLine(line, run, scratch)) << line;
  }
  // A field of the wrong kind is left out, the line still counts.
  ASSERT_TRUE(ReadRunLine(R"({"result":"succeeded","port":5,"duration_s":"x"})", run, scratch));
  EXPECT_EQ(run.port, "");
  EXPECT_FALSE(run.durationSeconds);
}

TEST(RecordReader, InstantsOfRecordTimes) {
  EXPECT_EQ(InstantOf("1970-01-01T00:00:00.000+00:00"), 0);
  EXPECT_EQ(InstantOf("2026-12-10T14:05:09.123+01:00"), InstantOf("2026-12-10T13:05:09.123Z"));
  EXPECT_EQ(*InstantOf("2026-12-10T14:05:09.123-02:30") - *InstantOf("2026-12-10T14:05:09.123Z"),
            (2 * 60 + 30) * 60'000);
  EXPECT_FALSE(InstantOf("2026-13-10T14:05:09"));
  EXPECT_FALSE(InstantOf("yesterday"));
}

// Lines longer than the reader's buffer, a last line without its line feed, and lines that
// straddle the buffer's pieces all come out as they are in the stream.
TEST(RecordReader, SplitsAStreamIntoItsLines) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back(
        std::string(static_cast<std::size_t>(i % 997), static_cast<char>('a' + i % 26)));
    text += expected.back() + "\n";
  }
  text += std::string(3 << 20, 'x') + "\n";  // too long: one line that does not read
  text += "last";
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  std::vector<std::string> seen;
  int tooLong = 0;
  bool lastMarked = false;
  ReadLines(file, [&](const StreamLine& line) {
    if (line.tooLong) {
      ++tooLong;
      return;
    }
    seen.emplace_back(line.text);
    lastMarked = line.last;
  });
  std::fclose(file);
  EXPECT_EQ(tooLong, 1);
  ASSERT_EQ(seen.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(seen[i], expected[i]) << i;
  EXPECT_EQ(seen.back(), "last");
  EXPECT_TRUE(lastMarked);
}

}  // namespace
}  // namespace kv218
