#pragma once
// What the serial number ledger needs of the platform, one implementation file per platform:
// its file held open, locked against every other holder (threads with a LedgerFile of their
// own, other processes), read from an offset and appended to line by line, each line on the
// disk before the call returns; and whether a process of this machine still runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv218 {

class LedgerFile {
 public:
  LedgerFile() = default;
  ~LedgerFile();
  LedgerFile(const LedgerFile&) = delete;
  LedgerFile& operator=(const LedgerFile&) = delete;

  // Opens the file at path for reading and appending, creating it when missing; what went
  // wrong, or nothing. Only an ordinary file is taken.
  std::optional<std::string> Open(const std::string& path);
  bool IsOpen() const { return handle_ != -1; }

  // Waits until this holder alone has the file (flock on POSIX, LockFileEx on Windows), and
  // lets it go again.
  bool Lock();
  void Unlock();

  // The file's bytes from offset to its end, appended to out; what went wrong, or nothing.
  std::optional<std::string> ReadFrom(std::uint64_t offset, std::string& out);

  // line (ending with its line feed) written at the end of the file in one piece, then
  // flushed to the disk (fsync, FlushFileBuffers); what went wrong, or nothing.
  std::optional<std::string> Append(std::string_view line);

 private:
  std::intptr_t handle_ = -1;  // the descriptor, or the Windows HANDLE
  std::string path_;
};

// This process's id.
std::int64_t ThisProcessId();
// Whether a process with this id runs on this machine now.
bool ProcessRunning(std::int64_t pid);

}  // namespace kv218
