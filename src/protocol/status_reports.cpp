/*
 * Measures how much of a read status reports take up and tells what kind of note a read starts
 * with. SpanOfStatusReports finds each ESC 'S' code start and adds that report's full length.
 * NoteOf looks only at the first three bytes.
 */
#include "protocol/status_reports.h"

#include <cstring>

namespace kv218 {
StatusReportSpan SpanOfStatusReports(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::uint8_t kEsc = 0x1B;
  constexpr std::uint8_t kMark = 0x53;  // 'S'
  StatusReportSpan span;
  const std::uint8_t* end = bytes + count;
  for (const std::uint8_t* p = bytes; p < end; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, kEsc, static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    const std::size_t left = static_cast<std::size_t>(end - p);
    // ESC followed by anything but 'S' starts no report. A lone ESC as the last byte falls through
    // to the open-at-end case below.
    if (left > 1 && p[1] != kMark) continue;
    if (left <= 2) {
      span.openAtEnd = true;
      break;
    }
    // A report whose values have not arrived yet still counts its whole length, e.g. ESC 'S' 2
    // adds 5. A code above 7 adds nothing.
    if (p[2] <= kReportSucceeded) span.bytes += StatusReportLength(p[2]);
  }
  return span;
}

NoteKind NoteOf(const std::uint8_t* bytes, std::size_t count) {
  if (count < 3 || bytes[0] != 0x1F || bytes[1] != 0x2D) return NoteKind::None;
  if (bytes[2] == 0x53) return NoteKind::FactorySetting;
  return bytes[2] == 0x46 ? NoteKind::Text : NoteKind::None;
}

}  // namespace kv218
