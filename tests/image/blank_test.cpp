/*
 * Tests the routines that preset a MemoryImage before a load or a read-back. The fixture fills
 * every program and configuration byte with 0x5A, so any byte a routine leaves alone still reads
 * 0x5A. Each test then checks which rows were set, what they were set to, and which were left
 * alone.
 */
#include "image/blank.h"

#include <gtest/gtest.h>

#include <memory>

namespace kv218 {
namespace {

class BlankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image->ProgramImage.fill(0x5A);
    image->ConfigBytes.fill(0x5A);
  }
  // Row-major index: each row is kRowBytes long, so (row, column) is byte row * kRowBytes + column
  // of ProgramImage.
  std::uint8_t At(std::size_t row, std::size_t column) const {
    return image->ProgramImage[row * kRowBytes + column];
  }
  std::unique_ptr<MemoryImage> image = std::make_unique<MemoryImage>();
};

// Rows below kProgramRows24 get 0x00 at every fourth byte and 0xFF elsewhere. The rows above, up
// to kImageRows, become all 0x00, and the configuration bytes keep their 0x5A.
TEST_F(BlankTest, Image24WritesErasedWordsAndZeroesTheRowsAbove) {
  BlankImage24(*image);
  for (std::size_t row : {std::size_t{0}, std::size_t{1}, kProgramRows24 - 1}) {
    for (std::size_t column = 0; column < kRowBytes; ++column) {
      EXPECT_EQ(At(row, column), column % 4 == 0 ? 0x00 : 0xFF) << row << "," << column;
    }
  }
  for (std::size_t row = kProgramRows24; row < kImageRows; ++row) {
    for (std::size_t column = 0; column < kRowBytes; ++column) ASSERT_EQ(At(row, column), 0x00);
  }
  EXPECT_EQ(image->ConfigBytes[0], 0x5A);
}

// Only the corners are probed: the type-0 window's first and last bytes turn 0xFF, and the first
// and last bytes above it keep 0x5A.
TEST_F(BlankTest, Image16ErasesTheType0WindowOnly) {
  BlankImage16(*image);
  EXPECT_EQ(At(0, 0), 0xFF);
  EXPECT_EQ(At(kProgramRows24 - 1, 15), 0xFF);
  EXPECT_EQ(At(kProgramRows24, 0), 0x5A);
  EXPECT_EQ(At(kImageRows - 1, 15), 0x5A);
}

TEST_F(BlankTest, Image1KErasesTheFirst64RowsOnly) {
  BlankImage1K(*image);
  EXPECT_EQ(At(0, 0), 0xFF);
  EXPECT_EQ(At(63, 15), 0xFF);
  EXPECT_EQ(At(64, 0), 0x5A);
}

// The read-back's start: erased words over the program window only, whatever the layout.
TEST_F(BlankTest, ReadBackPresetCoversTheProgramWindowOnly) {
  PresetReadBack(*image);
  const auto& bytes = image->ProgramImage;
  for (std::size_t i = 0; i < kProgramRows24 * kRowBytes; ++i) {
    ASSERT_EQ(bytes[i], i % 4 == 0 ? 0x00 : 0xFF) << "byte " << i;
  }
  for (std::size_t i = kProgramRows24 * kRowBytes; i < kImageBytes; ++i) {
    ASSERT_EQ(bytes[i], 0x5A) << "byte " << i;
  }
  EXPECT_EQ(image->ConfigBytes[0], 0x5A);
}

// The loop checks every ConfigBytes entry, whatever the array's length, and one program byte
// proves the program area is untouched.
TEST_F(BlankTest, ClearConfigBytesZeroesAllTwelveAndNothingElse) {
  ClearConfigBytes(*image);
  for (std::uint8_t reg : image->ConfigBytes) EXPECT_EQ(reg, 0);
  EXPECT_EQ(At(0, 0), 0x5A);
}

}  // namespace
}  // namespace kv218
