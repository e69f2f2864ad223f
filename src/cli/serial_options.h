#pragma once
// Each board's own number on the command line: the --serial-* options of program and verify
// (and store, which refuses them), the [SERIAL] section of the settings file, and what the
// runs get from them: a ledger and its numbering for program, the one number named for
// verify. The field comes from the command line when it names --serial-address, otherwise from
// [SERIAL]; everything is checked before a port opens.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "app/serial_setup.h"
#include "settings/settings.h"

namespace kv218::cli {

using kv218::SerialKeys;
using kv218::SerialUse;

struct SerialOptions {
  std::string address, ledger, start, step, width, format, last, list, value;
};

// What a command does with serials: program takes numbers from a ledger, verify checks one
// named number, store refuses them, and None (verify --flash) has nothing to do with them.
// Adds the options: program --serial-address --ledger --serial-start/step/width/format/last or
// --serial-list; verify the same field options and --serial-value; store all of them, to refuse.
void AddSerialOptions(CLI::App& command, SerialOptions& options, SerialUse use);

// The keys the options give, or [SERIAL] of the settings read from settingsPath when they name
// no --serial-address; nothing, with the refusal in error, for a --serial-* option without it.
std::optional<SerialKeys> SerialKeysFor(const SerialOptions& options, const Settings& settings,
                                        const std::string& settingsPath, std::string& error);

}  // namespace kv218::cli
