/*
 * Reads a text file of hex values, one per line, into a SerialList of equal-width byte values.
 * ReadSerialList reads the file with a size cap and hands the text to ParseSerialList, which cuts
 * comments, trims each line and parses it with ParseValue. The first bad or differently wide line
 * stops the parse, so a list either holds every value or none and carries an error.
 */
#include "image/serial_list.h"

#include <cstddef>

#include "ground/regular_file.h"

namespace kv218 {

namespace {

// A list of a million MAC addresses is under 20 MB.
constexpr std::size_t kMaxListBytes = 64u << 20;

// Any character that is not a hex digit gives -1, which ParseValue treats as not hex.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// '\n' is left out because lines are already split on it.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
  return line;
}

// The bytes of one value; false when the text is not hex bytes (two digits each, all joined
// by the same separator, ':' or '-', or by none).
bool ParseValue(std::string_view text, SerialBytes& value, bool& tooWide) {
  value = SerialBytes{};
  tooWide = false;
  char separator = 0;
  // The separator is taken from the third character: "00:1B" uses ':', "001B" uses none, and a
  // later different separator fails at the check below.
  if (text.size() > 2 && (text[2] == ':' || text[2] == '-')) separator = text[2];
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 2 > text.size()) return false;
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // A 17th byte marks the value too wide rather than merely not hex, so the message can say so.
    if (value.width == kMaxSerialWidth) {
      tooWide = true;
      return false;
    }
    value.bytes[static_cast<std::size_t>(value.width++)] =
        static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
    if (i == text.size()) break;
    if (separator != 0) {
      // A trailing separator, as in "00:1B:", is refused.
      if (text[i] != separator || i + 1 == text.size()) return false;
      ++i;
    }
  }
  return value.width > 0;
}

}  // namespace

SerialList ParseSerialList(std::string_view text, const std::string& path) {
  SerialList list;
  const std::string name = "Serial list " + path;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line and its newline are removed; a final line without a newline takes the rest of the
    // text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every line is counted, blank and comment lines included, so the messages give the file's own
    // line numbers.
    ++number;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trimmed(line);
    if (line.empty()) continue;
    SerialBytes value;
    bool tooWide = false;
    if (!ParseValue(line, value, tooWide)) {
      list.error = name + " line " + std::to_string(number) +
                   (tooWide ? ": more than 16 bytes" : ": not hex bytes: " + std::string(line));
      // Values already read are dropped, so a refused list never hands out part of its numbers.
      list.values.clear();
      return list;
    }
    // The first value sets the width every later line must match.
    if (!list.values.empty() && value.width != list.width()) {
      list.error = name + " line " + std::to_string(number) + ": " + std::to_string(value.width) +
                   " bytes where the lines before have " + std::to_string(list.width());
      list.values.clear();
      return list;
    }
    list.values.push_back(value);
  }
  if (list.values.empty()) list.error = name + " holds no value";
  return list;
}

SerialList ReadSerialList(const std::string& path) {
  // The text is read up to kMaxListBytes, 64 MB.
  FileRead read = ReadRegularFile(path, kMaxListBytes);
  if (!read.ok()) {
    SerialList list;
    list.error = "Cannot read serial list " + path;
    return list;
  }
  return ParseSerialList(read.text, path);
}

}  // namespace kv218
