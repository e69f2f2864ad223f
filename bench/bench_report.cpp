// kv218 report over a record of a million lines (about 500 MB, as a year of a busy line
// writes), against `jq -c 'select(.result=="succeeded")' | wc -l` over the same file: the
// whole process's wall time, CPU time and peak memory (maximum resident set). A small timed
// program run by hand, not a test; it writes the record in $TMPDIR (default /tmp) first and
// deletes it at the end.
//
//   kv218_bench_report [LINES]      (default 1000000)
//   KV218_RUNS=n                    times each is run (default 3; jq once)
//   KV218_EXE=path                  measures another build of kv218

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ProcessFigures {
  double wall = -1;  // seconds; negative when it did not exit with 0
  double cpu = 0;    // user + system seconds
  long peakKb = 0;   // the largest resident set of the process (or of the pipeline's)
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs argv, standard output on /dev/null.
ProcessFigures Timed(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ProcessFigures figures;
  figures.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) figures.wall = -1;
  figures.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  figures.peakKb = usage.ru_maxrss;
  return figures;
}

// A record line as the tool writes it, varied as a line's runs vary.
std::string Line(std::uint64_t n) {
  static const char* const kSteps[] = {"5. Verify Program Memory", "1. Reading Device ID",
                                       "3. Programming Program Memory",
                                       "7. Verify Configuration Bits"};
  const std::uint64_t hash = n * 0x9E3779B97F4A7C15ull;
  const unsigned day = 1 + static_cast<unsigned>(n / 40000) % 28;
  const unsigned second = static_cast<unsigned>(n % 40000) * 2;
  const unsigned port = static_cast<unsigned>(hash >> 61);
  const bool failed = (hash >> 32) % 100 < (port == 5 ? 15u : 3u);
  const char* step = kSteps[(hash >> 40) % 4];
  char start[40];
  std::snprintf(start, sizeof start, "2026-11-%02uT%02u:%02u:%02u.%03u+01:00", day,
                6 + second / 3600, second / 60 % 60, second % 60,
                static_cast<unsigned>(hash >> 50) % 1000);
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "{\"start\":\"%s\",\"end\":\"%s\",\"duration_s\":%u.%03u,\"operation\":\"program\","
      "\"port\":\"/dev/ttyUSB%u\","
      "\"hex_file\":\"/srv/fw/tk_series_v%u.hex\","
      "\"hex_sha256\":\"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a0%u\","
      "\"target_type\":0,\"image_checksum\":\"3ABD\",\"config_checksum\":\"1F2E\","
      "\"device_identity\":\"0xBF , 0x2118\",\"erase_counter\":null,\"result\":\"%s\","
      "\"failed_step\":%s%s%s,\"failed_line\":%s%s%s,\"first_difference\":%s,"
      "\"host\":\"station-%u\",\"version\":\"1.85.11\",\"forced\":null}\n",
      start, start, 18 + static_cast<unsigned>(hash >> 20) % 8,
      static_cast<unsigned>(hash >> 10) % 1000, port, 3 + static_cast<unsigned>(n / 300000),
      static_cast<unsigned>(n / 300000), failed ? "failed" : "succeeded", failed ? "\"" : "",
      failed ? step : "null", failed ? "\"" : "", failed ? "\"" : "",
      failed ? "5. Verify Program Memory ... NG ( std : 0x558C , now : 0x558D )" : "null",
      failed ? "\"" : "",
      failed ? "{\"address\":\"0x048D\",\"file\":\"5E\",\"read\":\"4E\",\"count\":1}" : "null",
      port % 3);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const int runs = std::getenv("KV218_RUNS") ? std::atoi(std::getenv("KV218_RUNS")) : 3;
  const std::string kv218 = std::getenv("KV218_EXE") ? std::getenv("KV218_EXE") : KV218_EXE;
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") /
                                       ("kv218-bench-report-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string record = (folder / "records.jsonl").string();
  {
    std::FILE* out = std::fopen(record.c_str(), "wb");
    if (out == nullptr) return 1;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    for (std::uint64_t n = 0; n < lines; ++n) {
      const std::string line = Line(n);
      std::fwrite(line.data(), 1, line.size(), out);
    }
    std::fclose(out);
  }
  const auto size = std::filesystem::file_size(record);
  std::printf("record: %llu lines, %.1f MB\n", static_cast<unsigned long long>(lines),
              static_cast<double>(size) / 1e6);
  // Once to bring the file into the page cache, as the runs after it find it.
  Timed({"cat", record});
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("load average before: %.2f\n", load[0]);
  std::vector<double> walls;
  for (int i = 0; i < runs; ++i) {
    const ProcessFigures f = Timed({kv218, "report", "--json", record});
    std::printf("kv218 report --json: %.3f s wall, %.3f s CPU, %ld MB peak\n", f.wall, f.cpu,
                f.peakKb / 1024);
    walls.push_back(f.wall);
  }
  const std::string jq = "jq -c 'select(.result==\"succeeded\")' '" + record + "' | wc -l";
  for (int i = 0; i < std::min(runs, 1); ++i) {
    const ProcessFigures f = Timed({"sh", "-c", jq});
    // The shell's figures take in those of jq and wc, which it waited for.
    std::printf(
        "jq -c 'select(.result==\"succeeded\")' | wc -l: %.3f s wall, %.3f s CPU, %ld MB "
        "peak\n",
        f.wall, f.cpu, f.peakKb / 1024);
  }
  std::sort(walls.begin(), walls.end());
  if (!walls.empty()) std::printf("kv218 report median: %.3f s\n", walls[walls.size() / 2]);
  getloadavg(load, 3);
  std::printf("load average after: %.2f\n", load[0]);
  std::filesystem::remove_all(folder);
  return 0;
}
