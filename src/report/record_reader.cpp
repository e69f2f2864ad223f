/*
 * Turns JSON record lines into RunLine fields, cuts a stream into lines for that, and converts the
 * record's times to milliseconds. ReadLines fills one fixed buffer, hands each complete line to a
 * callback as a view, and carries an unfinished tail to the next read. ReadRunLine walks one
 * line's top-level object with a Cursor, matches known keys by their length and then their text,
 * and passes every other value over with SkipValue. Texts stay views into the line unless they
 * hold escapes; ReadString writes those unescaped into the caller's scratch. InstantOf and
 * LocalInstantOf turn record times and typed times into milliseconds since 1970 UTC.
 */
#include "report/record_reader.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

namespace kv218 {
namespace {

// A record line is a few hundred bytes; a HEX path or a failed line may make it longer.
constexpr std::size_t kLineBuffer = 1 << 20;

// The unread part of a line, from p up to end; every reader here moves p past what it consumed and
// tests p against end before it looks at a byte.
struct Cursor {
  const char* p;
  const char* end;

  void SkipBlanks() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  }
  // Skips blanks, then consumes c when it is next; on false the blanks stay skipped and p rests on
  // the other character.
  bool Take(char c) {
    SkipBlanks();
    if (p < end && *p == c) {
      ++p;
      return true;
    }
    return false;
  }
};

// -1 marks a character that is no hex digit, so callers test for below zero.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly four hex digits at p, most significant first: "00e9" gives 14*16+9 = 233. It
// returns false when fewer than four bytes remain or one is no digit, and value may then be partly
// built.
bool ReadHex4(const char* p, const char* end, std::uint32_t& value) {
  if (end - p < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexValue(p[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

// Encodes code as UTF-8 in one to four bytes chosen by its range; 233 is below 0x800, so it gives
// 0xC0|3 = 0xC3 and then 0x80|41 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A string literal at the cursor (its opening quote next). Without escapes the text is a view
// of the line; with them it is unescaped into scratch, whose room was reserved for the whole
// line, so views into it stay valid.
bool ReadString(Cursor& c, std::string_view& text, std::string& scratch) {
  // Not at a quote means no string here, and the cursor is left where it was.
  if (c.p >= c.end || *c.p != '"') return false;
  const char* begin = ++c.p;
  // When there is no backslash before it, the first quote after the opening one ends the string;
  // this is the fast path for most texts.
  const auto* quote = static_cast<const char*>(std::memchr(begin, '"', c.end - begin));
  if (quote == nullptr) return false;
  // The search for a backslash stops at that quote. An escaped quote has a backslash just before
  // it, so the search finds it, and the slow path below finds the real end.
  const auto* escape = static_cast<const char*>(std::memchr(begin, '\\', quote - begin));
  if (escape == nullptr) {
    text = std::string_view(begin, static_cast<std::size_t>(quote - begin));
    c.p = quote + 1;
    return true;
  }
  // from marks where this text begins in scratch, because earlier texts of the same line are
  // already there and their views must not move.
  const std::size_t from = scratch.size();
  // The part before the first escape is copied unchanged.
  scratch.append(begin, escape);
  const char* p = escape;
  while (true) {
    // Running out of line before the closing quote means the line was cut short.
    if (p >= c.end) return false;
    const char ch = *p;
    if (ch == '"') break;
    if (ch != '\\') {
      scratch.push_back(ch);
      ++p;
      continue;
    }
    // A backslash as the line's last byte has nothing left to escape.
    if (++p >= c.end) return false;
    switch (*p++) {
      case '"':
        scratch.push_back('"');
        break;
      case '\\':
        scratch.push_back('\\');
        break;
      case '/':
        scratch.push_back('/');
        break;
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        std::uint32_t code = 0;
        if (!ReadHex4(p, c.end, code)) return false;
        p += 4;
        if (code >= 0xD800 && code < 0xDC00 && c.end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
          std::uint32_t low = 0;
          if (ReadHex4(p + 2, c.end, low) && low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
          }
        }
        // Either half standing alone becomes U+FFFD, so a surrogate is never encoded as UTF-8.
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // a lone half
        AppendUtf8(scratch, code);
        break;
      }
      // Any other letter after a backslash makes the line unreadable.
      default:
        return false;
    }
  }
  // Here p rests on the closing quote.
  c.p = p + 1;
  text = std::string_view(scratch).substr(from);
  return true;
}

// Only the word's own bytes are compared, and consumed on a match; what follows them is left to
// the caller.
bool Literal(Cursor& c, std::string_view word) {
  if (static_cast<std::size_t>(c.end - c.p) < word.size() ||
      std::memcmp(c.p, word.data(), word.size()) != 0) {
    return false;
  }
  c.p += word.size();
  return true;
}

// Characters that may appear in a JSON number; their order is not checked here.
bool IsNumberChar(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E';
}

// Takes the longest run of number characters; an empty view means no number starts at the cursor.
std::string_view NumberText(Cursor& c) {
  const char* begin = c.p;
  while (c.p < c.end && IsNumberChar(*c.p)) ++c.p;
  return std::string_view(begin, static_cast<std::size_t>(c.p - begin));
}

// Passes over any value, nested ones included.
bool SkipValue(Cursor& c, std::string& scratch, int depth = 0) {
  c.SkipBlanks();
  // Nesting deeper than 64 levels counts as unreadable, which bounds the recursion.
  if (c.p >= c.end || depth > 64) return false;
  switch (*c.p) {
    case '"': {
      std::string_view ignored;
      // A skipped string's unescaped text is dropped again, so scratch grows only by texts that
      // are kept.
      const std::size_t kept = scratch.size();
      const bool ok = ReadString(c, ignored, scratch);
      scratch.resize(kept);
      return ok;
    }
    case '{':
    case '[': {
      const char close = *c.p == '{' ? '}' : ']';
      const bool object = close == '}';
      ++c.p;
      // An empty object or array.
      if (c.Take(close)) return true;
      // Reads each member: in an object a key string and a colon come first, then the value one
      // level deeper, and a comma leads to the next member.
      do {
        if (object) {
          c.SkipBlanks();
          std::string_view key;
          const std::size_t kept = scratch.size();
          if (!ReadString(c, key, scratch)) return false;
          scratch.resize(kept);
          if (!c.Take(':')) return false;
        }
        if (!SkipValue(c, scratch, depth + 1)) return false;
      } while (c.Take(','));
      // Only the closing bracket may follow the last member. A trailing comma has already failed
      // above, because another member was then expected.
      return c.Take(close);
    }
    case 't':
      return Literal(c, "true");
    case 'f':
      return Literal(c, "false");
    case 'n':
      return Literal(c, "null");
    // Anything else must start a number; an empty run, as at a closing bracket or a stray letter,
    // fails.
    default:
      return !NumberText(c).empty();
  }
}

// A string value, or null (empty text).
bool ReadTextOrNull(Cursor& c, std::string_view& text, std::string& scratch) {
  c.SkipBlanks();
  // An n means null: text is cleared before Literal checks the rest of the word.
  if (c.p < c.end && *c.p == 'n') {
    text = {};
    return Literal(c, "null");
  }
  return ReadString(c, text, scratch);
}

// An object whose one text field named inner is wanted; null or another value leaves it empty.
bool ReadInnerText(Cursor& c, std::string_view inner, std::string_view& text,
                   std::string& scratch) {
  c.SkipBlanks();
  if (c.p >= c.end) return false;
  if (*c.p == '"') return ReadString(c, text, scratch);  // a plain text counts as well
  // Any other value, such as a number or an array, is passed over and text keeps what it had.
  if (*c.p != '{') return SkipValue(c, scratch);
  ++c.p;
  if (c.Take('}')) return true;
  do {
    c.SkipBlanks();
    std::string_view key;
    if (!ReadString(c, key, scratch) || !c.Take(':')) return false;
    c.SkipBlanks();
    // Only a string or null under the inner key is read; any other kind there is skipped like
    // every other member. If the key appears twice, the last one wins.
    if (key == inner && c.p < c.end && (*c.p == '"' || *c.p == 'n')) {
      if (!ReadTextOrNull(c, text, scratch)) return false;
    } else if (!SkipValue(c, scratch)) {
      return false;
    }
  } while (c.Take(','));
  return c.Take('}');
}

// Reads a number into value; it is used with double and int64_t. value is reset first, so null, a
// non-number and a number that does not convert all leave it empty.
template <typename Number>
bool ReadNumberOrNull(Cursor& c, std::optional<Number>& value, std::string& scratch) {
  c.SkipBlanks();
  value.reset();
  if (c.p < c.end && *c.p == 'n') return Literal(c, "null");
  const std::string_view text = NumberText(c);
  // A value of another kind (a text where a number was meant) is passed over.
  if (text.empty()) return SkipValue(c, scratch);
  Number number{};
  // from_chars must consume the whole run. For an integer, "1e3" stops at the e, and a count
  // beyond the type's range reports an error; both leave value empty while the line still reads.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number of another kind (a fraction where a count was meant) is left out, not fatal.
  if (error == std::errc() && end == text.data() + text.size()) value = number;
  return true;
}

}  // namespace

// Resets run and scratch and reads the top-level object key by key. A text field is chosen through
// the text pointer and read after the switch; serial, first_difference, simulated and the two
// numbers are read inside the switch. The line is true only when the object closes with nothing
// but blanks after it and result was present as a non-empty text. If a key appears twice, its last
// value wins.
bool ReadRunLine(std::string_view line, RunLine& run, std::string& scratch) {
  run = RunLine{};
  scratch.clear();
  // Reserving the line's size keeps scratch from reallocating while views into it are handed out;
  // the unescaped texts together never need more.
  scratch.reserve(line.size());
  Cursor c{line.data(), line.data() + line.size()};
  if (!c.Take('{')) return false;
  bool haveResult = false;
  // The empty object {} reads, but it has no result, so the function returns false at the end.
  if (!c.Take('}')) {
    do {
      c.SkipBlanks();
      std::string_view key;
      // Keys with escapes are unescaped into scratch as well, and they match only by their
      // unescaped text.
      if (!ReadString(c, key, scratch) || !c.Take(':')) return false;
      c.SkipBlanks();
      bool ok = true;
      std::string_view* text = nullptr;
      switch (key.size()) {
        case 3:
          if (key == "end") text = &run.end;
          break;
        case 4:
          if (key == "port")
            text = &run.port;
          else if (key == "host")
            text = &run.host;
          break;
        case 5:
          if (key == "start") text = &run.start;
          break;
        case 6:
          if (key == "result") {
            text = &run.result;
            haveResult = true;
          } else if (key == "reason") {
            text = &run.reason;
          } else if (key == "serial") {
            ok = ReadInnerText(c, "value", run.serial, scratch);
            // An emptied key tells the code after the switch that the value has already been read.
            key = {};
          }
          break;
        case 8:
          if (key == "hex_file") text = &run.hexFile;
          break;
        case 9:
          if (key == "operation")
            text = &run.operation;
          else if (key == "simulated") {
            // Only a value starting with t sets simulated; false, null or any other value leaves
            // it false, and SkipValue then moves past the value.
            run.simulated = c.p < c.end && *c.p == 't';
            ok = SkipValue(c, scratch);
            key = {};
          }
          break;
        case 10:
          if (key == "hex_sha256")
            text = &run.hexSha256;
          else if (key == "duration_s") {
            ok = ReadNumberOrNull(c, run.durationSeconds, scratch);
            key = {};
          }
          break;
        case 11:
          if (key == "failed_step")
            text = &run.failedStep;
          else if (key == "failed_line")
            text = &run.failedLine;
          break;
        case 13:
          if (key == "erase_counter") {
            ok = ReadNumberOrNull(c, run.eraseCounter, scratch);
            key = {};
          }
          break;
        case 16:
          if (key == "first_difference") {
            ok = ReadInnerText(c, "address", run.differenceAddress, scratch);
            key = {};
          }
          break;
        default:
          break;
      }
      if (text != nullptr) {
        // A field of another kind than the record writes (a number for a text) is left out.
        if (c.p < c.end && (*c.p == '"' || *c.p == 'n')) {
          ok = ReadTextOrNull(c, *text, scratch);
        } else {
          *text = {};
          ok = SkipValue(c, scratch);
        }
      } else if (!key.empty()) {
        ok = SkipValue(c, scratch);
      }
      if (!ok) return false;
    } while (c.Take(','));
    // The object must close right after its last member.
    if (!c.Take('}')) return false;
  }
  c.SkipBlanks();
  // Anything but blanks after the object, such as a second object, makes the line unreadable; so
  // does a result that is missing, null or an empty text.
  return c.p == c.end && haveResult && !run.result.empty();
}

namespace {

// Reads count decimal digits of text, starting at at, into value. It returns false when they run
// past the end or one is no digit; Digits("2026-12", 0, 4, y) sets y to 2026.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years count from March, so the leap day falls last; January and February belong to the year
  // before.
  y -= m <= 2;
  // era is the 400-year cycle of 146097 days that the year falls in, rounded toward minus infinity
  // for years before 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<std::int64_t>(y - era * 400);
  // doy is the day counted from March 1; (153*m' + 2)/5 gives the days of the months before, 0 for
  // March, 306 for January and 337 for February.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 = 719468,
  // so that date yields 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::int64_t> InstantOf(std::string_view iso) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The fixed shape is YYYY-MM-DD, a T or a blank, then hh:mm:ss, 19 bytes at least. Digits checks
  // its own bounds, so the year may be read before the size test.
  if (!Digits(iso, 0, 4, year) || iso.size() < 19 || iso[4] != '-' || !Digits(iso, 5, 2, month) ||
      iso[7] != '-' || !Digits(iso, 8, 2, day) || (iso[10] != 'T' && iso[10] != ' ') ||
      !Digits(iso, 11, 2, hour) || iso[13] != ':' || !Digits(iso, 14, 2, minute) ||
      iso[16] != ':' || !Digits(iso, 17, 2, second)) {
    return std::nullopt;
  }
  // Only ranges are checked; a second of 60 is let through and counts as second 0 of the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::size_t at = 19;
  int millis = 0;
  // Fraction digits are scaled to milliseconds: .1 gives 100 and .123 gives 123; a fourth digit
  // and beyond add nothing, as scale has reached 0.
  if (at < iso.size() && iso[at] == '.') {
    ++at;
    int scale = 100;
    while (at < iso.size() && iso[at] >= '0' && iso[at] <= '9') {
      millis += (iso[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
  }
  std::int64_t offsetMinutes = 0;
  // An offset is +hh:mm or -hh:mm; whatever follows it, or follows the seconds when there is no
  // offset, is not looked at.
  if (at < iso.size() && (iso[at] == '+' || iso[at] == '-')) {
    int oh = 0, om = 0;
    if (!Digits(iso, at + 1, 2, oh) || at + 3 >= iso.size() || iso[at + 3] != ':' ||
        !Digits(iso, at + 4, 2, om)) {
      return std::nullopt;
    }
    offsetMinutes = (oh * 60 + om) * (iso[at] == '-' ? -1 : 1);
  }
  // The offset is subtracted to reach UTC, so 14:05:09+01:00 becomes 13:05:09. For example,
  // 1970-01-02T00:00:00.5 gives 86400*1000 + 500 = 86400500.
  const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
                               second - offsetMinutes * 60;
  return seconds * 1000 + millis;
}

std::optional<std::int64_t> LocalInstantOf(std::string_view text) {
  std::string full(text);
  // A date alone gets midnight and hh:mm gets :00, so all three typed forms reach 19 bytes. Any
  // other length, such as a time with an offset or a fraction, is refused.
  if (full.size() == 10) full += "T00:00:00";
  if (full.size() == 16) full += ":00";
  if (full.size() != 19) return std::nullopt;
  // The fields checked as a UTC time first, then read as local time.
  if (!InstantOf(full)) return std::nullopt;
  std::tm fields{};
  // By now these fields are checked digits, so stoi reads them without throwing.
  fields.tm_year = std::stoi(full.substr(0, 4)) - 1900;
  fields.tm_mon = std::stoi(full.substr(5, 2)) - 1;
  fields.tm_mday = std::stoi(full.substr(8, 2));
  fields.tm_hour = std::stoi(full.substr(11, 2));
  fields.tm_min = std::stoi(full.substr(14, 2));
  fields.tm_sec = std::stoi(full.substr(17, 2));
  fields.tm_isdst = -1;  // the machine's rule for that day
  // mktime reads the fields in the machine's time zone and returns -1 when it cannot represent the
  // time.
  const std::time_t when = std::mktime(&fields);
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  // Whole seconds only, since typed times carry no fraction.
  return static_cast<std::int64_t>(when) * 1000;
}

// Keeps one buffer of kLineBuffer bytes. Each fill goes after the held tail of an unfinished line,
// complete lines go to onLine as views into the buffer, and the tail moves to the front for the
// next read. A view holds only during its call, because the next read overwrites the buffer.
std::string ReadLines(std::FILE* stream, const std::function<void(const StreamLine&)>& onLine) {
  std::vector<char> buffer(kLineBuffer);
  std::size_t held = 0;       // bytes of an unfinished line at the buffer's start
  bool skippingLong = false;  // inside a line already passed on as too long
  while (true) {
    // Reads into the room after the held bytes; at the end of the stream or on an error, got is 0.
    const std::size_t got = std::fread(buffer.data() + held, 1, buffer.size() - held, stream);
    const std::size_t filled = held + got;
    const char* p = buffer.data();
    const char* end = buffer.data() + filled;
    while (p < end) {
      const auto* feed = static_cast<const char*>(std::memchr(p, '\n', end - p));
      // No line feed is left, so the rest is an unfinished line.
      if (feed == nullptr) break;
      if (!skippingLong) onLine({std::string_view(p, static_cast<std::size_t>(feed - p))});
      // The line feed that ends a too-long line also ends the skipping; that line's tail is never
      // passed on.
      skippingLong = false;
      p = feed + 1;
    }
    held = static_cast<std::size_t>(end - p);
    // got of 0 ends reading. A held tail is the stream's last line, marked last, and the error
    // text comes from errno when ferror reports an error.
    if (got == 0) {
      const bool failed = std::ferror(stream) != 0;
      if (held > 0 && !skippingLong) onLine({std::string_view(p, held), true});
      return failed ? std::string(std::strerror(errno)) : std::string();
    }
    // held equals the buffer size only when a whole fill had no line feed. For example, a line of
    // 2.5 MiB gives one tooLong call with its first MiB, the next MiB is dropped, and the line
    // feed after the last half ends the skipping.
    if (held == buffer.size()) {
      // A line as long as the whole buffer: no record line is; passed on as one that does
      // not read, and the rest of it up to its line feed passed over.
      if (!skippingLong) onLine({std::string_view(p, held), false, true});
      skippingLong = true;
      held = 0;
    } else if (p != buffer.data() && held > 0) {
      std::memmove(buffer.data(), p, held);
    }
  }
}

}  // namespace kv218
