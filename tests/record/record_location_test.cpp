// Where the record goes when nobody chose: the user's state folder, a file the settings name,
// or none.
#include <gtest/gtest.h>

#include <filesystem>

#include "ground/utf8_path.h"
#include "record/record_location.h"
#include "testkit/temp_folder.h"

namespace kv218 {
namespace {

namespace fs = std::filesystem;

TEST(RecordLocation, TheSettingsChooseTheDefaultAnotherFileOrNone) {
  // Both folders are made absolute. A relative one, as in the third case, is not taken as a state
  // folder.
  const std::string state = Utf8FromPath(fs::absolute(PathFromUtf8("state")));
  const std::string home = Utf8FromPath(fs::absolute(PathFromUtf8("home")));
  const std::string inState = Utf8FromPath(PathFromUtf8(state) / "kv218tool" / "records.jsonl");
  const std::string inHome =
      Utf8FromPath(PathFromUtf8(home) / ".local" / "state" / "kv218tool" / "records.jsonl");
  // An empty setting takes the default: the state folder, else the home's .local/state. "off" in
  // any case gives no file, while a word merely starting with off is a file name.
  const struct {
    const char* name;
    RecordEnvironment env;
    std::string setting;
    std::string file;
  } cases[] = {
      {"state folder", {state, home}, "", inState},
      {"no state folder: the home's", {"", home}, "", inHome},
      {"a relative state folder does not count", {"relative/state", home}, "", inHome},
      {"neither: no default", {"", ""}, "", ""},
      {"a file named", {state, home}, "/var/log/kv218/runs.jsonl", "/var/log/kv218/runs.jsonl"},
      {"off", {state, home}, "off", ""},
      {"OFF in any case", {state, home}, "Off", ""},
      {"a file called offset", {state, home}, "offset", "offset"},
  };
  // The case name is printed with any failure, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(RecordFileFor(c.setting, c.env), c.file) << c.name;
}

TEST(RecordLocation, TheFolderIsMadeWhenMissing) {
  const testing::TempFolder dir;
  const fs::path file = dir.path() / "a" / "b" / "records.jsonl";
  // Creates every missing folder on the way to the file. Calling it again with the folder present
  // leaves it a folder.
  PrepareRecordFolder(Utf8FromPath(file));
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
  PrepareRecordFolder(Utf8FromPath(file));  // there already: nothing happens
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
}

}  // namespace
}  // namespace kv218
