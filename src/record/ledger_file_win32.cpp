/*
 * The Windows side of LedgerFile keeps a HANDLE, cast to an integer, in handle_. The handle is
 * opened with append-only data rights, so every write goes to the end of the file. Lock and Unlock
 * take a one-byte exclusive range described by Turn. ReadFrom reads at an OVERLAPPED offset, and
 * Append writes and then calls FlushFileBuffers. ErrorText turns a system error code into the
 * message used in every failure string.
 */
#include <windows.h>

#include <string>

#include "ground/utf8.h"
#include "record/ledger_file.h"

namespace kv218 {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string ErrorText(DWORD code) {
  char* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text. That is why the address of
  // the pointer is passed here and LocalFree releases it below.
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // When the system has no message for the code, the fallback reads "error 5" for code 5.
  std::string message = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// The holders take turns by a lock on one byte far past any end, so that the lock never
// keeps anyone from reading the file.
OVERLAPPED Turn() {
  OVERLAPPED turn{};
  // Together the two halves make the 64-bit offset 0x7FFFFFFFFFFFFFFE. The lock range is this
  // single byte.
  turn.Offset = 0xFFFFFFFE;
  turn.OffsetHigh = 0x7FFFFFFF;
  return turn;
}

}  // namespace

LedgerFile::~LedgerFile() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
}

std::optional<std::string> LedgerFile::Open(const std::string& path) {
  path_ = path;
  // With FILE_APPEND_DATA and no FILE_WRITE_DATA, every write goes to the end of the file as
  // one piece.
  const HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "cannot open " + path + ": " + ErrorText(GetLastError());
  }
  // GetFileType tells a disk file apart from a pipe or a character device opened by name.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return "cannot open " + path + ": not an ordinary file";
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return std::nullopt;
}

bool LedgerFile::Lock() {
  OVERLAPPED turn = Turn();
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the byte is free. The handle is
  // synchronous, so the call returns only once the lock is held or has failed.
  return LockFileEx(HandleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != 0;
}

void LedgerFile::Unlock() {
  OVERLAPPED turn = Turn();
  UnlockFileEx(HandleOf(handle_), 0, 1, 0, &turn);
}

std::optional<std::string> LedgerFile::ReadFrom(std::uint64_t offset, std::string& out) {
  char buffer[65536];
  for (;;) {
    OVERLAPPED at{};
    // The 64-bit offset is split into low and high halves. For example, offset 0x100000010 gives
    // Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(HandleOf(handle_), buffer, sizeof buffer, &read, &at)) {
      const DWORD error = GetLastError();
      // On a synchronous handle, a read at or past the end may fail with ERROR_HANDLE_EOF instead
      // of succeeding with zero bytes. Both cases end the read without an error.
      if (error == ERROR_HANDLE_EOF) return std::nullopt;
      return "cannot read " + path_ + ": " + ErrorText(error);
    }
    if (read == 0) return std::nullopt;
    out.append(buffer, read);
    offset += read;
  }
}

std::optional<std::string> LedgerFile::Append(std::string_view line) {
  std::size_t done = 0;
  while (done < line.size()) {
    DWORD written = 0;
    // No file position is given, because the append-only access right places the data at the end.
    if (!WriteFile(HandleOf(handle_), line.data() + done, static_cast<DWORD>(line.size() - done),
                   &written, nullptr)) {
      return "cannot write " + path_ + ": " + ErrorText(GetLastError());
    }
    // A successful call that wrote nothing would otherwise loop forever without advancing done.
    if (written == 0) return "cannot write " + path_ + ": nothing was written";
    done += written;
  }
  if (!FlushFileBuffers(HandleOf(handle_))) {
    return "cannot flush " + path_ + " to disk: " + ErrorText(GetLastError());
  }
  return std::nullopt;
}

std::int64_t ThisProcessId() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

bool ProcessRunning(std::int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFF) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Access denied means a process with that id exists but may not be queried by this one. It
  // counts as running.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An exited process can still be opened while handles to it remain. Only the exit code
  // STILL_ACTIVE counts as running.
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace kv218
