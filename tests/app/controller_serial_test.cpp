// The window's serial numbers: the settings file's [SERIAL] section makes every PC -> Target
// run stamp its board's number from the ledger it names, the log saying the next number
// before each run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/controller.h"
#include "controller_test.h"
#include "test_hex.h"

namespace kv218 {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ControllerSerialTest : public ControllerTest {
 protected:
  void SetUp() override {
    dir.Write("kv218tool.INI", "[SERIAL]\r\nADDRESS=0x100\r\nSTART=7\r\nLEDGER=line.ledger\r\n");
    window.targetType = 2;
    controller.Open();
  }
  std::string File() { return dir.Write("cradle.hex", testing::SmallHex(2)); }
};

TEST_F(ControllerSerialTest, EveryBoardOfTheWindowGetsTheNextNumber) {
  EXPECT_THAT(window.log, Contains("Next serial number: 7"));
  EXPECT_EQ(Press(&Controller::ProgramTarget, 2, File()), RunOutcome::Succeeded);
  EXPECT_THAT(window.log, Contains("Serial 7 (0x00000007) at 0x000100"));
  EXPECT_EQ(window.log.back(), "Next serial number: 8");
  EXPECT_EQ(Press(&Controller::ProgramTarget, 2, File()), RunOutcome::Succeeded);
  EXPECT_THAT(window.log, Contains("Serial 8 (0x00000008) at 0x000100"));
  // The ledger lies beside the settings file, and says so.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "line.ledger"));
  EXPECT_THAT(controller.SerialNumbersText(),
              ElementsAre(HasSubstr("line.ledger"), "Programmed: 2", "Void: 0", "Released: 0",
                          "Reserved: 0 (taken, no outcome yet)", "Next serial number: 9"));
}

TEST_F(ControllerSerialTest, ATypeTheFieldCannotServeIsRefusedWithNothingSent) {
  EXPECT_EQ(Press(&Controller::ProgramTarget, 3, dir.Write("eco.hex", testing::SmallHex(3))),
            RunOutcome::Refused);
  EXPECT_THAT(window.log, Contains(HasSubstr("<<WARNING>> Not programmed: No serial numbers on "
                                             "Eco Mode")));
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace kv218
