/*
 * The POSIX side of LedgerFile keeps a descriptor in handle_, opened in append mode. flock gives
 * one holder its turn, pread reads from a byte offset without moving the write position, and
 * Append loops until every byte is written and then calls fsync. Open must succeed before Lock,
 * ReadFrom or Append are called, because they use handle_ as a descriptor as it stands.
 * ProcessRunning probes a pid with signal 0.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "record/ledger_file.h"

namespace kv218 {

LedgerFile::~LedgerFile() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

std::optional<std::string> LedgerFile::Open(const std::string& path) {
  path_ = path;
  // O_NONBLOCK keeps a FIFO at the path from holding the open; only a regular file is kept.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  // The error names the path and the errno text. handle_ stays -1, so IsOpen remains false.
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  struct stat status {};
  // fstat runs on the opened descriptor, not on the path, so the check applies to the very file
  // that was opened. A directory, FIFO or device is closed again.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return "cannot open " + path + ": not an ordinary file";
  }
  handle_ = fd;
  return std::nullopt;
}

bool LedgerFile::Lock() {
  int result = 0;
  // A signal that arrives while waiting makes flock fail with EINTR, and the wait is simply
  // resumed. Any other failure is reported as false.
  while ((result = ::flock(static_cast<int>(handle_), LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

void LedgerFile::Unlock() { ::flock(static_cast<int>(handle_), LOCK_UN); }

std::optional<std::string> LedgerFile::ReadFrom(std::uint64_t offset, std::string& out) {
  char buffer[65536];
  for (;;) {
    // e.g. 70000 bytes from offset 0 come as 65536, then 4464, then a 0 that ends the loop at the
    // end of the file.
    const ssize_t n =
        ::pread(static_cast<int>(handle_), buffer, sizeof buffer, static_cast<off_t>(offset));
    if (n == 0) return std::nullopt;
    if (n < 0) {
      if (errno == EINTR) continue;
      return "cannot read " + path_ + ": " + std::strerror(errno);
    }
    out.append(buffer, static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

std::optional<std::string> LedgerFile::Append(std::string_view line) {
  const int fd = static_cast<int>(handle_);
  std::size_t done = 0;
  while (done < line.size()) {
    // With O_APPEND each write lands at the current end of the file. A short write continues from
    // done.
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 bytes sets no errno, so EIO is reported in its place.
      return "cannot write " + path_ + ": " + std::strerror(n == 0 ? EIO : errno);
    }
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return "cannot flush " + path_ + " to disk: " + std::strerror(errno);
  }
  return std::nullopt;
}

std::int64_t ThisProcessId() { return static_cast<std::int64_t>(::getpid()); }

bool ProcessRunning(std::int64_t pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // A process of another user answers EPERM: it runs all the same.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace kv218
