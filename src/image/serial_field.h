#pragma once
// A board's own number in its firmware image: the bytes a number stands as (little- or
// big-endian binary, BCD digits, ASCII decimal), where they may go in a type's program memory,
// and how they are stamped into one run's image. The field lies at a HEX-file address and is
// placed exactly as the type's loader places a data record of those bytes at that address,
// with the image's sums moved by what changed, so the run writes and verifies the stamped bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ground/target_type.h"
#include "image/memory_image.h"

namespace kv218 {

inline constexpr int kMaxSerialWidth = 16;

enum class SerialFormat {
  Le,     // binary, least significant byte first
  Be,     // binary, most significant byte first
  Bcd,    // two decimal digits a byte, the most significant first
  Ascii,  // decimal digits as characters, zero-padded to the width
};

// "le", "be", "bcd", "ascii"; nothing for any other name.
std::optional<SerialFormat> SerialFormatNamed(std::string_view name);
std::string_view SerialFormatName(SerialFormat format);

// A number's bytes in HEX-file order.
struct SerialBytes {
  std::array<std::uint8_t, kMaxSerialWidth> bytes{};
  int width = 0;
  bool operator==(const SerialBytes&) const = default;
};

// The bytes as "00:1B:C5:0A:00:01".
std::string SerialBytesText(const SerialBytes& value);

// The largest number width bytes hold in format (at most 2^64 - 1).
std::uint64_t LargestSerial(int width, SerialFormat format);

// number in format over width (1..16) bytes; nothing when it does not fit.
std::optional<SerialBytes> EncodeSerial(std::uint64_t number, int width, SerialFormat format);

// Why a counter from start by step up to last cannot number fields of width bytes in format;
// nothing when it can. The step is at least 1, start is not above last, and last fits.
std::optional<std::string> SerialCounterRefusal(std::uint64_t start, std::uint64_t step,
                                                std::uint64_t last, int width, SerialFormat format);

// Why a field of width bytes at the HEX-file address cannot carry a board's number on type;
// nothing when it can. Refused: a width outside 1..16, a type without program memory of its
// own for each board (type 3, no type), an address outside the program memory or a field
// running past its end, type 1's protected rows (never read back, so never verified), and on
// type 0 a byte that would land on a word's pad byte (never sent to the target).
std::optional<std::string> SerialFieldRefusal(std::int64_t address, int width, TargetType type);

// The image offset each byte of a field at address lands at, as the type's loader places a
// data record: offsets[i] for byte i, or kNoOffset where the layout places nothing.
inline constexpr std::int64_t kNoOffset = -1;
std::array<std::int64_t, kMaxSerialWidth> SerialOffsets(std::int64_t address, int width,
                                                        TargetType type);

// Writes value at address into image as the type's loader writes a data record there, and
// moves the image's sums (reference, byte sum, the biased display) by what changed. The field
// must have passed SerialFieldRefusal.
void StampSerial(MemoryImage& image, TargetType type, std::int64_t address,
                 const SerialBytes& value);

// "0x01F000": the address as the log names it.
std::string SerialAddressText(std::int64_t address);

}  // namespace kv218
