/*
 * Turns a board's number into the bytes of a field, checks whether a counter or a field can be
 * used on a target type, and writes the field into a run's image. SerialOffsets maps each byte of
 * a field at a HEX-file address to the image offset the type's layout gives it. SerialFieldRefusal
 * walks those offsets to refuse fields that leave program memory, touch type 1's protected rows or
 * land on a 24-bit word's pad byte. StampSerial reads the same offsets to move the image's sums by
 * the difference from the old bytes, and must do so before the data record is placed and
 * overwrites them.
 */
#include "image/serial_field.h"

#include <string>

#include "ground/text.h"
#include "image/checksums.h"
#include "image/hex_record.h"
#include "image/record_placement.h"
#include "image/target_types.h"

namespace kv218 {

namespace {

constexpr std::int64_t kProgramEnd24 = kProgramWords24 * 2;  // HEX addresses 0..0x557FF
constexpr std::int64_t kProgramEnd16 = kConfigAddress16;     // 0..0x7FF7
constexpr std::int64_t kProtectedFirst = kType1SkippedFirstRow * kRowBytes;  // 0x7400
constexpr std::int64_t kProtectedEnd = kType1SkippedEndRow * kRowBytes;      // 0x7C00

// Inserts a comma every three digits from the right: 21888 gives "21,888", since the first insert
// is at 5 - 3 = 2 and the next position, -1, ends the loop.
std::string Thousands(std::int64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// The field's bytes as one span of HEX-file addresses, "0x7400..0x7403".
std::string SpanText(std::int64_t address, int width) {
  return SerialAddressText(address) + ".." + SerialAddressText(address + width - 1);
}

}  // namespace

std::optional<SerialFormat> SerialFormatNamed(std::string_view name) {
  if (name == "le") return SerialFormat::Le;
  if (name == "be") return SerialFormat::Be;
  if (name == "bcd") return SerialFormat::Bcd;
  if (name == "ascii") return SerialFormat::Ascii;
  return std::nullopt;
}

std::string_view SerialFormatName(SerialFormat format) {
  switch (format) {
    case SerialFormat::Le:
      return "le";
    case SerialFormat::Be:
      return "be";
    case SerialFormat::Bcd:
      return "bcd";
    case SerialFormat::Ascii:
      return "ascii";
  }
  // Reached only for a value outside the four enumerators.
  return "le";
}

std::string SerialBytesText(const SerialBytes& value) {
  std::string text;
  for (int i = 0; i < value.width; ++i) {
    if (i > 0) text.push_back(':');
    // Only the first width bytes are shown, two hex digits each; a width of 0 gives an empty
    // string.
    text += Hex(value.bytes[static_cast<std::size_t>(i)], 2);
  }
  return text;
}

std::uint64_t LargestSerial(int width, SerialFormat format) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  if (width < 1) return 0;
  int digits = 0;
  switch (format) {
    case SerialFormat::Le:
    case SerialFormat::Be:
      // A width of 8 or more is clamped because shifting a 64-bit one by 64 bits is undefined;
      // width 2 gives (1 << 16) - 1 = 65535.
      return width >= 8 ? kAll : (std::uint64_t{1} << (8 * width)) - 1;
    case SerialFormat::Bcd:
      digits = 2 * width;
      break;
    case SerialFormat::Ascii:
      digits = width;
      break;
  }
  // A BCD field of 10 bytes has 20 digits and is clamped; an ASCII field of 3 bytes gives 999.
  if (digits >= 20) return kAll;  // 2^64 - 1 has 20 digits
  std::uint64_t largest = 0;
  for (int d = 0; d < digits; ++d) largest = largest * 10 + 9;
  return largest;
}

std::optional<SerialBytes> EncodeSerial(std::uint64_t number, int width, SerialFormat format) {
  // Every byte beyond the digits the number needs stays 0, because value starts zeroed.
  if (width < 1 || width > kMaxSerialWidth || number > LargestSerial(width, format)) {
    return std::nullopt;
  }
  SerialBytes value;
  value.width = width;
  auto at = [&value](int i) -> std::uint8_t& { return value.bytes[static_cast<std::size_t>(i)]; };
  std::uint64_t rest = number;
  switch (format) {
    case SerialFormat::Le:
      // The loop stops once the number runs out, so 0x0102 over 4 bytes gives 02 01 00 00.
      for (int i = 0; i < width && rest != 0; ++i, rest >>= 8) at(i) = rest & 0xFF;
      break;
    case SerialFormat::Be:
      // Fills from the last byte back: 0x0102 over 3 bytes gives 00 01 02.
      for (int i = width - 1; i >= 0 && rest != 0; --i, rest >>= 8) at(i) = rest & 0xFF;
      break;
    case SerialFormat::Bcd:
      // Two digits per byte from the right: 1234 over 3 bytes gives 0x34, then 0x12, then 0x00 for
      // the leading byte.
      for (int i = width - 1; i >= 0; --i) {
        const auto low = static_cast<std::uint8_t>(rest % 10);
        rest /= 10;
        const auto high = static_cast<std::uint8_t>(rest % 10);
        rest /= 10;
        at(i) = static_cast<std::uint8_t>(high << 4 | low);
      }
      break;
    case SerialFormat::Ascii:
      // Leading positions get '0' once rest is zero: 42 over 4 bytes gives "0042".
      for (int i = width - 1; i >= 0; --i, rest /= 10) {
        at(i) = static_cast<std::uint8_t>('0' + rest % 10);
      }
      break;
  }
  return value;
}

std::optional<std::string> SerialCounterRefusal(std::uint64_t start, std::uint64_t step,
                                                std::uint64_t last, int width,
                                                SerialFormat format) {
  // The checks run in this order, and only the first failure is reported.
  if (width < 1 || width > kMaxSerialWidth) {
    return "A serial number is 1 to 16 bytes wide, not " + std::to_string(width);
  }
  if (step == 0) return std::string("The serial step must be at least 1");
  const std::uint64_t largest = LargestSerial(width, format);
  const std::string fits = " does not fit " + std::to_string(width) + " bytes in format " +
                           std::string(SerialFormatName(format)) + " (at most " +
                           std::to_string(largest) + ")";
  if (start > largest) return "Serial start " + std::to_string(start) + fits;
  if (last > largest) return "Last serial " + std::to_string(last) + fits;
  if (start > last) {
    return "Serial start " + std::to_string(start) + " lies above the last serial " +
           std::to_string(last);
  }
  return std::nullopt;
}

std::array<std::int64_t, kMaxSerialWidth> SerialOffsets(std::int64_t address, int width,
                                                        TargetType type) {
  std::array<std::int64_t, kMaxSerialWidth> offsets{};
  // Every slot starts as kNoOffset, so an unknown type, a negative address, or bytes past width
  // all read as placing nothing.
  offsets.fill(kNoOffset);
  const TargetTypeRow* row = RowOf(type);
  if (row == nullptr || address < 0) return offsets;
  for (int i = 0; i < width && i < kMaxSerialWidth; ++i) {
    const auto u = static_cast<std::int64_t>(i);
    std::int64_t offset = kNoOffset;
    switch (row->layout) {
      case ImageLayout::Words24:
        // A record's bytes go in 4-byte groups from the even address at or below its start,
        // each group reversed.
        if (address / 2 < kProgramWords24) offset = address / 2 * 2 + (u & ~3) + (3 - (u & 3));
        break;
      case ImageLayout::Bytes16:
        // Swaps each byte pair: address 0x100 puts byte 0 at 0x101 and byte 1 at 0x100.
        if (address < kConfigAddress16) offset = (address + u) ^ 1;
        break;
      case ImageLayout::Window1K:
        if (address >= kWindowStart1K && address < kWindowEnd1K) {
          // Only the byte index is swapped, not the address: a field at the window's start puts
          // byte 0 at offset 1 and byte 1 at offset 0.
          offset = address - kWindowStart1K + (u ^ 1);
          if (offset >= static_cast<std::int64_t>(kProgramRows1K * kRowBytes)) offset = kNoOffset;
        }
        break;
    }
    // Applies to every layout: no offset may reach past the image.
    if (offset >= static_cast<std::int64_t>(kImageBytes)) offset = kNoOffset;
    offsets[static_cast<std::size_t>(i)] = offset;
  }
  return offsets;
}

std::optional<std::string> SerialFieldRefusal(std::int64_t address, int width, TargetType type) {
  if (width < 1 || width > kMaxSerialWidth) {
    return "A serial number is 1 to 16 bytes wide, not " + std::to_string(width);
  }
  const TargetTypeRow* row = RowOf(type);
  if (row == nullptr) return std::string("Select the target type");
  const std::string label(row->label);
  // Types without block transfers take no serial at all.
  if (!row->blockTransfers) {
    return "No serial numbers on " + label +
           ": the KV-218 programs it from its own flash, which holds one image for every board";
  }
  // Both layouts other than Words24 use the 16-bit program end.
  const std::int64_t end = row->layout == ImageLayout::Words24 ? kProgramEnd24 : kProgramEnd16;
  const std::string memory =
      label + " program memory (" + SerialAddressText(0) + ".." + SerialAddressText(end - 1) + ")";
  if (address < 0 || address >= end) {
    return "Serial address " + SerialAddressText(address) + " lies outside " + memory;
  }
  if (address + width > end) {
    return "A serial of " + std::to_string(width) + " bytes at " + SerialAddressText(address) +
           " runs past the end of " + memory;
  }
  const auto offsets = SerialOffsets(address, width, type);
  for (int i = 0; i < width; ++i) {
    const std::int64_t offset = offsets[static_cast<std::size_t>(i)];
    const std::int64_t at = address + i;
    // The HEX range check alone is not enough; each byte's image offset must also fall inside the
    // program part of the image.
    if (offset == kNoOffset || offset >= (row->layout == ImageLayout::Words24
                                              ? kProgramEnd24
                                              : static_cast<std::int64_t>(kConfigOffset16))) {
      return "A serial of " + std::to_string(width) + " bytes at " + SerialAddressText(address) +
             " runs past the end of " + memory;
    }
    if (row->protectedRows && offset >= kProtectedFirst && offset < kProtectedEnd) {
      return "A serial at " + SpanText(address, width) + " overlaps " + label +
             "'s protected rows " + Thousands(kType1SkippedFirstRow) + ".." +
             Thousands(kType1SkippedEndRow - 1) + " (" +
             SpanText(kProtectedFirst, static_cast<int>(kProtectedEnd - kProtectedFirst)) +
             "), which the target never gives back: the number could not be verified";
    }
    // The pad byte is the first of each 4-byte group (offset divisible by 4): a 4-byte field at
    // 0x10 puts its last byte at offset 0x10 and is refused, while a 3-byte field there is
    // accepted.
    if (row->layout == ImageLayout::Words24 && offset % 4 == 0) {
      return "A serial at " + SpanText(address, width) + " puts byte " + SerialAddressText(at) +
             " on the pad byte of a 24-bit word, which is never sent to the target: on " + label +
             " a serial lies within the three bytes of one word";
    }
  }
  return std::nullopt;
}

void StampSerial(MemoryImage& image, TargetType type, std::int64_t address,
                 const SerialBytes& value) {
  const TargetTypeRow* row = RowOf(type);
  if (row == nullptr) return;
  // What the sums lose and gain, from the bytes the field replaces.
  const auto offsets = SerialOffsets(address, value.width, type);
  std::int32_t bytes = 0;
  std::int32_t words = 0;
  for (int i = 0; i < value.width; ++i) {
    const std::int64_t offset = offsets[static_cast<std::size_t>(i)];
    // A byte with no offset is never written, so it changes neither sum.
    if (offset == kNoOffset) continue;
    const int change = value.bytes[static_cast<std::size_t>(i)] -
                       image.ProgramImage[static_cast<std::size_t>(offset)];
    bytes += change;
    // A byte going from FF to 12 at offset 0x12 changes the byte sum by -0xED and the word sum by
    // -0xED * 256; the 32-bit totals are cut to 16 bits when added.
    words += offset % 2 == 0 ? change * 256 : change;  // big-endian words: even bytes high
  }

  // The bytes themselves go in as a data record at the address, through the loader's own
  // placement.
  HexRecord record;
  record.Type = kRecordData;
  // width is at most 16 once the field has passed SerialFieldRefusal, so it fits the byte-wide
  // length.
  record.Length = static_cast<std::uint8_t>(value.width);
  record.Address = static_cast<std::uint32_t>(address & 0xFFFF);
  for (int i = 0; i < value.width; ++i) {
    record.Bytes[static_cast<std::size_t>(i)] = value.bytes[static_cast<std::size_t>(i)];
  }
  // The record carries the low 16 bits and the rest goes in as the extended base: address 0x01F000
  // gives record address 0xF000 and base 0x10000.
  const std::int64_t extended = address - record.Address;
  switch (row->layout) {
    case ImageLayout::Words24: {
      std::string unused;
      PlaceRecord24(image, record, extended, unused);
      // Only Words24 moves the reference sum by the word change; the other layouts move it by the
      // byte change.
      image.ImageChecksum = static_cast<std::uint16_t>(image.ImageChecksum + words);
      image.ByteChecksum = static_cast<std::uint16_t>(image.ByteChecksum + bytes);
      break;
    }
    case ImageLayout::Bytes16:
      PlaceRecord16(image, record, extended);
      image.ImageChecksum = static_cast<std::uint16_t>(image.ImageChecksum + bytes);
      image.ByteChecksum = static_cast<std::uint16_t>(image.ByteChecksum + bytes);
      // The status bar's biased value, which a type-1 load sets only without the bias.
      if (row->protectedRows && image.ChecksumBiasFlag == 0) {
        image.BiasedDisplay = static_cast<std::uint16_t>(image.BiasedDisplay + bytes);
      }
      break;
    case ImageLayout::Window1K:
      PlaceRecord1K(image, record, extended);
      // Window1K moves only the reference sum; its byte sum is left unchanged.
      image.ImageChecksum = static_cast<std::uint16_t>(image.ImageChecksum + bytes);
      break;
  }
}

std::string SerialAddressText(std::int64_t address) {
  // A negative address is shown as 0x000000, and values fill at least six hex digits.
  return "0x" + Hex(static_cast<std::uint64_t>(address < 0 ? 0 : address), 6);
}

}  // namespace kv218
