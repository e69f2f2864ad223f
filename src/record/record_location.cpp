/*
 * Decides which file the run record goes to. SystemRecordEnvironment reads the environment,
 * DefaultRecordPath builds the default from it, RecordFileFor puts the settings value over that
 * default, and PrepareRecordFolder makes the folder before an append.
 */
#include "record/record_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ground/platform.h"
#include "ground/utf8_path.h"

namespace kv218 {

namespace fs = std::filesystem;

RecordEnvironment SystemRecordEnvironment() {
  const char* home = std::getenv("HOME");
  // An unset HOME becomes an empty string, which DefaultRecordPath treats as no home at all.
  return {UserStateHome(), home != nullptr ? home : ""};
}

std::string DefaultRecordPath(const RecordEnvironment& env) {
  fs::path stateHome = PathFromUtf8(env.stateHome);
  // A relative or empty state folder gives way to HOME/.local/state. With neither, there is no
  // default.
  if (!stateHome.is_absolute()) {
    if (env.home.empty()) return {};
    stateHome = PathFromUtf8(env.home) / ".local" / "state";
  }
  return Utf8FromPath(stateHome / "kv218tool" / "records.jsonl");
}

std::string RecordFileFor(std::string_view setting, const RecordEnvironment& env) {
  if (setting.empty()) return DefaultRecordPath(env);
  if (setting.size() == kRecordOff.size()) {
    bool off = true;
    for (std::size_t i = 0; i < setting.size(); ++i) {
      // Only ASCII letters are folded, so "OFF" and "Off" both match kRecordOff.
      const char c =
          setting[i] >= 'A' && setting[i] <= 'Z' ? static_cast<char>(setting[i] + 32) : setting[i];
      off = off && c == kRecordOff[i];
    }
    if (off) return {};
  }
  return std::string(setting);
}

void PrepareRecordFolder(const std::string& path) {
  const fs::path folder = PathFromUtf8(path).parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  // The failure is not reported here. The later append fails and says why.
  fs::create_directories(folder, ignored);
}

}  // namespace kv218
