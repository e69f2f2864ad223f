/*
 * Judges a read-back against the image the run loaded. Each check computes the 16-bit sum by the
 * target's layout, then calls Agrees. Agrees passes only when the sums are equal and
 * FirstDifference finds no differing byte over the check's span. Otherwise it writes the check's
 * NG text on the step line and, when a byte differs, a line naming that byte.
 */
#include "runs/read_back_check.h"

#include "ground/text.h"
#include "image/checksums.h"

namespace kv218 {
namespace {

// The sums (now against std_) and the bytes over span: the step line gets ngText and the
// aside when either differs.
bool Agrees(RunContext& run, ReadBackSpan span, std::uint16_t std_, std::uint16_t now,
            const std::string& ngText) {
  const auto difference = ReadBackDifference(run.station, span);
  // Equal sums are not enough: a single differing byte still fails the check.
  if (now == std_ && !difference) return true;
  RunLog log = LogOf(run);
  log.Result(ngText);
  if (difference) log.Difference(*difference);
  return false;
}

}  // namespace

std::string MismatchText(std::uint16_t std_, std::uint16_t now, bool upperCase) {
  // Both formatters are picked through a pointer of one type. With std 0x1A2B and now 0x1A2C in
  // upper case, the text reads " NG ( std : 0x1A2B , now : 0x1A2C )".
  auto digits = upperCase ? &Hex : &HexLower;
  return " NG ( std : 0x" + digits(std_, 4) + " , now : 0x" + digits(now, 4) + " )";
}

std::optional<ByteDifference> ReadBackDifference(const Station& station, ReadBackSpan span) {
  return FirstDifference(station.image, station.readBack, span);
}

bool TargetProgramAgrees(RunContext& run) {
  // This dereferences run.target, so callers must have a target row.
  const TargetTypeRow& type = *run.target;
  MemoryImage& readBack = run.station.readBack;
  const std::uint16_t std_ = run.station.image.ImageChecksum;
  std::uint16_t now = 0;
  if (type.layout == ImageLayout::Words24) {
    now = ProgramWordSum24(readBack);
  } else {
    now = TargetReadBackSum16(readBack, run.type);
    // The configuration copy is taken into the read-back's configuration bytes only after the sum
    // over the image has been taken.
    TakeConfigFromImage16(readBack);
  }
  return Agrees(run, type.targetSpan, std_, now, MismatchText(std_, now, type.upperCaseDigits));
}

bool TargetConfigAgrees(RunContext& run) {
  const std::uint16_t now = ConfigByteSum(run.station.readBack);
  const std::uint16_t std_ = run.station.image.ConfigChecksum;
  // The configuration comparison always uses upper-case digits, whatever case the type's row asks
  // for.
  return Agrees(run, ReadBackSpan::Config24, std_, now, MismatchText(std_, now, true));
}

bool FlashProgramAgrees(RunContext& run) {
  const TargetTypeRow& type = *run.target;
  MemoryImage& readBack = run.station.readBack;
  const std::uint16_t std_ = run.station.image.ImageChecksum;
  switch (type.layout) {
    case ImageLayout::Words24:
      return Agrees(run, type.flashSpan, std_, ProgramWordSum24(readBack), " NG");
    case ImageLayout::Window1K: {
      const std::uint16_t now = WindowByteSum1K(readBack);
      return Agrees(run, type.flashSpan, std_, now, MismatchText(std_, now, false));
    }
    // The 16-bit layout leaves the switch and is handled by the code after it.
    case ImageLayout::Bytes16:
      break;
  }
  const std::uint16_t now = FlashReadBackSum16(readBack);
  TakeConfigFromImage16(readBack);
  return Agrees(run, type.flashSpan, std_, now, MismatchText(std_, now, false));
}

bool FlashConfigAgrees(RunContext& run) {
  return Agrees(run, ReadBackSpan::Config24, run.station.image.ConfigChecksum,
                ConfigByteSum(run.station.readBack), " NG");
}

}  // namespace kv218
