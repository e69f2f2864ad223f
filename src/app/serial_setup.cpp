/*
 * Turns the serial keys, taken from the settings file or the command line, into a SerialSetup.
 * Prepare checks the address, the width and either a counter (start, step, last, format) or a list
 * file, then gives either one fixed number to check for a verify or an opened ledger. AddPort is
 * then called once per port, and each port gets a plan whose numbers come from its own object.
 * HandOut takes one ledger number per added port in a single call, in the order the ports were
 * added. Every port's Watched sets the setup's shared refused flag when it cannot take a number.
 */
#include "app/serial_setup.h"

#include <filesystem>
#include <tuple>
#include <utility>

#include "ground/utf8_path.h"
#include "image/serial_list.h"

namespace kv218 {

namespace {

// A path of the settings file, against the settings file's folder when relative.
std::string FromSettings(const std::string& path, const std::string& settingsPath) {
  // An empty key stays empty, so a missing LEDGER or LIST is not turned into the settings folder.
  if (path.empty()) return path;
  const std::filesystem::path given = PathFromUtf8(path);
  if (given.is_absolute()) return path;
  // For example, a settings file in folder A and a LEDGER of "ledger.csv" give A's ledger.csv.
  return Utf8FromPath(PathFromUtf8(settingsPath).parent_path() / given);
}

// A key by the name its source gives it: "[SERIAL] START" or "--serial-start".
std::string Name(const SerialKeys& keys, const char* option, const char* key) {
  return keys.fromSettings ? "[SERIAL] " + std::string(key) : "--" + std::string(option);
}

}  // namespace

// Only the ledger and list paths are resolved against the settings file. fromSettings is true, so
// messages name the [SERIAL] keys.
SerialKeys SerialKeysOf(const Settings& settings, const std::string& settingsPath) {
  const Settings::SerialKeys& s = settings.Serial;
  return {s.Address, FromSettings(s.Ledger, settingsPath), s.Start, s.Step, s.Width, s.Format,
          s.Last,    FromSettings(s.List, settingsPath),   true};
}

// Accepts plain decimal, or hex after "0x" or "0X". "0x" alone is too short for the hex branch and
// fails on the 'x'. Empty text, signs and spaces give nothing.
std::optional<std::uint64_t> ParseSerialNumber(const std::string& text) {
  std::string_view digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    const std::uint64_t next =
        value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if ((next - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base) != value) {
      return std::nullopt;  // past 2^64 - 1
    }
    value = next;
  }
  return value;
}

// It passes Take and Settle through to its LedgerNumbers. refused_ refers to the setup's member,
// so the setup must outlive the plans handed out.
class SerialSetup::Watched final : public BoardNumbers {
 public:
  Watched(SerialLedger& ledger, const SerialNumbering& numbering, const std::string& port,
          bool& refused)
      : numbers(ledger, numbering, port), refused_(refused) {}
  std::optional<BoardNumber> Take(std::string& refusal) override {
    std::optional<BoardNumber> number = numbers.Take(refusal);
    if (!number) refused_ = true;
    return number;
  }
  std::optional<std::string> Settle(SerialOutcome outcome, std::string_view reason) override {
    return numbers.Settle(outcome, reason);
  }

  LedgerNumbers numbers;

 private:
  bool& refused_;
};

std::unique_ptr<SerialSetup> SerialSetup::Prepare(const SerialKeys& keys, const std::string& named,
                                                  TargetType type, SerialUse use,
                                                  std::string& error) {
  // Without an address there are no serials. Prepare returns nullptr and leaves error as it was.
  if (keys.address.empty()) return nullptr;
  // Store is refused before any other key is looked at.
  if (use == SerialUse::Store) {
    error =
        "No serial numbers with store: the KV-218's stand-alone runs write the stored "
        "image, the same bytes, to every board" +
        std::string(keys.fromSettings ? " (the settings file has [SERIAL] ADDRESS)" : "");
    return nullptr;
  }

  auto setup = std::make_unique<SerialSetup>();
  const auto address = ParseSerialNumber(keys.address);
  // The address must fit in 32 bits: "0x100000000" is refused.
  if (!address || *address > 0xFFFFFFFFu) {
    error = Name(keys, "serial-address", "ADDRESS") + ": not an address: " + keys.address;
    return nullptr;
  }
  setup->address_ = static_cast<std::int64_t>(*address);

  // An empty key gives its fallback. A bad key writes its message into error and gives nothing.
  auto number = [&](const std::string& text, const char* option, const char* key,
                    std::uint64_t fallback) -> std::optional<std::uint64_t> {
    if (text.empty()) return fallback;
    const auto parsed = ParseSerialNumber(text);
    if (!parsed) error = Name(keys, option, key) + ": not a number: " + text;
    return parsed;
  };
  std::optional<SerialList> list;
  // In list mode START, STEP, LAST and FORMAT must all be empty. WIDTH may be given only if it
  // equals the list's width: "4" with a list of 2-byte values is refused, and so is a WIDTH that
  // does not parse.
  if (!keys.list.empty()) {
    for (const auto& [text, option, key] : {std::tuple{&keys.start, "serial-start", "START"},
                                            {&keys.step, "serial-step", "STEP"},
                                            {&keys.last, "serial-last", "LAST"},
                                            {&keys.format, "serial-format", "FORMAT"}}) {
      if (!text->empty()) {
        error = Name(keys, option, key) +
                " does not go with a list: its values are used as "
                "they are";
        return nullptr;
      }
    }
    list = ReadSerialList(keys.list);
    if (!list->error.empty()) {
      error = list->error;
      return nullptr;
    }
    setup->format_ = "list";
    setup->width_ = list->width();
    if (!keys.width.empty() && ParseSerialNumber(keys.width) != std::uint64_t(list->width())) {
      error = Name(keys, "serial-width", "WIDTH") + " is " + keys.width +
              " but the list's values are " + std::to_string(list->width()) + " bytes";
      return nullptr;
    }
  } else {
    // The counter defaults are width 4, format "le", start 1, step 1, and last the largest number
    // that the width and format hold. Width and format are therefore settled before last.
    const auto width = number(keys.width, "serial-width", "WIDTH", 4);
    if (!width) return nullptr;
    if (*width < 1 || *width > kMaxSerialWidth) {
      error = "A serial number is 1 to 16 bytes wide, not " + keys.width;
      return nullptr;
    }
    setup->width_ = static_cast<int>(*width);
    const std::string formatName = keys.format.empty() ? "le" : keys.format;
    const auto format = SerialFormatNamed(formatName);
    if (!format) {
      error = Name(keys, "serial-format", "FORMAT") + ": le, be, bcd or ascii, not " + formatName;
      return nullptr;
    }
    setup->format_ = formatName;
    const auto start = number(keys.start, "serial-start", "START", 1);
    const auto step = number(keys.step, "serial-step", "STEP", 1);
    const auto last =
        number(keys.last, "serial-last", "LAST", LargestSerial(setup->width_, *format));
    // number() overwrites error each time, so when several keys are bad the message names the last
    // of START, STEP and LAST that failed.
    if (!start || !step || !last) return nullptr;
    if (auto refusal = SerialCounterRefusal(*start, *step, *last, setup->width_, *format)) {
      error = *refusal;
      return nullptr;
    }
    setup->numbering_ = SerialNumbering::Counter(*start, *step, *last, setup->width_, *format);
  }
  // The field check against the target type covers both the list and the counter modes.
  if (auto refusal = SerialFieldRefusal(setup->address_, setup->width_, type)) {
    error = *refusal;
    return nullptr;
  }

  // A verify uses no ledger and checks one fixed number. In list mode it is given as hex bytes of
  // the list's width, and in counter mode it is encoded in the counter's format.
  if (use == SerialUse::Verify) {
    if (named.empty()) {
      error = "verify with serial numbers needs --serial-value: the number the board carries";
      return nullptr;
    }
    BoardNumber checked;
    if (list) {
      const SerialList one = ParseSerialList(named, "--serial-value");
      if (!one.error.empty() || one.width() != setup->width_) {
        error = "--serial-value: not " + std::to_string(setup->width_) + " hex bytes: " + named;
        return nullptr;
      }
      checked.bytes = one.values.front();
      checked.text = SerialBytesText(checked.bytes);
    } else {
      const auto value = ParseSerialNumber(named);
      const auto format = SerialFormatNamed(setup->format_);
      const auto bytes = value ? EncodeSerial(*value, setup->width_, *format) : std::nullopt;
      if (!bytes) {
        error = "--serial-value: " + named + " is no number that fits " +
                std::to_string(setup->width_) + " bytes in format " + setup->format_;
        return nullptr;
      }
      // The text is decimal even when the number was given in hex: "0x3E8" becomes "1000".
      checked = BoardNumber{*bytes, std::to_string(*value), *value};
    }
    setup->checked_ = std::move(checked);
    return setup;
  }

  // The list's values become the numbering only on the ledger path. A verify has returned by now
  // with checked_ set, which AddPort uses instead.
  if (list) setup->numbering_ = SerialNumbering::List(std::move(list->values));
  if (keys.ledger.empty()) {
    error = keys.fromSettings
                ? std::string("[SERIAL] needs LEDGER: the file that gives out the numbers")
                : std::string("--serial-address needs --ledger FILE");
    return nullptr;
  }
  // Open gives a message on failure and nothing on success.
  setup->ledger_ = std::make_unique<SerialLedger>(keys.ledger);
  if (auto opened = setup->ledger_->Open()) {
    error = *opened;
    return nullptr;
  }
  return setup;
}

// The plan points into its own entry, and entries are held by unique_ptr, so the returned pointer
// stays valid as ports_ grows.
const SerialPlan* SerialSetup::AddPort(const std::string& port) {
  auto entry = std::make_unique<Port>();
  entry->name = port;
  if (checked_) {
    // In a verify every port checks the same number.
    entry->numbers = std::make_unique<CheckedNumber>(*checked_);
  } else {
    entry->numbers = std::make_unique<Watched>(*ledger_, *numbering_, port, refused_);
  }
  entry->plan = SerialPlan{address_, width_, format_, entry->numbers.get()};
  ports_.push_back(std::move(entry));
  return &ports_.back()->plan;
}

bool SerialSetup::HandOut(std::string& refusal) {
  // Without a ledger (a verify) there is nothing to hand out.
  if (!ledger_) return true;
  std::vector<std::string> names;
  for (const auto& port : ports_) names.push_back(port->name);
  SerialLedger::Taking taking = ledger_->Take(*numbering_, names);
  // It is all or nothing: if the ledger gives fewer numbers than there are ports, none is handed
  // and its refusal is returned.
  if (taking.numbers.size() != ports_.size()) {
    refusal = taking.refusal;
    return false;
  }
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    // checked_ and ledger_ are set on separate paths of Prepare, so with a ledger every entry is a
    // Watched.
    static_cast<Watched&>(*ports_[i]->numbers).numbers.Hand(std::move(taking.numbers[i]));
  }
  return true;
}

void SerialSetup::ReleaseUnused(std::size_t port, const std::string& reason) {
  // Without a ledger, or with a port index past the ports added, it does nothing.
  if (!ledger_ || port >= ports_.size()) return;
  static_cast<Watched&>(*ports_[port]->numbers).numbers.ReleaseUnused(reason);
}

SerialLedger::Summary SerialSetup::Look(std::size_t lastEvents) {
  if (!ledger_) return {};
  // numbering_ is set whenever ledger_ is, so it can be dereferenced here.
  return ledger_->Look(&*numbering_, lastEvents);
}

const std::string& SerialSetup::LedgerPath() const {
  // An empty static string lets a reference be returned when there is no ledger.
  static const std::string none;
  return ledger_ ? ledger_->path() : none;
}

// Gives five lines; the last reads "none left" when the summary has no next number.
std::vector<std::string> SerialSummaryLines(const SerialLedger::Summary& summary) {
  const LedgerCounts& counts = summary.counts;
  return {"Programmed: " + std::to_string(counts.programmed),
          "Void: " + std::to_string(counts.voided), "Released: " + std::to_string(counts.released),
          "Reserved: " + std::to_string(counts.reserved) + " (taken, no outcome yet)",
          "Next number: " + (summary.next ? summary.next->text : std::string("none left"))};
}

}  // namespace kv218
