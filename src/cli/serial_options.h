#pragma once
// Each board's own number on the command line: the --serial-* options of program and verify
// (and store, which refuses them), the [SERIAL] section of the settings file, and what the
// runs get from them: a ledger and its numbering for program, the one number named for
// verify. The field comes from the command line when it names --serial-address, otherwise from
// [SERIAL]; everything is checked before a port opens.

#include <CLI/CLI.hpp>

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

namespace kv218::cli {

struct SerialOptions {
  std::string address, ledger, start, step, width, format, last, list, value;
};

// What a command does with serials: program takes numbers from a ledger, verify checks one
// named number, store refuses them, and None (verify --flash) has nothing to do with them.
enum class SerialUse { Program, Verify, Store, None };

// Adds the options: program --serial-address --ledger --serial-start/step/width/format/last or
// --serial-list; verify the same field options and --serial-value; store all of them, to refuse.
void AddSerialOptions(CLI::App& command, SerialOptions& options, SerialUse use);

// "1000", "0x3E8": a number in decimal or 0x hex; nothing for anything else.
std::optional<std::uint64_t> ParseSerialNumber(const std::string& text);

// A command's serials, ready for its runs: one plan per port.
class SerialSetup {
 public:
  // The serials of a command from its options and the settings read from settingsPath, for
  // type: null without serials; on a refusal null too, with the message in error.
  static std::unique_ptr<SerialSetup> Prepare(const SerialOptions& options,
                                              const Settings& settings,
                                              const std::string& settingsPath, TargetType type,
                                              SerialUse use, std::string& error);

  // The plan of the next port (named for the ledger), valid as long as the setup.
  const SerialPlan* AddPort(const std::string& port);
  // Several ports: their numbers reserved now, in port order; false with the refusal.
  bool HandOut(std::string& refusal);
  // The port's run never took its number (the port did not open, the run never began): the
  // number goes back to the ledger.
  void ReleaseUnused(std::size_t port, const std::string& reason);
  // A run was refused for want of a number (the ledger's message was shown).
  bool Refused() const;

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

}  // namespace kv218::cli
