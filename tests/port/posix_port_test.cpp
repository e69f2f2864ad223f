#include "port/posix_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

#include "port/burst_wait.h"
#include "port/system_port.h"
#include "port/termios_line.h"
#include "protocol/reply_decoder.h"
#include "pty_pair.h"
#include "testkit/temp_folder.h"

namespace kv218 {
namespace {

using testing::Pattern;
using testing::PtyPair;
using testing::TempFolder;
using namespace std::chrono_literals;

TEST(PosixDevicePath, WindowsComNamesMapToTtyS) {
  const struct {
    const char* path;
    const char* device;
  } cases[] = {
      {"\\\\.\\COM1", "/dev/ttyS0"},
      {"\\\\.\\COM10", "/dev/ttyS9"},
      {"\\\\.\\com3", "/dev/ttyS2"},
      {"\\\\.\\COM0", "\\\\.\\COM0"},
      {"\\\\.\\COM", "\\\\.\\COM"},
      {"\\\\.\\COM1x", "\\\\.\\COM1x"},
      {"COM3", "COM3"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/pts/7", "/dev/pts/7"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PosixDevicePath(c.path), c.device) << c.path;
  // The record names a port as it opens, however it was chosen.
  for (const auto& c : cases) EXPECT_EQ(CanonicalPortName(c.path), c.device) << c.path;
}

class PosixPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(port.Open(pty.SlavePath(), "115200,E,8,1"));
  }

  // Reads one burst, with the buffer of the receive thread.
  std::vector<std::uint8_t> ReadOne(ReadStatus expected = ReadStatus::Burst) {
    std::size_t count = 0;
    EXPECT_EQ(port.ReadBurst(buffer.data(), buffer.size(), count, nullptr), expected);
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)};
  }

  // Reads one burst as the receive thread does with a reply end.
  std::vector<std::uint8_t> ReadOne(const BurstEnd& end) {
    std::size_t count = 0;
    EXPECT_EQ(port.ReadBurst(buffer.data(), buffer.size(), count, &end), ReadStatus::Burst);
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)};
  }

  // Writes the pieces to the programmer's side, pause apart, from a thread of their own, and
  // notes the longest time that actually passed between two writes: a busy machine stretches
  // the pauses, and the port can never see a longer one.
  std::thread WriteSpaced(std::vector<std::vector<std::uint8_t>> pieces,
                          std::chrono::milliseconds pause) {
    longestPause = {};
    return std::thread([this, pieces = std::move(pieces), pause] {
      auto written = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
          std::this_thread::sleep_for(pause);
          longestPause = std::max(longestPause, std::chrono::steady_clock::now() - written);
        }
        pty.Write(pieces[i]);
        written = std::chrono::steady_clock::now();
      }
    });
  }

  // Writes bytes once `told` is set (the test has what it waited for), or after the guard, so
  // that a port that waits too long gets them and fails the test instead of hanging it.
  std::thread WriteWhenTold(std::vector<std::uint8_t> bytes, std::future<void> told) {
    return std::thread([this, bytes = std::move(bytes), told = std::move(told)] {
      told.wait_for(testing::kGuard);
      pty.Write(bytes);
    });
  }

  std::chrono::steady_clock::duration longestPause{};  // of the last WriteSpaced
  PtyPair pty;
  PosixPort port;
  std::array<std::uint8_t, kMaxBurst> buffer{};
};

TEST_F(PosixPortTest, SecondOpenOfTheSamePortFailsUntilClosed) {
  PosixPort second;
  EXPECT_FALSE(second.Open(pty.SlavePath(), "115200,E,8,1"));
  EXPECT_EQ(second.LastOpenFailure().reason, OpenError::Busy);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(second.Send(Pattern(3).data(), 3));

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(second.Open(pty.SlavePath(), "115200,E,8,1"));
}

TEST(PosixPortOpen, MissingDeviceFailsAndLeavesPortUnusable) {
  PosixPort port;
  EXPECT_FALSE(port.Open("/dev/kv218-no-such-port", "115200,E,8,1"));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastOpenFailure().reason, OpenError::NoSuchDevice);
  EXPECT_EQ(port.LastOpenFailure().systemError, ENOENT);
  EXPECT_FALSE(port.Send(Pattern(4).data(), 4));
  std::array<std::uint8_t, 8> buffer{};
  std::size_t count = 99;
  EXPECT_EQ(port.ReadBurst(buffer.data(), buffer.size(), count, nullptr), ReadStatus::Interrupted);
  EXPECT_EQ(count, 0u);
  port.Close();  // nothing to close
}

// A port path may name anything; only a terminal device is opened, and what is refused is
// left exactly as it was (a file opened read-write would have had frames written into it).
TEST(PosixPortOpen, RefusesWhatIsNoTerminalAndLeavesItUntouched) {
  TempFolder folder;
  const std::string text = std::string(2000, 'x') + "\n";
  const std::string file = folder.Write("big.txt", text);
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    OpenError reason;
  } cases[] = {
      {file, OpenError::NotASerialDevice},
      {fifo, OpenError::NotASerialDevice},
      {folder.File(""), OpenError::NotASerialDevice},
      {"/dev/null", OpenError::NotASerialDevice},  // a character device, but no terminal
      // Its driver answers a terminal's questions with EINVAL, not ENOTTY: no terminal either.
      {"/dev/urandom", OpenError::NotASerialDevice},
      {"/dev/kv218-no-such-port", OpenError::NoSuchDevice},
      {file + "/below-a-file", OpenError::NoSuchDevice},
  };
  for (const auto& c : cases) {
    PosixPort port;
    EXPECT_FALSE(port.Open(c.path, "115200,E,8,1")) << c.path;
    EXPECT_FALSE(port.IsOpen()) << c.path;
    EXPECT_EQ(port.LastOpenFailure().reason, c.reason) << c.path;
    EXPECT_FALSE(port.Send(Pattern(4).data(), 4)) << c.path;
  }
  EXPECT_EQ(TempFolder::Read(file), text);
}

// The reasons that cannot be provoked from a test running as root.
TEST(PosixPortOpen, SystemErrorsMapToTheirReasons) {
  const struct {
    int error;
    OpenError reason;
  } cases[] = {
      {EACCES, OpenError::PermissionDenied},
      {EPERM, OpenError::PermissionDenied},
      {EBUSY, OpenError::Busy},
      {EWOULDBLOCK, OpenError::Busy},
      {ENXIO, OpenError::NoSuchDevice},
      {ENODEV, OpenError::NoSuchDevice},
      {ENOTTY, OpenError::NotASerialDevice},
      {EIO, OpenError::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenFailureOf(c.error).reason, c.reason) << c.error;
    EXPECT_EQ(OpenFailureOf(c.error).systemError, c.error);
  }
}

TEST(PosixPortOpen, AppliesSettingsTextToTheLine) {
  const struct {
    const char* text;
    LineSettings expected;
  } cases[] = {
      {"115200,E,8,1", {115200, Parity::Even, 8, StopBits::One}},
      {"9600,O,7,2", {9600, Parity::Odd, 7, StopBits::Two}},
      {"baud=19200 parity=M data=6 stop=1.5", {19200, Parity::Mark, 6, StopBits::Two}},
      {"baud=1200 parity=S data=5 stop=1", {1200, Parity::Space, 5, StopBits::One}},
      {"250000,N,8,1", {250000, Parity::None, 8, StopBits::One}},  // not a termios rate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    PosixPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), c.text));
    // The master shows the slave's line. A pseudo-terminal forces 8 data bits without
    // parity, so only the rate and the stop bits tell here; the frame format's termios form
    // is checked in termios_line_test.
    LineSettings line;
    ASSERT_TRUE(ReadLineSettings(pty.Master(), line));
    EXPECT_EQ(line.baud, c.expected.baud);
    EXPECT_EQ(line.stopBits, c.expected.stopBits);

    termios t{};
    ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
}

TEST(PosixPortOpen, UnreadableTextKeepsTheLineAndStillOpens) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
  t.c_cflag |= CSTOPB;
  cfsetspeed(&t, B4800);
  ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &t), 0);

  PosixPort port;
  EXPECT_TRUE(port.Open(pty.SlavePath(), "115200,E,9,1"));
  EXPECT_TRUE(port.IsOpen());
  LineSettings line;
  ASSERT_TRUE(ReadLineSettings(pty.Master(), line));
  EXPECT_EQ(line.baud, 4800u);
  EXPECT_EQ(line.stopBits, StopBits::Two);
  ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);  // still raw

  // And the line works: bytes go through unchanged, CR and LF included.
  const std::vector<std::uint8_t> bytes = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x00, 0xFF};
  ASSERT_TRUE(port.Send(bytes.data(), bytes.size()));
  EXPECT_EQ(pty.Read(bytes.size()), bytes);
}

TEST_F(PosixPortTest, FrameOf4100BytesArrivesWhole) {
  const std::vector<std::uint8_t> frame = Pattern(4100);
  ASSERT_TRUE(port.Send(frame.data(), frame.size()));
  EXPECT_EQ(pty.Read(frame.size()), frame);
}

TEST_F(PosixPortTest, BurstOf4100BytesIsOneRead) {
  const std::vector<std::uint8_t> burst = Pattern(4100, 3);
  ASSERT_TRUE(pty.Write(burst));
  EXPECT_EQ(ReadOne(), burst);
}

TEST_F(PosixPortTest, ReadStopsAtCapacityAndTheRestIsTheNextRead) {
  const std::vector<std::uint8_t> bytes = Pattern(6000, 5);
  std::thread writer = WriteSpaced({bytes}, 0ms);
  std::vector<std::uint8_t> first = ReadOne();
  std::vector<std::uint8_t> second = ReadOne();
  writer.join();
  ASSERT_EQ(first.size(), kMaxBurst);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, bytes);
}

// The next bytes are written only once the read has ended: it must end by itself after the
// gap, however late the machine lets either side run.
TEST_F(PosixPortTest, GapOfMoreThan50MsEndsARead) {
  const std::vector<std::uint8_t> a = Pattern(10, 1);
  const std::vector<std::uint8_t> b = Pattern(12, 2);
  std::promise<void> readA;
  std::thread writer = WriteWhenTold(b, readA.get_future());
  ASSERT_TRUE(pty.Write(a));
  EXPECT_EQ(ReadOne(), a);
  readA.set_value();
  EXPECT_EQ(ReadOne(), b);
  writer.join();
}

// Pauses of 20 ms keep a burst together. A busy machine may stretch a pause to the gap; such
// an attempt shows nothing and is repeated, saying so.
TEST_F(PosixPortTest, BytesArriving20MsApartAreOneRead) {
  std::vector<std::vector<std::uint8_t>> pieces;
  std::vector<std::uint8_t> all;
  for (std::uint8_t i = 0; i < 6; ++i) {
    pieces.push_back({static_cast<std::uint8_t>(0xA0 + i)});
    all.push_back(static_cast<std::uint8_t>(0xA0 + i));
  }
  for (int attempt = 1; attempt <= 5; ++attempt) {
    std::thread writer = WriteSpaced(pieces, 20ms);
    std::vector<std::uint8_t> read = ReadOne();
    writer.join();
    while (read.size() < all.size()) {
      const std::vector<std::uint8_t> more = ReadOne();
      read.insert(read.end(), more.begin(), more.end());
    }
    if (longestPause >= kBurstGap) {
      std::cout << "[ NOTE     ] attempt " << attempt << ": a pause took "
                << std::chrono::duration_cast<std::chrono::milliseconds>(longestPause).count()
                << " ms on this busy machine; again\n";
      continue;
    }
    EXPECT_EQ(read, all);
    return;
  }
  GTEST_SKIP() << "the machine never kept the pauses below the gap";
}

// With the reply end, a reply whose head has told its length is read whole although its
// programmer stops for 150 ms in the middle; a burst of unknown length still ends at the gap.
TEST_F(PosixPortTest, AReplyOfKnownLengthIsReadWholeAcrossAPauseLongerThanTheGap) {
  ReplyEnd end;
  end.ExpectTargetType(TargetType::TkSeries);
  std::vector<std::uint8_t> reply = Pattern(3076, 7);
  reply[0] = 0x1F;
  reply[1] = 'R';
  reply[2] = 'D';
  reply[3] = 'D';
  const std::vector<std::uint8_t> first(reply.begin(), reply.begin() + 1540);
  const std::vector<std::uint8_t> rest(reply.begin() + 1540, reply.end());
  for (int attempt = 1; attempt <= 5; ++attempt) {
    std::thread writer = WriteSpaced({first, rest}, 150ms);
    const std::vector<std::uint8_t> read = ReadOne(end);
    writer.join();
    if (longestPause >= kLongestPauseInReply) {
      std::cout << "[ NOTE     ] attempt " << attempt << ": the pause took "
                << std::chrono::duration_cast<std::chrono::milliseconds>(longestPause).count()
                << " ms on this busy machine; again\n";
      if (read.size() < reply.size()) ReadOne(end);  // the rest
      continue;
    }
    EXPECT_EQ(read, reply);
    return;
  }
  GTEST_SKIP() << "the machine never kept the pause below kLongestPauseInReply";
}

TEST_F(PosixPortTest, AReplyWhoseRestDoesNotComeIsHandedOverShortAfterTheLongPause) {
  ReplyEnd end;
  end.ExpectTargetType(TargetType::TkSeries);
  std::vector<std::uint8_t> first = Pattern(1540, 8);
  first[0] = 0x1F;
  first[1] = 'R';
  first[2] = 'D';
  first[3] = 'D';
  const std::vector<std::uint8_t> rest = Pattern(1536, 9);
  std::promise<void> readFirst;
  std::thread writer = WriteWhenTold(rest, readFirst.get_future());
  ASSERT_TRUE(pty.Write(first));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadOne(end), first);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kLongestPauseInReply);
  readFirst.set_value();
  EXPECT_EQ(ReadOne(end), rest) << "what came late is a burst of its own";
  writer.join();
}

TEST_F(PosixPortTest, WithTheReplyEndABurstOfUnknownLengthStillEndsAtTheGap) {
  ReplyEnd end;
  const std::vector<std::uint8_t> note = {0x1F, '-', 'F', 'W', ' ', '1'};
  const std::vector<std::uint8_t> next = {0x1B, 'S', 0x07};
  std::promise<void> readNote;
  std::thread writer = WriteWhenTold(next, readNote.get_future());
  ASSERT_TRUE(pty.Write(note));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadOne(end), note);
  // Bounded below only: how soon the read returns depends on the machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kBurstGap);
  readNote.set_value();
  EXPECT_EQ(ReadOne(end), next);
  writer.join();
}

TEST_F(PosixPortTest, InterruptWakesABlockedReadAndStaysUntilReopen) {
  auto reader = std::async(std::launch::async, [this] {
    std::size_t count = 0;
    return port.ReadBurst(buffer.data(), buffer.size(), count, nullptr);
  });
  std::this_thread::sleep_for(20ms);  // most likely blocked by now; either way it must end
  port.InterruptRead();
  ASSERT_EQ(reader.wait_for(testing::kGuard), std::future_status::ready);
  EXPECT_EQ(reader.get(), ReadStatus::Interrupted);

  ASSERT_TRUE(pty.Write({1, 2, 3}));
  ReadOne(ReadStatus::Interrupted);  // sticky: the bytes wait for the next Open

  port.Close();
  ASSERT_TRUE(port.Open(pty.SlavePath(), "115200,E,8,1"));
  ASSERT_TRUE(pty.Write({4, 5}));
  EXPECT_EQ(ReadOne(), (std::vector<std::uint8_t>{4, 5}));  // the open purged 1, 2, 3
}

TEST_F(PosixPortTest, CloseDuringABlockedReadEndsTheRead) {
  auto reader = std::async(std::launch::async, [this] {
    std::size_t count = 0;
    return port.ReadBurst(buffer.data(), buffer.size(), count, nullptr);
  });
  std::this_thread::sleep_for(20ms);
  port.Close();
  ASSERT_EQ(reader.wait_for(testing::kGuard), std::future_status::ready);
  EXPECT_EQ(reader.get(), ReadStatus::Interrupted);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(PosixPortTest, HangUpReportsTheLineLostAtOnce) {
  pty.CloseMaster();
  ReadOne(ReadStatus::Lost);
  ReadOne(ReadStatus::Lost);  // and keeps saying so instead of blocking
  EXPECT_FALSE(port.Send(nullptr, 0));
  port.Close();
}

// Fills the queue while the programmer's side reads nothing: a frame that does not fit is
// refused whole, and every accepted frame arrives intact and in order, although the queue was
// refilled while earlier frames were being written.
TEST_F(PosixPortTest, FullQueueRefusesWholeFramesAndKeepsAcceptedOnesIntact) {
  EXPECT_FALSE(port.Send(Pattern(kPortQueueBytes + 1).data(), kPortQueueBytes + 1));

  std::vector<std::uint8_t> accepted;
  bool refused = false;
  for (std::uint8_t seed = 1; seed < 200 && !refused; ++seed) {
    const std::vector<std::uint8_t> frame = Pattern(3000, seed);
    if (port.Send(frame.data(), frame.size())) {
      accepted.insert(accepted.end(), frame.begin(), frame.end());
    } else {
      refused = true;
    }
  }
  ASSERT_TRUE(refused) << "the line never filled up";
  EXPECT_EQ(pty.Read(accepted.size()), accepted);
}

// A line that takes nothing (output stopped, as by flow control on a dead device): the drain
// gives up once the queued bytes would have left at the line's rate, not at the caller's
// far-off limit, so a close never freezes the window for long.
TEST(PosixPortDrain, ALineThatTakesNothingCostsOnlyTheLineTimeOfWhatIsQueued) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const int peer = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(peer, 0);
  PosixPort port;
  ASSERT_TRUE(port.Open(pty.SlavePath(), "115200,E,8,1"));
  ASSERT_EQ(tcflow(peer, TCOOFF), 0);
  const std::vector<std::uint8_t> frame = Pattern(4100);
  ASSERT_TRUE(port.Send(frame.data(), frame.size()));

  auto drained = std::async(std::launch::async, [&port] { return port.Drain(30s); });
  ASSERT_EQ(drained.wait_for(testing::kGuard), std::future_status::ready)
      << "the drain waits for the caller's limit instead of the line time";
  EXPECT_FALSE(drained.get());
  tcflow(peer, TCOON);
  port.Close();
  close(peer);
}

}  // namespace
}  // namespace kv218
