/*
 * Builds the yield report as one HTML page, with its style inline and its charts as SVG.
 * ReportPage appends section after section to one string: total tiles, boards per hour as stacked
 * bars, failures by step and yield per port as tables with bar cells, the run-time histogram, the
 * image and host tables and the erase counters. Every figure goes through Figure, which tags it
 * with the path where ReportJson writes the same value. The indexes here must therefore follow the
 * same list order as there.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "report/report_output.h"

namespace kv218 {
namespace {

// Escapes the characters that would end a text or a double-quoted attribute in HTML; every
// attribute written here uses double quotes.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A figure on the page: where --json has it, and how it is shown ("percent": a fraction as a
// percentage with one decimal; "hour": the hour of day of an hour key; otherwise as --json
// has it).
std::string Figure(std::string_view path, std::string_view shown, std::string_view form = {},
                   std::string_view tag = "span", std::string_view attributes = {}) {
  // path, form and attributes go in unescaped, so they must be plain keys and indexes; only shown
  // is escaped. Figure("runs", "42") gives <span data-json="runs">42</span>.
  std::string out = "<" + std::string(tag) + " data-json=\"" + std::string(path) + "\"";
  if (!form.empty()) out += " data-form=\"" + std::string(form) + "\"";
  if (!attributes.empty()) out += " " + std::string(attributes);
  return out + ">" + Escaped(shown) + "</" + std::string(tag) + ">";
}

// A count, shown as --json writes it.
std::string Count(std::string_view path, std::int64_t n) { return Figure(path, std::to_string(n)); }

// An en dash stands for a yield without a value.
std::string PercentFigure(std::string_view path, const std::optional<double>& f) {
  return f ? Figure(path, PercentText(*f), "percent") + "&nbsp;%" : std::string("&ndash;");
}

// Like PercentFigure, but the % sign is set smaller through the unit class.
std::string TilePercent(std::string_view path, const std::optional<double>& f) {
  return f ? Figure(path, PercentText(*f), "percent") + "<span class=\"unit\">&nbsp;%</span>"
           : std::string("&ndash;");
}

// One decimal, for the coordinates and sizes of the SVG.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Three decimals, as run-time seconds are shown.
std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Sizes use clamp with viewport units so one page scales from a phone to a wall screen; --good and
// --bad are the same colours the SVG bars write as literal fills.
constexpr const char* kStyle = R"(
:root{--good:#1b7f3b;--bad:#c62828;--ink:#1a1a1a;--mute:#5f6368;--line:#e0e0e0;--bg:#fafafa}
*{box-sizing:border-box}
body{margin:0 auto;max-width:120em;padding:clamp(.75rem,2vw,2.5rem);font-family:system-ui,
-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;color:var(--ink);background:var(--bg);
font-size:clamp(15px,1.1vw,30px)}
h1{font-size:1.6em;margin:0 0 .2em}
h2{font-size:1.15em;margin:1.4em 0 .5em;border-bottom:2px solid var(--line);padding-bottom:.2em}
.period,.note{color:var(--mute);margin:0}
.totals,.counts{display:grid;gap:.8em;margin-top:1em}
.totals{grid-template-columns:repeat(auto-fit,minmax(min(100%,15em),1fr))}
.counts{grid-template-columns:repeat(3,1fr)}
.tile{background:#fff;border-radius:.5em;padding:.5em .8em;box-shadow:0 1px 3px rgba(0,0,0,.12);
white-space:nowrap;overflow:hidden}
.tile .big{display:block;font-size:clamp(2.6rem,6.5vw,8rem);font-weight:700;line-height:1.05}
.tile .small{display:block;font-size:clamp(1.4rem,3vw,3.5rem);font-weight:700;line-height:1.1}
.tile .unit{font-size:.5em}
.tile .label{color:var(--mute)}
.good .big,.good .small{color:var(--good)}
.bad .big,.bad .small{color:var(--bad)}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,28em),1fr));gap:0 2em}
svg{width:100%;height:auto;display:block}
svg.chart{max-height:60vh}
svg text{font-family:inherit;fill:var(--ink)}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
.wide{overflow-x:auto}
th,td{padding:.25em .5em;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left;white-space:normal;overflow-wrap:anywhere;min-width:8em}
.flag{color:var(--bad);font-weight:700}
.legend span{margin-right:1.2em}
.sw{display:inline-block;width:.8em;height:.8em;border-radius:.15em;margin-right:.3em;vertical-align:-.05em}
)";

}  // namespace

std::string ReportPage(const YieldReport& r) {
  const YieldFigures& a = r.all;
  std::string p;
  // Reserves a rough size: a fixed part plus 400 bytes per hour bar.
  p.reserve(16384 + r.byHour.size() * 400);
  p += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
       "<title>Yield: " +
       Escaped(r.options.operation) + " runs</title><style>";
  p += kStyle;
  p += "</style></head><body>\n";
  p += "<h1>Yield of " + Figure("operation", r.options.operation) + " runs</h1>";
  if (!r.firstStart.empty()) {
    p += "<p class=\"period\">" + Figure("first_start", r.firstStart) + " &ndash; " +
         Figure("last_start", r.lastStart) + "</p>";
  }
  p += "<p class=\"note\">" + Count("lines.read", r.lines) + " lines read, " +
       Count("lines.torn", r.tornLines) + " torn, " +
       Count("lines.simulated_left_out", r.simulatedLeftOut) + " simulated left out</p>\n";

  // The totals, large.
  p += "<section class=\"totals\">";
  p += "<div class=\"tile good\"><span class=\"big\">" + Count("passed", a.passed) +
       "</span><span class=\"label\">boards passed</span></div>";
  p += "<div class=\"tile bad\"><span class=\"big\">" + Count("failed", a.failedBoards) +
       "</span><span class=\"label\">boards failed</span></div>";
  p += "<div class=\"tile\"><span class=\"big\">" +
       TilePercent("first_pass_yield", a.FirstPassYield()) +
       "</span><span class=\"label\">first-pass yield</span></div>";
  p += "<div class=\"tile\"><span class=\"big\">" + TilePercent("final_yield", a.FinalYield()) +
       "</span><span class=\"label\">final yield</span></div></section><section class=\"counts\">";
  p += "<div class=\"tile\"><span class=\"small\">" + Count("runs", a.runs) +
       "</span><span class=\"label\">runs</span></div>";
  p += "<div class=\"tile\"><span class=\"small\">" + Count("interrupted", a.interrupted) +
       "</span><span class=\"label\">interrupted</span></div>";
  p += "<div class=\"tile\"><span class=\"small\">" + Count("not_started", a.notStarted) +
       "</span><span class=\"label\">not started</span></div>";
  p += "</section>\n";

  // Good and failed boards per hour: a bar chart, stacked.
  p += "<h2>Boards per hour</h2>";
  p += "<p class=\"legend\"><span><i class=\"sw\" style=\"background:var(--good)\"></i>passed"
       "</span><span><i class=\"sw\" style=\"background:var(--bad)\"></i>failed</span></p>";
  if (!r.byHour.empty()) {
    // most starts at 1, so scale needs no division by zero when every hour is empty.
    std::int64_t most = 1;
    for (const HourFigures& h : r.byHour) most = std::max(most, h.passed + h.failed);
    // A chart of fixed proportions however many hours it shows; the counts are written on
    // the bars while there is room for them, the hours as often as they fit.
    const double width = 1000;
    // Each hour gets slot = 1000 / hours. 24 hours give slots of 41.7, under 44, so no counts are
    // written, and every = ceil(36/41.7) = 1 labels each hour; 50 hours give slots of 20 and a
    // label every second hour.
    const double slot = width / static_cast<double>(r.byHour.size());
    const double height = 340;
    const double top = 56;
    // The tallest bar fills the height less 56 units above and 46 below: with most at 30, scale is
    // 238/30, about 7.9 units per board.
    const double scale = (height - top - 46) / static_cast<double>(most);
    // The gap between bars is at most 16 units and at most a fifth of a slot.
    const double gap = std::min(16.0, slot * 0.2);
    const bool counts = slot >= 44;
    const std::size_t every = static_cast<std::size_t>(std::max(1.0, std::ceil(36.0 / slot)));
    p += "<svg class=\"chart\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
         "\" role=\"img\" aria-label=\"boards per hour\">";
    for (std::size_t i = 0; i < r.byHour.size(); ++i) {
      const HourFigures& h = r.byHour[i];
      const std::string at = "by_hour." + std::to_string(i);
      const double x = slot * static_cast<double>(i) + gap / 2;
      // Bars stand on a baseline 40 units above the bottom, with the passed part below and the
      // failed part stacked on top.
      const double base = height - 40;
      const double good = static_cast<double>(h.passed) * scale;
      const double bad = static_cast<double>(h.failed) * scale;
      p += "<rect x=\"" + Number(x) + "\" y=\"" + Number(base - good) + "\" width=\"" +
           Number(slot - gap) + "\" height=\"" + Number(good) + "\" fill=\"#1b7f3b\"/>";
      p += "<rect x=\"" + Number(x) + "\" y=\"" + Number(base - good - bad) + "\" width=\"" +
           Number(slot - gap) + "\" height=\"" + Number(bad) + "\" fill=\"#c62828\"/>";
      const std::string mid = Number(x + (slot - gap) / 2);
      // Both counts sit above the bar, passed 24 units and failed 4 units over its top.
      if (counts) {
        p += Figure(at + ".passed", std::to_string(h.passed), {}, "text",
                    "x=\"" + mid + "\" y=\"" + Number(base - good - bad - 24) +
                        "\" text-anchor=\"middle\" font-size=\"20\" fill=\"#1b7f3b\"");
        p += Figure(at + ".failed", std::to_string(h.failed), {}, "text",
                    "x=\"" + mid + "\" y=\"" + Number(base - good - bad - 4) +
                        "\" text-anchor=\"middle\" font-size=\"20\" fill=\"#c62828\"");
      }
      if (i % every == 0) {
        // The label is the two characters from offset 11 of the hour key, where an ISO time has
        // its hour.
        p += Figure(at + ".hour", h.hour.substr(11, 2), "hour", "text",
                    "x=\"" + mid + "\" y=\"" + Number(height - 16) +
                        "\" text-anchor=\"middle\" font-size=\"24\"");
      }
    }
    p += "</svg>";
  }

  p += "<div class=\"grid\"><div>";
  // The failure Pareto: the steps that failed, largest first.
  p += "<h2>Failures by step</h2>";
  if (r.byStep.empty()) {
    p += "<p class=\"note\">No failures.</p>";
  } else {
    // most starts at 1, so share needs no division by zero.
    std::int64_t most = 1;
    for (const StepFailures& s : r.byStep) most = std::max(most, s.count);
    p += "<div class=\"wide\"><table><tr><th>step</th><th>failures</th><th></th></tr>";
    for (std::size_t i = 0; i < r.byStep.size(); ++i) {
      const StepFailures& s = r.byStep[i];
      const std::string at = "by_step." + std::to_string(i);
      p += "<tr><td>" + Figure(at + ".step", s.step);
      if (!s.addresses.empty()) {
        p += "<br><small>first differences: ";
        for (std::size_t k = 0; k < s.addresses.size(); ++k) {
          const std::string ak = at + ".addresses." + std::to_string(k);
          if (k > 0) p += ", ";
          p += Figure(ak + ".address", s.addresses[k].first) + " (" +
               Count(ak + ".count", s.addresses[k].second) + ")";
        }
        p += "</small>";
      }
      // Bar length relative to the step with the most failures: 12 failures against a most of 30
      // give 40 of the 100 units.
      const double share = 100.0 * static_cast<double>(s.count) / static_cast<double>(most);
      p += "</td><td>" + Count(at + ".count", s.count) +
           "</td><td style=\"width:40%\"><svg viewBox=\"0 0 100 10\" preserveAspectRatio=\"none\" "
           "style=\"height:1em\"><rect width=\"" +
           Number(share) + "\" height=\"10\" fill=\"#c62828\"/></svg></td></tr>";
    }
    p += "</table></div>";
  }
  p += "</div><div>";
  // Yield per port, the one far below the others named.
  p += "<h2>Yield per port</h2><div "
       "class=\"wide\"><table><tr><th>port</th><th>runs</th><th>yield</th><th></th></tr>";
  for (std::size_t i = 0; i < r.byPort.size(); ++i) {
    const PortFigures& port = r.byPort[i];
    const std::string at = "by_port." + std::to_string(i);
    // A port without a yield gets share 0, so only the grey track is drawn.
    const double share = port.Yield().value_or(0) * 100.0;
    p += "<tr><td>" + Figure(at + ".port", port.port) +
         (port.farBelow ? " <span class=\"flag\">far below the others</span>" : "") + "</td><td>" +
         Count(at + ".runs", port.runs) + "</td><td>" + PercentFigure(at + ".yield", port.Yield()) +
         "</td><td style=\"width:35%\"><svg viewBox=\"0 0 100 10\" preserveAspectRatio=\"none\" "
         "style=\"height:1em\"><rect width=\"100\" height=\"10\" fill=\"#e0e0e0\"/><rect width=\"" +
         Number(share) + "\" height=\"10\" fill=\"" + (port.farBelow ? "#c62828" : "#1b7f3b") +
         "\"/></svg></td></tr>";
  }
  p += "</table></div></div></div>\n";

  // The run-time distribution.
  p += "<h2>Run time</h2>";
  // The sentence and the histogram appear only when a median is set.
  if (r.runTimes.median) {
    p += "<p>median " + Figure("run_time.median_s", Seconds(*r.runTimes.median)) +
         " s, <span data-fixed>95th</span> percentile " +
         Figure("run_time.p95_s", Seconds(*r.runTimes.p95)) + " s; bars of " +
         Figure("run_time.bin_s", Seconds(r.runTimes.binSeconds)) + " s each from " +
         Figure("run_time.from_s", Seconds(r.runTimes.fromSeconds)) + " s</p>";
    std::int64_t most = 1;
    for (const std::int64_t n : r.runTimes.bins) most = std::max(most, n);
    const double slot = 1000.0 / static_cast<double>(r.runTimes.bins.size());
    const double height = 220;
    p += "<svg class=\"chart\" viewBox=\"0 0 1000 " + Number(height) +
         "\" role=\"img\" aria-label=\"run-time distribution\">";
    for (std::size_t i = 0; i < r.runTimes.bins.size(); ++i) {
      const std::int64_t n = r.runTimes.bins[i];
      // Bars scale to the largest bin over 180 units (220 less 40). With most at 10, a bin of 5 is
      // 90 tall, its top is at 220-20-90 = 110, and its count sits 4 units above that.
      const double h = static_cast<double>(n) * (height - 40) / static_cast<double>(most);
      // Each bar keeps 4 units free on either side within its slot.
      const double x = slot * static_cast<double>(i) + 4;
      p += "<rect x=\"" + Number(x) + "\" y=\"" + Number(height - 20 - h) + "\" width=\"" +
           Number(slot - 8) + "\" height=\"" + Number(h) + "\" fill=\"#455a64\"/>";
      p += Figure("run_time.bins." + std::to_string(i), std::to_string(n), {}, "text",
                  "x=\"" + Number(x + (slot - 8) / 2) + "\" y=\"" + Number(height - 24 - h) +
                      "\" text-anchor=\"middle\" font-size=\"22\"");
    }
    // The baseline the bars stand on, 20 units above the bottom.
    p += "<line x1=\"0\" x2=\"1000\" y1=\"" + Number(height - 20) + "\" y2=\"" +
         Number(height - 20) + "\" stroke=\"#5f6368\"/></svg>";
  } else {
    p += "<p class=\"note\">No runs with a verdict.</p>";
  }

  // By image and by host.
  const auto groups = [&p](std::string_view title, std::string_view key,
                           const std::vector<GroupFigures>& list, bool image) {
    // Rows match the JSON groups: paths are by_image.i or by_host.i followed by the key ReportJson
    // uses, and an image also shows its full digest under the file name.
    p += "<h2>" + std::string(title) +
         "</h2><div class=\"wide\"><table><tr><th></th><th>runs</th><th>passed</th>"
         "<th>failed</th><th>first pass</th><th>final</th></tr>";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const GroupFigures& g = list[i];
      const std::string at = std::string(key) + "." + std::to_string(i);
      p += "<tr><td>" + Figure(at + (image ? ".file" : ".host"), g.name);
      if (image) p += "<br><small>" + Figure(at + ".sha256", g.sha256) + "</small>";
      p += "</td><td>" + Count(at + ".runs", g.figures.runs) + "</td><td>" +
           Count(at + ".passed", g.figures.passed) + "</td><td>" +
           Count(at + ".failed", g.figures.failedBoards) + "</td><td>" +
           PercentFigure(at + ".first_pass_yield", g.figures.FirstPassYield()) + "</td><td>" +
           PercentFigure(at + ".final_yield", g.figures.FinalYield()) + "</td></tr>";
    }
    p += "</table></div>";
  };
  p += "<div class=\"grid\"><div>";
  groups("By image", "by_image", r.byImage, true);
  p += "</div><div>";
  groups("By host", "by_host", r.byHost, false);
  p += "</div></div>\n";

  if (!r.eraseCounters.empty()) {
    p += "<h2>Erase counters</h2><div "
         "class=\"wide\"><table><tr><th>programmer</th><th>erases</th><th>left</th>"
         "<th>limit</th></tr>";
    for (std::size_t i = 0; i < r.eraseCounters.size(); ++i) {
      const EraseCounter& c = r.eraseCounters[i];
      const std::string at = "erase_counters." + std::to_string(i);
      // Each counter is named host: port, followed by its erases, what is left before kEraseLimit
      // and the limit itself.
      p += "<tr><td>" + Figure(at + ".host", c.host) + ": " + Figure(at + ".port", c.port) +
           "</td><td>" + Count(at + ".erase_counter", c.count) + "</td><td>" +
           Count(at + ".left", kEraseLimit - c.count) + "</td><td>" +
           Count(at + ".limit", kEraseLimit) + "</td></tr>";
    }
    p += "</table></div>";
  }
  // Closes the page after the last section.
  p += "\n</body></html>\n";
  return p;
}

}  // namespace kv218
