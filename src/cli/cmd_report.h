#pragma once
// kv218 report [RECORD...]: a shift's figures from the record of runs (files, or - for
// standard input; the default record when none is named) as an aligned table, --json for
// scripts, --html OUT.html for a page.

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"

namespace kv218::cli {

void AddReportCommand(CLI::App& app, const CommonOptions& common, int& exitCode);

}  // namespace kv218::cli
