// Whole block transfers: the real frame builders and the reply decoding against a small
// programmer in the test that keeps what it is sent and answers every frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "reply_harness.h"

namespace kv218 {
namespace {

using test::Bytes;
using test::Lead;
using test::operator+;

// True when the frame begins with the bytes Lead produces for these letters. A frame shorter than
// that head never matches, so a bare or cut frame falls through to the next test.
bool Starts(const Bytes& frame, std::string_view letters) {
  const Bytes head = Lead(letters);
  return frame.size() >= head.size() && std::equal(head.begin(), head.end(), frame.begin());
}

// The programmer's side of the program-memory and flash conversations.
class FakeProgrammer {
 public:
  // The reply to one frame (empty: none).
  Bytes Answer(const Bytes& frame) {
    log.push_back(Kind(frame));
    if (Starts(frame, "WDS")) return Lead("WDS");
    if (Starts(frame, "WDD")) return WriteWords(frame);
    // Start and end of a read-back are echoed with the kind read from the frame itself, so the
    // reply carries exactly the letters the host sent.
    if (Starts(frame, "RDS") || Starts(frame, "RDE")) return Lead(log.back());
    if (Starts(frame, "RDC")) return SetAddress(frame);
    if (Starts(frame, "RDD")) return ReadWords();
    // Types 1 and 2 use the same commands with an 8 or 9 in front. Each family's start-of-write,
    // data-write, start-of-read and data-read are checked in turn before the flash commands.
    for (std::string family : {"8", "9"}) {
      if (Starts(frame, family + "WS")) return Lead(family + "WS");
      if (Starts(frame, family + "WD")) return WriteRows(frame, family);
      if (Starts(frame, family + "RDS")) {
        // Each row read-back starts over at byte 0 of bytes16. ReadRows only ever advances the
        // cursor, so without this a second read-back would continue past the first.
        rowCursor = 0;
        return Lead(family + "RDS");
      }
      if (Starts(frame, family + "RDD")) return ReadRows(family);
    }
    if (Starts(frame, "FWD")) {
      // The payload after the four-byte head is appended, so flash holds the write blocks in the
      // order they were sent.
      flash.insert(flash.end(), frame.begin() + 4, frame.end());
      return Lead("FWD");
    }
    // Byte 4 is the block number, which ReadFlash multiplies by flashReadBytes to find where the
    // reply starts.
    if (Starts(frame, "FRD")) return ReadFlash(frame[4]);
    // Anything not recognised gets an empty reply, which Run does not pass on to the host.
    return {};
  }

  // Each element is built from three payload bytes, high byte first. The fourth byte of each image
  // group is never sent.
  std::vector<std::uint32_t> words;      // type-0 program memory, one 24-bit word each
  std::vector<std::uint8_t> bytes16;     // types 1 and 2 program memory
  std::vector<std::uint8_t> flash;       // the programmer's own flash
  // WriteWords counts 12 payload bytes per row (four 3-byte words) and WriteRows counts 16, so
  // both give rows per block.
  std::vector<std::size_t> writeRows;    // rows in each program data block received
  std::vector<std::uint32_t> addresses;  // every set-address request
  std::vector<std::string> log;          // the kind of every frame received
  // The size of every flash read-back reply. It also spaces the blocks: block n starts at n times
  // this.
  std::size_t flashReadBytes = 2048;
  // The 0-based index among all data replies of the read-back reply that is cut. SIZE_MAX leaves
  // every reply whole, since the counter never gets that far.
  std::size_t shortBlock = SIZE_MAX;  // this read-back data reply is cut after 10 groups

 private:
  // Skips byte 0 and collects up to four bytes from byte 1 on. It stops at the first byte outside
  // '0' to 'Z', so payload that does not look like a letter or digit ends the kind.
  static std::string Kind(const Bytes& frame) {
    std::string kind;
    for (std::size_t i = 1; i < frame.size() && i < 5; ++i) {
      const char c = static_cast<char>(frame[i]);
      if (c < '0' || c > 'Z') break;
      kind.push_back(c);
    }
    return kind;
  }

  // Row count example: a block of 1024 words has 3072 payload bytes, and 3072 / 12 = 256 rows. The
  // half block at the end of the type-0 image, 512 words, gives 128.
  Bytes WriteWords(const Bytes& frame) {
    writeRows.push_back((frame.size() - 4) / 12);
    // Only whole 3-byte words are taken. Any trailing one or two bytes are dropped.
    for (std::size_t i = 4; i + 3 <= frame.size(); i += 3) {
      words.push_back(std::uint32_t{frame[i]} << 16 | std::uint32_t{frame[i + 1]} << 8 |
                      frame[i + 2]);
    }
    return Lead("WDD");
  }

  // The three address bytes after the head go high first. For example 02 00 00 is 0x20000, which
  // puts the cursor at word 0x10000.
  Bytes SetAddress(const Bytes& frame) {
    const std::uint32_t address =
        std::uint32_t{frame[4]} << 16 | std::uint32_t{frame[5]} << 8 | frame[6];
    addresses.push_back(address);
    wordCursor = address / 2;  // two address units per word
    return Lead("RDC");
  }

  Bytes ReadWords() {
    Bytes reply = Lead("RDD");
    // Post-increment compares the reply's 0-based index. With shortBlock 5, the sixth data reply,
    // block 5, carries 10 groups instead of 256.
    const std::size_t groups = dataReplies++ == shortBlock ? 10 : 256;
    // A group is four words, so a full reply is 1024 words of three bytes, low byte first. Words
    // never written read back as 0xFFFFFF.
    for (std::size_t w = 0; w < groups * 4; ++w, ++wordCursor) {
      const std::uint32_t word = wordCursor < words.size() ? words[wordCursor] : 0xFFFFFF;
      reply.push_back(static_cast<std::uint8_t>(word));
      reply.push_back(static_cast<std::uint8_t>(word >> 8));
      reply.push_back(static_cast<std::uint8_t>(word >> 16));
    }
    // The cursor always ends 1024 words on, as if the whole block had been sent. The next reply
    // without a new address then still starts at its own block. With 10 groups, 40 words were sent
    // and 984 are skipped.
    wordCursor += 1024 - groups * 4;
    return reply;
  }

  Bytes WriteRows(const Bytes& frame, const std::string& family) {
    // 64 rows of 16 bytes make the 1024-byte block that the type 1 and 2 tests expect.
    writeRows.push_back((frame.size() - 4) / 16);
    bytes16.insert(bytes16.end(), frame.begin() + 4, frame.end());
    return Lead(family + "WD");
  }

  Bytes ReadRows(const std::string& family) {
    Bytes reply = Lead(family + "RDD");
    // Each reply carries 64 rows of 16 bytes with every byte pair swapped. rowCursor carries on
    // across replies until the next family read start resets it.
    for (std::size_t i = 0; i < 64 * 16; i += 2, rowCursor += 2) {
      reply.push_back(bytes16[rowCursor + 1]);  // each pair goes high byte first
      reply.push_back(bytes16[rowCursor]);
    }
    return reply;
  }

  Bytes ReadFlash(std::uint8_t block) {
    Bytes reply = Lead("FRD");
    // For example block 3 with 2048-byte replies starts at 6144. Bytes beyond what was written
    // come back as 0xFF.
    const std::size_t from = block * flashReadBytes;
    for (std::size_t i = from; i < from + flashReadBytes; ++i) {
      reply.push_back(i < flash.size() ? flash[i] : 0xFF);
    }
    return reply;
  }

  // wordCursor is set by SetAddress and moved by ReadWords. rowCursor is moved by ReadRows.
  // dataReplies counts every word data reply, short or not.
  std::size_t wordCursor = 0;
  std::size_t rowCursor = 0;
  std::size_t dataReplies = 0;
};

// The host with its real frames on a recording port, talking to the fake programmer.
struct Conversation : ::testing::Test {
  // The host's frames go to the recording port, whose sent list Run walks.
  Conversation() { h.station.port = &port; }

  // Answers every frame sent until the transfer stops asking.
  void Run() {
    // Handling a reply makes the host send its next frame, which grows port.sent, so the loop runs
    // until the transfer sends nothing more. answered persists, so a second transfer in the same
    // test starts after the first's frames.
    for (; answered < port.sent.size(); ++answered) {
      const Bytes reply = programmer.Answer(port.sent[answered]);
      if (!reply.empty())
        ReceiveHandler(h.station, h.window, h.loop, frames, reply.data(), reply.size(), test::kNow);
    }
  }

  // The first byte of every 4-byte group is 0 and the other three carry one 24-bit word. That
  // matches what WriteWords keeps and the 0 FF FF FF rows of an erased read.
  void FillType0Image() {
    auto& image = h.station.image.ProgramImage;
    for (std::size_t i = 0; i < kImageBytes; ++i) {
      // i / 64 makes later blocks differ from earlier ones, so a block landing in the wrong rows
      // would not compare equal.
      image[i] = i % 4 == 0 ? 0 : static_cast<std::uint8_t>(i * 13 + i / 64);
    }
  }

  // i / 256 varies the pattern across the image for the same reason.
  void FillBytes() {
    auto& image = h.station.image.ProgramImage;
    for (std::size_t i = 0; i < kImageBytes; ++i)
      image[i] = static_cast<std::uint8_t>(i * 11 + i / 256);
  }

  test::ReplyHarness h;
  test::RecordingPort port;
  Frames frames{h.station, h.window};
  FakeProgrammer programmer;
  // This is a frame index into port.sent, kept across Run calls.
  std::size_t answered = 0;  // frames sent so far that the programmer has seen
};

std::vector<std::size_t> Repeat(std::size_t value, std::size_t times) {
  return std::vector<std::size_t>(times, value);
}

TEST_F(Conversation, Type0WriteAndReadBackOf86Blocks) {
  h.station.image.HighestAddress = 0x2ABFF;
  FillType0Image();
  // The image is copied before the write, so the comparisons below are against what was handed to
  // the host.
  const MemoryImage loaded = h.station.image;

  frames.WriteProgram();
  Run();
  std::vector<std::size_t> expectedRows = Repeat(256, 85);
  expectedRows.push_back(128);
  EXPECT_EQ(programmer.writeRows, expectedRows);
  ASSERT_EQ(programmer.words.size(), kProgramRows24 * 4);
  for (std::size_t w = 0; w < programmer.words.size(); ++w) {
    const std::uint8_t* group = loaded.ProgramImage.data() + w * 4;
    // The word sent is bytes 1 to 3 of the group, high first; byte 0 is not part of it.
    ASSERT_EQ(programmer.words[w], std::uint32_t{group[1]} << 16 | group[2] << 8 | group[3]) << w;
  }
  EXPECT_EQ(h.station.flags.target.WriteDone, 1);
  EXPECT_EQ(h.station.transfer.WritePhase, 0);
  EXPECT_EQ(h.window.log.back(), "3. Programming Program Memory ... OK");
  EXPECT_EQ(h.window.progressCalls.back(), 100);

  // Filling with 0x77 makes any row the read-back did not write fail the comparison below.
  h.station.readBack.ProgramImage.fill(0x77);
  // The log is cleared so that front and back below refer to the read-back only.
  programmer.log.clear();
  frames.ReadProgram();
  Run();
  // A new address before every fourth block: 22 addresses for 86 blocks, the page moving on
  // at each 64 K.
  std::vector<std::uint32_t> expectedAddresses;
  // An address goes out before every fourth block, 0x2000 units apart. 86 blocks span 0x2B000,
  // giving 0, 0x2000 … 0x2A000: 22 addresses.
  for (std::uint32_t a = 0; a < 86 * 0x800; a += 4 * 0x800) expectedAddresses.push_back(a);
  EXPECT_EQ(programmer.addresses, expectedAddresses);
  EXPECT_EQ(programmer.log.front(), "RDS");
  EXPECT_EQ(programmer.log.back(), "RDE");
  EXPECT_EQ(std::count(programmer.log.begin(), programmer.log.end(), "RDD"), 86);
  EXPECT_EQ(h.station.flags.target.ReadDone, 1);
  EXPECT_EQ(h.station.transfer.ReadPhase, 0);
  // The read row ends at the whole image's row count, not at the rows of the 86 blocks.
  EXPECT_EQ(h.station.transfer.ReadRow, static_cast<std::int32_t>(kImageRows));
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(),
                         loaded.ProgramImage.begin() + kProgramRows24 * kRowBytes,
                         h.station.readBack.ProgramImage.begin()));
  EXPECT_EQ(h.window.log.back(), "4. Reading Program Memory ... OK");
  // The expected count is 86 pumps for the write's blocks plus 86 for the read's.
  EXPECT_EQ(h.loop.pumps, 86 + 86);
}

// 0x1FFFF spans 0x20000 units, exactly 64 blocks of 0x800. The read still asks for a 65th,
// preceded by a 17th address at 0x20000.
TEST_F(Conversation, Type0ReadBackOfAMultipleOf4TakesOneMoreBlock) {
  h.station.image.HighestAddress = 0x1FFFF;  // 64 blocks
  frames.ReadProgram();
  Run();
  EXPECT_EQ(std::count(programmer.log.begin(), programmer.log.end(), "RDD"), 65);
  EXPECT_EQ(programmer.addresses.size(), 17u);
  EXPECT_EQ(programmer.addresses.back(), 0x20000u);  // page 2, offset 0
  // Third from the end is the address frame for that extra block, high byte first. It is followed
  // by its data request and the end.
  EXPECT_EQ(port.sent[port.sent.size() - 3], Lead("RDC") + test::B({0x02, 0x00, 0x00}));
  EXPECT_EQ(h.station.flags.target.ReadDone, 1);
  // The window shows 100 while the last value handed to it is 101, one step past the 100 blocks'
  // worth.
  EXPECT_EQ(h.window.progress, 100);
  EXPECT_EQ(h.window.progressCalls.back(), 101);
}

TEST_F(Conversation, Type0ShortDataReplyCannotPassForData) {
  h.station.image.HighestAddress = 0x2ABFF;
  FillType0Image();
  const MemoryImage loaded = h.station.image;
  frames.WriteProgram();
  Run();
  // Only the sixth data reply of the read-back, block 5, is cut to 10 groups, 40 words.
  programmer.shortBlock = 5;
  frames.ReadProgram();
  Run();
  const auto& image = h.station.readBack.ProgramImage;
  // One row is 16 image bytes, four words. A cut reply of 10 groups therefore fills 10 rows.
  const auto row = [&](const auto& img, std::size_t r) {
    return Bytes(img.begin() + r * kRowBytes, img.begin() + (r + 1) * kRowBytes);
  };
  // Row 9 of block 5 is the last one the cut reply carried, so it still matches.
  EXPECT_EQ(row(image, 5 * 256 + 9), row(loaded.ProgramImage, 5 * 256 + 9));
  // Rows 10 to 255 of block 5 must read as erased words, not as data left over from anything else.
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
  EXPECT_EQ(h.station.flags.target.ReadDone, 2);
  EXPECT_EQ(h.window.log.back(), "4. Reading Program Memory ... NG");

  // The next read-back starts with a clean slate.
  h.station.flags.target.ReadDone = 0;
  programmer.shortBlock = SIZE_MAX;
  frames.ReadProgram();
  Run();
  EXPECT_EQ(h.station.flags.target.ReadDone, 1);
  EXPECT_EQ(h.window.log.back(), "4. Reading Program Memory ... OK");
}

// The parameter is the family index passed to the host: 0 for type 1, whose frames the fake sees
// with an 8, and 1 for type 2, with a 9.
class Family16Conversation : public Conversation, public ::testing::WithParamInterface<int> {};

TEST_P(Family16Conversation, WriteAndReadBackOf32Blocks) {
  const int family = GetParam();
  FillBytes();
  const MemoryImage loaded = h.station.image;
  frames.WriteProgram(family);
  Run();
  // 32 blocks of 64 rows each, 2048 rows in all.
  EXPECT_EQ(programmer.writeRows, Repeat(64, 32));
  // WriteRows keeps the payload as sent, so it must equal the image from its first byte.
  EXPECT_TRUE(std::equal(programmer.bytes16.begin(), programmer.bytes16.end(),
                         loaded.ProgramImage.begin()));
  EXPECT_EQ(programmer.log.front(), family == 0 ? "8WS" : "9WS");
  EXPECT_EQ(h.station.flags.target.WriteDone, 1);

  frames.ReadProgram(family);
  Run();
  EXPECT_EQ(h.station.flags.target.ReadDone, 1);
  EXPECT_EQ(h.station.transfer.ReadPhase, 0);
  // 32 blocks times 64 rows.
  EXPECT_EQ(h.station.transfer.ReadRow, 2048);
  // ReadRows swaps each byte pair, so this equality holds only if the host swaps them back.
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(),
                         loaded.ProgramImage.begin() + kProgramRows16 * kRowBytes,
                         h.station.readBack.ProgramImage.begin()));
  EXPECT_EQ(h.window.log, (std::vector<std::string>{"3. Programming Program Memory ... OK",
                                                    "4. Reading Program Memory ... OK"}));
}

INSTANTIATE_TEST_SUITE_P(Types1And2, Family16Conversation, ::testing::Values(0, 1));

struct FlashCase {
  int targetType;
  std::size_t writeBlocks;
  std::size_t readBlocks;
  // Bytes in each flash read-back reply; writeBlocks and readBlocks count frames in each
  // direction.
  std::size_t readBytes;  // per read-back block
};

class FlashConversation : public Conversation, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashConversation, WritesAndReadsBackTheBlocksOfTheType) {
  const FlashCase c = GetParam();
  h.window.targetType = c.targetType;
  programmer.flashReadBytes = c.readBytes;
  FillBytes();
  const MemoryImage loaded = h.station.image;

  frames.FlashWriteData();
  Run();
  // Each flash write frame carries 4096 payload bytes.
  EXPECT_EQ(programmer.flash.size(), c.writeBlocks * 4096);
  EXPECT_TRUE(
      std::equal(programmer.flash.begin(), programmer.flash.end(), loaded.ProgramImage.begin()));
  EXPECT_EQ(h.station.flags.flash.FlashWriteDone, 1);
  EXPECT_EQ(h.window.progress, 100);

  // Read-back buffer and transfer counters are reset by hand between the two transfers.
  h.station.readBack.ProgramImage.fill(0xFF);
  h.station.transfer.FlashBlocks = 0;
  h.station.transfer.ReadRow = 0;
  programmer.log.clear();
  frames.FlashReadData();
  Run();
  // The cleared log now holds only the read requests, one per block.
  EXPECT_EQ(programmer.log.size(), c.readBlocks);
  // For type 0, 171 reads of 2048 bytes is 350208 bytes, just under the 352256 written. Type 3
  // reads one 1024-byte block of the 4096 written.
  const std::size_t readBack = c.readBlocks * c.readBytes;
  EXPECT_TRUE(std::equal(loaded.ProgramImage.begin(), loaded.ProgramImage.begin() + readBack,
                         h.station.readBack.ProgramImage.begin()));
  // The byte just past the last block read stays 0xFF, so the read-back writes no more than
  // readBlocks × readBytes.
  EXPECT_EQ(h.station.readBack.ProgramImage[readBack], 0xFF);
  EXPECT_EQ(h.station.flags.flash.FlashReadDone, 1);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FlashConversation,
                         ::testing::Values(FlashCase{0, 86, 171, 2048}, FlashCase{1, 9, 17, 2048},
                                           FlashCase{2, 9, 17, 2048}, FlashCase{3, 1, 1, 1024}));

}  // namespace
}  // namespace kv218
