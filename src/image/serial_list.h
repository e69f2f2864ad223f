#pragma once
// A list of board numbers given one by one: a text file with one value a line as hex bytes,
// "00:1B:C5:0A:00:01", "00-1B-C5-0A-00-01" or "001BC50A0001". Blank lines and '#' comments
// are skipped; every value has the same width (1..16 bytes). The values are used in the
// file's order, each once.

#include <string>
#include <string_view>
#include <vector>

#include "image/serial_field.h"

namespace kv218 {

struct SerialList {
  std::vector<SerialBytes> values;  // in the file's order
  std::string error;                // why the list was refused; empty when it was read
  int width() const { return values.empty() ? 0 : values.front().width; }
};

// The values of the list's text; path names the file in the messages ("Serial list
// macs.txt line 4: ...").
SerialList ParseSerialList(std::string_view text, const std::string& path);
// The file at path read and parsed; a file that cannot be read is refused with its reason.
SerialList ReadSerialList(const std::string& path);

}  // namespace kv218
