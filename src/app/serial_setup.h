#pragma once
// A station's serial numbers, from the command line's options or the settings file's [SERIAL]
// section, checked before a port opens or a run starts: the field (address, width, format),
// the numbers (a counter or a list) and where they come from (the ledger for runs that
// program, one number named for a verification), and one plan per port for its runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ground/target_type.h"
#include "record/serial_ledger.h"
#include "runs/board_serial.h"
#include "settings/settings.h"

namespace kv218 {

// The keys of one source as text: numbers and addresses in decimal or 0x hex.
struct SerialKeys {
  std::string address, ledger, start, step, width, format, last, list;
  bool fromSettings = false;  // [SERIAL] (its key names in messages), or the command line's
};

// [SERIAL] of settings read from settingsPath, LIST and LEDGER against its folder.
SerialKeys SerialKeysOf(const Settings& settings, const std::string& settingsPath);

// What a command does with serials: program takes numbers from a ledger, verify checks one
// named number, store refuses them, and None (verify --flash) has nothing to do with them.
enum class SerialUse { Program, Verify, Store, None };

// "1000", "0x3E8": a number in decimal or 0x hex; nothing for anything else.
std::optional<std::uint64_t> ParseSerialNumber(const std::string& text);

class SerialSetup {
 public:
  // The serials of keys (with an address) for type; named is the number a verification checks.
  // Null with the refusal in error.
  static std::unique_ptr<SerialSetup> Prepare(const SerialKeys& keys, const std::string& named,
                                              TargetType type, SerialUse use, std::string& error);

  // The plan of the next port (named for the ledger), valid as long as the setup.
  const SerialPlan* AddPort(const std::string& port);
  // Several ports: their numbers reserved now, in port order; false with the refusal.
  bool HandOut(std::string& refusal);
  // The port's run never took its number (the port did not open, the run never began): the
  // number goes back to the ledger.
  void ReleaseUnused(std::size_t port, const std::string& reason);
  // A run was refused for want of a number (the ledger's message was shown).
  bool Refused() const { return refused_; }
  // The ledger as it stands (programs only): the counts, the next number, the last events.
  SerialLedger::Summary Look(std::size_t lastEvents);
  const std::string& LedgerPath() const;

 private:
  struct Port {
    std::string name;
    std::unique_ptr<BoardNumbers> numbers;
    SerialPlan plan;
  };
  // Notes a refusal of the ledger's numbers for Refused.
  class Watched;

  std::int64_t address_ = 0;
  int width_ = 0;
  std::string format_;
  std::optional<SerialNumbering> numbering_;
  std::unique_ptr<SerialLedger> ledger_;
  std::optional<BoardNumber> checked_;
  std::vector<std::unique_ptr<Port>> ports_;
  bool refused_ = false;
};

// The window's and kv218 serials' view of a ledger: "Programmed: 3", ... "Next number: 1003".
std::vector<std::string> SerialSummaryLines(const SerialLedger::Summary& summary);

}  // namespace kv218
