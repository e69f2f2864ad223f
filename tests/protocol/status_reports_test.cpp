// The status reports of a stream of reads, each found once: which are the stand-alone runs'
// and which are aside (inside a reply's read, or carried over the watch's end).

#include "protocol/status_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_doubles.h"

namespace kv218 {
namespace {

using test::B;
using test::Bytes;

struct Found {
  int code;
  bool aside;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) { *os << f.code << (f.aside ? " aside" : ""); }

// Each read begins with the reply lead byte or not as its bytes say; "set aside" between reads
// is written as an empty read.
struct AsideCase {
  const char* name;
  std::vector<Bytes> reads;
  std::vector<Found> found;
};

void PrintTo(const AsideCase& c, std::ostream* os) { *os << c.name; }

class ReportsAside : public ::testing::TestWithParam<AsideCase> {};

TEST_P(ReportsAside, AreFoundOnceAndMarked) {
  const AsideCase& c = GetParam();
  ReportCarry carry;
  std::vector<Found> found;
  for (const Bytes& read : c.reads) {
    if (read.empty()) SetAside(carry);
    ForEachStatusReport(carry, read.data(), read.size(), !read.empty() && read[0] == 0x1F,
                        [&](const StatusReport& report, bool aside) {
                          found.push_back({report.code, aside});
                        });
  }
  EXPECT_EQ(found, c.found);
}

const AsideCase kAside[] = {
    {"PlainReports", {B({0x1B, 0x53, 0x00, 0x1B, 0x53, 0x07})}, {{0, false}, {7, false}}},
    {"InsideAReply", {B({0x1F, 0x52, 0x1B, 0x53, 0x07})}, {{7, true}}},
    {"SplitPlain", {B({0x1B, 0x53}), B({0x07})}, {{7, false}}},
    {"StartedInAReply", {B({0x1F, 0x1B, 0x53}), B({0x07})}, {{7, true}}},
    {"EndedInAReply", {B({0x1B, 0x53}), B({0x1F})}, {}},
    {"CompletedByAReply", {B({0x1B, 0x53, 0x02}), B({0x1F, 0x34})}, {{2, true}}},
    {"CarriedOverTheWatchsEnd", {B({0x1B, 0x53}), B({}), B({0x07})}, {{7, true}}},
    // A report that starts after the reply's bytes in the carry is the watch's again.
    {"StartedAfterAReplysTail",
     {B({0x1F, 0x1B, 0x53, 0x02}), B({0x1B}), B({0x53, 0x07})},
     {{2, true}, {7, false}}},
};
INSTANTIATE_TEST_SUITE_P(Reads, ReportsAside, ::testing::ValuesIn(kAside),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kv218
