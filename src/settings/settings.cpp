/*
 * Reads and writes the Settings struct through IniFile, and derives the texts and paths around it.
 * ReadSettings starts from a default-constructed Settings and takes each key from the file,
 * falling back to that default. It copies the file's refusal reason into NotRead, which
 * SettingsNotReadText later turns into a log line. WriteSettings gathers its keys into one batch
 * and saves them with a single WriteKeys call. The remaining functions format the port's line
 * settings and name, and place the settings file beside the executable.
 */
#include "settings/settings.h"

#include <cctype>
#include <utility>
#include <vector>

#include "ground/platform.h"
#include "ground/shown_text.h"
#include "ground/target_type.h"
#include "settings/ini_file.h"

namespace kv218 {

namespace {
// Compares byte by byte after toupper, so case is ignored. The cast to unsigned char keeps bytes
// above 0x7F from reaching toupper as negative values. Strings of different lengths never match;
// "silence" matches "SILENCE".
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
}  // namespace

Settings ReadSettings(const std::string& path) {
  const IniFile file(path);
  const Settings defaults;
  Settings settings;
  settings.PortPath = file.ReadString(kPortSection, "PORT", defaults.PortPath);
  settings.PortBaud = file.ReadInteger(kPortSection, "BAUD", defaults.PortBaud);
  settings.PortData = file.ReadInteger(kPortSection, "DATA", defaults.PortData);
  settings.PortStop = file.ReadInteger(kPortSection, "STOP", defaults.PortStop);
  settings.PortParity = file.ReadString(kPortSection, "PARITY", defaults.PortParity);
  settings.Com = file.ReadInteger(kIndexSection, "COM", defaults.Com);
  // A TYPE that names no type selects none: the operator chooses, rather than a guess
  // programming boards of one type with another's frames. Only a missing one means the first.
  if (file.ReadString(kIndexSection, "TYPE", "").empty()) {
    // Reached for a missing TYPE, and also for one present with an empty value, since both read
    // back as "".
    settings.Type = defaults.Type;
  } else {
    // kNoTypeChosen is the fallback that ReadInteger returns when the value cannot be taken as a
    // number.
    settings.Type = file.ReadInteger(kIndexSection, "TYPE", kNoTypeChosen);
    // A number that names no selector item, such as TYPE=9 with four items, also becomes
    // kNoTypeChosen rather than an index out of range.
    if (!IsTargetTypeItem(settings.Type)) settings.Type = kNoTypeChosen;
  }
  // An absent FRAMING reads "", which never equals "SILENCE", so the flag keeps its false default.
  settings.SilenceFraming = SameLetters(file.ReadString(kPortSection, "FRAMING", ""), "SILENCE");
  settings.RecordFile = file.ReadString(kRecordSection, "FILE", defaults.RecordFile);
  Settings::SerialKeys& serial = settings.Serial;
  // Each pair ties a key name to the field it fills. The default is "", so a missing key leaves
  // its field empty.
  for (auto [key, value] : {std::pair{"ADDRESS", &serial.Address},
                            {"START", &serial.Start},
                            {"STEP", &serial.Step},
                            {"WIDTH", &serial.Width},
                            {"FORMAT", &serial.Format},
                            {"LAST", &serial.Last},
                            {"LIST", &serial.List},
                            {"LEDGER", &serial.Ledger}}) {
    *value = file.ReadString(kSerialSection, key, "");
  }
  // Read after all the lookups, so the reason reflects the file as a whole.
  settings.NotRead = file.Refusal();
  return settings;
}

std::optional<std::string> WriteSettings(const std::string& path, const Settings& settings,
                                         FileReplacer* replacer) {
  IniFile file(path, replacer);
  // One save for the keys: a settings file rewritten, synced and renamed once per key would
  // cost a sync each and leave files between that are no save at all. A selector with nothing
  // selected leaves its key as it was: "none" is never stored.
  std::vector<IniFile::KeyValue> keys = {{kPortSection, "PORT", settings.PortPath},
                                         {kPortSection, "BAUD", std::to_string(settings.PortBaud)},
                                         {kPortSection, "DATA", std::to_string(settings.PortData)},
                                         {kPortSection, "STOP", std::to_string(settings.PortStop)},
                                         {kPortSection, "PARITY", settings.PortParity}};
  // A negative port index is left out of the batch, so the file keeps whatever COM it already had.
  if (settings.Com >= 0) keys.push_back({kIndexSection, "COM", std::to_string(settings.Com)});
  if (IsTargetTypeItem(settings.Type)) {
    keys.push_back({kIndexSection, "TYPE", std::to_string(settings.Type)});
  }
  // When the write fails, the file's error reason is appended after ": " only when it is
  // non-empty.
  if (file.WriteKeys(keys)) return std::nullopt;
  const std::string& reason = file.LastError();
  return "Unable to write to " + ShownText(path) + (reason.empty() ? "" : ": " + reason);
}

std::string SettingsNotReadText(const std::string& path, const Settings& settings) {
  if (settings.NotRead.empty()) return {};
  return "Settings file " + ShownText(path) + " not read (" + settings.NotRead +
         "); the defaults are used";
}

std::string PortSettingsText(const Settings& settings) {
  return std::to_string(settings.PortBaud) + "," + settings.PortParity + "," +
         std::to_string(settings.PortData) + "," + std::to_string(settings.PortStop);
}

// Only a backslash splits the path. A path without one, such as "/dev/ttyUSB0", comes back whole.
std::string PortNameOf(std::string_view portPath) {
  const auto slash = portPath.rfind('\\');
  return std::string(slash == std::string_view::npos ? portPath : portPath.substr(slash + 1));
}

// A dot counts only when it falls after the last separator. "C:\tools\kv.exe" gives
// "C:\tools\kv.INI", and "/opt/a.b/kv" gives "/opt/a.b/kv.INI".
std::string SettingsPathFor(std::string_view executablePath) {
  const auto nameStart = executablePath.find_last_of("/\\");
  const auto dot = executablePath.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
  return std::string(hasExtension ? executablePath.substr(0, dot) : executablePath) + ".INI";
}

std::string RunningExecutablePath() { return ExecutablePath(); }

}  // namespace kv218
