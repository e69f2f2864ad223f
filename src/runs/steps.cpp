/*
 * Runs the block transfers that target and flash sessions share. Each step sends a frame through
 * Frames, waits on a flag that the station's reply handling sets, moves the gauge and sends the
 * next frame. Its counters and phases live in the station's TransferState, which the frames read
 * to choose what to send. When a wait returns anything but FlagSet, the run was stopped and the
 * step returns at once. EndIfClosed between frames lets a close request end the run only after the
 * frame in flight was answered.
 */
#include "runs/steps.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ground/text.h"
#include "image/blank.h"

namespace kv218 {
namespace {

// The gauge value done * 100 / total, truncated. A total of 0 (a nonsense HighestAddress)
// shows a finished transfer instead of dividing by zero.
int Percent(std::int64_t done, std::int64_t total) {
  if (total == 0) return 100;
  // For example, done 3 of total 8 gives 300 / 8 = 37. The clamp keeps a result outside int's
  // range from wrapping in the cast.
  const std::int64_t percent = done * 100 / total;
  return static_cast<int>(std::clamp<std::int64_t>(percent, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The sum is taken in 64 bits and capped at the largest int32, so the row count stops rising
// instead of overflowing. For example, row 64 plus 16 rows gives 80.
std::int32_t AdvanceRow(std::int32_t row, std::int64_t rows) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(row + rows, std::numeric_limits<std::int32_t>::max()));
}

// A flag no reply sets: a transfer for no type waits on it until its time-out, as the
// programmer's answer has nothing to go on by.
constexpr std::int32_t kNoReply = 0;

bool Words24(const RunContext& run) {
  // True only for a type whose row has the Words24 layout. A run with no type takes the family
  // frames.
  return run.target != nullptr && run.target->layout == ImageLayout::Words24;
}

// Type-0 read-back phases (TransferState::ReadPhase): the frame each sends.
enum ReadPhase24 : std::int32_t {
  kStart = 0,
  kFirstAddress = 1,
  kData = 2,
  kEnd = 3,
  // Any phase other than kData and kEnd waits on ReadAddressSet, so kFirstAddress and kAddress are
  // handled alike here.
  kAddress = 4
};

// The walk is the first address, then data blocks of 0x800 bytes, then a new address after every
// fourth block, then the end frame. After the 32nd block ReadOffset reaches 0x10000 (32 × 0x800),
// so ReadPage goes up and the offset returns to 0.
WaitResult ReadBlocks24(RunContext& run) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  TargetFlags& flags = station.flags.target;
  t.ReadPage = 0;
  t.ReadOffset = 0;
  t.ReadPhase = kFirstAddress;
  const std::int32_t total = BlockTotal(station.image.HighestAddress);
  while (true) {
    WaitResult result = EndIfClosed(run, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    const std::int32_t phase = t.ReadPhase;
    std::int32_t& flag = phase == kData  ? flags.ReadBlockDone
                         : phase == kEnd ? flags.ReadEnded
                                         : flags.ReadAddressSet;
    // The flag is cleared before the frame goes out, so only this frame's reply can set it.
    flag = 0;
    run.frames.ReadProgram();
    result = AwaitBlockReply(run, flag, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    if (phase == kEnd) {
      // The start phase is left for the next read-back's opening frame.
      t.ReadPhase = kStart;
      return WaitResult::FlagSet;
    }
    if (phase != kData) {
      t.ReadPhase = kData;
      continue;
    }
    t.ReadBlocks = CountUp(t.ReadBlocks);
    run.window.SetProgress(Percent(t.ReadBlocks, total));
    t.ReadOffset = CountUp(t.ReadOffset, 0x800);
    if (t.ReadBlocks % 4 == 0) {
      // Every fourth block the programmer wants its address again, on a new page past 64 K.
      if (t.ReadOffset == 0x10000) {
        t.ReadPage = CountUp(t.ReadPage);
        t.ReadOffset = 0;
      }
      t.ReadPhase = kAddress;
    } else {
      // Data frames continue until ReadBlocks reaches total; then the end frame follows.
      t.ReadPhase = t.ReadBlocks < total ? kData : kEnd;
    }
  }
}

// There are no address frames here: data frames go out until the family's transferBlocks are in.
// Then ReadPhase goes back to 0 for the next read's start frame.
WaitResult ReadBlocks16(RunContext& run, int family) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  TargetFlags& flags = station.flags.target;
  t.ReadPhase = 1;  // data frames from here on
  const std::int32_t total = RowOfFrames(family).transferBlocks;
  while (true) {
    WaitResult result = EndIfClosed(run, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    flags.ReadBlockDone = 0;
    run.frames.ReadProgram(family);
    result = AwaitBlockReply(run, flags.ReadBlockDone, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    t.ReadBlocks = CountUp(t.ReadBlocks);
    run.window.SetProgress(Percent(t.ReadBlocks, total));
    if (t.ReadBlocks >= total) {
      t.ReadPhase = 0;
      return WaitResult::FlagSet;
    }
  }
}

}  // namespace

WaitResult ReadIdentity(RunContext& run) {
  Station& station = run.station;
  RunLog log = LogOf(run);
  log.Step(kReadDeviceIdStep);
  run.frames.ReadDeviceId(FamilyOf(run.type));
  // The lambda runs once DeviceIdResult is set. A value of 1 completes the line " OK" and any
  // other value " NG". The two identity words follow in hex, the second with secondDigits digits.
  return AwaitFlag(run, station.flags.target.DeviceIdResult, kTargetTimeoutTicks, [&] {
    const IdentityRead& id = station.identity;
    log.Result(station.flags.target.DeviceIdResult == 1 ? " OK" : " NG");
    log.Identity("0x" + Hex(id.first, 2) + " , 0x" + Hex(id.second, id.secondDigits));
  });
}

WaitResult BulkErase(RunContext& run) {
  RunLog log = LogOf(run);
  log.Step(kBulkEraseStep);
  run.frames.BulkErase(FamilyOf(run.type));
  return AwaitFlag(run, run.station.flags.target.EraseDone, kTargetTimeoutTicks,
                   [&] { log.Result(" OK"); });
}

WaitResult WriteProgramMemory(RunContext& run) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  TargetFlags& flags = station.flags.target;
  const bool words24 = Words24(run);
  const int family = FamilyOf(run.type);
  auto send = [&] { words24 ? run.frames.WriteProgram() : run.frames.WriteProgram(family); };

  LogOf(run).Step(kWriteProgramStep);
  t.WritePhase = 0;  // the start frame, which sets the row and block counts to 0
  flags.WriteStarted = 0;
  send();
  // The start frame uses AwaitReply, which zeroes the silence count. Block replies use
  // AwaitBlockReply, which leaves that count as it is.
  WaitResult result = AwaitReply(run, flags.WriteStarted, kTargetTimeoutTicks);
  if (result != WaitResult::FlagSet) return result;
  t.WritePhase = 1;
  const std::int32_t total =
      words24 ? BlockTotal(station.image.HighestAddress) : RowOfFrames(family).transferBlocks;
  while (true) {
    result = EndIfClosed(run, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    flags.WriteBlockDone = 0;
    send();
    result = AwaitBlockReply(run, flags.WriteBlockDone, kTargetTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    t.WriteBlocks = CountUp(t.WriteBlocks);
    run.window.SetProgress(Percent(t.WriteBlocks, total));
    if (t.WriteBlocks >= total) break;
  }
  // WritePhase goes back to 0 so the next write opens with the start frame.
  t.WritePhase = 0;
  LogOf(run).Result(" OK");
  return EndIfClosed(run, kTargetTimeoutTicks);
}

WaitResult ReadProgramMemory(RunContext& run, std::string_view stepLine) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  TargetFlags& flags = station.flags.target;
  const bool words24 = Words24(run);
  const int family = FamilyOf(run.type);

  run.window.SetProgress(0);
  LogOf(run).Step(stepLine);
  PresetReadBack(station.readBack);
  t.ReadPhase = 0;  // the start frame
  flags.ReadStarted = 0;
  words24 ? run.frames.ReadProgram() : run.frames.ReadProgram(family);
  WaitResult result = AwaitReply(run, flags.ReadStarted, kTargetTimeoutTicks);
  if (result != WaitResult::FlagSet) return result;
  // These counters are cleared only after the start frame's reply, so the block loops count from
  // 0.
  t.ReadBlocks = 0;
  t.ReadRow = 0;
  t.ShortBlocks = 0;
  result = words24 ? ReadBlocks24(run) : ReadBlocks16(run, family);
  if (result != WaitResult::FlagSet) return result;
  // A read-back that lost data in any block is no read-back of the target, whatever the image
  // held where the data should have gone.
  LogOf(run).Result(ReadBackWhole(station) ? " OK" : " NG");
  return EndIfClosed(run, kTargetTimeoutTicks);
}

bool ReadBackWhole(const Station& station) { return station.transfer.ShortBlocks == 0; }

// FlashBlocks rises with each reply, and the loop stops once it passes flashLastBlock. With last
// 3, four frames go out and the gauge shows 33, 66, 100 and 133. A last of 0 means a single block,
// and the gauge goes straight to 100.
WaitResult WriteFlashBlocks(RunContext& run) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  FlashFlags& flags = station.flags.flash;
  t.FlashBlocks = 0;
  flags.FlashBlockWritten = 0;
  run.frames.FlashWriteData();
  WaitResult result = AwaitReply(run, flags.FlashBlockWritten, kFlashTimeoutTicks);
  while (result == WaitResult::FlagSet) {
    t.FlashBlocks = CountUp(t.FlashBlocks);
    // With no type there is no block count, so the wait on kNoReply lasts until the time-out stops
    // the run.
    if (run.target == nullptr) return AwaitBlockReply(run, kNoReply, kFlashTimeoutTicks);
    const int last = run.target->flashLastBlock;
    if (last == 0) {  // the single block
      run.window.SetProgress(100);
      break;
    }
    run.window.SetProgress(Percent(t.FlashBlocks, last));
    if (t.FlashBlocks > last) break;
    result = EndIfClosed(run, kFlashTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    flags.FlashBlockWritten = 0;
    run.frames.FlashWriteData();
    result = AwaitBlockReply(run, flags.FlashBlockWritten, kFlashTimeoutTicks);
  }
  if (result != WaitResult::FlagSet) return result;
  return EndIfClosed(run, kFlashTimeoutTicks);
}

WaitResult ReadFlashBlocks(RunContext& run) {
  Station& station = run.station;
  TransferState& t = station.transfer;
  FlashFlags& flags = station.flags.flash;
  t.ReadRow = 0;
  t.FlashBlocks = 0;
  t.ShortBlocks = 0;
  // This is set before the first frame goes out; with no type it is 0.
  t.FlashBlockBytes =
      run.target != nullptr ? static_cast<std::int32_t>(run.target->flashBlockBytes) : 0;
  flags.FlashBlockRead = 0;
  run.frames.FlashReadData();
  WaitResult result = AwaitReply(run, flags.FlashBlockRead, kFlashTimeoutTicks);
  while (result == WaitResult::FlagSet) {
    t.FlashBlocks = CountUp(t.FlashBlocks);
    if (run.target == nullptr) return AwaitBlockReply(run, kNoReply, kFlashTimeoutTicks);
    const int last = run.target->flashReadLastBlock;
    if (last == 0) {  // the single block: rows 0..63
      run.window.SetProgress(100);
      break;
    }
    run.window.SetProgress(Percent(t.FlashBlocks, last));
    // ReadRow moves by the whole rows one block holds (flashBlockBytes / kRowBytes, with any
    // remainder dropped).
    t.ReadRow =
        AdvanceRow(t.ReadRow, static_cast<std::int64_t>(run.target->flashBlockBytes / kRowBytes));
    if (t.FlashBlocks > last) break;
    result = EndIfClosed(run, kFlashTimeoutTicks);
    if (result != WaitResult::FlagSet) return result;
    flags.FlashBlockRead = 0;
    run.frames.FlashReadData();
    result = AwaitBlockReply(run, flags.FlashBlockRead, kFlashTimeoutTicks);
  }
  // A stopped wait is returned as it is. Otherwise, a close request that came with the last reply
  // ends the run before the caller's next step.
  if (result != WaitResult::FlagSet) return result;
  return EndIfClosed(run, kFlashTimeoutTicks);
}

}  // namespace kv218
