#pragma once
// The reply flags the runs wait for, one per reply the programmer gives, 0 meaning "not yet";
// and the values a reply brings that the runs show (the identity words).

#include <cstdint>

namespace kv218 {

struct TargetFlags {
  std::int32_t DeviceIdResult = 0;  // 1 identity accepted, 2 rejected
  std::int32_t EraseDone = 0;
  std::int32_t WriteStarted = 0;    // the write's start frame acknowledged
  std::int32_t WriteBlockDone = 0;  // one data block written
  std::int32_t ReadStarted = 0;     // the read-back's start frame acknowledged
  std::int32_t ReadAddressSet = 0;  // type 0: the next address taken
  std::int32_t ReadBlockDone = 0;   // one data block read back (stored in the read-back image)
  std::int32_t ReadEnded = 0;       // type 0: the read-back's end acknowledged
  std::int32_t ConfigWriteDone = 0;
  std::int32_t ConfigReadDone = 0;
  std::int32_t ResetDone = 0;
  std::int32_t AutoProgramDone = 0;  // the AutoProgram reply's result: 1 programmed, 2 failed
};

struct FlashFlags {
  std::int32_t EraseCounterState = 0;  // 1 below the limit, 2 limit reached
  std::int32_t FlashEraseDone = 0;
  std::int32_t CounterWriteDone = 0;
  std::int32_t FlashBlockWritten = 0;
  std::int32_t FlashBlockRead = 0;  // one block read back (stored in the read-back image)
  std::int32_t FlashConfigWriteDone = 0;
  std::int32_t FlashConfigReadDone = 0;
};

struct ReplyFlags {
  TargetFlags target;
  FlashFlags flash;
};

// The identity words a ReadDeviceId reply brought, as the step line shows them: "0x" first
// (at least 2 hex digits) " , 0x" second (at least secondDigits).
struct IdentityRead {
  unsigned first = 0;
  unsigned second = 0;
  int secondDigits = 0;
};

}  // namespace kv218
