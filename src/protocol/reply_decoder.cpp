#include "protocol/reply_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "protocol/status_reports.h"

namespace kv218 {
namespace {

// One read being decoded.
struct Reply {
  Station& station;
  const std::uint8_t* b;
  std::size_t count;
};

using Handler = void (*)(Reply&);

struct Entry {
  std::string_view letters;  // after the lead byte: family byte, command and phase letters
  std::size_t length;        // bytes the handling reads: a shorter read is not this reply
  std::size_t whole;         // bytes the programmer sends for it
  Handler handle;
};

std::int32_t AdvanceRow(std::int32_t row, std::int64_t rows) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(row + rows, std::numeric_limits<std::int32_t>::max()));
}

// The 16 bytes of row `row` of the read-back image, or null for a row outside it: read-back
// data for rows the image does not have are dropped.
std::uint8_t* ImageRow(MemoryImage& image, std::int64_t row) {
  if (row < 0 || row >= static_cast<std::int64_t>(kImageRows)) return nullptr;
  return image.ProgramImage.data() + static_cast<std::size_t>(row) * kRowBytes;
}

// --- identity, acknowledgements, results -------------------------------------------------

void Identity24(Reply& r) {
  const unsigned w1 = r.b[3] + 256u * r.b[4];
  const unsigned w2 = r.b[5] + 256u * r.b[6];
  r.station.identity = {w1, w2, 4};
  r.station.flags.target.DeviceIdResult = w1 == 0x00BF ? 1 : 2;
}

void Identity16(Reply& r) {
  const std::uint8_t b4 = r.b[4];
  const std::uint8_t b5 = r.b[5];
  r.station.identity = {b5, b4, 2};
  r.station.flags.target.DeviceIdResult = b5 == 0x1C && (b4 & 0x20) != 0 ? 1 : 2;
}

void ConfigWritten(Reply& r) { r.station.flags.target.ConfigWriteDone = 1; }

void ConfigRead(Reply& r) {
  std::memcpy(r.station.readBack.ConfigBytes.data(), r.b + 3, kConfigCount);
  r.station.flags.target.ConfigReadDone = 1;
}

void Erased(Reply& r) { r.station.flags.target.EraseDone = 1; }

void ResetAcknowledged(Reply& r) { r.station.flags.target.ResetDone = 1; }

void AutoProgramResult(Reply& r) { r.station.flags.target.AutoProgramDone = r.b[3] != 0 ? 1 : 2; }

// --- read-back ----------------------------------------------------------------------------

void ReadStarted(Reply& r) { r.station.flags.target.ReadStarted = 1; }

void ReadAddressSet(Reply& r) { r.station.flags.target.ReadAddressSet = 1; }

void ReadEnded(Reply& r) { r.station.flags.target.ReadEnded = 1; }

// Groups of 12 bytes from index 4, four 3-byte words each, lowest byte first; a row holds
// each word as pad 00, high, middle, low. Only whole groups that arrived are stored, and the
// block always takes its 256 rows, so a short reply leaves the rest of its rows as preset and
// the next block still lands where it belongs; the block is counted as short.
void ReadData24(Reply& r) {
  constexpr std::size_t kHead = 4;
  constexpr std::size_t kGroup = 12;
  TransferState& t = r.station.transfer;
  const std::size_t groups = (r.count - kHead) / kGroup;
  if (groups < static_cast<std::size_t>(kReadBlockRows24)) t.ShortBlocks += 1;
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint8_t* row = ImageRow(r.station.readBack, std::int64_t{t.ReadRow} + std::int64_t(g));
    if (row == nullptr) continue;
    const std::uint8_t* p = r.b + kHead + g * kGroup;
    for (std::size_t k = 0; k < 4; ++k) {
      row[4 * k] = 0;
      row[4 * k + 1] = p[3 * k + 2];
      row[4 * k + 2] = p[3 * k + 1];
      row[4 * k + 3] = p[3 * k];
    }
  }
  t.ReadRow = AdvanceRow(t.ReadRow, std::max<std::int64_t>(std::int64_t(groups), kReadBlockRows24));
  r.station.flags.target.ReadBlockDone = 1;
}

// Rows of 16 bytes from index 5, each byte pair swapped. Whole rows only, and a short block
// counted, as for type 0.
void ReadData16(Reply& r) {
  constexpr std::size_t kHead = 5;
  TransferState& t = r.station.transfer;
  const std::size_t rows = (r.count - kHead) / kRowBytes;
  if (rows < static_cast<std::size_t>(kReadBlockRows16)) t.ShortBlocks += 1;
  for (std::size_t g = 0; g < rows; ++g) {
    std::uint8_t* row = ImageRow(r.station.readBack, std::int64_t{t.ReadRow} + std::int64_t(g));
    if (row == nullptr) continue;
    const std::uint8_t* p = r.b + kHead + g * kRowBytes;
    for (std::size_t m = 0; m < kRowBytes / 2; ++m) {
      row[2 * m] = p[2 * m + 1];
      row[2 * m + 1] = p[2 * m];
    }
  }
  t.ReadRow = AdvanceRow(t.ReadRow, std::max<std::int64_t>(std::int64_t(rows), kReadBlockRows16));
  r.station.flags.target.ReadBlockDone = 1;
}

// --- program-memory writes ----------------------------------------------------------------

void WriteStarted(Reply& r) { r.station.flags.target.WriteStarted = 1; }

void WriteData(Reply& r) { r.station.flags.target.WriteBlockDone = 1; }

// --- programmer flash -----------------------------------------------------------------------

void FlashErased(Reply& r) { r.station.flags.flash.FlashEraseDone = 1; }

// The flash data blocks: 2,048 bytes, 1,024 for a type that moves a single block.
constexpr std::size_t kFlashReadBytes = 2048;
constexpr std::size_t kFlashReadBytes1K = 1024;

void FlashWritten(Reply& r) { r.station.flags.flash.FlashBlockWritten = 1; }

// Copies the flash bytes that arrived (at most the run's type's block, from index 4) into the
// read-back image from row ReadRow on, never past the image's end. A block with fewer bytes is
// counted as short. For no type nothing is stored.
void FlashReadBlock(Reply& r) {
  constexpr std::size_t kHead = 4;
  TransferState& t = r.station.transfer;
  r.station.flags.flash.FlashBlockRead = 1;
  if (t.FlashBlockBytes <= 0) return;
  const std::size_t maxBytes = static_cast<std::size_t>(t.FlashBlockBytes);
  if (r.count - kHead < maxBytes) t.ShortBlocks += 1;
  const std::int64_t firstRow = t.ReadRow;
  if (firstRow < 0 || firstRow >= static_cast<std::int64_t>(kImageRows)) return;
  const std::size_t start = static_cast<std::size_t>(firstRow) * kRowBytes;
  const std::size_t n = std::min({maxBytes, r.count - kHead, kImageBytes - start});
  std::memcpy(r.station.readBack.ProgramImage.data() + start, r.b + kHead, n);
}

void FlashConfigWritten(Reply& r) { r.station.flags.flash.FlashConfigWriteDone = 1; }

void FlashConfigRead(Reply& r) {
  std::memcpy(r.station.readBack.ConfigBytes.data(), r.b + 4, kConfigCount);
  r.station.flags.flash.FlashConfigReadDone = 1;
}

void EraseCounterRead(Reply& r) {
  const std::uint32_t counter = (std::uint32_t{r.b[4]} << 24) | (std::uint32_t{r.b[5]} << 16) |
                                (std::uint32_t{r.b[6]} << 8) | std::uint32_t{r.b[7]};
  r.station.transfer.EraseCounter = counter;
  r.station.flags.flash.EraseCounterState = counter < kEraseCounterLimit ? 1 : 2;
}

void CounterWritten(Reply& r) { r.station.flags.flash.CounterWriteDone = 1; }

// Bytes of the type-0, types 1 and 2, and flash read-back data replies (a type-3 flash block
// is 4 + 1,024 bytes).
constexpr std::size_t kReadData24Bytes = 4 + 3 * 4 * kReadBlockRows24;
constexpr std::size_t kReadData16Bytes = 5 + kRowBytes * kReadBlockRows16;
constexpr std::size_t kFlashReadDataBytes = 4 + kFlashReadBytes;
constexpr std::size_t kFlashReadData1KBytes = 4 + kFlashReadBytes1K;

// Every reply the programmer gives, by the header of the command it answers (after the lead
// byte 0x1F), with the bytes its handling reads and the bytes the programmer sends. No two
// heads can match the same read.
constexpr std::array kReplies = {
    Entry{"RI", 7, 7, Identity24},
    Entry{"8RI", 6, 6, Identity16},
    Entry{"9RI", 6, 6, Identity16},
    Entry{"WC", 3, 3, ConfigWritten},
    Entry{"RC", 3 + kConfigCount, 3 + kConfigCount, ConfigRead},
    Entry{"E", 2, 3, Erased},  // the byte after 'E' is not looked at
    Entry{"8E", 3, 3, Erased},
    Entry{"9E", 3, 3, Erased},
    Entry{"S", 2, 3, ResetAcknowledged},  // nor the byte after 'S'
    Entry{"RDS", 4, 4, ReadStarted},
    Entry{"RDC", 4, 4, ReadAddressSet},
    Entry{"RDD", 4, kReadData24Bytes, ReadData24},
    Entry{"RDE", 4, 4, ReadEnded},
    Entry{"8RDS", 5, 5, ReadStarted},
    Entry{"8RDD", 5, kReadData16Bytes, ReadData16},
    Entry{"9RDS", 5, 5, ReadStarted},
    Entry{"9RDD", 5, kReadData16Bytes, ReadData16},
    Entry{"WDS", 4, 4, WriteStarted},
    Entry{"WDD", 4, 4, WriteData},
    Entry{"8WS", 4, 4, WriteStarted},
    Entry{"8WD", 4, 4, WriteData},
    Entry{"9WS", 4, 4, WriteStarted},
    Entry{"9WD", 4, 4, WriteData},
    Entry{"TA", 4, 4, AutoProgramResult},
    Entry{"FE", 3, 3, FlashErased},
    Entry{"8FE", 4, 4, FlashErased},
    Entry{"9FE", 4, 4, FlashErased},
    Entry{"TFE", 4, 4, FlashErased},
    Entry{"FWD", 4, 4, FlashWritten},
    Entry{"FRD", 4, kFlashReadDataBytes, FlashReadBlock},
    Entry{"FWC", 4, 4, FlashConfigWritten},
    Entry{"FRC", 4 + kConfigCount, 4 + kConfigCount, FlashConfigRead},
    Entry{"FRE", 8, 8, EraseCounterRead},
    Entry{"FWE", 4, 4, CounterWritten},
};

constexpr std::uint8_t kLead = 0x1F;

bool HeadMatches(const Entry& entry, const std::uint8_t* bytes, std::size_t count) {
  if (count < 1 + entry.letters.size() || bytes[0] != kLead) return false;
  return std::memcmp(bytes + 1, entry.letters.data(), entry.letters.size()) == 0;
}

}  // namespace

BurstSoFar ReplyEnd::Judge(const std::uint8_t* bytes, std::size_t count) const {
  for (const Entry& entry : kReplies) {
    if (!HeadMatches(entry, bytes, count)) continue;
    // A flash data block is shorter for type 3; its head does not tell, the run's type does.
    std::size_t whole = entry.whole;
    std::size_t shortest = entry.whole;
    if (entry.handle == FlashReadBlock) {
      const TargetTypeRow* type = RowOf(targetType_.load(std::memory_order_relaxed));
      shortest = kFlashReadData1KBytes;
      whole = type != nullptr ? 4 + type->flashBlockBytes : 0;
    }
    // Until the reply's own bytes are all here, a pause inside it does not end it.
    if (count < shortest || count < whole) return BurstSoFar::Awaiting;
    if (whole == 0) return BurstSoFar::Open;
    // A status report may arrive in the middle of a reply and lengthens its burst; ESC at the
    // end may be the start of one. Bytes of read-back data that happen to look like a report
    // make the burst look longer than it is: the gap ends it then, as before.
    const StatusReportSpan reports = SpanOfStatusReports(bytes, count);
    return !reports.openAtEnd && count == whole + reports.bytes ? BurstSoFar::Whole
                                                                : BurstSoFar::Open;
  }
  return BurstSoFar::Open;
}

bool DecodeReply(Station& station) {
  const std::uint8_t* bytes = station.rx.bytes.data();
  const std::size_t count = std::min<std::size_t>(station.rx.RxCount, kMaxBurst);
  for (const Entry& entry : kReplies) {
    if (!HeadMatches(entry, bytes, count)) continue;
    // A reply cut short by a pause is not taken from what earlier reads left in the buffer.
    if (count < entry.length) return false;
    // Only the answer to the command sent last counts, once: a late or repeated reply to an
    // earlier one would complete the wrong step.
    if (!station.awaited.Answers(entry.letters)) return false;
    station.awaited.pending = false;  // the frame the run sends next is awaited anew
    Reply reply{station, bytes, count};
    entry.handle(reply);
    return true;
  }
  return false;
}

}  // namespace kv218
