#pragma once
// ReceiveHandler: what the window thread does with one burst the receive thread read, on the
// wire's side. In order: the burst becomes RxBuffer/RxCount (its one copy), the programmer's
// status reports in it are found (each once, handed to reports), TimeOutCount goes back to 0,
// an information note is recognised, or at most one command reply is decoded into the
// station. It writes no line and sends nothing. Runs on the window thread only.

#include <cstddef>
#include <cstdint>

#include "protocol/station.h"
#include "protocol/status_reports.h"

namespace kv218 {

// Hears each status report a burst completes, in the order of their positions; aside as
// ForEachStatusReport tells it.
class StatusReportSink {
 public:
  virtual ~StatusReportSink() = default;
  virtual void OnStatusReport(const StatusReport& report, bool aside) = 0;
};

// What a burst was, besides its status reports.
enum class BurstKind {
  Other,          // none of the below: no reply, or one that answers nothing awaited
  Note,           // an information note (NoteOf tells which)
  NoteContinued,  // the next read of a note longer than one read
  Reply,          // the reply to the command awaited, decoded into the station
};

// data may point into station.rx itself; at most kMaxBurst bytes are taken.
BurstKind ReceiveHandler(Station& station, const std::uint8_t* data, std::size_t count,
                         StatusReportSink& reports);

}  // namespace kv218
