#pragma once
// One station and a run's context on virtual time, with a programmer in the test that answers
// every frame the run sends: the runs' steps driven frame by frame, each answer handled as the
// window thread handles a burst (the lines of the programmer's own reports and notes
// included). Everything a step needs, without the simulated programmer.

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ground/text.h"
#include "protocol/frames.h"
#include "protocol/station.h"
#include "runs/programmer_lines.h"
#include "runs/run_context.h"
#include "testkit/recording_window.h"
#include "testkit/virtual_time_loop.h"

namespace kv218::test {

using Bytes = std::vector<std::uint8_t>;

// The lead byte 0x1F followed by the given letters: Lead("RDS") is 1F 52 44 53.
inline Bytes Lead(std::string_view letters) {
  Bytes out{0x1F};
  for (char c : letters) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}
inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Whether frame starts with the lead byte and letters.
inline bool Starts(const Bytes& frame, std::string_view letters) {
  const Bytes head = Lead(letters);
  return frame.size() >= head.size() && std::equal(head.begin(), head.end(), frame.begin());
}

// A fixed moment, so that time-stamped lines compare exactly.
inline constexpr std::time_t kNow = 1700000000;
inline std::string Stamped(const std::string& head) { return head + TimeStampText(kNow) + ")"; }

// The line to the programmer: every frame kept; the bursts answer gives for it arrive as
// messages on the loop, in order, once the frame is out.
class AnsweringPort final : public PortChannel {
 public:
  using Answer = std::function<std::vector<Bytes>(const Bytes& frame)>;
  AnsweringPort(Station& station, WindowOps& window, VirtualTimeLoop& loop)
      : station_(station), window_(window), loop_(loop) {}

  bool Open(const std::string&, const std::string&) override { return true; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  bool Send(const std::uint8_t* data, std::size_t count) override {
    sent.emplace_back(data, data + count);
    if (!answer) return true;
    for (Bytes burst : answer(sent.back())) {
      loop_.Post(
          [this, burst] { ReceiveAndShow(station_, window_, burst.data(), burst.size(), kNow); });
    }
    return true;
  }
  ReadStatus ReadBurst(std::uint8_t*, std::size_t, std::size_t& count, const BurstEnd*) override {
    count = 0;
    return ReadStatus::Interrupted;
  }
  void InterruptRead() override {}

  Answer answer;
  std::vector<Bytes> sent;

 private:
  Station& station_;
  WindowOps& window_;
  VirtualTimeLoop& loop_;
};

struct StepHarness {
  explicit StepHarness(int type) {
    station.port = &port;
    loop.SetTickHandler([this] { CountTick(station); });
    loop.SetTickTimer(true);
    window.targetType = type;
    HoldTargetType(run);
  }

  RecordingWindow window;
  VirtualTimeLoop loop;
  Station station;
  AnsweringPort port{station, window, loop};
  Frames frames{station};
  RunControl control;
  RunContext run{station, window, loop, frames, control, {}};
};

}  // namespace kv218::test
