#include "protocol/receive_handler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "protocol/reply_decoder.h"

namespace kv218 {

namespace {
constexpr std::uint8_t kReplyLead = 0x1F;
}

BurstKind ReceiveHandler(Station& station, const std::uint8_t* data, std::size_t count,
                         StatusReportSink& reports) {
  RxBuffer& rx = station.rx;
  count = std::min(count, kMaxBurst);
  // Every read overwrites the buffer from its start; bytes past the count are never looked at.
  if (count > 0 && data != rx.bytes.data()) std::memmove(rx.bytes.data(), data, count);
  rx.RxCount = static_cast<std::uint32_t>(count);

  // Reports inside a burst that begins with a reply are data the host asked for, and an empty
  // read leaves no cut-off report to a stand-alone run.
  if (count == 0) SetAside(station.reportCarry);
  const bool inReply = count > 0 && rx.bytes[0] == kReplyLead;
  ForEachStatusReport(station.reportCarry, rx.bytes.data(), count, inReply,
                      [&reports](const StatusReport& report, bool aside) {
                        reports.OnStatusReport(report, aside);
                      });
  station.TimeOutCount = 0;  // any byte at all shows the programmer is alive
  // The rest of a note longer than one read is more of the note: no reply.
  const bool continued = std::exchange(station.noteContinues, false);
  if (continued || NoteOf(rx.bytes.data(), count) != NoteKind::None) {
    station.noteContinues = count == kMaxBurst && (continued || rx.bytes[2] == 'F');
    if (!station.noteContinues) ++station.notesEnded;
    return continued ? BurstKind::NoteContinued : BurstKind::Note;
  }
  return DecodeReply(station) ? BurstKind::Reply : BurstKind::Other;
}

}  // namespace kv218
