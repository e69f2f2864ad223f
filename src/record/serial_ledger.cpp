/*
 * Keeps the serial-number ledger, an append-only file of JSON lines with reserved, programmed,
 * void and released events, replayed into numbers_ (each serial's state, host and pid). Every
 * operation takes mutex_ and then the file lock, and CatchUp applies the lines appended since
 * readUpTo_ by any holder. A writing operation then appends its own lines and catches up again, so
 * the memory changes only through the file. SerialNumbering maps indexes to board numbers for a
 * counter or a list. FreeIndexes searches those indexes for ones not held, and LedgerNumbers wraps
 * one port's take-then-settle cycle.
 */
#include "record/serial_ledger.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <utility>

#include "record/json_line.h"
#include "record/record_platform.h"

namespace kv218 {

namespace {

// Only the most recent applied events are kept, for the history Look returns.
constexpr std::size_t kRecentEvents = 64;

// --- one line read -------------------------------------------------------------------------

// A value of a ledger line: a string or an integer.
struct Value {
  // isText tells which of text or integer holds the value.
  bool isText = false;
  std::string text;
  std::int64_t integer = 0;
};

// Returns -1 for a character that is not a hexadecimal digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as 1 to 4 bytes. For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A flat JSON object of strings and integers, the only thing a ledger line is.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // Parses exactly one object, with keys in a map and values that are strings or integers. Nested
  // objects, arrays, true, false, null and fractions all fail in Integer.
  std::optional<std::string> Object(std::map<std::string, Value>& fields) {
    Blank();
    if (!Eat('{')) return "not a JSON object";
    Blank();
    if (Eat('}')) return End();
    for (;;) {
      std::string key;
      if (auto error = String(key)) return error;
      Blank();
      if (!Eat(':')) return "no ':' after a key";
      Blank();
      Value value;
      if (At('"')) {
        value.isText = true;
        if (auto error = String(value.text)) return error;
      } else if (auto error = Integer(value.integer)) {
        return error;
      }
      // A key that appears twice makes the whole line unreadable instead of picking one of its
      // values.
      if (!fields.emplace(std::move(key), std::move(value)).second) return "a key given twice";
      Blank();
      if (Eat('}')) return End();
      if (!Eat(',')) return "no ',' or '}' after a value";
      Blank();
    }
  }

 private:
  std::optional<std::string> End() {
    Blank();
    // Only blanks may follow the closing brace.
    return at_ == text_.size() ? std::nullopt : std::optional<std::string>("text after the object");
  }
  bool At(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool Eat(char c) {
    if (!At(c)) return false;
    ++at_;
    return true;
  }
  void Blank() {
    // '\r' counts as a blank, so a line ending in CRLF still reads. CatchUp has already cut off
    // the '\n'.
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  std::optional<std::string> Hex4(char32_t& code) {
    if (at_ + 4 > text_.size()) return "a \\u escape cut short";
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(text_[at_++]);
      if (digit < 0) return "a \\u escape that is not hexadecimal";
      // e.g. "00e9" builds 0x0, 0x0, 0xE, then 0xE9.
      code = code << 4 | static_cast<char32_t>(digit);
    }
    return std::nullopt;
  }
  std::optional<std::string> String(std::string& out) {
    if (!Eat('"')) return "a key or value that is no string or number";
    for (;;) {
      if (at_ >= text_.size()) return "a string without its closing quote";
      const char c = text_[at_++];
      if (c == '"') return std::nullopt;
      // JSON requires control characters to be escaped, so a raw byte below 0x20 is an error.
      if (static_cast<unsigned char>(c) < 0x20) return "a control character in a string";
      if (c != '\\') {
        // Every other byte, including bytes of UTF-8 sequences, is copied as it is.
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return "a string without its closing quote";
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          char32_t code = 0;
          if (auto error = Hex4(code)) return error;
          if (code >= 0xD800 && code < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
              text_[at_ + 1] == 'u') {
            at_ += 2;
            char32_t low = 0;
            if (auto error = Hex4(low)) return error;
            if (low < 0xDC00 || low >= 0xE000) return "a lone surrogate";
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xD800 && code < 0xE000) {
            return "a lone surrogate";
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return "an unknown escape in a string";
      }
    }
  }
  std::optional<std::string> Integer(std::int64_t& out) {
    const bool negative = Eat('-');
    const std::size_t first = at_;
    std::uint64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      if (value > (std::uint64_t{1} << 62)) return "a number too large";
      value = value * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
    }
    // Reached by a '-' with no digits, or by any value that starts with something other than a
    // quote or a digit.
    if (at_ == first) return "a value that is no string or number";
    out = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsEvent(std::string_view event) {
  return event == "reserved" || event == "programmed" || event == "void" || event == "released";
}

// The line's event; what is wrong with it otherwise.
std::optional<std::string> ReadEvent(std::string_view line, LedgerEvent& event) {
  std::map<std::string, Value> fields;
  LineReader reader(line);
  if (auto error = reader.Object(fields)) return error;
  // Returns false when the key is missing or holds an integer, leaving into untouched.
  auto text = [&fields](const char* key, std::string& into) {
    const auto found = fields.find(key);
    if (found == fields.end() || !found->second.isText) return false;
    into = found->second.text;
    return true;
  };
  if (!text("event", event.event) || !IsEvent(event.event)) {
    return std::string("no event of a ledger (reserved, programmed, void, released)");
  }
  // An empty serial is rejected as if it were missing.
  if (!text("serial", event.serial) || event.serial.empty()) return std::string("no serial");
  // The key must be present but may be empty. EventLine always writes it for these two events.
  if ((event.event == "void" || event.event == "released") && !text("reason", event.reason)) {
    return "a " + event.event + " without its reason";
  }
  // time, host and port are optional. When one is missing or is an integer, this line leaves that
  // field as it was.
  text("time", event.time);
  text("host", event.host);
  text("port", event.port);
  // A pid written as a string is ignored.
  if (const auto pid = fields.find("pid"); pid != fields.end() && !pid->second.isText) {
    event.pid = pid->second.integer;
  }
  return std::nullopt;
}

std::string UtcNow() {
  using namespace std::chrono;
  // Whole seconds in UTC, formatted as YYYY-MM-DDThh:mm:ssZ.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{now - day};
  // Pads to two digits, so 7 gives "07".
  auto two = [](long long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return std::to_string(static_cast<int>(date.year())) + "-" +
         two(static_cast<unsigned>(date.month())) + "-" + two(static_cast<unsigned>(date.day())) +
         "T" + two(time.hours().count()) + ":" + two(time.minutes().count()) + ":" +
         two(static_cast<long long>(time.seconds().count())) + "Z";
}

// The text of a counter's number, "1000"; nothing for a text that is not one as written.
std::optional<std::uint64_t> DecimalOf(std::string_view text) {
  // Only the form TextAt would write is accepted: no sign, no leading zero except in "0" itself,
  // and at most 20 digits, the length of the largest 64-bit value. "007" therefore finds nothing.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
    // A product that wrapped past 2^64 - 1 no longer divides back to value, so such a text gives
    // nothing.
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  return value;
}

}  // namespace

// --- the numbering -------------------------------------------------------------------------

SerialNumbering::SerialNumbering() {
  // The atomic counter gives each numbering made a distinct id, even across threads, and copies
  // keep it. FreeIndexes uses the id to tell when its hint belongs to another numbering.
  static std::atomic<std::uint64_t> made{0};
  id_ = ++made;
}

SerialNumbering SerialNumbering::Counter(std::uint64_t start, std::uint64_t step,
                                         std::uint64_t last, int width, SerialFormat format) {
  SerialNumbering numbering;
  numbering.start_ = start;
  // A step of 0 becomes 1, so Count's division and IndexOf's modulo never divide by zero.
  numbering.step_ = step == 0 ? 1 : step;
  numbering.last_ = last;
  numbering.width_ = width;
  numbering.format_ = format;
  return numbering;
}

SerialNumbering SerialNumbering::List(std::vector<SerialBytes> values) {
  SerialNumbering numbering;
  numbering.list_ = true;
  // The list's width is taken from its first value. An empty list has width 0.
  numbering.width_ = values.empty() ? 0 : values.front().width;
  numbering.values_ = std::move(values);
  for (std::size_t i = 0; i < numbering.values_.size(); ++i) {
    // A value listed twice counts once, at its first place.
    numbering.indexOf_.emplace(SerialBytesText(numbering.values_[i]), i);
  }
  return numbering;
}

std::uint64_t SerialNumbering::Count() const {
  if (list_) return values_.size();
  if (last_ < start_) return 0;
  // e.g. start 1000, step 10, last 1095: span = 95 / 10 = 9, giving a count of 10 (1000 to 1090).
  const std::uint64_t span = (last_ - start_) / step_;
  // When span is the largest 64-bit value, adding 1 would wrap to 0, so the count stops one short.
  return span == ~std::uint64_t{0} ? span : span + 1;
}

BoardNumber SerialNumbering::At(std::uint64_t index) const {
  BoardNumber number;
  if (list_) {
    // index must be below Count. It is not checked here.
    number.bytes = values_[static_cast<std::size_t>(index)];
    number.text = SerialBytesText(number.bytes);
    return number;
  }
  const std::uint64_t value = start_ + index * step_;
  number.bytes = EncodeSerial(value, width_, format_).value_or(SerialBytes{});
  number.text = std::to_string(value);
  number.number = value;
  return number;
}

std::string SerialNumbering::TextAt(std::uint64_t index) const {
  if (list_) return SerialBytesText(values_[static_cast<std::size_t>(index)]);
  // Gives the same text as At without encoding anything, which is what lookups in numbers_ need.
  return std::to_string(start_ + index * step_);
}

std::optional<std::uint64_t> SerialNumbering::IndexOf(std::string_view text) const {
  if (list_) {
    // A listed value is found by its SerialBytesText form.
    const auto found = indexOf_.find(std::string(text));
    if (found == indexOf_.end()) return std::nullopt;
    return found->second;
  }
  const auto value = DecimalOf(text);
  // A counter's text must lie on its grid. With start 1000 and step 10, "1030" gives index 3,
  // while "1035" and "990" give nothing.
  if (!value || *value < start_ || *value > last_ || (*value - start_) % step_ != 0) {
    return std::nullopt;
  }
  return (*value - start_) / step_;
}

std::string CountsText(const LedgerCounts& counts) {
  return std::to_string(counts.programmed) + " programmed, " + std::to_string(counts.voided) +
         " void, " + std::to_string(counts.released) + " released";
}

// --- the ledger ----------------------------------------------------------------------------

SerialLedger::SerialLedger(std::string path)
    : path_(std::move(path)), host_(HostName()), pid_(ThisProcessId()) {}

// Reads the whole ledger and voids this host's orphaned reservations, all under the lock.
std::optional<std::string> SerialLedger::Open() {
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!file_.IsOpen()) {
    // The file stays open between calls. Open, Take and Look open it only when it is not open yet.
    if (auto error = file_.Open(path_)) return "Serial ledger " + *error;
  }
  if (!file_.Lock()) return "Serial ledger " + path_ + " cannot be locked";
  std::optional<std::string> error = CatchUp();
  // Orphans are looked at only after a clean catch-up, because numbers_ would otherwise be
  // incomplete.
  if (!error) error = VoidOrphans();
  file_.Unlock();
  return error;
}

std::optional<std::string> SerialLedger::CatchUp() {
  // Once error_ is set, every later call returns it without reading. Open, Take and Settle then
  // write nothing after the line that could not be read.
  if (!error_.empty()) return error_;
  std::string bytes;
  // readUpTo_ is the byte offset just after the last applied line. After lines of 120 and 95 bytes
  // it is 215, and only bytes from there on are read.
  if (auto error = file_.ReadFrom(readUpTo_, bytes)) return "Serial ledger " + *error;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // lines_ counts the lines applied so far, so number is the 1-based line being read.
    const int number = lines_ + 1;
    if (end == std::string_view::npos) {
      // Every writer appends whole lines under the lock: a line without its end was cut
      // short (a power cut in the middle of a write, or a hand that edited the file).
      error_ = "Serial ledger " + path_ + " line " + std::to_string(number) +
               " is cut short (it has no line end); the ledger is left as it is";
      // readUpTo_ and lines_ stay before the cut line.
      return error_;
    }
    const std::string_view line = rest.substr(0, end);
    LedgerEvent event;
    event.line = number;
    if (auto why = ReadEvent(line, event)) {
      error_ = "Serial ledger " + path_ + " line " + std::to_string(number) + " cannot be read (" +
               *why + "); the ledger is left as it is";
      return error_;
    }
    // A line that is valid JSON but breaks the order of events stops the ledger too.
    if (auto why = Apply(event)) {
      error_ = "Serial ledger " + path_ + " line " + std::to_string(number) + ": " + *why +
               "; the ledger is left as it is";
      return error_;
    }
    rest.remove_prefix(end + 1);
    // Both counters advance only once a line has been applied.
    readUpTo_ += end + 1;
    ++lines_;
  }
  return std::nullopt;
}

std::optional<std::string> SerialLedger::Apply(const LedgerEvent& event) {
  // A reservation needs a serial that is unknown or released. Any other event needs a serial that
  // was reserved at some point, whatever its state now, and moves it to the state that event
  // names.
  auto found = numbers_.find(event.serial);
  if (event.event == "reserved") {
    if (found != numbers_.end() && found->second.state != State::Released) {
      return "serial " + event.serial + " reserved again before it was released";
    }
    numbers_[event.serial] = Number{State::Reserved, event.host, event.pid};
    // outstanding_ holds the serials that are reserved and not yet settled. VoidOrphans walks only
    // these.
    outstanding_.insert(event.serial);
  } else {
    if (found == numbers_.end()) {
      return "a " + event.event + " for serial " + event.serial + ", which was never reserved";
    }
    found->second.state = event.event == "programmed" ? State::Programmed
                          : event.event == "void"     ? State::Void
                                                      : State::Released;
    outstanding_.erase(event.serial);
    if (event.event == "released") {
      // releases_ counts release events, not serials: a number released twice counts twice. A
      // released serial's state may later be overwritten by a new reservation, so the count cannot
      // come from numbers_.
      ++releases_;
      // Released serials are remembered so that FreeIndexes can move its hint back and reuse them.
      releasedSinceHint_.push_back(event.serial);
    }
  }
  recent_.push_back(event);
  // The history is trimmed to its oldest-first window of kRecentEvents events.
  if (recent_.size() > kRecentEvents) recent_.pop_front();
  return std::nullopt;
}

std::string SerialLedger::EventLine(std::string_view event, std::string_view serial,
                                    std::string_view reason, std::string_view port) const {
  JsonLine line;
  line.Text("event", event).Text("serial", serial);
  // void and released always carry the reason key, even empty, because ReadEvent rejects them
  // without it.
  if (!reason.empty() || event == "void" || event == "released") line.Text("reason", reason);
  // host and pid let VoidOrphans on the same host check later whether the reserving process still
  // runs.
  line.Text("time", UtcNow()).Text("host", host_).Integer("pid", pid_);
  if (!port.empty()) line.Text("port", port);
  return line.Finish();
}

std::optional<std::string> SerialLedger::Write(const std::string& lines) {
  // CatchUp then reads back what was just appended and applies it, so the new state comes from the
  // file itself.
  if (auto error = file_.Append(lines)) return "Serial ledger " + *error;
  return CatchUp();
}

std::optional<std::string> SerialLedger::VoidOrphans() {
  std::string lines;
  for (const std::string& serial : outstanding_) {
    const Number& number = numbers_.at(serial);
    // Another machine's processes cannot be looked at: theirs stay reserved.
    if (number.host != host_ || number.pid == pid_ || ProcessRunning(number.pid)) continue;
    lines += EventLine("void", serial, "unknown", "");
  }
  if (lines.empty()) return std::nullopt;
  // All voids go out in one append and are then applied by CatchUp.
  return Write(lines);
}

std::vector<std::uint64_t> SerialLedger::FreeIndexes(const SerialNumbering& numbering,
                                                     std::size_t wanted) {
  // hint_ is the lowest index that might be free. It starts over at 0 when a different numbering
  // asks.
  if (hintFor_ != numbering.id()) {
    hintFor_ = numbering.id();
    hint_ = 0;
  }
  for (const std::string& serial : releasedSinceHint_) {
    const auto index = numbering.IndexOf(serial);
    // A release below the hint moves the hint back, so released numbers are handed out again
    // first.
    if (index && *index < hint_) hint_ = *index;
  }
  releasedSinceHint_.clear();
  std::vector<std::uint64_t> free;
  const std::uint64_t count = numbering.Count();
  bool contiguous = true;  // every index from hint_ up to here is taken
  // e.g. indexes 0 to 4 held, 5 free, 6 held and 7 free, with wanted 2: the hint moves to 5 and
  // free is {5, 7}. Index 6 leaves the hint alone because contiguous is already false.
  for (std::uint64_t index = hint_; index < count && free.size() < wanted; ++index) {
    const auto found = numbers_.find(numbering.TextAt(index));
    // A released serial counts as free, and Apply accepts a new reservation for it.
    if (found != numbers_.end() && found->second.state != State::Released) {
      if (contiguous) hint_ = index + 1;
      continue;
    }
    contiguous = false;
    free.push_back(index);
  }
  return free;
}

LedgerCounts SerialLedger::Counts() const {
  LedgerCounts counts;
  // A released serial adds to none of the state counts. The released count comes from releases_.
  for (const auto& [serial, number] : numbers_) {
    switch (number.state) {
      case State::Reserved:
        ++counts.reserved;
        break;
      case State::Programmed:
        ++counts.programmed;
        break;
      case State::Void:
        ++counts.voided;
        break;
      case State::Released:
        break;
    }
  }
  counts.released = releases_;
  return counts;
}

SerialLedger::Taking SerialLedger::Take(const SerialNumbering& numbering,
                                        const std::vector<std::string>& ports) {
  Taking taking;
  // mutex_ keeps this process's threads apart, and the file lock keeps other holders out. The
  // mutex is always taken first.
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!file_.IsOpen()) {
    if (auto error = file_.Open(path_)) {
      taking.refusal = "Serial ledger " + *error;
      return taking;
    }
  }
  if (!file_.Lock()) {
    taking.refusal = "Serial ledger " + path_ + " cannot be locked";
    return taking;
  }
  std::optional<std::string> error = CatchUp();
  // After voiding, the search works from the state the file now holds.
  if (!error) error = VoidOrphans();
  if (error) {
    file_.Unlock();
    taking.refusal = *error;
    return taking;
  }
  // The lock is still held, so no other holder can reserve an index between finding it and writing
  // it.
  const std::vector<std::uint64_t> free = FreeIndexes(numbering, ports.size());
  // All or nothing: when fewer numbers are free than there are ports, none is reserved.
  if (free.size() < ports.size()) {
    file_.Unlock();
    const std::string last =
        numbering.Count() == 0 ? std::string("none") : numbering.TextAt(numbering.Count() - 1);
    taking.exhausted = true;
    taking.refusal =
        free.empty()
            ? "No serial number left: last " + last + " used (" + CountsText(Counts()) + ")"
            : "No serial number left for " + std::to_string(ports.size()) + " boards: only " +
                  std::to_string(free.size()) + " up to the last, " + last + " (" +
                  CountsText(Counts()) + ")";
    return taking;
  }
  std::string lines;
  // free[i] goes to ports[i], with one reserved line per port, all in a single append.
  for (std::size_t i = 0; i < free.size(); ++i) {
    taking.numbers.push_back(numbering.At(free[i]));
    lines += EventLine("reserved", taking.numbers.back().text, "", ports[i]);
  }
  error = Write(lines);
  file_.Unlock();
  if (error) {
    // A failed write hands out no numbers, only the refusal.
    taking.numbers.clear();
    taking.refusal = *error;
  }
  return taking;
}

std::optional<std::string> SerialLedger::Settle(std::string_view serial, SerialOutcome outcome,
                                                std::string_view reason, std::string_view port) {
  const std::lock_guard<std::mutex> guard(mutex_);
  // Settle does not open the file. It works only after Open, Take or Look has opened it.
  if (!file_.IsOpen()) return "Serial ledger " + path_ + " is not open";
  if (!file_.Lock()) return "Serial ledger " + path_ + " cannot be locked";
  std::optional<std::string> error = CatchUp();
  // Catching up first applies the event against the latest state, after every line other holders
  // wrote.
  if (!error) error = Write(EventLine(SerialOutcomeName(outcome), serial, reason, port));
  file_.Unlock();
  return error;
}

SerialLedger::Summary SerialLedger::Look(const SerialNumbering* numbering, std::size_t lastEvents) {
  Summary summary;
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!file_.IsOpen()) {
    if (auto error = file_.Open(path_)) {
      summary.error = "Serial ledger " + *error;
      return summary;
    }
  }
  if (!file_.Lock()) {
    summary.error = "Serial ledger " + path_ + " cannot be locked";
    return summary;
  }
  const std::optional<std::string> error = CatchUp();
  // The lock is released right after reading. Counts, the next number and the history come from
  // memory, and nothing is written.
  file_.Unlock();
  if (error) {
    summary.error = *error;
    return summary;
  }
  summary.counts = Counts();
  if (numbering != nullptr) {
    // The next number is only a preview: nothing is reserved, and another holder may take it
    // first.
    const auto free = FreeIndexes(*numbering, 1);
    if (!free.empty()) summary.next = numbering->At(free.front());
  }
  // e.g. 64 recent events and lastEvents 10 give from = 54.
  const std::size_t from = recent_.size() > lastEvents ? recent_.size() - lastEvents : 0;
  summary.last.assign(recent_.begin() + static_cast<std::ptrdiff_t>(from), recent_.end());
  return summary;
}

// --- a port's numbers ----------------------------------------------------------------------

std::optional<BoardNumber> LedgerNumbers::Take(std::string& refusal) {
  // A number already held in handed_ is given out without a new reservation, and it moves to
  // taken_ to be settled later.
  if (handed_) {
    BoardNumber number = std::move(*handed_);
    handed_.reset();
    taken_ = number.text;
    return number;
  }
  // This takes one reservation, for this port alone.
  SerialLedger::Taking taking = ledger_.Take(numbering_, {port_});
  if (taking.numbers.empty()) {
    refusal = taking.refusal;
    return std::nullopt;
  }
  taken_ = taking.numbers.front().text;
  return std::move(taking.numbers.front());
}

std::optional<std::string> LedgerNumbers::Settle(SerialOutcome outcome, std::string_view reason) {
  // With nothing taken there is nothing to settle. taken_ is cleared before the call, so a number
  // is settled at most once even when the write fails.
  if (!taken_) return std::nullopt;
  const std::string serial = std::move(*taken_);
  taken_.reset();
  return ledger_.Settle(serial, outcome, reason, port_);
}

std::optional<std::string> LedgerNumbers::ReleaseUnused(std::string_view reason) {
  // Releases a number that was handed over but never taken.
  if (!handed_) return std::nullopt;
  const std::string serial = handed_->text;
  handed_.reset();
  return ledger_.Settle(serial, SerialOutcome::Released, reason, port_);
}

}  // namespace kv218
