/*
 * Tests the serial ledger, a file of JSON lines shared by every ledger opened on the same path.
 * Numbers come from a counter or a list, are reserved by Take, and are then settled as programmed,
 * void or released. Any other ledger reads the same account back through Open and Look. Each test
 * opens before taking and checks both the returned Taking or Summary and the raw file text.
 * Released numbers go to the next taker, while void numbers and open reservations do not. A bad
 * line makes Open fail and leaves the file byte for byte as it was.
 */
#include "record/serial_ledger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ground/utf8_path.h"
#include "testkit/temp_folder.h"

namespace kv218 {
namespace {

using testing::TempFolder;

// Reads the raw bytes so a test can compare the whole file before and after a refused operation.
std::string ReadAll(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds no line end of its own, so a text without "\n" leaves a torn last line on purpose.
void AppendText(const std::string& path, const std::string& text) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::app);
  out << text;
}

// Only start, step and last vary between tests; width and format stay fixed, and the numbers read
// back as decimal text such as "1000".
SerialNumbering Counter(std::uint64_t start, std::uint64_t step, std::uint64_t last) {
  return SerialNumbering::Counter(start, step, last, 4, SerialFormat::Le);
}

// Returns an empty string when nothing was given, so the caller's comparison fails instead of
// front() running on an empty vector.
std::string TakeOne(SerialLedger& ledger, const SerialNumbering& numbering) {
  SerialLedger::Taking taking = ledger.Take(numbering, {"port"});
  EXPECT_EQ(taking.refusal, "");
  return taking.numbers.empty() ? std::string() : taking.numbers.front().text;
}

// The folder is declared first so it exists before path is built from it.
class LedgerTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder.File("serials.ledger");
};

// Trace with Counter(1000, 10, 1040): 1000 is programmed, 1010 is void and 1020 is released. Take
// then hands out 1020 again, and after that 1030, both left unsettled.
TEST_F(LedgerTest, NumbersRunInOrderVoidNeverComesBackReleasedDoes) {
  const SerialNumbering numbering = Counter(1000, 10, 1040);
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  EXPECT_EQ(TakeOne(ledger, numbering), "1000");
  EXPECT_EQ(ledger.Settle("1000", SerialOutcome::Programmed, "", "port"), std::nullopt);
  EXPECT_EQ(TakeOne(ledger, numbering), "1010");
  EXPECT_EQ(ledger.Settle("1010", SerialOutcome::Void, "time-out", "port"), std::nullopt);
  EXPECT_EQ(TakeOne(ledger, numbering), "1020");
  EXPECT_EQ(ledger.Settle("1020", SerialOutcome::Released, "identity mismatch", "port"),
            std::nullopt);
  EXPECT_EQ(TakeOne(ledger, numbering), "1020");  // released: the next board gets it
  EXPECT_EQ(TakeOne(ledger, numbering), "1030");  // a reservation without outcome keeps it

  // Another reader of the same file sees the same account.
  SerialLedger reader(path);
  ASSERT_EQ(reader.Open(), std::nullopt);
  const SerialLedger::Summary summary = reader.Look(&numbering, 3);
  EXPECT_EQ(summary.error, "");
  EXPECT_EQ(summary.counts.programmed, 1);
  EXPECT_EQ(summary.counts.voided, 1);
  EXPECT_EQ(summary.counts.released, 1);
  EXPECT_EQ(summary.counts.reserved, 2);
  ASSERT_TRUE(summary.next.has_value());
  EXPECT_EQ(summary.next->text, "1040");
  ASSERT_EQ(summary.last.size(), 3u);
  EXPECT_EQ(summary.last[0].event, "released");
  EXPECT_EQ(summary.last[0].reason, "identity mismatch");
  EXPECT_EQ(summary.last[2].serial, "1030");
  EXPECT_EQ(summary.last[2].line, 8);
}

// With last 3 all used, the refusal counts the settled outcomes (2 programmed, 1 void), and the
// unchanged file shows that a refused take writes nothing.
TEST_F(LedgerTest, LastNumberReachedRefusesWithTheCounts) {
  const SerialNumbering numbering = Counter(1, 1, 3);
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  for (const char* serial : {"1", "2", "3"}) EXPECT_EQ(TakeOne(ledger, numbering), serial);
  ledger.Settle("1", SerialOutcome::Programmed, "", "port");
  ledger.Settle("2", SerialOutcome::Programmed, "", "port");
  ledger.Settle("3", SerialOutcome::Void, "verification failed", "port");
  const std::string before = ReadAll(path);
  const SerialLedger::Taking taking = ledger.Take(numbering, {"port"});
  EXPECT_TRUE(taking.exhausted);
  EXPECT_TRUE(taking.numbers.empty());
  EXPECT_EQ(taking.refusal,
            "No serial number left: last 3 used (2 programmed, 1 void, 0 released)");
  EXPECT_EQ(ReadAll(path), before);  // nothing reserved
}

// Three ports take 1, 2 and 3 in the order given. With last 5, only 4 and 5 remain, so the second
// three-port take is refused whole. The single take of 4 afterwards proves that the refusal
// reserved nothing.
TEST_F(LedgerTest, SeveralBoardsGetTheirNumbersInPortOrderOrNoneAtAll) {
  const SerialNumbering numbering = Counter(1, 1, 5);
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  SerialLedger::Taking taking = ledger.Take(numbering, {"/dev/a", "/dev/b", "/dev/c"});
  ASSERT_EQ(taking.numbers.size(), 3u);
  EXPECT_EQ(taking.numbers[0].text, "1");
  EXPECT_EQ(taking.numbers[2].text, "3");
  // Checks the raw reservation line, where serial 3 is directly followed by its time field, and
  // the port is recorded too.
  EXPECT_NE(ReadAll(path).find(R"("serial":"3","time")"), std::string::npos);
  EXPECT_NE(ReadAll(path).find(R"("port":"/dev/c")"), std::string::npos);
  taking = ledger.Take(numbering, {"/dev/a", "/dev/b", "/dev/c"});
  EXPECT_TRUE(taking.exhausted);
  EXPECT_TRUE(taking.numbers.empty());
  EXPECT_EQ(taking.refusal,
            "No serial number left for 3 boards: only 2 up to the last, 5 (0 programmed, 0 void, 0 "
            "released)");
  EXPECT_EQ(TakeOne(ledger, numbering), "4");
}

// List values are six-byte SerialBytes, shown as colon-separated hex text and handed out once each
// in list order.
TEST_F(LedgerTest, ListValuesAreUsedInOrderEachOnce) {
  std::vector<SerialBytes> macs;
  for (int last = 1; last <= 3; ++last) {
    SerialBytes mac;
    mac.width = 6;
    mac.bytes = {0x00, 0x1B, 0xC5, 0x0A, 0x00, static_cast<std::uint8_t>(last)};
    macs.push_back(mac);
  }
  const SerialNumbering numbering = SerialNumbering::List(macs);
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  EXPECT_EQ(TakeOne(ledger, numbering), "00:1B:C5:0A:00:01");
  ledger.Settle("00:1B:C5:0A:00:01", SerialOutcome::Programmed, "", "port");
  const SerialLedger::Taking taking = ledger.Take(numbering, {"port"});
  ASSERT_EQ(taking.numbers.size(), 1u);
  EXPECT_EQ(taking.numbers[0].text, "00:1B:C5:0A:00:02");
  EXPECT_EQ(taking.numbers[0].bytes, macs[1]);
  // A value from a list carries only its bytes and no numeric value.
  EXPECT_FALSE(taking.numbers[0].number.has_value());
  EXPECT_EQ(TakeOne(ledger, numbering), "00:1B:C5:0A:00:03");
  EXPECT_EQ(
      ledger.Take(numbering, {"port"}).refusal,
      "No serial number left: last 00:1B:C5:0A:00:03 used (1 programmed, 0 void, 0 released)");
}

struct BadLine {
  std::string line;  // appended after two good lines
  std::string says;
};

TEST_F(LedgerTest, TornOrForeignLineIsRefusedWithItsNumberAndLeftAsItIs) {
  const BadLine cases[] = {
      {R"({"event":"reserved","serial":"3","ti)", "line 3 is cut short (it has no line end)"},
      {"garbage\n", "line 3 cannot be read (not a JSON object)"},
      {R"({"event":"borrowed","serial":"3"})"
       "\n",
       "line 3 cannot be read (no event of a ledger"},
      {R"({"event":"reserved"})"
       "\n",
       "line 3 cannot be read (no serial)"},
      {R"({"event":"void","serial":"1"})"
       "\n",
       "line 3 cannot be read (a void without its reason)"},
      {R"({"event":"programmed","serial":"9"})"
       "\n",
       "line 3: a programmed for serial 9, which was never reserved"},
      {R"({"event":"reserved","serial":"1"})"
       "\n",
       "line 3: serial 1 reserved again before it was released"},
      {R"({"event":"reserved","serial":"3"} x)"
       "\n",
       "line 3 cannot be read (text after the object)"},
  };
  const SerialNumbering numbering = Counter(1, 1, 100);
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(PathFromUtf8(path));
    {
      // The writer goes out of scope before the bad line is appended and before the checking
      // ledger opens.
      SerialLedger writer(path);
      ASSERT_EQ(writer.Open(), std::nullopt);
      TakeOne(writer, numbering);
      TakeOne(writer, numbering);
    }
    AppendText(path, c.line);
    const std::string before = ReadAll(path);
    SerialLedger ledger(path);
    const auto error = ledger.Open();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("Serial ledger " + path + " " + c.says), std::string::npos) << *error;
    EXPECT_NE(error->find("the ledger is left as it is"), std::string::npos);
    const SerialLedger::Taking taking = ledger.Take(numbering, {"port"});
    EXPECT_TRUE(taking.numbers.empty());
    EXPECT_FALSE(taking.exhausted);
    EXPECT_EQ(taking.refusal, *error);
    EXPECT_EQ(ReadAll(path), before);
  }
}

TEST_F(LedgerTest, EightPortsOnOneLedgerNeverShareANumber) {
  // Each port a thread with a ledger of its own on the one file, as gang runs and windows do.
  constexpr int kPorts = 8;
  constexpr int kBoards = 40;
  const SerialNumbering numbering = Counter(1, 1, 1000000);
  struct Board {
    std::string serial;
    SerialOutcome outcome;
  };
  std::vector<std::vector<Board>> boards(kPorts);
  std::vector<std::thread> ports;
  for (int p = 0; p < kPorts; ++p) {
    ports.emplace_back([&, p] {
      SerialLedger ledger(path);
      // A thread whose Open fails returns with a short board list, which the size assertion below
      // then catches.
      if (ledger.Open()) return;
      for (int b = 0; b < kBoards; ++b) {
        const std::string serial = TakeOne(ledger, numbering);
        // Every fourth board fails after the erase, every seventh before any write.
        const SerialOutcome outcome = b % 4 == 0   ? SerialOutcome::Void
                                      : b % 7 == 0 ? SerialOutcome::Released
                                                   : SerialOutcome::Programmed;
        ledger.Settle(serial, outcome, outcome == SerialOutcome::Programmed ? "" : "test", "p");
        boards[static_cast<std::size_t>(p)].push_back({serial, outcome});
      }
    });
  }
  for (std::thread& port : ports) port.join();

  // A number that may be on a board (programmed or void) was taken by one board only; a
  // released one may have come back to any port.
  std::map<std::string, int> onBoards;
  std::size_t released = 0;
  for (const auto& port : boards) {
    ASSERT_EQ(port.size(), static_cast<std::size_t>(kBoards));
    for (const Board& board : port) {
      if (board.outcome == SerialOutcome::Released) {
        ++released;
      } else {
        ++onBoards[board.serial];
      }
    }
  }
  // A programmed or void serial may be on a board, so two ports holding the same one would be a
  // shared number.
  for (const auto& [serial, count] : onBoards) EXPECT_EQ(count, 1) << serial;
  // Every number from 1 to the highest is accounted for, and the ledger agrees.
  EXPECT_EQ(onBoards.size() + released, static_cast<std::size_t>(kPorts * kBoards));
  SerialLedger reader(path);
  ASSERT_EQ(reader.Open(), std::nullopt);
  const auto summary = reader.Look(&numbering, 0);
  EXPECT_EQ(summary.counts.reserved, 0);
  EXPECT_EQ(static_cast<std::size_t>(summary.counts.programmed + summary.counts.voided),
            onBoards.size());
  EXPECT_EQ(static_cast<std::size_t>(summary.counts.released), released);
  ASSERT_TRUE(summary.next.has_value());
  // Released numbers are always taken again, so numbers 1 to 288 are all kept and the next is 289.
  EXPECT_EQ(*summary.next->number, onBoards.size() + 1);
}

// The line is reserved on another host with no outcome, and Open writes no void for it, so
// "unknown" never appears. Its serial 1 stays taken, and the next board gets 2.
TEST_F(LedgerTest, AnotherMachinesOpenReservationStaysReserved) {
  AppendText(path, R"({"event":"reserved","serial":"1","host":"line-2-pc","pid":1})"
                   "\n");
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  EXPECT_EQ(ReadAll(path).find("unknown"), std::string::npos);
  EXPECT_EQ(TakeOne(ledger, Counter(1, 1, 9)), "2");
}

}  // namespace
}  // namespace kv218
