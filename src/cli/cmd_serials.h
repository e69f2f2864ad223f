#pragma once
// kv218 serials [LEDGER]: what a serial number ledger holds: how many numbers are programmed,
// void, released and reserved, the next number, and the last few events; --json for scripts.
// It only reads: a reservation whose process is gone is made void by the next program run.

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"

namespace kv218::cli {

void AddSerialsCommand(CLI::App& app, const CommonOptions& common, int& exitCode);

}  // namespace kv218::cli
