// The ledger shared by processes: two processes taking numbers at once never share one, and
// a process killed with a number reserved leaves it void for the next start.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "record/serial_ledger.h"
#include "testkit/temp_folder.h"

namespace kv218 {
namespace {

using testing::TempFolder;

SerialNumbering Counter() { return SerialNumbering::Counter(1, 1, 100000, 4, SerialFormat::Le); }

// In a child: takes and programs boards numbers, then ends (by SIGKILL with one more number
// reserved when killed).
[[noreturn]] void Child(const std::string& path, int boards, bool killed) {
  SerialLedger ledger(path);
  if (ledger.Open()) _exit(3);
  const SerialNumbering numbering = Counter();
  for (int b = 0; b < boards; ++b) {
    const auto taking = ledger.Take(numbering, {"child"});
    if (taking.numbers.empty()) _exit(4);
    if (ledger.Settle(taking.numbers[0].text, SerialOutcome::Programmed, "", "child")) _exit(5);
  }
  if (killed) {
    ledger.Take(numbering, {"child"});
    ::kill(::getpid(), SIGKILL);
  }
  _exit(0);
}

pid_t Start(const std::string& path, int boards, bool killed) {
  const pid_t pid = ::fork();
  if (pid == 0) Child(path, boards, killed);
  return pid;
}

int Status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(LedgerProcessTest, TwoProcessesNeverShareANumber) {
  TempFolder folder;
  const std::string path = folder.File("serials.ledger");
  const pid_t first = Start(path, 150, false);
  const pid_t second = Start(path, 150, false);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  const int firstStatus = Status(first);
  const int secondStatus = Status(second);
  ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
  ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;

  // A second reservation of a number the ledger refuses to read: that it reads is the proof,
  // and 300 programmed numbers are 1..300.
  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  const SerialNumbering numbering = Counter();
  const auto summary = ledger.Look(&numbering, 0);
  EXPECT_EQ(summary.counts.programmed, 300);
  EXPECT_EQ(summary.counts.reserved, 0);
  ASSERT_TRUE(summary.next.has_value());
  EXPECT_EQ(summary.next->text, "301");
}

TEST(LedgerProcessTest, KilledProcessLeavesItsNumberVoidAtTheNextStart) {
  TempFolder folder;
  const std::string path = folder.File("serials.ledger");
  const int status = Status(Start(path, 2, true));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  SerialLedger ledger(path);
  ASSERT_EQ(ledger.Open(), std::nullopt);
  const SerialNumbering numbering = Counter();
  const auto summary = ledger.Look(&numbering, 1);
  EXPECT_EQ(summary.counts.programmed, 2);
  EXPECT_EQ(summary.counts.voided, 1);
  EXPECT_EQ(summary.counts.reserved, 0);
  ASSERT_EQ(summary.last.size(), 1u);
  EXPECT_EQ(summary.last[0].event, "void");
  EXPECT_EQ(summary.last[0].serial, "3");
  EXPECT_EQ(summary.last[0].reason, "unknown");
  EXPECT_EQ(summary.next->text, "4");  // the killed board's number is never given again
}

TEST(LedgerProcessTest, RunningProcessKeepsItsReservation) {
  TempFolder folder;
  const std::string path = folder.File("serials.ledger");
  SerialLedger mine(path);
  ASSERT_EQ(mine.Open(), std::nullopt);
  ASSERT_EQ(mine.Take(Counter(), {"mine"}).numbers.size(), 1u);
  // Another process opens the ledger while this one still runs with number 1 on a board.
  const pid_t other = ::fork();
  if (other == 0) {
    SerialLedger ledger(path);
    _exit(ledger.Open() ? 3 : 0);
  }
  const int status = Status(other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(mine.Settle("1", SerialOutcome::Programmed, "", "mine"), std::nullopt);
  const SerialNumbering numbering = Counter();
  const auto summary = mine.Look(&numbering, 1);
  EXPECT_EQ(summary.counts.voided, 0);
  EXPECT_EQ(summary.counts.programmed, 1);
}

}  // namespace
}  // namespace kv218
