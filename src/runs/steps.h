#pragma once
// The steps several runs share: the identity, and the block transfers, each a plain loop of
// one frame, its reply, the gauge moved and the next frame, until the last block; the step's
// result completes its line. Each returns FlagSet when the step is over, or how the run was
// stopped (a time-out, or a close request once the frame in flight was answered: no further
// frame goes out); a stopped run was already ended through AbortRun.

#include <string_view>

#include "runs/waits.h"

namespace kv218 {

// "1. Reading Device ID ...": the identity of the run's type's target, its line completed
// " OK" or " NG" and the words read (DeviceIdResult 1 or 2).
WaitResult ReadIdentity(RunContext& run);

// "2. Bulk Erasing ...": the target erased, " OK".
WaitResult BulkErase(RunContext& run);

// "3. Programming Program Memory ...": the start frame, then the image's blocks of the run's
// type (type 0: as many as its highest address needs), then " OK".
WaitResult WriteProgramMemory(RunContext& run);

// The target's program memory read back into the station's read-back image under stepLine:
// the gauge at 0, the read-back preset, the start frame, the blocks (type 0: a new address
// before every fourth), then " OK", or " NG" when data of a block never came.
WaitResult ReadProgramMemory(RunContext& run, std::string_view stepLine);

// Whether every block of the last read-back (target or flash) arrived whole.
bool ReadBackWhole(const Station& station);

// The image's blocks into the programmer's flash, as many as the run's type stores (the step
// line is the caller's).
WaitResult WriteFlashBlocks(RunContext& run);

// The programmer's flash read back into the read-back image, block after block.
WaitResult ReadFlashBlocks(RunContext& run);

}  // namespace kv218
