// Every command frame byte for byte, with its side effects: the frames only speak (the step
// lines and the gauge are the runs').

#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/station.h"
#include "protocol_doubles.h"

namespace kv218 {
namespace {

using test::B;
using test::Bytes;
using test::Lead;
using test::operator+;

// Names the parameterised cases after their table entry.
struct CaseName {
  // Google Test hands the generator a TestParamInfo, so the suffix of each case's test name is the
  // table entry's own name; names must differ across a table and use only letters, digits and
  // underscores, or instantiation fails.
  template <class Info>
  std::string operator()(const Info& p) const {
    return p.param.name;
  }
};

// Member order matters: frames is built from station, which is declared before it and so already
// exists, and the constructor body sets the port only once every member is built.
struct FramesFixture {
  // Without this link the builders have no port, and the test near the end shows their frames then
  // go nowhere.
  FramesFixture() { station.port = &port; }
  Station station;
  test::RecordingPort port;
  Frames frames{station};
};

// --- small frames: the whole frame is in the table ------------------------------------------

struct SmallFrameCase {
  const char* name;
  // Presets station state, such as a phase or counter, before the builder runs; Nothing is used
  // when the defaults suffice.
  void (*arrange)(Station&);
  void (*build)(Frames&);
  // The complete frame expected on the wire, lead byte included.
  Bytes bytes;
};

void Nothing(Station&) {}

class SmallFrameTest : public ::testing::TestWithParam<SmallFrameCase> {};

TEST_P(SmallFrameTest, SendsExactlyTheseBytes) {
  const SmallFrameCase& c = GetParam();
  FramesFixture f;
  c.arrange(f.station);
  c.build(f.frames);
  // ASSERT rather than EXPECT, so sent[0] is never read when nothing was sent. Each builder call
  // must produce exactly one write.
  ASSERT_EQ(f.port.sent.size(), 1u);
  EXPECT_EQ(f.port.sent[0], c.bytes);
}

// The family argument picks an extra second byte: 0 gives 0x38, 1 gives 0x39, and 2 or no argument
// adds none. The erase counter frames carry the counter after it is increased, as four big-endian
// bytes: 255 goes out as 00 00 01 00, 99999 as 00 01 86 A0, and 0xFFFFFFFF wraps to zero.
const SmallFrameCase kSmallFrames[] = {
    SmallFrameCase{"BeginRun", Nothing, [](Frames& f) { f.BeginRun(); }, B({0x1F, 0x4D, 0x53})},
    SmallFrameCase{"EndRun", Nothing, [](Frames& f) { f.EndRun(); }, B({0x1F, 0x4D, 0x45})},
    SmallFrameCase{"ReadDeviceIdType0", Nothing, [](Frames& f) { f.ReadDeviceId(); },
                   B({0x1F, 0x52, 0x49})},
    SmallFrameCase{"ReadDeviceIdType1", Nothing, [](Frames& f) { f.ReadDeviceId(0); },
                   B({0x1F, 0x38, 0x52, 0x49})},
    SmallFrameCase{"ReadDeviceIdType2", Nothing, [](Frames& f) { f.ReadDeviceId(1); },
                   B({0x1F, 0x39, 0x52, 0x49})},
    SmallFrameCase{"ReadDeviceIdOtherFamily", Nothing, [](Frames& f) { f.ReadDeviceId(2); },
                   B({0x1F, 0x52, 0x49})},
    SmallFrameCase{"BulkEraseType0", Nothing, [](Frames& f) { f.BulkErase(); }, B({0x1F, 0x45})},
    SmallFrameCase{"BulkEraseType1", Nothing, [](Frames& f) { f.BulkErase(0); },
                   B({0x1F, 0x38, 0x45})},
    SmallFrameCase{"BulkEraseType2", Nothing, [](Frames& f) { f.BulkErase(1); },
                   B({0x1F, 0x39, 0x45})},
    SmallFrameCase{"WriteStartType0", Nothing, [](Frames& f) { f.WriteProgram(); },
                   B({0x1F, 0x57, 0x44, 0x53})},
    SmallFrameCase{"WriteStartType1", Nothing, [](Frames& f) { f.WriteProgram(0); },
                   B({0x1F, 0x38, 0x57, 0x53})},
    SmallFrameCase{"WriteStartType2", Nothing, [](Frames& f) { f.WriteProgram(1); },
                   B({0x1F, 0x39, 0x57, 0x53})},
    SmallFrameCase{"WriteUnknownPhaseType0", [](Station& s) { s.transfer.WritePhase = 2; },
                   [](Frames& f) { f.WriteProgram(); }, B({0x1F, 0x57, 0x44})},
    SmallFrameCase{"WriteUnknownPhaseType2", [](Station& s) { s.transfer.WritePhase = -1; },
                   [](Frames& f) { f.WriteProgram(1); }, B({0x1F, 0x39, 0x57})},
    SmallFrameCase{"ReadStartType0", Nothing, [](Frames& f) { f.ReadProgram(); },
                   B({0x1F, 0x52, 0x44, 0x53})},
    SmallFrameCase{"ReadFirstAddressType0", [](Station& s) { s.transfer.ReadPhase = 1; },
                   [](Frames& f) { f.ReadProgram(); },
                   B({0x1F, 0x52, 0x44, 0x43, 0x00, 0x00, 0x00})},
    SmallFrameCase{"ReadNextDataType0", [](Station& s) { s.transfer.ReadPhase = 2; },
                   [](Frames& f) { f.ReadProgram(); }, B({0x1F, 0x52, 0x44, 0x44})},
    SmallFrameCase{"ReadEndType0", [](Station& s) { s.transfer.ReadPhase = 3; },
                   [](Frames& f) { f.ReadProgram(); }, B({0x1F, 0x52, 0x44, 0x45})},
    SmallFrameCase{"ReadSetAddressFromPageAndOffset",
                   [](Station& s) {
                     // Page 1 and offset 0x1800 go out as 0x01, then the offset's high byte 0x18,
                     // then its low byte 0x00.
                     s.transfer.ReadPhase = 4;
                     s.transfer.ReadPage = 1;
                     s.transfer.ReadOffset = 0x1800;
                   },
                   [](Frames& f) { f.ReadProgram(); },
                   B({0x1F, 0x52, 0x44, 0x43, 0x01, 0x18, 0x00})},
    SmallFrameCase{"ReadSetAddressPageLow8Bits",
                   [](Station& s) {
                     s.transfer.ReadPhase = 4;
                     // Page 0x102 keeps only its low byte, 0x02, while offset 0xF800 still goes as
                     // 0xF8 0x00.
                     s.transfer.ReadPage = 0x102;
                     s.transfer.ReadOffset = 0xF800;
                   },
                   [](Frames& f) { f.ReadProgram(); },
                   B({0x1F, 0x52, 0x44, 0x43, 0x02, 0xF8, 0x00})},
    SmallFrameCase{"ReadUnknownPhaseType0", [](Station& s) { s.transfer.ReadPhase = 5; },
                   [](Frames& f) { f.ReadProgram(); }, B({0x1F, 0x52, 0x44})},
    SmallFrameCase{"ReadStartType1", Nothing, [](Frames& f) { f.ReadProgram(0); },
                   B({0x1F, 0x38, 0x52, 0x44, 0x53})},
    SmallFrameCase{"ReadNextDataType2", [](Station& s) { s.transfer.ReadPhase = 1; },
                   [](Frames& f) { f.ReadProgram(1); }, B({0x1F, 0x39, 0x52, 0x44, 0x44})},
    SmallFrameCase{"ReadUnknownPhaseType1", [](Station& s) { s.transfer.ReadPhase = 2; },
                   [](Frames& f) { f.ReadProgram(0); }, B({0x1F, 0x38, 0x52, 0x44})},
    SmallFrameCase{"WriteConfig",
                   [](Station& s) {
                     // Distinct values show the order in which the bytes are copied. The expected
                     // frame lists twelve bytes, so this case holds only while kConfigCount is 12.
                     for (std::size_t i = 0; i < kConfigCount; ++i)
                       s.image.ConfigBytes[i] = static_cast<std::uint8_t>(0xA0 + i);
                   },
                   [](Frames& f) { f.WriteConfig(); },
                   B({0x1F, 0x57, 0x43, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
                      0xAA, 0xAB})},
    SmallFrameCase{"ReadConfig", Nothing, [](Frames& f) { f.ReadConfig(); }, B({0x1F, 0x52, 0x43})},
    SmallFrameCase{"ResetTarget", Nothing, [](Frames& f) { f.ResetTarget(); }, B({0x1F, 0x53})},
    SmallFrameCase{"FlashEraseType0", Nothing,
                   [](Frames& f) { f.FlashErase(TargetType::TkSeries); }, B({0x1F, 0x46, 0x45})},
    SmallFrameCase{"FlashEraseType1", Nothing,
                   [](Frames& f) { f.FlashErase(TargetType::MvrxSeries); },
                   B({0x1F, 0x38, 0x46, 0x45})},
    SmallFrameCase{"FlashEraseType2", Nothing,
                   [](Frames& f) { f.FlashErase(TargetType::CradleSet); },
                   B({0x1F, 0x39, 0x46, 0x45})},
    SmallFrameCase{"FlashEraseType3", Nothing, [](Frames& f) { f.FlashErase(TargetType::EcoMode); },
                   B({0x1F, 0x54, 0x46, 0x45})},
    SmallFrameCase{"FlashEraseNoType", Nothing, [](Frames& f) { f.FlashErase(TargetType::None); },
                   B({0x1F, 0x46, 0x45})},
    SmallFrameCase{"FlashReadDataBlock170", [](Station& s) { s.transfer.FlashBlocks = 170; },
                   [](Frames& f) { f.FlashReadData(); }, B({0x1F, 0x46, 0x52, 0x44, 0xAA})},
    SmallFrameCase{"FlashReadDataLow8Bits", [](Station& s) { s.transfer.FlashBlocks = 0x1234; },
                   [](Frames& f) { f.FlashReadData(); }, B({0x1F, 0x46, 0x52, 0x44, 0x34})},
    SmallFrameCase{"FlashWriteConfig",
                   [](Station& s) {
                     // Starting at 1 rather than 0 keeps every byte different from a zeroed
                     // buffer.
                     for (std::size_t i = 0; i < kConfigCount; ++i)
                       s.image.ConfigBytes[i] = static_cast<std::uint8_t>(i + 1);
                   },
                   [](Frames& f) { f.FlashWriteConfig(); },
                   B({0x1F, 0x46, 0x57, 0x43, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
    SmallFrameCase{"FlashReadConfig", Nothing, [](Frames& f) { f.FlashReadConfig(); },
                   B({0x1F, 0x46, 0x52, 0x43})},
    SmallFrameCase{"ReadEraseCounter", Nothing, [](Frames& f) { f.ReadEraseCounter(); },
                   B({0x1F, 0x46, 0x52, 0x45})},
    SmallFrameCase{"WriteEraseCounter255", [](Station& s) { s.transfer.EraseCounter = 255; },
                   [](Frames& f) { f.WriteEraseCounter(); },
                   B({0x1F, 0x46, 0x57, 0x45, 0x00, 0x00, 0x01, 0x00})},
    SmallFrameCase{"WriteEraseCounter99999", [](Station& s) { s.transfer.EraseCounter = 99999; },
                   [](Frames& f) { f.WriteEraseCounter(); },
                   B({0x1F, 0x46, 0x57, 0x45, 0x00, 0x01, 0x86, 0xA0})},
    SmallFrameCase{"WriteEraseCounterWraps",
                   [](Station& s) { s.transfer.EraseCounter = 0xFFFFFFFF; },
                   [](Frames& f) { f.WriteEraseCounter(); },
                   B({0x1F, 0x46, 0x57, 0x45, 0x00, 0x00, 0x00, 0x00})},
    SmallFrameCase{"QueryInfo", Nothing, [](Frames& f) { f.QueryInfo(); }, B({0x1F, 0x2D})},
};
INSTANTIATE_TEST_SUITE_P(AllBuilders, SmallFrameTest, ::testing::ValuesIn(kSmallFrames),
                         CaseName());

// --- frames that carry image rows --------------------------------------------------------

// A byte pattern that differs between neighbouring rows and between the bytes of a row.
std::uint8_t Pattern(std::size_t index) {
  // The index / 16 * 3 term shifts each 16-byte row, and the cast keeps the low 8 bits: index 0
  // gives 1, index 1 gives 8, index 16 gives 112 + 3 + 1 = 116, and index 40 gives 287, which
  // becomes 31.
  return static_cast<std::uint8_t>(index * 7 + index / 16 * 3 + 1);
}

void FillPattern(MemoryImage& image) {
  // Fills the whole program image, so every row a frame can carry has a known value.
  for (std::size_t i = 0; i < kImageBytes; ++i) image.ProgramImage[i] = Pattern(i);
}

// The image bytes a frame should carry: rows [first, first + rows), the given row offsets,
// 0xFF for rows past the end of ProgramImage.
Bytes ExpectedRows(std::size_t first, std::size_t rows,
                   std::initializer_list<std::size_t> offsets) {
  Bytes out;
  for (std::size_t r = first; r < first + rows; ++r) {
    // Rows at or past kImageRows have no image bytes, so each requested offset of such a row is
    // expected as 0xFF.
    for (std::size_t o : offsets) out.push_back(r < kImageRows ? Pattern(r * 16 + o) : 0xFF);
  }
  return out;
}

// Offsets 0, 4, 8 and 12 are left out, one per 4-byte group, so a type 0 row carries 12 bytes
// instead of 16.
const std::initializer_list<std::size_t> kWordBytes = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
const std::initializer_list<std::size_t> kAllBytes = {0, 1, 2,  3,  4,  5,  6,  7,
                                                      8, 9, 10, 11, 12, 13, 14, 15};

struct RowFrameCase {
  const char* name;
  void (*arrange)(TransferState&);
  void (*build)(Frames&);
  // The lead bytes that come before the row data.
  Bytes header;
  std::size_t firstRow;
  std::size_t rows;
  bool wordsOnly;              // type 0: the pad byte of each 4-byte group is left out
  // The WriteRow value the builder must leave behind, which is first row plus rows in every table
  // entry that checks it.
  std::int32_t writeRowAfter;  // -1: not looked at
};

class RowFrameTest : public ::testing::TestWithParam<RowFrameCase> {};

TEST_P(RowFrameTest, CarriesTheRowsOfTheImage) {
  const RowFrameCase& c = GetParam();
  FramesFixture f;
  FillPattern(f.station.image);
  c.arrange(f.station.transfer);
  c.build(f.frames);
  ASSERT_EQ(f.port.sent.size(), 1u);
  const Bytes expected =
      c.header + ExpectedRows(c.firstRow, c.rows, c.wordsOnly ? kWordBytes : kAllBytes);
  // The lengths are compared first, so a frame with too many or too few rows shows up as a plain
  // size mismatch before the byte diff.
  EXPECT_EQ(f.port.sent[0].size(), expected.size());
  EXPECT_EQ(f.port.sent[0], expected);
  // Builders that do not use WriteRow have -1 here, so that counter is not checked for them.
  if (c.writeRowAfter >= 0) {
    EXPECT_EQ(f.station.transfer.WriteRow, c.writeRowAfter);
  }
}

// For type 0, the block counter sets the row count: block 84 still carries 256 rows, block 85
// carries 128. Every write builder moves WriteRow on by the rows it sent.
const RowFrameCase kRowFrames[] = {
    RowFrameCase{"Type0FirstBlock256Rows", [](TransferState& t) { t.WritePhase = 1; },
                 [](Frames& f) { f.WriteProgram(); }, Lead("WDD"), 0, 256, true, 256},
    RowFrameCase{"Type0Block84Still256Rows",
                 [](TransferState& t) {
                   t.WritePhase = 1;
                   t.WriteBlocks = 84;
                   // Block 84 starts at row 84 * 256 = 21504 and ends at 21760.
                   t.WriteRow = 84 * 256;
                 },
                 [](Frames& f) { f.WriteProgram(); }, Lead("WDD"), 84 * 256, 256, true, 85 * 256},
    RowFrameCase{"Type0Block85Carries128Rows",
                 [](TransferState& t) {
                   t.WritePhase = 1;
                   t.WriteBlocks = 85;
                   // Row 21760 plus 128 rows leaves WriteRow at 21888.
                   t.WriteRow = 85 * 256;
                 },
                 [](Frames& f) { f.WriteProgram(); }, Lead("WDD"), 85 * 256, 128, true,
                 85 * 256 + 128},
    RowFrameCase{"Type0RowsPastTheImageGoAsErased",
                 [](TransferState& t) {
                   t.WritePhase = 1;
                   t.WriteBlocks = 90;
                   // The range is rows 21950 to 22077. Any of them at or past kImageRows must go
                   // out as 0xFF, not as bytes read beyond the image.
                   t.WriteRow = 21950;
                 },
                 [](Frames& f) { f.WriteProgram(); }, Lead("WDD"), 21950, 128, true, 21950 + 128},
    RowFrameCase{"Type1DataBlock64Rows",
                 [](TransferState& t) {
                   t.WritePhase = 1;
                   // Type 1 sends 64 full 16-byte rows, so row 128 moves on to 192.
                   t.WriteRow = 128;
                 },
                 [](Frames& f) { f.WriteProgram(0); }, Lead("8WD"), 128, 64, false, 192},
    RowFrameCase{"Type2DataBlock64Rows",
                 [](TransferState& t) {
                   t.WritePhase = 1;
                   // 1984 + 64 = 2048, the same 64-row step for type 2.
                   t.WriteRow = 1984;
                 },
                 [](Frames& f) { f.WriteProgram(1); }, Lead("9WD"), 1984, 64, false, 2048},
    RowFrameCase{"AutoProgramRows0To63", [](TransferState&) {}, [](Frames& f) { f.AutoProgram(); },
                 Lead("TA"), 0, 64, false, -1},
    RowFrameCase{"FlashWriteDataBlock0", [](TransferState&) {},
                 [](Frames& f) { f.FlashWriteData(); }, Lead("FWD"), 0, 256, false, -1},
    RowFrameCase{"FlashWriteDataLastBlockWithPadBytes",
                 [](TransferState& t) { t.FlashBlocks = 85; },
                 [](Frames& f) { f.FlashWriteData(); }, Lead("FWD"), 85 * 256, 256, false, -1},
    RowFrameCase{"FlashWriteDataPastTheImageGoesAsErased",
                 [](TransferState& t) { t.FlashBlocks = 86; },
                 [](Frames& f) { f.FlashWriteData(); }, Lead("FWD"), 86 * 256, 256, false, -1},
};
INSTANTIATE_TEST_SUITE_P(ImageFrames, RowFrameTest, ::testing::ValuesIn(kRowFrames), CaseName());

// Each length is header plus rows times bytes per row: 4 + 256 * 12 = 3076, 4 + 128 * 12 = 1540, 4
// + 64 * 16 = 1028, 3 + 64 * 16 = 1027, and 4 + 256 * 16 = 4100.
TEST(RowFrameLengths, MatchTheWireFormat) {
  struct Case {
    void (*arrange)(TransferState&);
    void (*build)(Frames&);
    std::size_t length;
  } cases[] = {
      {[](TransferState& t) { t.WritePhase = 1; }, [](Frames& f) { f.WriteProgram(); }, 3076},
      {[](TransferState& t) { t.WritePhase = 1, t.WriteBlocks = 85; },
       [](Frames& f) { f.WriteProgram(); }, 1540},
      {[](TransferState& t) { t.WritePhase = 1; }, [](Frames& f) { f.WriteProgram(0); }, 1028},
      {[](TransferState&) {}, [](Frames& f) { f.AutoProgram(); }, 1027},
      {[](TransferState&) {}, [](Frames& f) { f.FlashWriteData(); }, 4100},
  };
  for (const Case& c : cases) {
    FramesFixture f;
    c.arrange(f.station.transfer);
    c.build(f.frames);
    ASSERT_EQ(f.port.sent.size(), 1u);
    EXPECT_EQ(f.port.sent[0].size(), c.length);
  }
}

// --- side effects -------------------------------------------------------------------------

TEST(FrameSideEffects, WriteStartResetsRowAndBlockCounters) {
  // -1 stands for calling the builder with no family argument.
  for (int family : {-1, 0, 1}) {
    FramesFixture f;
    // Nonzero starting values make the reset visible.
    f.station.transfer.WriteRow = 500;
    f.station.transfer.WriteBlocks = 40;
    if (family < 0) {
      f.frames.WriteProgram();
    } else {
      f.frames.WriteProgram(family);
    }
    EXPECT_EQ(f.station.transfer.WriteRow, 0);
    EXPECT_EQ(f.station.transfer.WriteBlocks, 0);
    // The start frame clears the row and block counters but leaves the phase at 0.
    EXPECT_EQ(f.station.transfer.WritePhase, 0);  // only the replies move the phase
  }
}

// The read-back frames only ask: the read-back image is the decoding's and the runs' (which
// preset it before the start frame).
TEST(FrameSideEffects, ReadFramesLeaveTheImagesAlone) {
  // All three families with all five read phases, fifteen builds, each with a fresh fixture.
  for (int family : {-1, 0, 1}) {
    for (int phase : {0, 1, 2, 3, 4}) {
      FramesFixture f;
      // Different fill values for the two images, so a write into either one, or a copy between
      // them, shows up at the checked index.
      f.station.readBack.ProgramImage.fill(0x5A);
      f.station.image.ProgramImage.fill(0x6B);
      f.station.transfer.ReadPhase = phase;
      if (family < 0) {
        f.frames.ReadProgram();
      } else {
        f.frames.ReadProgram(family);
      }
      EXPECT_EQ(f.station.readBack.ProgramImage[1], 0x5A);
      EXPECT_EQ(f.station.image.ProgramImage[1], 0x6B);
    }
  }
}

// 255 becomes 256 and then 257, and the second frame carries 257 as 00 00 01 01, so each call
// increases the counter before sending it.
TEST(FrameSideEffects, EachWriteEraseCounterCountsAgain) {
  FramesFixture f;
  f.station.transfer.EraseCounter = 255;
  f.frames.WriteEraseCounter();
  f.frames.WriteEraseCounter();
  EXPECT_EQ(f.station.transfer.EraseCounter, 257u);
  ASSERT_EQ(f.port.sent.size(), 2u);
  EXPECT_EQ(f.port.sent[1], B({0x1F, 0x46, 0x57, 0x45, 0x00, 0x00, 0x01, 0x01}));
}

TEST(FrameSideEffects, FlashFramesDoNotMoveTheBlockCounter) {
  FramesFixture f;
  // Seven is an arbitrary block index; neither the flash write nor the flash read may change it.
  f.station.transfer.FlashBlocks = 7;
  f.frames.FlashWriteData();
  f.frames.FlashReadData();
  EXPECT_EQ(f.station.transfer.FlashBlocks, 7);
}

TEST(FrameSideEffects, WithoutAPortFramesGoNowhereButStillCount) {
  // A station with no port set; the builders must neither send nor fail.
  auto station = std::make_unique<Station>();  // no port
  Frames frames(*station);
  frames.ReadDeviceId();
  frames.WriteEraseCounter();
  frames.QueryInfo();
  // The counter still goes from 0 to 1 even though the frame was not sent.
  EXPECT_EQ(station->transfer.EraseCounter, 1u);
  // With no port, the info query does not leave a reply marked as awaited.
  EXPECT_FALSE(station->awaited.pending);  // the note's query is answered by no reply
}

// One fixture is reused, so each pass presets WriteRow again. Adding a block's rows to INT32_MAX -
// 1 would overflow, and the counter must stop at INT32_MAX instead.
TEST(CounterLimitFrames, WriteRowStopsAtTheLargestValue) {
  FramesFixture f;
  for (int family : {-1, 0}) {
    f.station.transfer.WritePhase = 1;
    f.station.transfer.WriteRow = INT32_MAX - 1;
    if (family < 0) {
      f.frames.WriteProgram();
    } else {
      f.frames.WriteProgram(family);
    }
    EXPECT_EQ(f.station.transfer.WriteRow, INT32_MAX) << family;
  }
}

// A small frame sent between two identical large ones must not change the second: it must match
// the first byte for byte, with no leftover bytes.
TEST(FrameSideEffects, ALargeFrameAfterASmallOneIsWholeAndUnmixed) {
  FramesFixture f;
  FillPattern(f.station.image);
  f.frames.FlashWriteData();
  f.frames.QueryInfo();
  f.frames.FlashWriteData();
  ASSERT_EQ(f.port.sent.size(), 3u);
  EXPECT_EQ(f.port.sent[1], B({0x1F, 0x2D}));
  EXPECT_EQ(f.port.sent[2], f.port.sent[0]);
}

}  // namespace
}  // namespace kv218
