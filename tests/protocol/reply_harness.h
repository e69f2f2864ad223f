#pragma once
// One station: everything a read needs to be taken and decoded in a test, with the status
// reports it completes kept.

#include <memory>
#include <vector>

#include "protocol/receive_handler.h"
#include "protocol/station.h"
#include "protocol_doubles.h"

namespace kv218::test {

// Keeps every report handed on, with whether it was aside.
class KeptReports final : public StatusReportSink {
 public:
  void OnStatusReport(const StatusReport& report, bool aside) override {
    reports.push_back({report.code, report.value, aside});
  }
  struct Kept {
    int code;
    unsigned value;
    bool aside;
    bool operator==(const Kept&) const = default;
  };
  std::vector<Kept> reports;
};

struct ReplyHarness {
  ReplyHarness() : owned(std::make_unique<Station>()), station(*owned) {}
  std::unique_ptr<Station> owned;
  Station& station;
  KeptReports reports;

  // A read that answers the command it names: as if the host had just sent that command.
  BurstKind Receive(const Bytes& bytes) {
    station.awaited.Sent(bytes.data(), bytes.size(), true);
    return ReceiveUnasked(bytes);
  }
  // The host sent frame (lead byte first) and awaits its reply.
  void Await(const Bytes& frame) { station.awaited.Sent(frame.data(), frame.size(), true); }
  // A read with no command awaiting it, or the one the test set in station.awaited.
  BurstKind ReceiveUnasked(const Bytes& bytes) {
    const BurstKind kind = ReceiveHandler(station, bytes.data(), bytes.size(), reports);
    if (kind == BurstKind::Reply) ++replies;
    return kind;
  }
  int replies = 0;  // reads taken as the reply awaited
  // Leaves bytes in RxBuffer as an earlier read would have: a later, shorter read must not
  // take anything from them.
  void LeaveInBuffer(const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) station.rx.bytes[i] = bytes[i];
  }
};

}  // namespace kv218::test
