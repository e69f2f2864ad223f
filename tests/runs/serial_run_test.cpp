// A board's own number in the program and verify runs, against the simulated programmer
// in-process: taken before the first frame, stamped into that run's image only, written and
// read back at its place, and settled before the closing line.

#include "runs/board_serial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runs/read_only_sessions.h"
#include "test_hex.h"
#include "testkit/sequence_fixture.h"

namespace kv218 {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RunLines;
using testing::SequenceFixture;
using testing::TempFolder;

// Numbers from a counter, every outcome noted with how many log lines stood before it.
class Tally final : public BoardNumbers {
 public:
  Tally(const RecordingWindow& window, int width, SerialFormat format)
      : window_(window), width_(width), format_(format) {}

  std::optional<BoardNumber> Take(std::string& refusal) override {
    if (left == 0) {
      refusal = "No serial number left: last 1009 used (10 programmed, 0 void, 0 released)";
      return std::nullopt;
    }
    --left;
    BoardNumber number;
    number.number = next;
    number.text = std::to_string(next);
    number.bytes = *EncodeSerial(next++, width_, format_);
    return number;
  }
  std::optional<std::string> Settle(SerialOutcome outcome, std::string_view reason) override {
    settled.push_back({outcome, std::string(reason), window_.log.size()});
    return std::nullopt;
  }

  struct Settled {
    SerialOutcome outcome;
    std::string reason;
    std::size_t logLines;  // the lines logged before it
  };
  std::vector<Settled> settled;
  std::uint64_t next = 1000;
  int left = 10;

 private:
  const RecordingWindow& window_;
  int width_;
  SerialFormat format_;
};

// The bytes the simulated target holds at HEX-file addresses address.. (type 0: four file bytes
// a 24-bit word, the fourth its pad, read back as 0).
std::vector<std::uint8_t> TargetBytes(const SequenceFixture& bench, int type, std::int64_t address,
                                      int width) {
  const sim::TargetMemory& target = bench.model->Memory().target;
  std::vector<std::uint8_t> bytes;
  for (std::int64_t a = address; a < address + width; ++a) {
    if (type == 0) {
      const std::uint32_t word = target.words24[static_cast<std::size_t>(a / 4)];
      bytes.push_back(static_cast<std::uint8_t>(a % 4 == 3 ? 0u : word >> (8 * (a % 4))));
    } else {
      bytes.push_back(
          target.memory16[static_cast<std::size_t>(type - 1)][static_cast<std::size_t>(a)]);
    }
  }
  return bytes;
}

class SerialRunTest : public ::testing::Test {
 protected:
  // A program run on type with a serial of width bytes in format at address.
  RunOutcome Program(SequenceFixture& bench, Tally& tally, int type, std::int64_t address,
                     int width, const std::string& format = "le") {
    plan = SerialPlan{address, width, format, &tally};
    bench.run.serial = &plan;
    return bench.Program(type, Files(type));
  }
  std::string Files(int type) {
    const std::string name = "type" + std::to_string(type) + ".hex";
    return folder.Write(name, testing::SmallHex(type));
  }

  TempFolder folder;
  SerialPlan plan;
};

struct PlaceCase {
  int type;
  std::int64_t address;
  int width;
  SerialFormat format;
  std::string line;
};

TEST_F(SerialRunTest, StampedBytesAreWrittenAndReadBackAtTheirPlace) {
  const PlaceCase cases[] = {
      {0, 0x01F000, 3, SerialFormat::Le, "Serial 1000 (0x0003E8) at 0x01F000"},
      {0, 0x000104, 2, SerialFormat::Bcd, "Serial 1000 (0x03E8) at 0x000104"},
      {1, 0x1000, 4, SerialFormat::Be, "Serial 1000 (0x000003E8) at 0x001000"},
      {1, 0x7C01, 6, SerialFormat::Ascii, "Serial 1000 (0x0000000003E8) at 0x007C01"},
      {2, 0x7FF0, 8, SerialFormat::Le, "Serial 1000 (0x00000000000003E8) at 0x007FF0"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.line + " on type " + std::to_string(c.type));
    SequenceFixture bench;
    Tally tally(bench.window, c.width, c.format);
    EXPECT_EQ(
        Program(bench, tally, c.type, c.address, c.width, std::string(SerialFormatName(c.format))),
        RunOutcome::Succeeded);
    const auto expected = *EncodeSerial(1000, c.width, c.format);
    EXPECT_EQ(TargetBytes(bench, c.type, c.address, c.width),
              std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.begin() + c.width));
    // Its own line before the run's steps, and programmed before the closing line.
    const auto lines = RunLines(bench);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[2], "PROGRAMMING TARGET ... (T)");
    ASSERT_EQ(tally.settled.size(), 1u);
    EXPECT_EQ(tally.settled[0].outcome, SerialOutcome::Programmed);
    EXPECT_EQ(tally.settled[0].logLines, bench.window.log.size() - 1);
    EXPECT_EQ(bench.Log().back(), "PROGRAMMING SUCCEEDED. (T)");
  }
}

TEST_F(SerialRunTest, OnlyTheRunsImageCarriesTheNumber) {
  SequenceFixture bench;
  Tally tally(bench.window, 3, SerialFormat::Le);
  ASSERT_EQ(Program(bench, tally, 0, 0x000100, 3), RunOutcome::Succeeded);
  ASSERT_EQ(Program(bench, tally, 0, 0x000100, 3), RunOutcome::Succeeded);
  // The second board has its own number: the first run's stamp did not stay in the image.
  EXPECT_THAT(TargetBytes(bench, 0, 0x000100, 3), ElementsAre(0xE9, 0x03, 0x00));
  bench.run.serial = nullptr;
  ASSERT_EQ(bench.Program(0, Files(0)), RunOutcome::Succeeded);
  EXPECT_THAT(TargetBytes(bench, 0, 0x000100, 3), ElementsAre(0xFF, 0xFF, 0xFF));
}

struct FailureCase {
  std::string fault;
  RunOutcome outcome;
  SerialOutcome serial;
  std::string reason;
};

TEST_F(SerialRunTest, FailureVoidsAfterAWriteAndReleasesBeforeIt) {
  const FailureCase cases[] = {
      {"corrupt-readback", RunOutcome::Failed, SerialOutcome::Void,
       "verification failed at 5. Verify Program Memory"},
      {"bad-identity", RunOutcome::Failed, SerialOutcome::Released, "identity mismatch"},
      {"silent-at=RI", RunOutcome::TimedOut, SerialOutcome::Released,
       "time-out during 1. Reading Device ID"},
      {"silent-at=E", RunOutcome::TimedOut, SerialOutcome::Void, "time-out during 2. Bulk Erasing"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.fault);
    SequenceFixture bench({c.fault});
    Tally tally(bench.window, 4, SerialFormat::Le);
    EXPECT_EQ(Program(bench, tally, 1, 0x1000, 4), c.outcome);
    ASSERT_EQ(tally.settled.size(), 1u);
    EXPECT_EQ(tally.settled[0].outcome, c.serial);
    EXPECT_EQ(tally.settled[0].reason, c.reason);
    // Settled and said before the closing line.
    const std::string said =
        c.serial == SerialOutcome::Void
            ? "<<WARNING>> Serial 1000 is void (" + c.reason +
                  "): it may be on this board and is never given again"
            : "Serial 1000 released (" + c.reason + "): the next board gets it";
    ASSERT_GE(bench.window.log.size(), 2u);
    EXPECT_EQ(bench.window.log[tally.settled[0].logLines], said);
    EXPECT_EQ(bench.Log().back(), "PROGRAMMING FAILED. (T)");
  }
}

TEST_F(SerialRunTest, InterruptedAfterTheEraseIsVoid) {
  SequenceFixture bench;
  Tally tally(bench.window, 4, SerialFormat::Le);
  bench.OnFrame([&bench](const sim::Frame& frame) {
    if (frame.command == sim::Command::BulkErase) bench.control.closeRequested = true;
  });
  EXPECT_EQ(Program(bench, tally, 2, 0x1000, 4), RunOutcome::Interrupted);
  ASSERT_EQ(tally.settled.size(), 1u);
  EXPECT_EQ(tally.settled[0].outcome, SerialOutcome::Void);
  EXPECT_EQ(tally.settled[0].reason, "interrupted during 2. Bulk Erasing");
}

TEST_F(SerialRunTest, RefusedBeforeAnythingIsSent) {
  {  // type 1's protected rows: the number could never be verified
    SequenceFixture bench;
    Tally tally(bench.window, 4, SerialFormat::Le);
    EXPECT_EQ(Program(bench, tally, 1, 0x7400, 4), RunOutcome::Refused);
    EXPECT_TRUE(bench.Received().empty());
    EXPECT_EQ(tally.left, 10);  // no number taken
    ASSERT_EQ(bench.window.errors.size(), 1u);
    EXPECT_THAT(bench.window.errors[0], HasSubstr("protected rows"));
    EXPECT_FALSE(bench.loop.TickTimerOn());
  }
  {  // the last number used
    SequenceFixture bench;
    Tally tally(bench.window, 4, SerialFormat::Le);
    tally.left = 0;
    EXPECT_EQ(Program(bench, tally, 1, 0x1000, 4), RunOutcome::Refused);
    EXPECT_TRUE(bench.Received().empty());
    EXPECT_THAT(bench.window.errors, ElementsAre(HasSubstr("No serial number left: last 1009")));
    EXPECT_TRUE(tally.settled.empty());
  }
}

TEST_F(SerialRunTest, VerifyChecksTheBoardAgainstTheNumberNamed) {
  SequenceFixture bench;
  Tally tally(bench.window, 4, SerialFormat::Le);
  ASSERT_EQ(Program(bench, tally, 2, 0x2000, 4), RunOutcome::Succeeded);
  for (std::uint64_t value : {1000u, 1001u}) {
    SCOPED_TRACE(value);
    CheckedNumber checked(
        BoardNumber{*EncodeSerial(value, 4, SerialFormat::Le), std::to_string(value), value});
    SerialPlan verify{0x2000, 4, "le", &checked};
    bench.run.serial = &verify;
    bench.window.log.clear();
    const RunOutcome outcome = bench.Run(&RunVerifyTarget, 2, Files(2));
    EXPECT_EQ(outcome, value == 1000 ? RunOutcome::Succeeded : RunOutcome::Failed);
    if (value == 1001) {  // the first difference names the serial's own byte
      EXPECT_THAT(bench.window.log,
                  Contains(HasSubstr("First difference at 0x2000: file E9, read E8")));
    }
    // Nothing said of an outcome: a verification accounts for no number.
    EXPECT_THAT(bench.window.log, ::testing::Not(Contains(HasSubstr("void"))));
  }
}

}  // namespace
}  // namespace kv218
