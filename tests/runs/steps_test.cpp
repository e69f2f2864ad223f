// The runs' steps, each a plain loop of frame, reply, gauge and next frame: whole block
// transfers of the real frame builders and reply decoding, driven by the runs, against a small
// programmer in the test that keeps what it is sent and answers every frame.

#include "runs/steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/target_types.h"
#include "step_harness.h"

namespace kv218 {
namespace {

using test::B;
using test::Bytes;
using test::Lead;
using test::operator+;
using test::Starts;
using test::StepHarness;
using Lines = std::vector<std::string>;

// The programmer's side of the program-memory and flash conversations.
class FakeProgrammer {
 public:
  // The reply to one frame (empty: none).
  Bytes Answer(const Bytes& frame) {
    log.push_back(Kind(frame));
    if (Starts(frame, "WDS")) return Lead("WDS");
    if (Starts(frame, "WDD")) return WriteWords(frame);
    if (Starts(frame, "RDS") || Starts(frame, "RDE")) return Lead(log.back());
    if (Starts(frame, "RDC")) return SetAddress(frame);
    if (Starts(frame, "RDD")) return ReadWords();
    for (std::string family : {"8", "9"}) {
      if (Starts(frame, family + "WS")) return Lead(family + "WS");
      if (Starts(frame, family + "WD")) return WriteRows(frame, family);
      if (Starts(frame, family + "RDS")) {
        rowCursor = 0;
        return Lead(family + "RDS");
      }
      if (Starts(frame, family + "RDD")) return ReadRows(family);
    }
    if (Starts(frame, "FWD")) {
      flash.insert(flash.end(), frame.begin() + 4, frame.end());
      return Lead("FWD");
    }
    if (Starts(frame, "FRD")) return ReadFlash(frame[4]);
    return {};
  }

  std::vector<std::uint32_t> words;      // type-0 program memory, one 24-bit word each
  std::vector<std::uint8_t> bytes16;     // types 1 and 2 program memory
  std::vector<std::uint8_t> flash;       // the programmer's own flash
  std::vector<std::size_t> writeRows;    // rows in each program data block received
  std::vector<std::uint32_t> addresses;  // every set-address request
  std::vector<std::string> log;          // the kind of every frame received
  std::size_t flashReadBytes = 2048;
  std::size_t shortBlock = SIZE_MAX;  // this read-back data reply is cut after 10 groups

 private:
  static std::string Kind(const Bytes& frame) {
    std::string kind;
    for (std::size_t i = 1; i < frame.size() && i < 5; ++i) {
      const char c = static_cast<char>(frame[i]);
      if (c < '0' || c > 'Z') break;
      kind.push_back(c);
    }
    return kind;
  }

  Bytes WriteWords(const Bytes& frame) {
    writeRows.push_back((frame.size() - 4) / 12);
    for (std::size_t i = 4; i + 3 <= frame.size(); i += 3) {
      words.push_back(std::uint32_t{frame[i]} << 16 | std::uint32_t{frame[i + 1]} << 8 |
                      frame[i + 2]);
    }
    return Lead("WDD");
  }

  Bytes SetAddress(const Bytes& frame) {
    const std::uint32_t address =
        std::uint32_t{frame[4]} << 16 | std::uint32_t{frame[5]} << 8 | frame[6];
    addresses.push_back(address);
    wordCursor = address / 2;  // two address units per word
    return Lead("RDC");
  }

  Bytes ReadWords() {
    Bytes reply = Lead("RDD");
    const std::size_t groups = dataReplies++ == shortBlock ? 10 : 256;
    for (std::size_t w = 0; w < groups * 4; ++w, ++wordCursor) {
      const std::uint32_t word = wordCursor < words.size() ? words[wordCursor] : 0xFFFFFF;
      reply.push_back(static_cast<std::uint8_t>(word));
      reply.push_back(static_cast<std::uint8_t>(word >> 8));
      reply.push_back(static_cast<std::uint8_t>(word >> 16));
    }
    wordCursor += 1024 - groups * 4;
    return reply;
  }

  Bytes WriteRows(const Bytes& frame, const std::string& family) {
    writeRows.push_back((frame.size() - 4) / 16);
    bytes16.insert(bytes16.end(), frame.begin() + 4, frame.end());
    return Lead(family + "WD");
  }

  Bytes ReadRows(const std::string& family) {
    Bytes reply = Lead(family + "RDD");
    for (std::size_t i = 0; i < 64 * 16; i += 2, rowCursor += 2) {
      // Each pair goes high byte first; memory never written reads erased.
      reply.push_back(rowCursor + 1 < bytes16.size() ? bytes16[rowCursor + 1] : 0xFF);
      reply.push_back(rowCursor < bytes16.size() ? bytes16[rowCursor] : 0xFF);
    }
    return reply;
  }

  Bytes ReadFlash(std::uint8_t block) {
    Bytes reply = Lead("FRD");
    const std::size_t from = block * flashReadBytes;
    for (std::size_t i = from; i < from + flashReadBytes; ++i) {
      reply.push_back(i < flash.size() ? flash[i] : 0xFF);
    }
    return reply;
  }

  std::size_t wordCursor = 0;
  std::size_t rowCursor = 0;
  std::size_t dataReplies = 0;
};

// The run with its real frames, talking to the fake programmer.
struct Conversation : ::testing::Test {
  Conversation() { Use(0); }

  // The run's type; the programmer answers every frame.
  void Use(int type) {
    h = std::make_unique<StepHarness>(type);
    h->port.answer = [this](const Bytes& frame) {
      const Bytes reply = programmer.Answer(frame);
      return reply.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{reply};
    };
  }

  void FillType0Image() {
    auto& image = h->station.image.ProgramImage;
    for (std::size_t i = 0; i < kImageBytes; ++i) {
      image[i] = i % 4 == 0 ? 0 : static_cast<std::uint8_t>(i * 13 + i / 64);
    }
  }

  void FillBytes() {
    auto& image = h->station.image.ProgramImage;
    for (std::size_t i = 0; i < kImageBytes; ++i)
      image[i] = static_cast<std::uint8_t>(i * 11 + i / 256);
  }

  // The gauge values asked for since the call count given.
  std::vector<int> ProgressSince(std::size_t from) const {
    const auto& calls = h->window.progressCalls;
    return std::vector<int>(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end());
  }

  std::unique_ptr<StepHarness> h;
  FakeProgrammer programmer;
};

std::vector<std::size_t> Repeat(std::size_t value, std::size_t times) {
  return std::vector<std::size_t>(times, value);
}

// The gauge of a transfer of `total` blocks after each block: done * 100 / total.
std::vector<int> Gauge(int from, int to, int total) {
  std::vector<int> values;
  for (int done = from; done <= to; ++done) values.push_back(done * 100 / total);
  return values;
}

TEST_F(Conversation, Type0WriteAndReadBackOf86Blocks) {
  h->station.image.HighestAddress = 0x2ABFF;
  FillType0Image();
  const MemoryImage loaded = h->station.image;

  EXPECT_EQ(WriteProgramMemory(h->run), WaitResult::FlagSet);
  std::vector<std::size_t> expectedRows = Repeat(256, 85);
  expectedRows.push_back(128);
  EXPECT_EQ(programmer.writeRows, expectedRows);
  EXPECT_EQ(programmer.log.front(), "WDS");
  ASSERT_EQ(programmer.words.size(), kProgramRows24 * 4);
  for (std::size_t w = 0; w < programmer.words.size(); ++w) {
    const std::uint8_t* group = loaded.ProgramImage.data() + w * 4;
    ASSERT_EQ(programmer.words[w], std::uint32_t{group[1]} << 16 | group[2] << 8 | group[3]) << w;
  }
  EXPECT_EQ(h->station.transfer.WritePhase, 0);
  EXPECT_EQ(h->station.transfer.WriteBlocks, 86);
  EXPECT_EQ(h->window.log, Lines{"3. Programming Program Memory ... OK"});
  // One gauge value per block: block 85 at 98, the 86th at 100.
  EXPECT_EQ(h->window.progressCalls, Gauge(1, 86, 86));
  EXPECT_EQ(h->window.progressCalls[84], 98);

  h->station.readBack.ProgramImage.fill(0x77);
  programmer.log.clear();
  const std::size_t gaugeBefore = h->window.progressCalls.size();
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  // A new address before every fourth block: 22 addresses for 86 blocks, the page moving on
  // at each 64 K.
  std::vector<std::uint32_t> expectedAddresses;
  for (std::uint32_t a = 0; a < 86 * 0x800; a += 4 * 0x800) expectedAddresses.push_back(a);
  EXPECT_EQ(programmer.addresses, expectedAddresses);
  EXPECT_EQ(programmer.log.front(), "RDS");
  EXPECT_EQ(programmer.log[1], "RDC");
  EXPECT_EQ(programmer.log.back(), "RDE");
  EXPECT_EQ(std::count(programmer.log.begin(), programmer.log.end(), "RDD"), 86);
  EXPECT_TRUE(ReadBackWhole(h->station));
  EXPECT_EQ(h->station.transfer.ReadPhase, 0);
  EXPECT_EQ(h->station.transfer.ReadBlocks, 86);
  EXPECT_EQ(h->station.transfer.ReadPage, 2);  // 86 blocks of 2 K: past two 64 K pages
  EXPECT_EQ(h->station.transfer.ReadRow, static_cast<std::int32_t>(kImageRows));
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(),
                         loaded.ProgramImage.begin() + kProgramRows24 * kRowBytes,
                         h->station.readBack.ProgramImage.begin()));
  EXPECT_EQ(h->window.log,
            (Lines{"3. Programming Program Memory ... OK", "4. Reading Program Memory ... OK"}));
  // The gauge at 0 as the read-back starts, then one value per block: block 4 at 4, block 32
  // (the page moving on) at 37, the last at 100.
  std::vector<int> gauge{0};
  for (int value : Gauge(1, 86, 86)) gauge.push_back(value);
  EXPECT_EQ(ProgressSince(gaugeBefore), gauge);
  EXPECT_EQ(gauge[4], 4);
  EXPECT_EQ(gauge[32], 37);
}

TEST_F(Conversation, Type0ReadBackOfAMultipleOf4TakesOneMoreBlock) {
  h->station.image.HighestAddress = 0x1FFFF;  // 64 blocks
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  EXPECT_EQ(std::count(programmer.log.begin(), programmer.log.end(), "RDD"), 65);
  EXPECT_EQ(programmer.addresses.size(), 17u);
  EXPECT_EQ(programmer.addresses.back(), 0x20000u);  // page 2, offset 0
  EXPECT_EQ(h->port.sent[h->port.sent.size() - 3], Lead("RDC") + test::B({0x02, 0x00, 0x00}));
  EXPECT_TRUE(ReadBackWhole(h->station));
  EXPECT_EQ(h->window.progress, 100);
  EXPECT_EQ(h->window.progressCalls.back(), 101);
  EXPECT_EQ(h->window.progressCalls[h->window.progressCalls.size() - 2], 100);
}

TEST_F(Conversation, Type0SingleBlockImageReadsOneBlock) {
  h->station.image.HighestAddress = 0;
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  EXPECT_EQ(programmer.log, (Lines{"RDS", "RDC", "RDD", "RDE"}));
  EXPECT_EQ(h->window.progressCalls, (std::vector<int>{0, 100}));
}

TEST_F(Conversation, Type0ShortDataReplyCannotPassForData) {
  h->station.image.HighestAddress = 0x2ABFF;
  FillType0Image();
  const MemoryImage loaded = h->station.image;
  EXPECT_EQ(WriteProgramMemory(h->run), WaitResult::FlagSet);
  programmer.shortBlock = 5;
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  const auto& image = h->station.readBack.ProgramImage;
  const auto row = [&](const auto& img, std::size_t r) {
    return Bytes(img.begin() + r * kRowBytes, img.begin() + (r + 1) * kRowBytes);
  };
  EXPECT_EQ(row(image, 5 * 256 + 9), row(loaded.ProgramImage, 5 * 256 + 9));
  for (std::size_t r = 5 * 256 + 10; r < 6 * 256; ++r) {
    ASSERT_EQ(row(image, r), test::B({0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF,
                                      0, 0xFF, 0xFF, 0xFF}))
        << r;
  }
  // The blocks after the short one still land in their own rows.
  for (std::size_t r = 6 * 256; r < kProgramRows24; ++r) {
    ASSERT_EQ(row(image, r), row(loaded.ProgramImage, r)) << r;
  }
  // The read-back ends, but as one that lost data.
  EXPECT_FALSE(ReadBackWhole(h->station));
  EXPECT_EQ(h->station.transfer.ShortBlocks, 1);
  EXPECT_EQ(h->window.log.back(), "4. Reading Program Memory ... NG");

  // The next read-back starts with a clean slate.
  programmer.shortBlock = SIZE_MAX;
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  EXPECT_TRUE(ReadBackWhole(h->station));
  EXPECT_EQ(h->window.log.back(), "4. Reading Program Memory ... OK");
}

class Family16Conversation : public Conversation, public ::testing::WithParamInterface<int> {};

TEST_P(Family16Conversation, WriteAndReadBackOf32Blocks) {
  const int family = GetParam();
  Use(family + 1);
  FillBytes();
  const MemoryImage loaded = h->station.image;
  EXPECT_EQ(WriteProgramMemory(h->run), WaitResult::FlagSet);
  EXPECT_EQ(programmer.writeRows, Repeat(64, 32));
  EXPECT_TRUE(std::equal(programmer.bytes16.begin(), programmer.bytes16.end(),
                         loaded.ProgramImage.begin()));
  EXPECT_EQ(programmer.log.front(), family == 0 ? "8WS" : "9WS");
  // Block 1 of 32 at 3, the last at 100.
  EXPECT_EQ(h->window.progressCalls, Gauge(1, 32, 32));
  EXPECT_EQ(h->window.progressCalls.front(), 3);

  const std::size_t gaugeBefore = h->window.progressCalls.size();
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  EXPECT_TRUE(ReadBackWhole(h->station));
  EXPECT_EQ(h->station.transfer.ReadPhase, 0);
  EXPECT_EQ(h->station.transfer.ReadRow, 2048);
  EXPECT_EQ(programmer.log[32 + 1], family == 0 ? "8RDS" : "9RDS");
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(),
                         loaded.ProgramImage.begin() + kProgramRows16 * kRowBytes,
                         h->station.readBack.ProgramImage.begin()));
  EXPECT_EQ(h->window.log, (std::vector<std::string>{"3. Programming Program Memory ... OK",
                                                     "4. Reading Program Memory ... OK"}));
  // The 31st block at 96, the 32nd at 100.
  std::vector<int> gauge{0};
  for (int value : Gauge(1, 32, 32)) gauge.push_back(value);
  EXPECT_EQ(ProgressSince(gaugeBefore), gauge);
  EXPECT_EQ(gauge[31], 96);
}

INSTANTIATE_TEST_SUITE_P(Types1And2, Family16Conversation, ::testing::Values(0, 1));

// A read-back data reply that brings less than a whole block: the read-back ends after the
// block counts as usual, but as one that failed.
TEST_F(Conversation, Type1ShortLastBlockFinishesNg) {
  Use(1);
  FillBytes();
  EXPECT_EQ(WriteProgramMemory(h->run), WaitResult::FlagSet);
  h->port.answer = [this](const Bytes& frame) {
    Bytes reply = programmer.Answer(frame);
    if (Starts(frame, "8RDD") && programmer.log.size() == 33 + 1 + 32) reply.pop_back();
    return std::vector<Bytes>{reply};
  };
  EXPECT_EQ(ReadProgramMemory(h->run, kReadProgramStep), WaitResult::FlagSet);
  EXPECT_EQ(h->station.transfer.ShortBlocks, 1);
  EXPECT_EQ(h->station.transfer.ReadBlocks, 32);
  EXPECT_EQ(h->window.log.back(), "4. Reading Program Memory ... NG");
  EXPECT_EQ(h->window.progressCalls.back(), 100);
}

struct FlashCase {
  int targetType;
  std::size_t writeBlocks;
  std::size_t readBlocks;
  std::size_t readBytes;        // per read-back block
  std::vector<int> writeGauge;  // the gauge's values at the write's last blocks
  std::vector<int> readGauge;   // ... at the read-back's first and last blocks
  std::int32_t readRowAfter;
};

class FlashConversation : public Conversation, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashConversation, WritesAndReadsBackTheBlocksOfTheType) {
  const FlashCase c = GetParam();
  Use(c.targetType);
  programmer.flashReadBytes = c.readBytes;
  FillBytes();
  const MemoryImage loaded = h->station.image;

  EXPECT_EQ(WriteFlashBlocks(h->run), WaitResult::FlagSet);
  EXPECT_EQ(programmer.flash.size(), c.writeBlocks * 4096);
  EXPECT_TRUE(
      std::equal(programmer.flash.begin(), programmer.flash.end(), loaded.ProgramImage.begin()));
  EXPECT_EQ(h->window.progress, 100);
  const auto& written = h->window.progressCalls;
  ASSERT_GE(written.size(), c.writeGauge.size());
  EXPECT_EQ(std::vector<int>(written.end() - static_cast<std::ptrdiff_t>(c.writeGauge.size()),
                             written.end()),
            c.writeGauge);
  EXPECT_TRUE(h->window.log.empty());  // the step's line is the run's

  h->station.readBack.ProgramImage.fill(0xFF);
  programmer.log.clear();
  const std::size_t gaugeBefore = h->window.progressCalls.size();
  EXPECT_EQ(ReadFlashBlocks(h->run), WaitResult::FlagSet);
  EXPECT_EQ(programmer.log.size(), c.readBlocks);
  const std::size_t readBack = c.readBlocks * c.readBytes;
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(), loaded.ProgramImage.begin() + readBack,
                         h->station.readBack.ProgramImage.begin()));
  EXPECT_EQ(h->station.readBack.ProgramImage[readBack], 0xFF);
  EXPECT_TRUE(ReadBackWhole(h->station));
  EXPECT_EQ(h->station.transfer.ReadRow, c.readRowAfter);
  const std::vector<int> read = ProgressSince(gaugeBefore);
  ASSERT_EQ(read.size(), c.readBlocks);
  EXPECT_EQ(read.front(), c.readGauge.front());
  EXPECT_EQ(read.back(), c.readGauge.back());
}

// Type 0: block 85 of 85 at 100, the 86th at 101; type 1: 8 of 8 at 100; type 2: the 9th
// at 112; type 3: its one block at 100. Reading: type 0's first of 170 at 0, the 171st at
// 100; type 2's 17th at 106; type 3's one block leaves ReadRow where it was.
INSTANTIATE_TEST_SUITE_P(AllTypes, FlashConversation,
                         ::testing::Values(FlashCase{0, 86, 171, 2048, {100, 101}, {0, 100}, 21888},
                                           FlashCase{1, 9, 17, 2048, {100, 112}, {6, 106}, 2176},
                                           FlashCase{2, 9, 17, 2048, {100, 112}, {6, 106}, 2176},
                                           FlashCase{3, 1, 1, 1024, {100}, {100, 100}, 0}));

TEST_F(Conversation, ShortFlashBlockFinishesShort) {
  FillBytes();
  EXPECT_EQ(WriteFlashBlocks(h->run), WaitResult::FlagSet);
  h->port.answer = [this](const Bytes& frame) {
    Bytes reply = programmer.Answer(frame);
    if (programmer.log.size() == 86 + 171) reply.pop_back();  // the last block, 2,047 bytes
    return std::vector<Bytes>{reply};
  };
  EXPECT_EQ(ReadFlashBlocks(h->run), WaitResult::FlagSet);
  EXPECT_FALSE(ReadBackWhole(h->station));
  EXPECT_EQ(h->station.transfer.FlashBlocks, 171);
  EXPECT_EQ(h->window.progressCalls.back(), 100);
}

// With no type the programmer's answer to the first block leaves the run nothing to go on by:
// the block is counted and the wait runs into its time-out, with no further frame.
TEST_F(Conversation, FlashTransfersOfNoTypeOnlyCountTheFirstBlock) {
  for (bool write : {true, false}) {
    Use(-1);
    programmer.log.clear();
    EXPECT_EQ(write ? WriteFlashBlocks(h->run) : ReadFlashBlocks(h->run), WaitResult::TimedOut);
    EXPECT_EQ(programmer.log.size(), 2u) << write;  // the block, then EndRun
    EXPECT_EQ(h->station.transfer.FlashBlocks, 1);
    EXPECT_TRUE(h->window.progressCalls.empty());
  }
}

// The identity's line: the result and the words read, as each type's reply gives them.
struct IdentityCase {
  const char* name;
  int type;
  Bytes reply;
  std::string line;
  int result;
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, CompletesTheStepLine) {
  const IdentityCase& c = GetParam();
  StepHarness h(c.type);
  h.port.answer = [&](const Bytes&) { return std::vector<Bytes>{c.reply}; };
  EXPECT_EQ(ReadIdentity(h.run), WaitResult::FlagSet);
  EXPECT_EQ(h.window.log, Lines{c.line});
  EXPECT_EQ(h.station.flags.target.DeviceIdResult, c.result);
}

const IdentityCase kIdentities[] = {
    {"Type0Accepted", 0, Lead("RI") + B({0xBF, 0x00, 0x34, 0x12}),
     "1. Reading Device ID ... OK ( 0xBF , 0x1234 )", 1},
    {"Type0Rejected", 0, Lead("RI") + B({0x00, 0x01, 0x00, 0x00}),
     "1. Reading Device ID ... NG ( 0x100 , 0x0000 )", 2},
    {"Type1Accepted", 1, Lead("8RI") + B({0x20, 0x1C}),
     "1. Reading Device ID ... OK ( 0x1C , 0x20 )", 1},
    {"Type1Rejected", 1, Lead("8RI") + B({0x1F, 0x1C}),
     "1. Reading Device ID ... NG ( 0x1C , 0x1F )", 2},
    {"Type2AcceptedWithOtherBits", 2, Lead("9RI") + B({0xFF, 0x1C}),
     "1. Reading Device ID ... OK ( 0x1C , 0xFF )", 1},
    {"Type2WithoutBit20", 2, Lead("9RI") + B({0xDF, 0x1C}),
     "1. Reading Device ID ... NG ( 0x1C , 0xDF )", 2},
    {"Type2OtherCode", 2, Lead("9RI") + B({0x20, 0x1D}),
     "1. Reading Device ID ... NG ( 0x1D , 0x20 )", 2},
};
INSTANTIATE_TEST_SUITE_P(Replies, Identity, ::testing::ValuesIn(kIdentities),
                         [](const auto& p) { return std::string(p.param.name); });

// A status report cut by a pause does not keep the reply after it from completing the step.
TEST(StepLines, ASplitReportDoesNotKeepTheReplyAfterItFromBeingDecoded) {
  StepHarness h(0);
  h.port.answer = [](const Bytes&) {
    return std::vector<Bytes>{B({0x1B, 0x53}), Lead("RI") + B({0xBF, 0x00, 0x34, 0x12})};
  };
  EXPECT_EQ(ReadIdentity(h.run), WaitResult::FlagSet);
  EXPECT_EQ(h.station.flags.target.DeviceIdResult, 1);
  EXPECT_EQ(h.window.log, Lines{"1. Reading Device ID ... OK ( 0xBF , 0x1234 )"});
}

// Lines aside that come during a step leave the step's result on the step's own line.
TEST(StepLines, AReportDuringAStepLeavesTheStepsResultOnItsLine) {
  StepHarness h(0);
  h.port.answer = [](const Bytes&) {
    return std::vector<Bytes>{B({0x1B, 0x53, 0x02, 0x00, 0xAB}), Lead("-F") + B({'x'}),
                              Lead("E") + B({0x00})};
  };
  EXPECT_EQ(BulkErase(h.run), WaitResult::FlagSet);
  EXPECT_EQ(h.window.log, (Lines{"2. Bulk Erasing ... OK", "2. Programming Code Memory ( 0x00AB )",
                                 "<<NOTE>> Fx"}));
  EXPECT_EQ(h.port.sent, std::vector<Bytes>{Lead("E")});
}

// A close request during a transfer: the reply to the block in flight still moves the gauge,
// then the run ends (EndRun) without another block.
TEST_F(Conversation, ACloseDuringATransferEndsItAfterTheBlockInFlight) {
  h->station.image.HighestAddress = 0x2ABFF;
  h->port.answer = [this](const Bytes& frame) {
    const Bytes reply = programmer.Answer(frame);
    if (std::count(programmer.log.begin(), programmer.log.end(), "WDD") == 3) {
      h->control.closeRequested = true;
    }
    return reply.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{reply};
  };
  EXPECT_EQ(WriteProgramMemory(h->run), WaitResult::Closed);
  EXPECT_EQ(programmer.log, (Lines{"WDS", "WDD", "WDD", "WDD", "ME"}));
  EXPECT_EQ(h->window.progressCalls, Gauge(1, 3, 86));
  EXPECT_EQ(h->window.log, Lines{"3. Programming Program Memory ..."});
}

// A programmer that keeps acknowledging long past the end of a transfer: the block counters
// stop at their largest value instead of overflowing into negative ones (which would restart
// the gauge and the transfer from a nonsense block).
struct LimitCase {
  const char* name;
  int targetType;
  const char* frame;  // the counter is at its largest as this frame goes out the second time
  std::int32_t TransferState::*counter;
  WaitResult (*step)(RunContext&);
};

WaitResult Read(RunContext& run) { return ReadProgramMemory(run, kReadProgramStep); }

class CounterLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CounterLimit, StopsAtTheLargestValue) {
  const LimitCase& c = GetParam();
  StepHarness h(c.targetType);
  h.station.image.HighestAddress = 0x2ABFF;
  FakeProgrammer programmer;
  int seen = 0;
  h.port.answer = [&](const Bytes& frame) {
    if (Starts(frame, c.frame) && ++seen == 2) h.station.transfer.*c.counter = INT32_MAX;
    const Bytes reply = programmer.Answer(frame);
    return reply.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{reply};
  };
  EXPECT_EQ(c.step(h.run), WaitResult::FlagSet);
  EXPECT_GE(seen, 2);
  EXPECT_EQ(h.station.transfer.*c.counter, INT32_MAX);
}

const LimitCase kLimitCases[] = {
    {"Type0WriteBlocks", 0, "WDD", &TransferState::WriteBlocks, &WriteProgramMemory},
    {"Type1WriteBlocks", 1, "8WD", &TransferState::WriteBlocks, &WriteProgramMemory},
    {"Type0ReadBlocks", 0, "RDD", &TransferState::ReadBlocks, &Read},
    {"Type0ReadOffset", 0, "RDD", &TransferState::ReadOffset, &Read},
    {"Type2ReadBlocks", 2, "9RDD", &TransferState::ReadBlocks, &Read},
    {"FlashWriteBlocks", 0, "FWD", &TransferState::FlashBlocks, &WriteFlashBlocks},
    {"FlashReadBlocks", 1, "FRD", &TransferState::FlashBlocks, &ReadFlashBlocks},
};
INSTANTIATE_TEST_SUITE_P(Replies, CounterLimit, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kv218
