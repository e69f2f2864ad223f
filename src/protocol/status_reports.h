#pragma once
// What the programmer sends on its own: the status reports of its stand-alone runs
// (ESC 'S' code [values]) and the notes that answer QueryInfo, found in the reads. Finding them
// is all this does; the runs show them (runs/programmer_lines.h) and the record follows the
// stand-alone runs (record/standalone_watch.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "protocol/report_carry.h"

namespace kv218 {

// One status report as it arrived: its code 0..7 and its value (code 1: one byte; codes 2 to 5:
// big-endian 16 bits; 0 for the others).
struct StatusReport {
  std::uint8_t code = 0;
  unsigned value = 0;
};

inline constexpr std::uint8_t kReportStart = 0;           // the programmer begins a stand-alone run
inline constexpr std::uint8_t kReportReady = 1;           // device ready, with its state byte
inline constexpr std::uint8_t kReportCodeWritten = 2;     // code memory programmed, its checksum
inline constexpr std::uint8_t kReportCodeVerified = 3;    // code memory verified, its checksum
inline constexpr std::uint8_t kReportConfigWritten = 4;   // configuration bits programmed
inline constexpr std::uint8_t kReportConfigVerified = 5;  // configuration bits verified
inline constexpr std::uint8_t kReportFailed = 6;          // the run failed
inline constexpr std::uint8_t kReportSucceeded = 7;       // the run succeeded

// Bytes of a report with the given code: codes 0, 6 and 7 carry no value, code 1 one byte,
// codes 2 to 5 a big-endian 16-bit value.
constexpr std::size_t StatusReportLength(std::uint8_t code) {
  if (code == 1) return 4;
  if (code >= 2 && code <= 5) return 5;
  return 3;
}

namespace detail {

// How the n bytes at p stand as the start of a report.
enum class ReportFit {
  None,    // no report starts here
  CutOff,  // a report starts here, but its last bytes lie past n
  Whole,   // a whole report
};

inline ReportFit FitOfReport(const std::uint8_t* p, std::size_t n) {
  if (p[0] != 0x1B) return ReportFit::None;
  if (n >= 2 && p[1] != 0x53) return ReportFit::None;
  if (n >= 3 && p[2] > kReportSucceeded) return ReportFit::None;
  return n >= 3 && n >= StatusReportLength(p[2]) ? ReportFit::Whole : ReportFit::CutOff;
}

inline StatusReport ReportAt(const std::uint8_t* p) {
  StatusReport report{p[2], 0};
  if (report.code == kReportReady) report.value = p[3];
  if (report.code >= 2 && report.code <= 5) report.value = p[3] * 256u + p[4];
  return report;
}

}  // namespace detail

// Calls onReport for every status report whose bytes all lie within bytes[0, count), in the
// order of their positions. Every position is tried, also inside a report just matched: the
// programmer's reports never overlap, and a data reply that happens to carry ESC 'S' n counts
// as a report.
template <typename OnReport>
void ForEachStatusReport(const std::uint8_t* bytes, std::size_t count, OnReport&& onReport) {
  for (std::size_t i = 0; i < count; ++i) {
    if (detail::FitOfReport(bytes + i, count - i) == detail::ReportFit::Whole) {
      onReport(detail::ReportAt(bytes + i));
    }
  }
}

// The same for a stream of reads: a report that the end of a read cuts off (a pause of the
// programmer split it) is kept in carry and reported, first, once the next read has brought
// its missing bytes. Bytes of earlier reads are never taken otherwise. onReport(report, aside):
// aside is true for a report with a byte in a read that begins with a reply (inReply) or one
// carried aside (ReportCarry::asideBits); such a report is data or a remnant, not part of a
// stand-alone run.
template <typename OnReport>
void ForEachStatusReport(ReportCarry& carry, const std::uint8_t* bytes, std::size_t count,
                         bool inReply, OnReport&& onReport) {
  constexpr std::size_t kCarryBytes = std::tuple_size_v<decltype(ReportCarry::bytes)>;
  static_assert(kCarryBytes + 1 == StatusReportLength(kReportCodeWritten));
  ReportCarry next;
  // aside(k): whether byte k of the bytes scanned is aside.
  auto keep = [&next](const std::uint8_t* start, std::size_t n, auto aside) {
    if (next.count > 0) return;  // the earliest cut-off start is kept; it holds the later ones
    std::copy(start, start + n, next.bytes.begin());
    next.count = n;
    for (std::size_t k = 0; k < n; ++k) {
      if (aside(k)) next.asideBits = static_cast<std::uint8_t>(next.asideBits | (1u << k));
    }
  };
  auto scan = [&](const std::uint8_t* p, std::size_t n, std::size_t starts, auto aside) {
    for (std::size_t i = 0; i < starts; ++i) {
      const detail::ReportFit fit = detail::FitOfReport(p + i, n - i);
      if (fit == detail::ReportFit::Whole) {
        const std::size_t length = StatusReportLength(p[i + 2]);
        bool anyAside = false;
        for (std::size_t k = i; k < i + length; ++k) anyAside = anyAside || aside(k);
        onReport(detail::ReportAt(p + i), anyAside);
      }
      if (fit == detail::ReportFit::CutOff) {
        keep(p + i, n - i, [&aside, i](std::size_t k) { return aside(i + k); });
      }
    }
  };
  if (carry.count > 0) {
    // Starts after the carried bytes lie wholly in this read and are found below.
    std::array<std::uint8_t, 2 * kCarryBytes> joined{};
    std::copy(carry.bytes.begin(), carry.bytes.begin() + carry.count, joined.begin());
    const std::size_t added = std::min(count, kCarryBytes);
    std::copy(bytes, bytes + added, joined.begin() + carry.count);
    const std::size_t carried = carry.count;
    const std::uint8_t bits = carry.asideBits;
    scan(joined.data(), carried + added, carried, [carried, bits, inReply](std::size_t k) {
      return k < carried ? ((bits >> k) & 1u) != 0 : inReply;
    });
  }
  scan(bytes, count, count, [inReply](std::size_t) { return inReply; });
  carry = next;
}

// How much of a read status reports take: the whole length of every report that starts in
// bytes[0, count) (also one whose values are still to come), and whether the read ends in
// ESC or ESC 'S', which may yet become a report.
struct StatusReportSpan {
  std::size_t bytes = 0;
  bool openAtEnd = false;
};
StatusReportSpan SpanOfStatusReports(const std::uint8_t* bytes, std::size_t count);

// What a read that begins with 1F 2D is: the note "FACTORY SETTING" (1F 2D 53), a note with
// its text from index 2 on (1F 2D 46), or no note.
enum class NoteKind { None, FactorySetting, Text };
NoteKind NoteOf(const std::uint8_t* bytes, std::size_t count);

}  // namespace kv218
