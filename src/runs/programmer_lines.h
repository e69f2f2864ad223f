#pragma once
// The lines of what the programmer sends on its own, shown aside (WindowOps::AppendAside):
// they may come in the middle of a step, whose result still belongs on the step's line. The
// status reports of its stand-alone runs, and the notes that answer QueryInfo.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "ground/window_ops.h"
#include "protocol/receive_handler.h"
#include "protocol/station.h"
#include "protocol/status_reports.h"

namespace kv218 {

// A status report's lines; now stamps codes 0, 6 and 7.
void LogStatusReport(WindowOps& window, const StatusReport& report, std::time_t now);

// The note a burst was (kind Note or NoteContinued; nothing for the others):
// "<<NOTE>> FACTORY SETTING" for 1F 2D 53, "<<NOTE>> " and the received text from index 2 on
// for 1F 2D 46, "<<NOTE>> (continued) " and the whole read for the rest of a long note; control
// characters shown as \xHH.
void LogNote(WindowOps& window, const std::uint8_t* bytes, std::size_t count, BurstKind kind);

// One burst from the programmer, on the window thread: taken into the station (ReceiveHandler),
// each status report shown as it is found (and handed to also first, when given), then the
// note it was. The reply it answered is left to the run's wait.
BurstKind ReceiveAndShow(Station& station, WindowOps& window, const std::uint8_t* data,
                         std::size_t count, std::time_t now, StatusReportSink* also = nullptr);
// The same, the lines stamped with the current time.
BurstKind ReceiveAndShow(Station& station, WindowOps& window, const std::uint8_t* data,
                         std::size_t count, StatusReportSink* also = nullptr);

}  // namespace kv218
