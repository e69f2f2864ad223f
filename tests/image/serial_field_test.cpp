/*
 * Checks how a serial number becomes bytes, where those bytes may go, and how a value list is
 * read. Numbers are encoded to a width (1 to 16) in le, be, bcd or ascii, and whatever does not
 * fit is refused. SerialFieldRefusal judges an address and width against each type's memory.
 * StampTest proves that StampSerial on a loaded image equals loading the file with one more
 * record, sums included. ParseSerialList turns text into equal-width byte values or a
 * line-numbered refusal.
 */
#include "image/serial_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/serial_list.h"
#include "loader_fixture.h"

namespace kv218 {
namespace {

using testing::DataLine;
using testing::kEndLine;
using testing::LinearLine;

// SerialBytes holds a fixed array; only its first width bytes are the value.
std::vector<std::uint8_t> BytesOf(const SerialBytes& value) {
  return {value.bytes.begin(), value.bytes.begin() + value.width};
}

struct EncodeCase {
  std::uint64_t number;
  int width;
  SerialFormat format;
  std::vector<std::uint8_t> bytes;  // empty: does not fit
};

// Worked: 1000 is 0x3E8, so le gives E8 03 00 00 and be the reverse, while bcd packs the digits
// two to a byte as 00 00 10 00. ascii pads on the left: 42 in 6 bytes gives "000042". The all-ones
// 64-bit value has 20 digits, 18446744073709551615, which pack into ten bytes after six zeros.
// Widths 0 and 17 fail.
TEST(SerialEncodeTest, EachFormatAndWidth) {
  const EncodeCase cases[] = {
      {1000, 4, SerialFormat::Le, {0xE8, 0x03, 0x00, 0x00}},
      {1000, 4, SerialFormat::Be, {0x00, 0x00, 0x03, 0xE8}},
      {1000, 4, SerialFormat::Bcd, {0x00, 0x00, 0x10, 0x00}},
      {1000, 4, SerialFormat::Ascii, {'1', '0', '0', '0'}},
      {255, 1, SerialFormat::Le, {0xFF}},
      {256, 1, SerialFormat::Le, {}},
      {65535, 2, SerialFormat::Be, {0xFF, 0xFF}},
      {99, 1, SerialFormat::Bcd, {0x99}},
      {100, 1, SerialFormat::Bcd, {}},
      {9, 1, SerialFormat::Ascii, {'9'}},
      {10, 1, SerialFormat::Ascii, {}},
      {42, 6, SerialFormat::Ascii, {'0', '0', '0', '0', '4', '2'}},
      {0x0102030405060708, 8, SerialFormat::Le, {8, 7, 6, 5, 4, 3, 2, 1}},
      {0x0102030405060708, 16, SerialFormat::Be, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {~std::uint64_t{0},
       16,
       SerialFormat::Bcd,
       {0, 0, 0, 0, 0, 0, 0x18, 0x44, 0x67, 0x44, 0x07, 0x37, 0x09, 0x55, 0x16, 0x15}},
      {1, 0, SerialFormat::Le, {}},
      {1, 17, SerialFormat::Le, {}},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " in " + std::to_string(c.width) + " bytes " +
                 std::string(SerialFormatName(c.format)));
    const auto value = EncodeSerial(c.number, c.width, c.format);
    if (c.bytes.empty()) {
      EXPECT_FALSE(value.has_value());
    } else {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(BytesOf(*value), c.bytes);
    }
  }
}

// LargestSerial is tied to EncodeSerial at every width: its value fits and one more does not. For
// all-ones, adding one would wrap to 0, so that check is skipped. For example, 3 bcd bytes hold 6
// digits, so 999999.
TEST(SerialEncodeTest, LargestValueOfEachWidthFitsAndOneMoreDoesNot) {
  for (SerialFormat format :
       {SerialFormat::Le, SerialFormat::Be, SerialFormat::Bcd, SerialFormat::Ascii}) {
    for (int width = 1; width <= kMaxSerialWidth; ++width) {
      SCOPED_TRACE(std::string(SerialFormatName(format)) + " " + std::to_string(width));
      const std::uint64_t largest = LargestSerial(width, format);
      EXPECT_TRUE(EncodeSerial(largest, width, format).has_value());
      if (largest != ~std::uint64_t{0}) {
        EXPECT_FALSE(EncodeSerial(largest + 1, width, format).has_value());
      }
    }
  }
  EXPECT_EQ(LargestSerial(3, SerialFormat::Bcd), 999999u);
  EXPECT_EQ(LargestSerial(3, SerialFormat::Le), 0xFFFFFFu);
}

// Names match exactly and in lower case only, so "LE" is refused like an unknown name.
TEST(SerialFormatTest, NamesRoundTrip) {
  for (std::string_view name : {"le", "be", "bcd", "ascii"}) {
    const auto format = SerialFormatNamed(name);
    ASSERT_TRUE(format.has_value()) << name;
    EXPECT_EQ(SerialFormatName(*format), name);
  }
  EXPECT_FALSE(SerialFormatNamed("LE").has_value());
  EXPECT_FALSE(SerialFormatNamed("hex").has_value());
}

struct RefusalCase {
  int type;
  std::int64_t address;
  int width;
  std::string says;  // empty: accepted
};

// Type 0: a 3-byte field fits a 24-bit word, and a 4th byte reaches the pad byte. Type 1: rows
// 1,856 to 1,983 of 16 bytes are 0x7400 to 0x7BFF, so 4 bytes at 0x73FE touch 0x7400. 8 bytes at
// 0x7FF4 end at 0x7FFB, past 0x7FF7. Type 2 accepts 0x7400.
TEST(SerialFieldTest, RefusesWhatCannotCarryANumber) {
  const RefusalCase cases[] = {
      {0, 0x01F000, 3, ""},
      {0, 0x01F001, 3, ""},
      {0, 0x0557FC, 3, ""},
      {0, 0x01F000, 4, "pad byte of a 24-bit word"},
      {0, 0x01F002, 2, "pad byte of a 24-bit word"},
      {0, 0x055800, 1, "lies outside TK Series program memory (0x000000..0x0557FF)"},
      {0, 0x0557FF, 1, "runs past the end of TK Series program memory"},
      {0, 0x0557FE, 3, "runs past the end"},
      {0, -1, 1, "lies outside"},
      {1, 0x0000, 16, ""},
      {1, 0x73F0, 16, ""},
      {1, 0x7C00, 8, ""},
      {1, 0x73FE, 4, "overlaps MVRx Series's protected rows 1,856..1,983 (0x007400..0x007BFF)"},
      {1, 0x7BFF, 1, "protected rows"},
      {1, 0x7FF0, 8, ""},
      {1, 0x7FF4, 8, "runs past the end of MVRx Series program memory (0x000000..0x007FF7)"},
      {1, 0x7FF8, 1, "lies outside"},
      {2, 0x7400, 16, ""},
      {2, 0x7FF7, 2, "runs past the end of Cradle Set"},
      {3, 0xFC00, 2, "No serial numbers on Eco Mode"},
      {-1, 0x0000, 2, "Select the target type"},
      {1, 0x0000, 0, "1 to 16 bytes wide, not 0"},
      {1, 0x0000, 17, "1 to 16 bytes wide, not 17"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " at " + SerialAddressText(c.address) + ", " +
                 std::to_string(c.width) + " bytes");
    // A negative number stands for no type selected, which is refused with a prompt to select one.
    const TargetType type = c.type < 0 ? TargetType::None : TargetTypeAt(c.type);
    const auto refusal = SerialFieldRefusal(c.address, c.width, type);
    if (c.says.empty()) {
      EXPECT_FALSE(refusal.has_value()) << *refusal;
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
    }
  }
}

// A stamped image is exactly the image of the same file with one more data record, the
// number's, at the serial's address: the same bytes at the same places and the same sums.
class StampTest : public testing::LoaderTest {
 protected:
  // Two files share a data line at 0 and 16 filler bytes on the 16-aligned line holding the
  // offset, and the stamped file adds the serial's record. The stamped file loads first and is
  // copied. The plain file then loads into the same image and is stamped, so every array and sum
  // must match the copy.
  void ExpectStampedAsLoaded(int type, std::int64_t address, const SerialBytes& value,
                             std::int32_t bias = 1, bool filler = true) {
    SCOPED_TRACE("type " + std::to_string(type) + " at " + SerialAddressText(address) + " bias " +
                 std::to_string(bias));
    ASSERT_FALSE(SerialFieldRefusal(address, value.width, TargetTypeAt(type)).has_value());
    // Split for an extended linear address record: 0x01F001 gives segment 0x0001 and offset
    // 0xF001, with the filler at 0xF000.
    const auto segment = static_cast<std::uint16_t>(address >> 16);
    const auto offset = static_cast<std::uint16_t>(address & 0xFFFF);
    std::vector<std::string> file = {
        LinearLine(0), DataLine(0x0000, {1, 2, 3, 0, 4, 5, 6, 0}), LinearLine(segment),
        DataLine(offset & 0xFFF0, std::vector<std::uint8_t>(16, 0x5A))};
    // Without the filler, the segment's only data sits at 0x0010, so the serial lies above every
    // other record of the file.
    if (!filler) file[3] = DataLine(0x0010, {7, 7, 7, 0});
    const std::string plain =
        folder.WriteLines("plain.hex", {file[0], file[1], file[2], file[3], kEndLine});
    file.push_back(DataLine(offset, BytesOf(value)));
    const std::string withSerial =
        folder.WriteLines("stamped.hex", {file[0], file[1], file[2], file[3], file[4], kEndLine});

    // The flag is set on the fixture's image before both loads, which use that same image.
    if (type == 1) image->ChecksumBiasFlag = bias;
    ASSERT_EQ(LoadText(type, withSerial).status, LoadStatus::Loaded);
    // Copy of the stamped-file result, taken before the plain load overwrites the image.
    const auto expected = std::make_unique<MemoryImage>(*image);
    ASSERT_EQ(LoadText(type, plain).status, LoadStatus::Loaded);
    // StampSerial must update the checksums and highest address as a loader would, not only the
    // bytes.
    StampSerial(*image, TargetTypeAt(type), address, value);

    EXPECT_TRUE(image->ProgramImage == expected->ProgramImage);
    EXPECT_EQ(image->ImageChecksum, expected->ImageChecksum);
    EXPECT_EQ(image->ByteChecksum, expected->ByteChecksum);
    EXPECT_EQ(image->BiasedDisplay, expected->BiasedDisplay);
    EXPECT_EQ(image->HighestAddress, expected->HighestAddress);
    // And the offsets the refusals judge by are where the bytes went.
    const auto offsets = SerialOffsets(address, value.width, TargetTypeAt(type));
    for (int i = 0; i < value.width; ++i) {
      EXPECT_EQ(image->ProgramImage[static_cast<std::size_t>(offsets[static_cast<std::size_t>(i)])],
                value.bytes[static_cast<std::size_t>(i)]);
    }
  }
};

// The cases cover a 24-bit word at its start and at its middle, and type 1 at 0x7C01, just above
// its protected rows. They also include 0x7401 on type 2, an address that type 1 protects but type
// 2 accepts.
TEST_F(StampTest, StampedImageIsTheFileWithTheNumbersRecord) {
  const auto le3 = *EncodeSerial(0xABCDEF, 3, SerialFormat::Le);
  const auto ascii16 = *EncodeSerial(1234567, 16, SerialFormat::Ascii);
  const auto bcd5 = *EncodeSerial(9876543210, 5, SerialFormat::Bcd);
  ExpectStampedAsLoaded(0, 0x01F000, le3);
  ExpectStampedAsLoaded(0, 0x01F001, *EncodeSerial(0xFEED, 2, SerialFormat::Be));
  // Above every record of the file: the highest address moves, so the write reaches it.
  ExpectStampedAsLoaded(0, 0x04FFF0, le3, 1, false);
  ExpectStampedAsLoaded(1, 0x1000, ascii16);
  ExpectStampedAsLoaded(1, 0x7C01, bcd5);
  ExpectStampedAsLoaded(1, 0x7C01, bcd5, 0);  // a load for the flash: the status bar's sum
  ExpectStampedAsLoaded(2, 0x7FF0, *EncodeSerial(77, 8, SerialFormat::Be));
  ExpectStampedAsLoaded(2, 0x7401, le3);
}

struct ListCase {
  std::string text;
  std::vector<std::string> values;  // as SerialBytesText; empty: refused
  std::string says;                 // the refusal's words
};

// Lines may use colons, dashes or no separator, in either case, and end in CRLF. Text after # and
// blank lines is skipped, and spaces are trimmed. Every line must have the byte count of the
// first. Any refusal leaves no values at all, and 34 hex digits are 17 bytes, one too many.
TEST(SerialListTest, ValuesAndRefusals) {
  const ListCase cases[] = {
      {"00:1B:C5:0A:00:01\n00-1b-c5-0a-00-02\r\n001BC50A0003\n",
       {"00:1B:C5:0A:00:01", "00:1B:C5:0A:00:02", "00:1B:C5:0A:00:03"},
       ""},
      {"# MACs for lot 7\n\n  0A0B  # first\n\t\n0C0D", {"0A:0B", "0C:0D"}, ""},
      {"0A:0B\n0A0B0C\n", {}, "macs.txt line 2: 3 bytes where the lines before have 2"},
      {"0A:0B\n\n0A:0G\n", {}, "macs.txt line 3: not hex bytes: 0A:0G"},
      {"0A:0B-0C\n", {}, "line 1: not hex bytes"},
      {"0A0\n", {}, "line 1: not hex bytes"},
      {"0A:\n", {}, "line 1: not hex bytes"},
      {"0A 0B\n", {}, "line 1: not hex bytes"},
      {std::string(34, 'A') + "\n", {}, "line 1: more than 16 bytes"},
      {"# nothing\n\n", {}, "macs.txt holds no value"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The name given is the one the refusal messages use, which is why they begin "macs.txt".
    const SerialList list = ParseSerialList(c.text, "macs.txt");
    std::vector<std::string> texts;
    for (const SerialBytes& value : list.values) texts.push_back(SerialBytesText(value));
    EXPECT_EQ(texts, c.values);
    if (c.says.empty()) {
      EXPECT_EQ(list.error, "");
    } else {
      EXPECT_NE(list.error.find(c.says), std::string::npos) << list.error;
    }
  }
}

// A file that cannot be opened gives no values and a message naming its path as given.
TEST(SerialListTest, FileThatCannotBeReadIsRefused) {
  const SerialList list = ReadSerialList("/nonexistent/macs.txt");
  EXPECT_TRUE(list.values.empty());
  EXPECT_EQ(list.error, "Cannot read serial list /nonexistent/macs.txt");
}

}  // namespace
}  // namespace kv218
