#pragma once
// Where the record of runs goes when nobody chose: a file in the user's state folder
// ($XDG_STATE_HOME/kv218tool/records.jsonl, by default ~/.local/state/kv218tool/; on Windows
// %LOCALAPPDATA%\kv218tool\records.jsonl), so that every run is recorded unless the settings
// file's [RECORD] FILE names another file or FILE=off turns it off.

#include <string>
#include <string_view>

namespace kv218 {

// FILE=off: no record at all.
inline constexpr std::string_view kRecordOff = "off";

// What the default depends on, injectable for tests.
struct RecordEnvironment {
  std::string
      stateHome;     // $XDG_STATE_HOME, %LOCALAPPDATA% on Windows (only an absolute path counts)
  std::string home;  // $HOME
};

// The running process's environment.
RecordEnvironment SystemRecordEnvironment();

// The default record's path; empty when the environment names no folder for it.
std::string DefaultRecordPath(const RecordEnvironment& env);

// The record a run appends to for the settings' FILE value: the default for an empty one,
// none (empty) for "off" in any case, else the file named.
std::string RecordFileFor(std::string_view setting, const RecordEnvironment& env);

// Creates the folder path needs when it is missing; a folder that cannot be made leaves the
// append to fail and say why.
void PrepareRecordFolder(const std::string& path);

}  // namespace kv218
