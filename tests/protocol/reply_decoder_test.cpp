// The effect of every reply the programmer gives: its flag, the values it brings, the bytes
// it stores in the read-back image; and nothing else (no line, no frame, no gauge).

#include "protocol/reply_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/target_types.h"
#include "reply_harness.h"

namespace kv218 {
namespace {

using test::B;
using test::Bytes;
using test::Lead;
using test::operator+;
using test::ReplyHarness;

// Sets only the target group. The flash group keeps the flags of a default ReplyFlags, so a case
// written with Target(...) also asserts that no flash flag was set.
ReplyFlags Target(TargetFlags target) {
  ReplyFlags flags;
  flags.target = target;
  return flags;
}

// The mirror of Target: only the flash group is set, so a flash reply that also touched a target
// flag fails the row comparison.
ReplyFlags FlashGroup(FlashFlags flash) {
  ReplyFlags flags;
  flags.flash = flash;
  return flags;
}

// One row of a reply table. Fields left out by the designated initialisers keep the defaults
// below, so an entry with no flags asserts that the read is not taken as a reply at all.
struct ReplyCase {
  const char* name;
  int targetType = 0;  // the run's type: the length of a flash block it stores
  void (*arrange)(ReplyHarness&) = nullptr;
  Bytes bytes;
  ReplyFlags flags = {};
  std::vector<unsigned> identity = {};      // the words read and the second's digits, when read
  void (*check)(const Station&) = nullptr;  // counters and bytes the case is about
};

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Every case runs the same steps. It sizes the flash block from the run's type, lets arrange
// prepare the station, and decodes the bytes as the answer to themselves. It then compares kind,
// flags, identity, the run's counters and the reports, and finally runs the case's own check.
TEST_P(ReplyTest, HasExactlyItsEffects) {
  const ReplyCase& c = GetParam();
  ReplyHarness h;
  // When the type has no row, FlashBlockBytes becomes 0. The FlashReadNoTypeStoresNothing case
  // expects a flash read then to store nothing while still setting its flag.
  const TargetTypeRow* type = RowOf(TargetTypeAt(c.targetType));
  h.station.transfer.FlashBlockBytes =
      type != nullptr ? static_cast<std::int32_t>(type->flashBlockBytes) : 0;
  if (c.arrange != nullptr) c.arrange(h);
  // Taken after arrange, so the comparisons below hold against DirtyTransfer's numbers and not a
  // new station's.
  const TransferState before = h.station.transfer;
  // Receive first records the same bytes as the frame just sent, so every reply here is one the
  // host awaits. Only the UnaskedReply tests feed reads that were not awaited.
  const BurstKind kind = h.Receive(c.bytes);
  // A read counts as a Reply exactly when the case expects some flag. Cut-short replies, unknown
  // letters and a reply preceded by another byte must come back as some other kind.
  EXPECT_EQ(kind == BurstKind::Reply, test::FlagRow(c.flags) != test::FlagRow(ReplyFlags{}));
  // Comparing whole rows catches a stray flag in either group, not just the one the case names.
  EXPECT_EQ(test::FlagRow(h.station.flags), test::FlagRow(c.flags));
  // The three values are the first word, the second word and the second's digit count. Type 0
  // bytes BF 00 34 12 give 0x00BF, 0x1234 and 4, each word low byte first. Type 1 bytes 20 1C give
  // 0x1C, 0x20 and 2, with the later byte as the first word.
  if (!c.identity.empty()) {
    const IdentityRead& id = h.station.identity;
    EXPECT_EQ((std::vector<unsigned>{id.first, id.second, static_cast<unsigned>(id.secondDigits)}),
              c.identity);
  }
  // The phases and block counts are the runs': no reply moves them.
  EXPECT_EQ(h.station.transfer.ReadPhase, before.ReadPhase);
  // ReadRow and ShortBlocks are not compared here: data replies move them, and the cases' checks
  // assert their values.
  EXPECT_EQ(h.station.transfer.ReadBlocks, before.ReadBlocks);
  EXPECT_EQ(h.station.transfer.WritePhase, before.WritePhase);
  EXPECT_EQ(h.station.transfer.WriteBlocks, before.WriteBlocks);
  EXPECT_EQ(h.station.transfer.FlashBlocks, before.FlashBlocks);
  // None of these reads holds a status report, so the sink must stay empty; a reply's bytes must
  // not be taken as one.
  EXPECT_TRUE(h.reports.reports.empty());
  // Runs last, so it sees the station after decoding.
  if (c.check != nullptr) c.check(h.station);
}

// Names each instance after its case. gtest accepts only letters, digits and underscores in these
// names, so every name in the tables is written that way.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& p) const {
    return p.param.name;
  }
};

// --- identity, acknowledgements, results, notes ---------------------------------------------

void StaleIdentity(ReplyHarness& h) { h.LeaveInBuffer(Lead("RI") + B({0xBF, 0x00, 0x34, 0x12})); }
// Leaves a whole RC reply with 12 config bytes behind. The cut-short read has 11, so taking its
// twelfth from the buffer would pick up the stale 12.
void StaleConfig(ReplyHarness& h) {
  h.LeaveInBuffer(Lead("RC") + B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}
// The buffer holds a full counter reply ending in 1, and the counter is 7. A three-byte read that
// reached into the buffer would give 1 instead of keeping 7.
void StaleCounter(ReplyHarness& h) {
  h.LeaveInBuffer(Lead("FRE") + B({0, 0, 0, 1}));
  h.station.transfer.EraseCounter = 7;
}
// Each byte differs, so a shifted or reordered copy fails the comparison.
const Bytes kTwelve = B({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B});
void ExpectTwelveConfigBytes(const Station& s) {
  EXPECT_EQ(Bytes(s.readBack.ConfigBytes.begin(), s.readBack.ConfigBytes.end()), kTwelve);
}
// All twelve bytes stay zero: the cut-short read stored nothing, neither its own eleven bytes nor
// the stale ones.
void ExpectConfigUntouched(const Station& s) {
  EXPECT_EQ(Bytes(s.readBack.ConfigBytes.begin(), s.readBack.ConfigBytes.end()), Bytes(12, 0));
}

// The erase counter is four bytes, high first and unsigned. 00 01 86 9F is 99999, below the limit
// (state 1); 00 01 86 A0 is 100000, at it (state 2). FF FF FF FF is 4294967295, also state 2,
// where a signed reading would give -1 and fall below. Cut-short replies, a reply after another
// byte, a lone lead byte and unknown letters set nothing.
const ReplyCase kSimpleReplies[] = {
    {.name = "IdentityType0Accepted",
     .bytes = Lead("RI") + B({0xBF, 0x00, 0x34, 0x12}),
     .flags = Target({.DeviceIdResult = 1}),
     .identity = {0xBF, 0x1234, 4}},
    {.name = "IdentityType0Rejected",
     .bytes = Lead("RI") + B({0x00, 0x01, 0x00, 0x00}),
     .flags = Target({.DeviceIdResult = 2}),
     .identity = {0x100, 0x0000, 4}},
    {.name = "IdentityType0CutShortIsNotTakenFromOldBytes",
     .arrange = StaleIdentity,
     .bytes = Lead("RI") + B({0xBF, 0x00, 0x34})},
    {.name = "IdentityType1Accepted",
     .bytes = Lead("8RI") + B({0x20, 0x1C}),
     .flags = Target({.DeviceIdResult = 1}),
     .identity = {0x1C, 0x20, 2}},
    {.name = "IdentityType1Rejected",
     .bytes = Lead("8RI") + B({0x1F, 0x1C}),
     .flags = Target({.DeviceIdResult = 2}),
     .identity = {0x1C, 0x1F, 2}},
    {.name = "IdentityType2AcceptedWithOtherBits",
     .bytes = Lead("9RI") + B({0xFF, 0x1C}),
     .flags = Target({.DeviceIdResult = 1}),
     .identity = {0x1C, 0xFF, 2}},
    {.name = "IdentityType2WithoutBit20",
     .bytes = Lead("9RI") + B({0xDF, 0x1C}),
     .flags = Target({.DeviceIdResult = 2}),
     .identity = {0x1C, 0xDF, 2}},
    {.name = "IdentityType2OtherCode",
     .bytes = Lead("9RI") + B({0x20, 0x1D}),
     .flags = Target({.DeviceIdResult = 2}),
     .identity = {0x1D, 0x20, 2}},
    {.name = "ConfigWritten", .bytes = Lead("WC"), .flags = Target({.ConfigWriteDone = 1})},
    {.name = "ConfigReadStoresTwelveBytes",
     .bytes = Lead("RC") + kTwelve,
     .flags = Target({.ConfigReadDone = 1}),
     .check = ExpectTwelveConfigBytes},
    {.name = "ConfigReadCutShortIsNotTakenFromOldBytes",
     .arrange = StaleConfig,
     .bytes = Lead("RC") + B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
     .check = ExpectConfigUntouched},
    {.name = "EraseType0AnyByte",
     .bytes = Lead("E") + B({0x77}),
     .flags = Target({.EraseDone = 1})},
    {.name = "EraseType0ByteNotLookedAt", .bytes = Lead("E"), .flags = Target({.EraseDone = 1})},
    {.name = "EraseType1", .bytes = Lead("8E"), .flags = Target({.EraseDone = 1})},
    {.name = "EraseType2", .bytes = Lead("9E"), .flags = Target({.EraseDone = 1})},
    {.name = "ResetAnyByte", .bytes = Lead("S") + B({0x00}), .flags = Target({.ResetDone = 1})},
    {.name = "AutoProgramSucceeded",
     .targetType = 3,
     .bytes = Lead("TA") + B({0x01}),
     .flags = Target({.AutoProgramDone = 1})},
    {.name = "AutoProgramFailedStillEndsTheWait",
     .targetType = 3,
     .bytes = Lead("TA") + B({0x00}),
     .flags = Target({.AutoProgramDone = 2})},
    {.name = "FlashEraseType0", .bytes = Lead("FE"), .flags = FlashGroup({.FlashEraseDone = 1})},
    {.name = "FlashEraseType1", .bytes = Lead("8FE"), .flags = FlashGroup({.FlashEraseDone = 1})},
    {.name = "FlashEraseType2", .bytes = Lead("9FE"), .flags = FlashGroup({.FlashEraseDone = 1})},
    {.name = "FlashEraseType3", .bytes = Lead("TFE"), .flags = FlashGroup({.FlashEraseDone = 1})},
    {.name = "FlashConfigWritten",
     .bytes = Lead("FWC"),
     .flags = FlashGroup({.FlashConfigWriteDone = 1})},
    {.name = "FlashConfigReadStoresTwelveBytes",
     .bytes = Lead("FRC") + kTwelve,
     .flags = FlashGroup({.FlashConfigReadDone = 1}),
     .check = ExpectTwelveConfigBytes},
    {.name = "EraseCounterBelowLimit",
     .bytes = Lead("FRE") + B({0x00, 0x01, 0x86, 0x9F}),
     .flags = FlashGroup({.EraseCounterState = 1}),
     .check = [](const Station& s) { EXPECT_EQ(s.transfer.EraseCounter, 99999u); }},
    {.name = "EraseCounterAtLimit",
     .bytes = Lead("FRE") + B({0x00, 0x01, 0x86, 0xA0}),
     .flags = FlashGroup({.EraseCounterState = 2}),
     .check = [](const Station& s) { EXPECT_EQ(s.transfer.EraseCounter, 100000u); }},
    {.name = "EraseCounterLargestIsUnsigned",
     .bytes = Lead("FRE") + B({0xFF, 0xFF, 0xFF, 0xFF}),
     .flags = FlashGroup({.EraseCounterState = 2}),
     .check = [](const Station& s) { EXPECT_EQ(s.transfer.EraseCounter, 0xFFFFFFFFu); }},
    {.name = "EraseCounterCutShortIsNotTakenFromOldBytes",
     .arrange = StaleCounter,
     .bytes = Lead("FRE") + B({0x00, 0x00, 0x00}),
     .check = [](const Station& s) { EXPECT_EQ(s.transfer.EraseCounter, 7u); }},
    {.name = "CounterWritten", .bytes = Lead("FWE"), .flags = FlashGroup({.CounterWriteDone = 1})},
    {.name = "ReplyAfterOtherBytesIsNotDecoded",
     .bytes = B({0x00}) + Lead("RI") + B({0xBF, 0x00, 0x34, 0x12})},
    {.name = "LoneLeadByteDoesNotReadOldLetters", .arrange = StaleIdentity, .bytes = B({0x1F})},
    {.name = "UnknownLetters", .bytes = Lead("ZZ") + B({1, 2, 3})},
};
// Both tables share ReplyTest; each gets its own suite prefix.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyTest, ::testing::ValuesIn(kSimpleReplies), CaseName());

// --- block transfer steps -------------------------------------------------------------------

// A transfer in its middle, with counters a reply must leave alone.
void DirtyTransfer(ReplyHarness& h) {
  // Mid-run values that no reply in the table may overwrite. Each is distinct, so ExpectUntouched
  // can tell them apart.
  TransferState& t = h.station.transfer;
  t.ReadPhase = 3;
  t.ReadBlocks = 9;
  // 99 is neither a multiple of 256 nor ReadBlocks times 256. A data reply that moves ReadRow to
  // 355 therefore shows that it adds 256 to ReadRow rather than working from the block count.
  t.ReadRow = 99;
  t.ReadPage = 2;
  t.ReadOffset = 0x800;
  t.WritePhase = 1;
  t.WriteBlocks = 7;
  // Seven blocks of 256 rows, in step with WriteBlocks.
  t.WriteRow = 7 * 256;
  t.FlashBlocks = 5;
}

// The values are template parameters so that each instance is a plain function usable as
// ReplyCase::check.
template <std::int32_t ReadRow, std::int32_t ShortBlocks>
void ExpectRows(const Station& s) {
  EXPECT_EQ(s.transfer.ReadRow, ReadRow);
  EXPECT_EQ(s.transfer.ShortBlocks, ShortBlocks);
}

// ShortBlocks stays 0 because DirtyTransfer never sets it; these replies carry no data, so none
// may count a short block.
void ExpectUntouched(const Station& s) {
  EXPECT_EQ(s.transfer.ReadRow, 99);
  EXPECT_EQ(s.transfer.ReadPage, 2);
  EXPECT_EQ(s.transfer.ReadOffset, 0x800);
  EXPECT_EQ(s.transfer.WriteRow, 7 * 256);
  EXPECT_EQ(s.transfer.ShortBlocks, 0);
}

// 2048 bytes after the FRD head for type 0 and 1024 for type 3; the cases below read each as a
// whole block.
const Bytes kFlashBlock = Lead("FRD") + Bytes(2048, 0x5C);
const Bytes kFlashBlock1K = Lead("FRD") + Bytes(1024, 0x5C);

// Shorthands for the two flags the data cases expect.
ReplyFlags ReadBlock() { return Target({.ReadBlockDone = 1}); }
ReplyFlags FlashRead() { return FlashGroup({.FlashBlockRead = 1}); }

// Type 0 data comes in 12-byte groups, one per row, so a whole block is 12 × 256 = 3072 bytes and
// moves ReadRow by 256. Types 1 and 2 carry 16-byte rows, 1024 bytes for 64 rows. A short block
// still moves ReadRow by its full count and adds one to ShortBlocks. A flash read leaves ReadRow
// at 0.
const ReplyCase kTransferSteps[] = {
    {.name = "ReadStartType0",
     .arrange = DirtyTransfer,
     .bytes = Lead("RDS"),
     .flags = Target({.ReadStarted = 1}),
     .check = ExpectUntouched},
    {.name = "ReadAddressSet",
     .arrange = DirtyTransfer,
     .bytes = Lead("RDC"),
     .flags = Target({.ReadAddressSet = 1}),
     .check = ExpectUntouched},
    // A data reply takes its block's 256 rows from ReadRow on, whatever arrived of it.
    {.name = "ReadDataType0",
     .bytes = Lead("RDD") + Bytes(12 * 256, 0),
     .flags = ReadBlock(),
     .check = ExpectRows<256, 0>},
    {.name = "ReadDataType0HeadOnlyIsShort",
     .arrange = DirtyTransfer,
     .bytes = Lead("RDD"),
     .flags = ReadBlock(),
     .check = ExpectRows<99 + 256, 1>},
    {.name = "ReadEndType0",
     .arrange = DirtyTransfer,
     .bytes = Lead("RDE"),
     .flags = Target({.ReadEnded = 1}),
     .check = ExpectUntouched},
    {.name = "ReadStartType1",
     .arrange = DirtyTransfer,
     .bytes = Lead("8RDS"),
     .flags = Target({.ReadStarted = 1}),
     .check = ExpectUntouched},
    {.name = "ReadStartType2",
     .arrange = DirtyTransfer,
     .bytes = Lead("9RDS"),
     .flags = Target({.ReadStarted = 1}),
     .check = ExpectUntouched},
    {.name = "ReadDataType1",
     .bytes = Lead("8RDD") + Bytes(1024, 0x5A),
     .flags = ReadBlock(),
     .check = ExpectRows<64, 0>},
    // Data that never arrived cannot be read back: the block counts as short.
    {.name = "ReadDataType2ShortBlock",
     .bytes = Lead("9RDD") + Bytes(1023, 0x5A),
     .flags = ReadBlock(),
     .check = ExpectRows<64, 1>},
    {.name = "WriteStartType0",
     .arrange = DirtyTransfer,
     .bytes = Lead("WDS"),
     .flags = Target({.WriteStarted = 1}),
     .check = ExpectUntouched},
    {.name = "WriteDataType0",
     .arrange = DirtyTransfer,
     .bytes = Lead("WDD"),
     .flags = Target({.WriteBlockDone = 1}),
     .check = ExpectUntouched},
    {.name = "WriteStartType1", .bytes = Lead("8WS"), .flags = Target({.WriteStarted = 1})},
    {.name = "WriteStartType2", .bytes = Lead("9WS"), .flags = Target({.WriteStarted = 1})},
    {.name = "WriteDataType1", .bytes = Lead("8WD"), .flags = Target({.WriteBlockDone = 1})},
    {.name = "WriteDataType2", .bytes = Lead("9WD"), .flags = Target({.WriteBlockDone = 1})},
    {.name = "FlashWrite",
     .arrange = DirtyTransfer,
     .bytes = Lead("FWD"),
     .flags = FlashGroup({.FlashBlockWritten = 1}),
     .check = ExpectUntouched},
    // A flash block is stored from ReadRow on; the run moves ReadRow on.
    {.name = "FlashReadType0Block",
     .bytes = kFlashBlock,
     .flags = FlashRead(),
     .check = ExpectRows<0, 0>},
    {.name = "FlashReadType0ShortBlock",
     .bytes = Lead("FRD") + Bytes(2047, 0x5A),
     .flags = FlashRead(),
     .check = ExpectRows<0, 1>},
    {.name = "FlashReadType3OneKilobyte",
     .targetType = 3,
     .bytes = kFlashBlock1K,
     .flags = FlashRead(),
     .check = ExpectRows<0, 0>},
    {.name = "FlashReadNoTypeStoresNothing",
     .targetType = 4,
     .bytes = Lead("FRD") + Bytes(100, 0x5C),
     .flags = FlashRead(),
     .check =
         [](const Station& s) {
           // FlashBlockBytes is 0 here, so the block is neither stored nor counted short.
           ExpectRows<0, 0>(s);
           // The first image byte is still 0, not the reply's 0x5C.
           EXPECT_EQ(s.readBack.ProgramImage[0], 0x00);
         }},
};
INSTANTIATE_TEST_SUITE_P(TransferSteps, ReplyTest, ::testing::ValuesIn(kTransferSteps), CaseName());

// --- read-back data in the image ------------------------------------------------------------

// A type-0 data reply of `groups` groups; group g, word k carries the bytes g, k, 0xA0+k.
Bytes WordsReply(std::size_t groups, std::size_t tail = 0) {
  // Four head bytes, then 12 bytes a group, so 256 groups make the 3072-byte full block. The tail
  // adds 0xEE bytes, fewer than a group when a short block is built.
  Bytes reply = Lead("RDD");
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t k = 0; k < 4; ++k) {
      // Arrival order is low, middle, high: group 2, word 1 is sent as 02 01 A1.
      reply.push_back(static_cast<std::uint8_t>(g));
      reply.push_back(static_cast<std::uint8_t>(k));
      reply.push_back(static_cast<std::uint8_t>(0xA0 + k));
    }
  }
  for (std::size_t i = 0; i < tail; ++i) reply.push_back(0xEE);
  return reply;
}

// The row a WordsReply group becomes: each word as pad, high, middle, low.
Bytes WordsRow(std::size_t g) {
  // Each word is stored reversed behind a zero pad: group 2, word 1 (02 01 A1) becomes 00 A1 01
  // 02. Four words fill the 16-byte row.
  Bytes row;
  for (std::size_t k = 0; k < 4; ++k) {
    row.insert(row.end(), {0x00, static_cast<std::uint8_t>(0xA0 + k), static_cast<std::uint8_t>(k),
                           static_cast<std::uint8_t>(g)});
  }
  return row;
}

Bytes Row(const Station& s, std::size_t row) {
  // Rows lie kRowBytes apart in ProgramImage; the tests only pass rows inside the image.
  const auto* p = s.readBack.ProgramImage.data() + row * kRowBytes;
  return Bytes(p, p + kRowBytes);
}

// A pattern no reply here writes, so a row still equal to it was not touched.
const Bytes kPresetRow =
    B({0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF});

struct ReadBack : ::testing::Test {
  // Presets every row so that writes and their bounds show, and sets the 2048-byte flash block the
  // flash tests read.
  ReadBack() {
    for (std::size_t r = 0; r < kImageRows; ++r) {
      std::copy(
          kPresetRow.begin(), kPresetRow.end(),
          h.station.readBack.ProgramImage.begin() + static_cast<std::ptrdiff_t>(r * kRowBytes));
    }
    h.station.transfer.FlashBlockBytes = 2048;
  }
  ReplyHarness h;
};

TEST_F(ReadBack, Type0WordsArriveLowByteFirst) {
  // 3 + 9 + 12 × 255 bytes make a whole 3072-byte block, so the block is not short. 11 22 33 lands
  // as 00 33 22 11, and the zero bytes after it overwrite the rest of the preset row.
  h.Receive(Lead("RDD") + B({0x11, 0x22, 0x33}) + Bytes(9 + 12 * 255, 0));
  EXPECT_EQ(Row(h.station, 0), B({0x00, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ReadBack, Type0FullBlockFillsItsRows) {
  // Block 1's rows are 256 through 511; rows 255 and 512 are checked as its bounds.
  h.station.transfer.ReadRow = 256;
  h.Receive(WordsReply(256));
  for (std::size_t g = 0; g < 256; ++g) ASSERT_EQ(Row(h.station, 256 + g), WordsRow(g)) << g;
  EXPECT_EQ(Row(h.station, 255), kPresetRow);
  EXPECT_EQ(Row(h.station, 512), kPresetRow);
  EXPECT_EQ(h.station.transfer.ReadRow, 512);
}

TEST_F(ReadBack, Type0ShortBlockKeepsThePresetAndItsPlace) {
  h.Receive(WordsReply(256));    // block 0 in full: leaves its bytes in RxBuffer
  h.Receive(WordsReply(10, 5));  // block 1: ten whole groups and a piece of the eleventh
  // Ten whole groups give rows 256 to 265. The five tail bytes are less than a group, so row 266
  // keeps the preset.
  for (std::size_t g = 0; g < 10; ++g) ASSERT_EQ(Row(h.station, 256 + g), WordsRow(g)) << g;
  for (std::size_t r = 266; r < 512; ++r) ASSERT_EQ(Row(h.station, r), kPresetRow) << r;
  // ReadRow still moves by a full 256, so the next block keeps its place.
  EXPECT_EQ(h.station.transfer.ReadRow, 512);
  h.Receive(WordsReply(256));  // block 2 lands where block 2 belongs
  EXPECT_EQ(Row(h.station, 512), WordsRow(0));
  // The short read still counts as a reply.
  EXPECT_EQ(h.replies, 3);
  EXPECT_EQ(h.station.transfer.ShortBlocks, 1);
}

TEST_F(ReadBack, Type0RowsPastTheImageAreDropped) {
  // Only 26 rows are left in the image. Groups 0 to 25 land and the other 230 are dropped, yet
  // ReadRow moves by the full 256.
  h.station.transfer.ReadRow = static_cast<std::int32_t>(kImageRows) - 26;
  h.Receive(WordsReply(256));
  EXPECT_EQ(Row(h.station, kImageRows - 26), WordsRow(0));
  EXPECT_EQ(Row(h.station, kImageRows - 1), WordsRow(25));
  EXPECT_EQ(h.station.transfer.ReadRow, static_cast<std::int32_t>(kImageRows) + 230);
  h.Receive(WordsReply(256));  // wholly outside: counted, nothing written
  // A reply wholly past the end still counts as taken.
  EXPECT_EQ(h.replies, 2);
  EXPECT_EQ(Row(h.station, kImageRows - 1), WordsRow(25));
}

// A types 1 and 2 data reply of `rows` rows; row r carries the pairs (r, m).
Bytes PairsReply(char family, std::size_t rows, std::size_t tail = 0) {
  // The family letter comes before RDD, so '9' gives 9RDD. Each row is 8 pairs of 2 bytes, so 64
  // rows make the 1024-byte block.
  Bytes reply = Lead(std::string(1, family) + "RDD");
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t m = 0; m < 8; ++m) {
      reply.push_back(static_cast<std::uint8_t>(r));
      reply.push_back(static_cast<std::uint8_t>(0x30 + m));
    }
  }
  for (std::size_t i = 0; i < tail; ++i) reply.push_back(0xEE);
  return reply;
}

Bytes PairsRow(std::size_t r) {
  Bytes row;
  for (std::size_t m = 0; m < 8; ++m) {
    // Each pair is stored swapped: (r, 0x30+m) arrives and 0x30+m, r is kept.
    row.push_back(static_cast<std::uint8_t>(0x30 + m));
    row.push_back(static_cast<std::uint8_t>(r));
  }
  return row;
}

TEST_F(ReadBack, Type1PairsAreSwapped) {
  h.station.transfer.ReadPhase = 1;
  // 2 + 14 + 16 × 63 = 1024 bytes make one whole block; the pair 34 12 is stored as 12 34.
  h.Receive(Lead("8RDD") + B({0x34, 0x12}) + Bytes(14 + 16 * 63, 0));
  EXPECT_EQ(Row(h.station, 0), B({0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ReadBack, Type2FullAndShortBlocks) {
  h.station.transfer.ReadPhase = 1;
  h.Receive(PairsReply('9', 64));
  // Three whole rows and seven tail bytes: rows 64 to 66 are written and 67 to 127 keep the
  // preset. ReadRow still ends at 128.
  h.Receive(PairsReply('9', 3, 7));
  for (std::size_t r = 0; r < 64; ++r) ASSERT_EQ(Row(h.station, r), PairsRow(r)) << r;
  for (std::size_t r = 0; r < 3; ++r) ASSERT_EQ(Row(h.station, 64 + r), PairsRow(r)) << r;
  for (std::size_t r = 67; r < 128; ++r) ASSERT_EQ(Row(h.station, r), kPresetRow) << r;
  EXPECT_EQ(h.station.transfer.ReadRow, 128);
  EXPECT_EQ(h.replies, 2);
  EXPECT_EQ(h.station.transfer.ShortBlocks, 1);
}

Bytes Counting(std::size_t n, std::uint8_t from) {
  Bytes out(n);
  // Values wrap past 255, since the uint8_t conversion takes them modulo 256; Counting(16, 16)
  // gives 16 to 31.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(from + i);
  return out;
}

TEST_F(ReadBack, FlashBlockStoresItsBytesInOrder) {
  // Row 128 starts at byte 2048, so the block fills bytes 2048 to 4095, rows 128 through 255, in
  // arrival order with no swapping.
  h.station.transfer.ReadRow = 128;
  h.Receive(Lead("FRD") + Counting(2048, 3));
  const auto& image = h.station.readBack.ProgramImage;
  EXPECT_TRUE(
      std::equal(image.begin() + 128 * 16, image.begin() + 256 * 16, Counting(2048, 3).begin()));
  EXPECT_EQ(Row(h.station, 127), kPresetRow);
  EXPECT_EQ(Row(h.station, 256), kPresetRow);
}

TEST_F(ReadBack, ShortFlashBlockCopiesOnlyWhatArrived) {
  h.Receive(Lead("FRD") + Counting(2048, 3));
  h.station.transfer.ReadRow = 128;  // the run moves on by a whole block
  // The 100 bytes fill rows 128 to 133 (96 bytes) and the first 4 bytes of row 134.
  h.Receive(Lead("FRD") + Counting(100, 9));
  const auto& image = h.station.readBack.ProgramImage;
  EXPECT_TRUE(std::equal(image.begin() + 128 * 16, image.begin() + 128 * 16 + 100,
                         Counting(100, 9).begin()));
  // The rest of row 134 keeps the preset, not the first block's bytes.
  EXPECT_TRUE(
      std::equal(image.begin() + 128 * 16 + 100, image.begin() + 135 * 16, kPresetRow.begin() + 4));
  // Later rows of the second block keep the preset, so nothing of the first block was copied in.
  for (std::size_t r = 135; r < 256; ++r) ASSERT_EQ(Row(h.station, r), kPresetRow) << r;
  EXPECT_EQ(h.station.transfer.ReadRow, 128);  // moving on is the run's
  // A block cut short counts once, even though ReadRow stays put.
  EXPECT_EQ(h.station.transfer.ShortBlocks, 1);
}

TEST_F(ReadBack, FlashBlockStopsAtTheEndOfTheImage) {
  // Two rows, 32 bytes, remain. Bytes 0 to 31 of the block fill them, so the last row holds bytes
  // 16 to 31, and the other 2016 are dropped.
  h.station.transfer.ReadRow = static_cast<std::int32_t>(kImageRows) - 2;
  h.Receive(Lead("FRD") + Counting(2048, 0));
  EXPECT_EQ(Row(h.station, kImageRows - 1), Counting(16, 16));
  // Losing bytes at the image's end is not a short block: all 2048 arrived.
  EXPECT_EQ(h.station.transfer.ShortBlocks, 0);
}

TEST_F(ReadBack, Type3FlashBlockFillsRows0To63) {
  h.station.transfer.FlashBlockBytes = 1024;  // the run's type moves a single block
  // The 1024 bytes fill rows 0 to 63; row 64 keeps the preset.
  h.Receive(Lead("FRD") + Counting(1024, 1));
  const auto& image = h.station.readBack.ProgramImage;
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, Counting(1024, 1).begin()));
  EXPECT_EQ(Row(h.station, 64), kPresetRow);
  EXPECT_EQ(h.station.transfer.ReadRow, 0);
  EXPECT_EQ(h.station.flags.flash.FlashBlockRead, 1);
  EXPECT_EQ(h.station.transfer.ShortBlocks, 0);
}

TEST(ReplyGroups, FlashRepliesLeaveTheTargetGroupAndTheReverse) {
  ReplyHarness h;
  // All twelve target flags start at 1, so a flash reply that cleared or changed the target group
  // would show.
  TargetFlags target{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  h.station.flags.target = target;
  // FE and FWE set only FlashEraseDone and CounterWriteDone.
  h.Receive(Lead("FE"));
  h.Receive(Lead("FWE"));
  ReplyFlags expected;
  expected.target = target;
  expected.flash.FlashEraseDone = 1;
  expected.flash.CounterWriteDone = 1;
  EXPECT_EQ(test::FlagRow(h.station.flags), test::FlagRow(expected));
  h.station.flags = {};
  // EraseCounterState starts at 2 and the other six flash flags at 1. E and S must leave them and
  // set only EraseDone and ResetDone.
  const FlashFlags flash{2, 1, 1, 1, 1, 1, 1};
  h.station.flags.flash = flash;
  h.Receive(Lead("E"));
  h.Receive(Lead("S"));
  expected = {};
  expected.flash = flash;
  expected.target.EraseDone = 1;
  expected.target.ResetDone = 1;
  EXPECT_EQ(test::FlagRow(h.station.flags), test::FlagRow(expected));
}

// Only the answer to the command sent last is taken, and only once: a late or repeated reply
// to an earlier command leaves the step as it was.
struct UnaskedCase {
  const char* name;
  Bytes sent;   // the frame the host sent last (empty: none since the start)
  int answers;  // how many of the replies below answer it
  std::vector<Bytes> replies;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const UnaskedCase& c, std::ostream* os) { *os << c.name; }

class UnaskedReply : public ::testing::TestWithParam<UnaskedCase> {};

TEST_P(UnaskedReply, IsNotTakenAsTheAcknowledgement) {
  const UnaskedCase& c = GetParam();
  ReplyHarness h;
  // With no frame awaited, no read may be taken as a reply.
  if (!c.sent.empty()) h.Await(c.sent);
  // ReceiveUnasked does not record the read as sent, so only the frame set by Await can be
  // answered.
  for (const Bytes& reply : c.replies) h.ReceiveUnasked(reply);
  EXPECT_EQ(h.replies, c.answers);
  // Each reply taken in these cases sets one of these three flags to 1, so their sum must equal
  // the number taken; an untaken reply must set nothing.
  EXPECT_EQ(h.station.flags.target.EraseDone + h.station.flags.target.DeviceIdResult +
                h.station.flags.target.ResetDone,
            c.answers);
}

// In the first case 8RI is not awaited and sets nothing; 8E then answers and counts once. A second
// 8E is not taken again. 9E and E belong to other families than the 8E sent. With nothing awaited,
// even an identity reply is ignored.
const UnaskedCase kUnasked[] = {
    // The identity read a second time while the erase is awaited: "2. Bulk Erasing ... OK (
    // 0x1C , 0x20 ) OK" once, with the identity values on the erase's line.
    {"AnEarlierCommandsReplyRepeated",
     Lead("8E"),
     1,
     {Lead("8RI") + B({0x20, 0x1C}), Lead("8E") + B({0x00})}},
    {"TheSameReplyTwice", Lead("8E"), 1, {Lead("8E") + B({0x00}), Lead("8E") + B({0x00})}},
    {"AReplyOfAnotherFamily", Lead("8E"), 0, {Lead("9E") + B({0x00}), Lead("E") + B({0x00})}},
    {"AReplyWithNothingSent", {}, 0, {Lead("8RI") + B({0x20, 0x1C})}},
};
INSTANTIATE_TEST_SUITE_P(Replies, UnaskedReply, ::testing::ValuesIn(kUnasked), CaseName());

TEST(UnaskedReply, ABlocksPayloadDoesNotStandInForItsHeader) {
  // The write's data frame carries rows after "WDD": only a "WDD" reply answers it.
  ReplyHarness h;
  // The awaited frame is the WDD head followed by 3072 data bytes.
  h.Await(Lead("WDD") + Bytes(3 * 1024, 0x53));
  // WDS is not taken: no reply is counted and WriteStarted stays 0.
  h.ReceiveUnasked(Lead("WDS"));
  EXPECT_EQ(h.replies, 0);
  EXPECT_EQ(h.station.flags.target.WriteStarted, 0);
  // Only the matching WDD head is taken, and it sets WriteBlockDone.
  h.ReceiveUnasked(Lead("WDD"));
  EXPECT_EQ(h.replies, 1);
  EXPECT_EQ(h.station.flags.target.WriteBlockDone, 1);
}

}  // namespace
}  // namespace kv218
