/*
 * Turns what the programmer sends unprompted into aside lines in the window. ReceiveAndShow hands
 * a burst to ReceiveHandler and wraps the window in a ReportLines sink, so each status report is
 * logged as soon as it is parsed, after any other sink has heard of it. Once the burst is taken,
 * the note it turned out to be is logged from the station's receive buffer.
 */
#include "runs/programmer_lines.h"

#include <string>

#include "ground/text.h"
#include "runs/device_text.h"
#include "runs/run_log.h"

namespace kv218 {

void LogStatusReport(WindowOps& window, const StatusReport& report, std::time_t now) {
  static constexpr const char* kValueTitles[] = {
      "2. Programming Code Memory ( 0x",
      "3. Verify Code Memory ( 0x",
      "4. Programming Configuration Bits ( 0x",
      "5. Verify Configuration Bits ( 0x",
  };
  // Start, failed and succeeded lines carry the time now. Every other code shows four hex digits
  // of its value.
  switch (report.code) {
    case kReportStart:
      window.AppendAside("");
      window.AppendAside(TimedLine("KV-218 TO TARGET ... (", now));
      break;
    case kReportReady:
      window.AppendAside("1. Check Device Ready ( 0x" + Hex(report.value, 2) + " )");
      break;
    case kReportFailed:
      window.AppendAside(TimedLine(kFailedHead, now));
      break;
    case kReportSucceeded:
      window.AppendAside(TimedLine(kSucceededHead, now));
      break;
    default:
      // A code n takes title n-2, so code 3 gives "3. Verify Code Memory ( 0x" followed by the
      // value and " )".
      window.AppendAside(std::string(kValueTitles[report.code - 2]) + Hex(report.value, 4) + " )");
      break;
  }
}

void LogNote(WindowOps& window, const std::uint8_t* bytes, std::size_t count, BurstKind kind) {
  if (kind == BurstKind::NoteContinued) {
    std::string line = "<<NOTE>> (continued) ";
    AppendDeviceText(line, bytes, count);
    window.AppendAside(line);
    return;
  }
  // Bursts that are not notes produce no line.
  if (kind != BurstKind::Note) return;
  if (NoteOf(bytes, count) == NoteKind::FactorySetting) {
    window.AppendAside("<<NOTE>> FACTORY SETTING");
    return;
  }
  std::string line = "<<NOTE>> ";
  // The two note header bytes are skipped, so only the text after them is shown.
  AppendDeviceText(line, bytes + 2, count - 2);
  window.AppendAside(line);
}

namespace {

// Shows each report as it is found, after whoever else hears of it.
class ReportLines final : public StatusReportSink {
 public:
  ReportLines(WindowOps& window, std::time_t now, StatusReportSink* also)
      : window_(window), now_(now), also_(also) {}
  void OnStatusReport(const StatusReport& report, bool aside) override {
    // The other sink hears each report before the line is written.
    if (also_ != nullptr) also_->OnStatusReport(report, aside);
    LogStatusReport(window_, report, now_);
  }

 private:
  WindowOps& window_;
  std::time_t now_;
  StatusReportSink* also_;
};

}  // namespace

BurstKind ReceiveAndShow(Station& station, WindowOps& window, const std::uint8_t* data,
                         std::size_t count, std::time_t now, StatusReportSink* also) {
  ReportLines lines(window, now, also);
  const BurstKind kind = ReceiveHandler(station, data, count, lines);
  // The note is read from the station's receive buffer and RxCount, as ReceiveHandler left them,
  // not from the raw data.
  LogNote(window, station.rx.bytes.data(), station.rx.RxCount, kind);
  return kind;
}

BurstKind ReceiveAndShow(Station& station, WindowOps& window, const std::uint8_t* data,
                         std::size_t count, StatusReportSink* also) {
  return ReceiveAndShow(station, window, data, count, std::time(nullptr), also);
}

}  // namespace kv218
