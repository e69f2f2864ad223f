// Each board its own number, end to end: kv218 program with a ledger against the simulated
// programmer, the stamped bytes read back from it at their place, failed boards' numbers void
// and the next board given the next, an identity mismatch giving its number back, several
// boards numbered in port order, and every refusal before anything is sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "external_simulator.h"
#include "image/hex_loader.h"
#include "image/serial_field.h"
#include "kv218_command.h"
#include "testkit/immediate_loop.h"
#include "testkit/recording_window.h"

namespace kv218 {
namespace {

using testing::ExternalSimulator;
using testing::Finished;
using ::testing::HasSubstr;
using testing::Kv218;
using ::testing::Not;
using testing::TempFolder;
using json = nlohmann::json;

// Every test programs these sample files; KV218_EXAMPLES names the folder that holds them.
std::string Example(const char* name) { return std::string(KV218_EXAMPLES) + "/" + name; }

// Reads bytes unchanged (binary mode, so CR/LF stay as they are). A file that cannot be opened
// gives an empty string, so the ledger's before and after compare byte for byte.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kv218 serials LEDGER --json, parsed.
json Serials(const TempFolder& dir, const std::string& ledger) {
  // A nonzero exit is recorded as a failure, but the output is still parsed. With exceptions off,
  // bad JSON gives a discarded value instead of throwing, so the comparisons on it fail rather
  // than the test aborting.
  const Finished shown = testing::Run(Kv218(dir, {"serials", ledger, "--json"}));
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  return json::parse(shown.out, nullptr, false);
}

// One case per target type: the --type text, its sample file, the serial's address, and the width
// and format name of the number stamped there.
struct PlaceCase {
  const char* type;
  const char* file;
  std::int64_t address;
  int width;
  const char* format;
};

// For each type: program number 1000 against a fresh simulator and ledger, read the board back and
// find the encoded bytes at the offsets SerialOffsets gives. Verify against 1000 must then pass
// and against 1001 must fail, and the ledger must count just the one board.
TEST(Kv218Serials, StampedBytesAreReadBackFromTheBoardAtTheirPlace) {
  const PlaceCase cases[] = {
      {"0", "tk_series.hex", 0x01F000, 3, "le"},
      {"1", "mvrx_series.hex", 0x1000, 4, "be"},
      {"2", "cradle_set.hex", 0x7FF0, 8, "ascii"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type);
    TempFolder dir;
    // A fresh folder per case means an empty ledger, so the first number is --serial-start.
    ExternalSimulator sim(dir, {"--baud", "max", "--erase-ms", "0"});
    ASSERT_TRUE(sim.ready);
    const std::string ledger = (dir.path() / "line.ledger").string();
    // The same text is passed to the tool and searched for in its output, so the printed address
    // must match SerialAddressText's form exactly.
    const std::string address = SerialAddressText(c.address);
    // The arguments are taken by value and the port and type are appended after them, so every
    // call in the case reaches the same simulator as the same type. The verify vector the caller
    // reuses stays unchanged.
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.end(), {"--port", sim.link, "--type", c.type});
      return testing::Run(Kv218(dir, args));
    };
    const Finished programmed = run({"program", Example(c.file), "--serial-address", address,
                                     "--ledger", ledger, "--serial-start", "1000", "--serial-width",
                                     std::to_string(c.width), "--serial-format", c.format});
    ASSERT_EQ(programmed.exitCode, 0) << programmed.err;
    // Only the opening "(0x" is matched; the hex digits that follow are not checked here.
    EXPECT_THAT(programmed.out, HasSubstr("\nSerial 1000 (0x"));
    EXPECT_THAT(programmed.out, HasSubstr(") at " + address + "\n"));

    // What the board holds, read back and loaded as the type's loader loads a file.
    const std::string readPath = (dir.path() / "board.hex").string();
    ASSERT_EQ(run({"read", "--out", readPath}).exitCode, 0);
    auto image = std::make_unique<MemoryImage>();
    RecordingWindow window;
    testing::ImmediateLoop loop;
    // The same TargetType the tool got from --type, so the loader and SerialOffsets use the layout
    // the board was programmed with.
    const TargetType type = TargetTypeAt(std::stoi(c.type));
    ASSERT_EQ(LoadImage(*image, readPath, type, window, loop).status, LoadStatus::Loaded);
    // Dereferenced unchecked: 1000 fits each case, since 3 bytes le hold up to 0xFFFFFF and 8
    // ASCII digits hold it with room to spare.
    const auto stamped = *EncodeSerial(1000, c.width, *SerialFormatNamed(c.format));
    // Byte i of the encoding must sit at ProgramImage[offsets[i]], so the loop checks placement as
    // well as value.
    const auto offsets = SerialOffsets(c.address, c.width, type);
    for (int i = 0; i < c.width; ++i) {
      EXPECT_EQ(image->ProgramImage[static_cast<std::size_t>(offsets[static_cast<std::size_t>(i)])],
                stamped.bytes[static_cast<std::size_t>(i)])
          << "byte " << i;
    }

    // verify checks the board against the number named, reserving nothing.
    const std::vector<std::string> field = {"--serial-address", address,
                                            "--serial-width",   std::to_string(c.width),
                                            "--serial-format",  c.format};
    // Verify is given the number directly, without --ledger, so it neither takes nor records one.
    // The final Serials call proves the count stayed at 1.
    std::vector<std::string> verify = {"verify", Example(c.file), "--serial-value", "1000"};
    verify.insert(verify.end(), field.begin(), field.end());
    EXPECT_EQ(run(verify).exitCode, 0);
    // Index 3 is the value after --serial-value. Only the expected serial bytes change, so verify
    // exits 1 and names the first differing address.
    verify[3] = "1001";
    const Finished other = run(verify);
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_THAT(other.out, HasSubstr("First difference at 0x"));
    EXPECT_EQ(Serials(dir, ledger)["programmed"], 1);
  }
}

// One ledger across four simulated runs of type 2, with no start given, so numbering begins at 1.
// A read-back fault voids 1 and the next good board gets 2. An identity fault releases 3, which
// the next good board then takes, leaving 4 as next.
TEST(Kv218Serials, FailedBoardsNumberIsVoidAndAMismatchGivesItBack) {
  TempFolder dir;
  const std::string ledger = (dir.path() / "line.ledger").string();
  auto program = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "program", Example("cradle_set.hex"), "--simulate", "--sim-baud", "max", "--type",
        "2",       "--serial-address",        "0x100",      "--ledger",   ledger};
    args.insert(args.end(), extra.begin(), extra.end());
    return testing::Run(Kv218(dir, args));
  };
  // The fault strikes at verification, after the number was written, so 1 may be on the board and
  // is counted void for good.
  Finished run = program({"--fault", "corrupt-readback"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, HasSubstr("<<WARNING>> Serial 1 is void (verification failed at 5. Verify "
                                 "Program Memory): it may be on this board and is never given "
                                 "again\nPROGRAMMING FAILED. ("));
  run = program({});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Serial 2 (0x00000002) at 0x000100\n"));
  // The identity check fails before programming, so 3 is handed back and the following run reuses
  // it.
  run = program({"--fault", "bad-identity"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, HasSubstr("Serial 3 released (identity mismatch): the next board gets it"));
  run = program({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("Serial 3 (0x00000003) at 0x000100\n"));

  // Released stays 1 even though 3 was later programmed, and programmed counts 2 and 3. "next" is
  // a JSON string, not a number.
  const json shown = Serials(dir, ledger);
  EXPECT_EQ(shown["programmed"], 2);
  EXPECT_EQ(shown["void"], 1);
  EXPECT_EQ(shown["released"], 1);
  EXPECT_EQ(shown["reserved"], 0);
  EXPECT_EQ(shown["next"], "4");
  const Finished text = testing::Run(Kv218(dir, {"serials", ledger}));
  EXPECT_THAT(text.out, HasSubstr("Programmed: 2\nVoid: 1\nReleased: 1\nReserved: 0"));
  EXPECT_THAT(text.out, HasSubstr("Next number: 4\n"));
  EXPECT_THAT(text.out, HasSubstr("void 1 (verification failed at 5. Verify Program Memory)"));
}

// --simulate 3 runs boards named sim1 to sim3. The start 0x10 is read as hex, so they get 16, 17
// and 18 in that order.
TEST(Kv218Serials, SeveralBoardsAreNumberedInPortOrder) {
  TempFolder dir;
  const std::string ledger = (dir.path() / "line.ledger").string();
  const std::string record = (dir.path() / "runs.jsonl").string();
  const Finished run =
      testing::Run(Kv218(dir, {"program", Example("cradle_set.hex"), "--simulate", "3",
                               "--sim-baud", "max", "--type", "2", "--serial-address", "0x100",
                               "--ledger", ledger, "--serial-start", "0x10", "--record", record}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("[sim1] Serial 16 (0x00000010) at 0x000100\n"));
  EXPECT_THAT(run.out, HasSubstr("[sim2] Serial 17 (0x00000011) at 0x000100\n"));
  EXPECT_THAT(run.out, HasSubstr("[sim3] Serial 18 (0x00000012) at 0x000100\n"));
  // Each run's record names its board's number.
  const std::string lines = ReadAll(record);
  for (const char* value : {"16", "17", "18"}) {
    EXPECT_THAT(lines, HasSubstr(std::string(R"("serial":{"value":")") + value +
                                 R"(","address":"0x000100","width":4,"format":"le"})"));
  }
}

// With --serial-last 2 and numbering from 1, one board takes 1. A request for two boards, when one
// number is left, is refused whole with exit 2. One more board takes 2, after which any further
// board is refused.
TEST(Kv218Serials, LastNumberUsedRefusesBeforeAnythingIsSent) {
  TempFolder dir;
  const std::string ledger = (dir.path() / "line.ledger").string();
  auto program = [&](const char* boards) {
    return testing::Run(Kv218(dir, {"program", Example("cradle_set.hex"), "--simulate", boards,
                                    "--sim-baud", "max", "--type", "2", "--serial-address", "0x100",
                                    "--ledger", ledger, "--serial-last", "2"}));
  };
  ASSERT_EQ(program("1").exitCode, 0);
  const std::string before = ReadAll(ledger);
  Finished run = program("2");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, HasSubstr("No serial number left for 2 boards: only 1 up to the last, 2 "
                                 "(1 programmed, 0 void, 0 released)"));
  EXPECT_THAT(run.out, Not(HasSubstr("PROGRAMMING")));
  // The refused run reserved nothing: the ledger is byte-for-byte what it was after the first
  // board.
  EXPECT_EQ(ReadAll(ledger), before);
  ASSERT_EQ(program("1").exitCode, 0);
  run = program("1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, HasSubstr("No serial number left: last 2 used (2 programmed, 0 void, 0 "
                                 "released)"));
  EXPECT_THAT(run.out, Not(HasSubstr("PROGRAMMING TARGET")));
}

// The arguments before the common simulation flags, and the text that stderr must contain.
struct RefusalCase {
  std::vector<std::string> args;
  std::string says;
};

TEST(Kv218Serials, RefusalsNameTheirReason) {
  TempFolder dir;
  const std::string ledger = (dir.path() / "line.ledger").string();
  // The second line has 5 bytes against the first line's 6, which the list check refuses by line
  // number.
  const std::string macs = dir.Write("macs.txt", "00:1B:C5:0A:00:01\n00:1B:C5:0A:00\n");
  const std::string cradle = Example("cradle_set.hex");
  // In order: serials with store; serials on Eco Mode (type 3); an address in type 1's protected
  // rows; 0x8000, beyond Cradle Set memory; 256 in one le byte, whose most is 255; no ledger; a
  // ragged list; verify with no value.
  const RefusalCase cases[] = {
      {{"store", cradle, "--type", "2", "--serial-address", "0x100", "--ledger", ledger},
       "No serial numbers with store"},
      {{"program", Example("eco_mode.hex"), "--type", "3", "--serial-address", "0xFC00", "--ledger",
        ledger},
       "No serial numbers on Eco Mode"},
      {{"program", Example("mvrx_series.hex"), "--type", "1", "--serial-address", "0x7400",
        "--ledger", ledger},
       "overlaps MVRx Series's protected rows 1,856..1,983"},
      {{"program", cradle, "--type", "2", "--serial-address", "0x8000", "--ledger", ledger},
       "lies outside Cradle Set program memory"},
      {{"program", cradle, "--type", "2", "--serial-address", "0x100", "--ledger", ledger,
        "--serial-width", "1", "--serial-start", "256"},
       "Serial start 256 does not fit 1 bytes in format le (at most 255)"},
      {{"program", cradle, "--type", "2", "--serial-address", "0x100"},
       "--serial-address needs --ledger FILE"},
      {{"program", cradle, "--type", "2", "--serial-address", "0x100", "--ledger", ledger,
        "--serial-list", macs},
       "macs.txt line 2: 5 bytes where the lines before have 6"},
      {{"verify", cradle, "--type", "2", "--serial-address", "0x100"},
       "verify with serial numbers needs --serial-value"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = c.args;
    // Every case runs against a simulated board at full rate, so a refusal that let the run
    // through would print step lines.
    args.insert(args.end(), {"--simulate", "--sim-baud", "max"});
    const Finished run = testing::Run(Kv218(dir, args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_THAT(run.out, Not(HasSubstr("...")));  // no step, no loading line
  }
}

// A CRLF settings file in the working folder supplies the address, list and ledger as relative
// names. Two runs with no serial flags take the list's two values in order, and kv218 serials
// without a path finds the same ledger.
TEST(Kv218Serials, SettingsSectionSharesTheConfigurationWithTheWindow) {
  TempFolder dir;
  // The list mixes a comment line with colon and dash separators; both values print in the colon
  // form.
  const std::string macs = dir.Write("macs.txt", "# lot 7\n00:1B:C5:0A:00:01\n00-1B-C5-0A-00-02\n");
  dir.Write("kv218tool.INI",
            "[SERIAL]\r\nADDRESS=0x200\r\nLIST=macs.txt\r\nLEDGER=line.ledger\r\n");
  for (const char* mac : {"00:1B:C5:0A:00:01", "00:1B:C5:0A:00:02"}) {
    const Finished run =
        testing::Run(Kv218(dir, {"program", Example("cradle_set.hex"), "--simulate", "--sim-baud",
                                 "max", "--type", "2"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Values from a list print as their bytes, without the decimal and hex forms of counted
    // numbers.
    EXPECT_THAT(run.out, HasSubstr(std::string("Serial ") + mac + " at 0x000200\n"));
  }
  // The ledger lies beside the settings file, and kv218 serials finds it there.
  const Finished shown = testing::Run(Kv218(dir, {"serials"}));
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("Programmed: 2\n"));
  // Both list values are used, and a list-fed ledger has nothing to count on from, so none is
  // left.
  EXPECT_THAT(shown.out, HasSubstr("Next number: none left\n"));
}

}  // namespace
}  // namespace kv218
