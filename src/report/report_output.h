#pragma once
// A yield report as people and scripts read it: an aligned table for the terminal, one JSON
// object for scripts, and one self-contained HTML page (inline CSS and SVG, no script,
// nothing fetched) for a phone or a wall screen.

#include <string>

#include "report/yield_report.h"

namespace kv218 {

// The figures as text, columns aligned, a line feed after each line.
std::string ReportTable(const YieldReport& report);

// The figures as one JSON object (and a line feed): runs, passed, failed, interrupted,
// not_started, first_pass_yield, final_yield, by_step, by_port, by_hour and the rest
// (docs/run-record.md lists them). Fractions 0..1 with four decimals, null without boards.
std::string ReportJson(const YieldReport& report);

// The page. Every figure on it carries data-json naming where --json has it
// ("by_port.2.runs"), and fractions are shown as percentages with one decimal.
std::string ReportPage(const YieldReport& report);

// A fraction as --json writes it ("0.9375"), and as the table and the page show it ("93.8").
std::string FractionText(double fraction);
std::string PercentText(double fraction);

}  // namespace kv218
