// kv218 report --html opened in a real browser (headless Chromium): the page renders to
// something that is not blank, and every figure it shows is the one --json gives.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "child_process.h"
#include "kv218_command.h"
#include "testkit/temp_folder.h"

namespace kv218::testing {
namespace {

// Builds one record line by string concatenation, ending in a newline: the start time doubles as
// the end time, an empty step gives a null failed_step, an empty address gives a null
// first_difference and any other gives a fixed one-byte difference, and erase is spliced in
// unquoted, so it must be "null" or a number.
std::string RecordLine(const std::string& start, const std::string& port, const std::string& result,
                       const std::string& step, const std::string& address, double seconds,
                       const std::string& operation = "program",
                       const std::string& erase = "null") {
  return "{\"start\":\"" + start + "\",\"end\":\"" + start +
         "\",\"duration_s\":" + std::to_string(seconds) + ",\"operation\":\"" + operation +
         "\",\"port\":\"" + port +
         "\",\"hex_file\":\"/srv/fw/tk_series.hex\",\"hex_sha256\":"
         "\"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\",\"target_type\":0,"
         "\"image_checksum\":\"3ABD\",\"config_checksum\":\"1F2E\",\"device_identity\":\"0xBF , "
         "0x2118\",\"erase_counter\":" +
         erase + ",\"result\":\"" + result +
         "\",\"failed_step\":" + (step.empty() ? "null" : "\"" + step + "\"") +
         ",\"failed_line\":null,\"first_difference\":" +
         (address.empty()
              ? "null"
              : "{\"address\":\"" + address + "\",\"file\":\"5E\",\"read\":\"4E\",\"count\":1}") +
         ",\"host\":\"line-1\",\"version\":\"1.0.0\",\"forced\":null}\n";
}

// A morning of four ports, one of them bad, a store run with its erase counter, a torn line.
std::string MorningRecord() {
  std::string text;
  int n = 0;
  // Hours 6 to 9, minutes 0 to 54 in steps of 6, and four ports give 4 × 10 × 4 = 160 lines; n
  // counts them with the port innermost, so n = 4k + port.
  for (int hour = 6; hour <= 9; ++hour) {
    for (int minute = 0; minute < 60; minute += 6) {
      for (int port = 0; port < 4; ++port) {
        char start[64];
        // The port number fills the seconds field, so no two lines share a start time.
        std::snprintf(start, sizeof start, "2026-12-10T%02d:%02d:%02d.000+01:00", hour, minute,
                      port);
        // Port 3 lines have odd n (3, 7, 11, …), so every third of them fails (n = 3, 15, 27, …);
        // n a multiple of 37 (0, 37, 74, 111, 148) fails on any port.
        const bool bad = (port == 3 && n % 3 == 0) || n % 37 == 0;
        // Port 3 failures have odd n and so always fail at reading the device ID; verify failures
        // come only from n = 0, 74 and 148.
        const std::string step = !bad         ? ""
                                 : n % 2 == 0 ? "5. Verify Program Memory"
                                              : "1. Reading Device ID";
        // Example: n = 0 and n = 148 give 0x048D, and n = 74 gives 0x1F00.
        const std::string address =
            step.starts_with("5.") ? (n % 4 == 0 ? "0x048D" : "0x1F00") : "";
        text += RecordLine(start, "/dev/ttyUSB" + std::to_string(port),
                           bad ? "failed" : "succeeded", step, address, 18.0 + (n % 11) * 0.7);
        ++n;
      }
    }
  }
  // A store run before the morning's first, with an erase counter for erase_counters to show.
  text += RecordLine("2026-12-10T05:50:00.000+01:00", "/dev/ttyUSB0", "succeeded", "", "", 40.0,
                     "store", "81234");
  // No newline: the report must count this as the one torn line.
  text += "{\"start\":\"2026-12-10T09:59:00.000+01:00\",\"end\":";  // torn by a crash
  return text;
}

// Replaces HTML entities with their characters; &amp; goes last so that "&amp;lt;" ends as "&lt;"
// and not "<", and moving past each replacement keeps inserted text from being matched again.
std::string Decoded(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
      text.replace(at, std::strlen(entity), plain);
      at += std::strlen(plain);
    }
  }
  return text;
}

// Walks a dotted path such as "by_port.3.yield": array steps take the part as an index, object
// steps as a key; an unknown key or an index past the end gives nullptr.
const nlohmann::json* Lookup(const nlohmann::json& root, const std::string& path) {
  const nlohmann::json* node = &root;
  std::size_t from = 0;
  // "<=" lets the last part, which has no dot after it, be read; from then becomes size + 1 and
  // the loop ends.
  while (from <= path.size()) {
    const std::size_t dot = std::min(path.find('.', from), path.size());
    const std::string part = path.substr(from, dot - from);
    if (node->is_array()) {
      const std::size_t index = std::stoul(part);
      if (index >= node->size()) return nullptr;
      node = &(*node)[index];
    } else if (node->is_object() && node->contains(part)) {
      node = &(*node)[part];
    } else {
      return nullptr;
    }
    from = dot + 1;
  }
  return node;
}

// The figure as the page shows the --json value.
std::string Shown(const nlohmann::json& value, const std::string& form) {
  char text[64];
  if (form == "percent") {
    std::snprintf(text, sizeof text, "%.1f", value.get<double>() * 100.0);
    return text;
  }
  if (form == "hour") return value.get<std::string>().substr(11, 2);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  std::snprintf(text, sizeof text, "%.3f", value.get<double>());
  return text;
}

TEST(ReportPage, InChromiumShowsTheFiguresOfTheJson) {
  const std::string chromium = KV218_CHROMIUM;
  // An empty configured path skips the test rather than failing it.
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  TempFolder dir;
  const std::string record = (dir.path() / "runs.jsonl").string();
  std::ofstream(record) << MorningRecord();
  const std::string page = (dir.path() / "yield.html").string();

  const Finished json = testing::Run(Kv218(dir, {"report", "--json", "--html", page, record}));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json figures = nlohmann::json::parse(json.out);
  // A torn line and some failures make sure the page has failure figures to show.
  ASSERT_EQ(figures["lines"]["torn"], 1);
  ASSERT_GT(figures["failed"].get<int>(), 0);

  // The browser keeps its profile and caches in the test's folder, not the user's.
  const std::string home = (dir.path() / "browser").string();
  const std::vector<std::string> browser = {
      "/usr/bin/env",           "HOME=" + home,  "XDG_CONFIG_HOME=" + home,
      "XDG_CACHE_HOME=" + home, chromium,        "--headless",
      "--no-sandbox",           "--disable-gpu", "--user-data-dir=" + home + "/profile",
      "--hide-scrollbars"};
  const std::string shot = (dir.path() / "shot.png").string();
  auto screenshot = browser;
  screenshot.insert(screenshot.end(),
                    {"--window-size=1280,1600", "--screenshot=" + shot, "file://" + page});
  const Finished shown = testing::Run(screenshot, std::chrono::seconds(240));
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull()) << "no screenshot: " << shown.err;
  // Not blank: many colours, and a fair share of the pixels differ from the background.
  std::set<QRgb> colours;
  std::int64_t inked = 0;
  // The top-left pixel counts as the background; every second pixel in each direction is sampled,
  // a quarter of the image.
  const QRgb background = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb pixel = image.pixel(x, y);
      colours.insert(pixel);
      if (pixel != background) ++inked;
    }
  }
  EXPECT_GT(colours.size(), 20u);
  // More than one in fifty samples must differ: at 1280 × 1600, 512,000 samples and over 10,240
  // inked.
  EXPECT_GT(inked, static_cast<std::int64_t>(image.width() * image.height() / 4 / 50));

  auto dump = browser;
  dump.insert(dump.end(), {"--dump-dom", "file://" + page});
  const Finished dom = testing::Run(dump, std::chrono::seconds(240));
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  const std::string body = dom.out.substr(dom.out.find("<body"));

  // Every figure is --json's.
  const std::regex figure(
      R"re(<(\w+) data-json="([^"]+)"(?: data-form="([^"]+)")?[^>]*>([^<]*)</\1>)re");
  std::set<std::string> paths;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), figure);
       it != std::sregex_iterator(); ++it) {
    const std::string path = (*it)[2];
    const nlohmann::json* value = Lookup(figures, path);
    ASSERT_NE(value, nullptr) << path << " is not in --json";
    EXPECT_EQ(Decoded((*it)[4]), Shown(*value, (*it)[3])) << path;
    paths.insert(path);
  }
  for (const char* top : {"runs", "passed", "failed", "interrupted", "not_started",
                          "first_pass_yield", "final_yield", "by_step.0.count", "by_port.3.yield",
                          "by_hour.0.passed", "run_time.median_s", "erase_counters.0.left"}) {
    EXPECT_TRUE(paths.count(top)) << top << " not on the page";
  }
  // Equal counts mean no path appears twice on the page.
  EXPECT_EQ(paths.size(),
            static_cast<std::size_t>(std::distance(
                std::sregex_iterator(body.begin(), body.end(), figure), std::sregex_iterator())));

  // ... and no number on the page is anything else.
  std::string rest = std::regex_replace(body, figure, " ");
  // Strips the figures, then the spans marked data-fixed, then every remaining tag; any digit left
  // in the text fails, shown with up to 40 characters of context before it.
  rest = std::regex_replace(rest, std::regex(R"(<span data-fixed="">[^<]*</span>)"), " ");
  rest = std::regex_replace(rest, std::regex(R"(<[^>]*>)"), " ");
  const auto digit = rest.find_first_of("0123456789");
  EXPECT_EQ(digit, std::string::npos)
      << "a number that is no figure of --json: ..."
      << rest.substr(digit == std::string::npos ? 0 : (digit > 40 ? digit - 40 : 0), 80);
}

}  // namespace
}  // namespace kv218::testing
