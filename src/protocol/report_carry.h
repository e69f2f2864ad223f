#pragma once
// The start of a status report that the end of a read cut off (its first 4 bytes at most):
// the next read may bring the rest. One per station, so each report is found once.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv218 {

struct ReportCarry {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t count = 0;
  // Bit k set: bytes[k] came in a read that began with a reply, or before the carry was set
  // aside (SetAside); a report with such a byte is no part of a stand-alone run.
  std::uint8_t asideBits = 0;
};

// The bytes carried now belong to no stand-alone run, whatever the next read brings.
inline void SetAside(ReportCarry& carry) {
  carry.asideBits = static_cast<std::uint8_t>((1u << carry.count) - 1u);
}

}  // namespace kv218
