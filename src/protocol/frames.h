#pragma once
// The host-to-programmer command frames. Each builder builds its frame in the station's
// TxBuffer (TxClear, TxAdd..., TxSend with TxLength), notes it as the command whose reply is
// awaited, and sends at once. The builders only speak: the step lines, the gauge and the order
// of the frames are the runs'. Family arguments (FamilyOf a target type): 0 gives '8'
// (type 1), 1 gives '9' (type 2), any other value no family byte.

#include <cstdint>

#include "ground/target_type.h"
#include "image/target_types.h"
#include "protocol/station.h"

namespace kv218 {

class Frames final {
 public:
  explicit Frames(Station& station) : station_(station) {}

  void BeginRun();
  void EndRun();
  void ReadDeviceId();            // type 0
  void ReadDeviceId(int family);  // types 1, 2
  void BulkErase();
  void BulkErase(int family);
  void WriteProgram();            // type 0, frame of the current WritePhase
  void WriteProgram(int family);  // types 1 (family 0) and 2 (family 1)
  void ReadProgram();             // type 0, frame of the current ReadPhase
  void ReadProgram(int family);
  void WriteConfig();
  void ReadConfig();
  void ResetTarget();
  void AutoProgram();
  void FlashErase(TargetType targetType);  // its row's flash erase family byte
  void FlashWriteData();                   // the block FlashBlocks
  void FlashReadData();
  void FlashWriteConfig();
  void FlashReadConfig();
  void ReadEraseCounter();
  void WriteEraseCounter();
  void QueryInfo();

 private:
  Station& station_;
};

}  // namespace kv218
