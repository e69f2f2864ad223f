#pragma once
// Reading the record of runs back: each JSON line to the few fields a report needs, fast
// enough for a year of a line's records (a million lines a second and more), without a
// general JSON library. A line that does not read as a record object (one cut short by a
// crash or a full disk, or no JSON at all) is told as such; a line of an older version,
// without some of the fields, reads with those fields missing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv218 {

// One record line's fields. The texts point into the line (or into the line's scratch, for a
// text with escapes) and hold until the next line is read.
struct RunLine {
  std::string_view start;  // ISO 8601 local time with offset; empty when null or missing
  std::string_view end;
  std::optional<double> durationSeconds;
  std::string_view operation;  // empty when missing
  std::string_view port;
  std::string_view hexFile;
  std::string_view hexSha256;
  std::string_view result;
  std::string_view failedStep;
  std::string_view failedLine;
  std::string_view differenceAddress;  // first_difference's address
  std::optional<std::int64_t> eraseCounter;
  std::string_view host;
  std::string_view serial;  // the board's serial number: the "serial" object's "value"
  std::string_view reason;
  bool simulated = false;
};

// Reads one line (without its line feed; a carriage return before it is ignored) into run.
// False when the line is not one JSON object of a record (cut short, damaged, no "result").
// scratch holds unescaped texts.
bool ReadRunLine(std::string_view line, RunLine& run, std::string& scratch);

// An instant as the record writes it ("2026-12-10T14:05:09.123+01:00") in milliseconds since
// 1970 UTC; nothing when it is not one. Without an offset the time is taken as UTC.
std::optional<std::int64_t> InstantOf(std::string_view iso);

// A local date and time as typed ("2026-12-10T14:00", "2026-12-10 14:00:30", "2026-12-10")
// in milliseconds since 1970 UTC, by this machine's time zone; nothing when it is none.
std::optional<std::int64_t> LocalInstantOf(std::string_view text);

// Calls each complete line of the stream (a last line without its line feed too, marked so),
// reading it in pieces of a fixed buffer: memory stays flat however long the stream is. A
// line longer than the buffer is passed as one that does not read (too long for a record).
// Returns the stream's error text, empty when it was read to its end.
struct StreamLine {
  std::string_view text;
  bool last = false;     // the stream's last line had no line feed
  bool tooLong = false;  // longer than a record line can be; text is its start only
};
std::string ReadLines(std::FILE* stream, const std::function<void(const StreamLine&)>& onLine);

}  // namespace kv218
