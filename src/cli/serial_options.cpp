#include "cli/serial_options.h"

#include <filesystem>
#include <utility>

#include "ground/utf8_path.h"
#include "image/serial_list.h"

namespace kv218::cli {

namespace {

// A path of the settings file, against the settings file's folder when relative.
std::string FromSettings(const std::string& path, const std::string& settingsPath) {
  if (path.empty()) return path;
  const std::filesystem::path given = PathFromUtf8(path);
  if (given.is_absolute()) return path;
  return Utf8FromPath(PathFromUtf8(settingsPath).parent_path() / given);
}

// The keys of one source, the command line's or the settings file's, with their names for
// the messages.
struct Keys {
  std::string address, ledger, start, step, width, format, last, list;
  bool fromSettings = false;
  std::string Name(const char* option, const char* key) const {
    return fromSettings ? "[SERIAL] " + std::string(key) : "--" + std::string(option);
  }
};

}  // namespace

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

void AddSerialOptions(CLI::App& command, SerialOptions& options, SerialUse use) {
  const std::string group = use == SerialUse::Store ? "" : "Serial numbers";
  auto add = [&](const char* name, std::string& into, const char* help, const char* type) {
    command.add_option(name, into, help)->type_name(type)->group(group);
  };
  add("--serial-address", options.address,
      "Stamp each board's own number at this HEX-file address (decimal or 0x hex)", "ADDR");
  add("--serial-width", options.width, "The number's bytes, 1..16 (default 4)", "BYTES");
  add("--serial-format", options.format,
      "le, be (binary), bcd (decimal digits, two a byte) or ascii (zero-padded) (default le)",
      "FORMAT");
  add("--serial-list", options.list,
      "Take the values one by one from this file of hex bytes (00:1B:C5:0A:00:01), in place of "
      "the counter",
      "FILE");
  if (use == SerialUse::Verify) {
    add("--serial-value", options.value,
        "Check the board against the image carrying this number (reserves nothing)", "N");
    return;
  }
  add("--ledger", options.ledger,
      "The ledger that gives out the numbers and keeps what became of each (required)", "FILE");
  add("--serial-start", options.start, "The first number (default 1)", "N");
  add("--serial-step", options.step, "Added for each next number (default 1)", "N");
  add("--serial-last", options.last, "The last number (default: the width's largest)", "N");
}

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

std::unique_ptr<SerialSetup> SerialSetup::Prepare(const SerialOptions& options,
                                                  const Settings& settings,
                                                  const std::string& settingsPath, TargetType type,
                                                  SerialUse use, std::string& error) {
  Keys keys;
  if (!options.address.empty()) {
    keys = {options.address, options.ledger, options.start, options.step, options.width,
            options.format,  options.last,   options.list,  false};
  } else {
    const std::pair<const std::string*, const char*> strays[] = {
        {&options.ledger, "--ledger"},        {&options.start, "--serial-start"},
        {&options.step, "--serial-step"},     {&options.width, "--serial-width"},
        {&options.format, "--serial-format"}, {&options.last, "--serial-last"},
        {&options.list, "--serial-list"}};
    for (const auto& [value, name] : strays) {
      if (!value->empty()) {
        error = std::string(name) + " needs --serial-address";
        return nullptr;
      }
    }
    const Settings::SerialKeys& s = settings.Serial;
    keys = {s.Address, FromSettings(s.Ledger, settingsPath), s.Start, s.Step, s.Width, s.Format,
            s.Last,    FromSettings(s.List, settingsPath),   true};
  }
  if (keys.address.empty()) {
    if (!options.value.empty()) error = "--serial-value needs --serial-address";
    return nullptr;
  }
  if (use == SerialUse::Store) {
    error =
        "No serial numbers with store: the KV-218's stand-alone runs write the stored "
        "image, the same bytes, to every board" +
        std::string(keys.fromSettings ? " (the settings file has [SERIAL] ADDRESS)" : "");
    return nullptr;
  }

  auto setup = std::make_unique<SerialSetup>();
  const auto address = ParseSerialNumber(keys.address);
  if (!address || *address > 0xFFFFFFFFu) {
    error = keys.Name("serial-address", "ADDRESS") + ": not an address: " + keys.address;
    return nullptr;
  }
  setup->address_ = static_cast<std::int64_t>(*address);

  auto number = [&](const std::string& text, const char* option, const char* key,
                    std::uint64_t fallback) -> std::optional<std::uint64_t> {
    if (text.empty()) return fallback;
    const auto value = ParseSerialNumber(text);
    if (!value) error = keys.Name(option, key) + ": not a number: " + text;
    return value;
  };
  std::optional<SerialList> list;
  if (!keys.list.empty()) {
    for (const auto& [text, option, key] : {std::tuple{&keys.start, "serial-start", "START"},
                                            {&keys.step, "serial-step", "STEP"},
                                            {&keys.last, "serial-last", "LAST"},
                                            {&keys.format, "serial-format", "FORMAT"}}) {
      if (!text->empty()) {
        error = keys.Name(option, key) +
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
      error = keys.Name("serial-width", "WIDTH") + " is " + keys.width +
              " but the list's values are " + std::to_string(list->width()) + " bytes";
      return nullptr;
    }
  } else {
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
      error = keys.Name("serial-format", "FORMAT") + ": le, be, bcd or ascii, not " + formatName;
      return nullptr;
    }
    setup->format_ = formatName;
    const auto start = number(keys.start, "serial-start", "START", 1);
    const auto step = number(keys.step, "serial-step", "STEP", 1);
    const auto last =
        number(keys.last, "serial-last", "LAST", LargestSerial(setup->width_, *format));
    if (!start || !step || !last) return nullptr;
    if (auto refusal = SerialCounterRefusal(*start, *step, *last, setup->width_, *format)) {
      error = *refusal;
      return nullptr;
    }
    setup->numbering_ = SerialNumbering::Counter(*start, *step, *last, setup->width_, *format);
  }
  if (auto refusal = SerialFieldRefusal(setup->address_, setup->width_, type)) {
    error = *refusal;
    return nullptr;
  }

  if (use == SerialUse::Verify) {
    if (options.value.empty()) {
      error = "verify with serial numbers needs --serial-value: the number the board carries";
      return nullptr;
    }
    BoardNumber checked;
    if (list) {
      const SerialList one = ParseSerialList(options.value, "--serial-value");
      if (!one.error.empty() || one.width() != setup->width_) {
        error =
            "--serial-value: not " + std::to_string(setup->width_) + " hex bytes: " + options.value;
        return nullptr;
      }
      checked.bytes = one.values.front();
      checked.text = SerialBytesText(checked.bytes);
    } else {
      const auto value = ParseSerialNumber(options.value);
      const auto format = SerialFormatNamed(setup->format_);
      const auto bytes = value ? EncodeSerial(*value, setup->width_, *format) : std::nullopt;
      if (!bytes) {
        error = "--serial-value: " + options.value + " is no number that fits " +
                std::to_string(setup->width_) + " bytes in format " + setup->format_;
        return nullptr;
      }
      checked = BoardNumber{*bytes, std::to_string(*value), *value};
    }
    setup->checked_ = std::move(checked);
    return setup;
  }

  if (list) setup->numbering_ = SerialNumbering::List(std::move(list->values));
  if (keys.ledger.empty()) {
    error = keys.fromSettings
                ? std::string("[SERIAL] needs LEDGER: the file that gives out the numbers")
                : std::string("--serial-address needs --ledger FILE");
    return nullptr;
  }
  setup->ledger_ = std::make_unique<SerialLedger>(keys.ledger);
  if (auto opened = setup->ledger_->Open()) {
    error = *opened;
    return nullptr;
  }
  return setup;
}

const SerialPlan* SerialSetup::AddPort(const std::string& port) {
  auto entry = std::make_unique<Port>();
  entry->name = port;
  if (checked_) {
    entry->numbers = std::make_unique<CheckedNumber>(*checked_);
  } else {
    entry->numbers = std::make_unique<Watched>(*ledger_, *numbering_, port, refused_);
  }
  entry->plan = SerialPlan{address_, width_, format_, entry->numbers.get()};
  ports_.push_back(std::move(entry));
  return &ports_.back()->plan;
}

bool SerialSetup::HandOut(std::string& refusal) {
  if (!ledger_) return true;
  std::vector<std::string> names;
  for (const auto& port : ports_) names.push_back(port->name);
  SerialLedger::Taking taking = ledger_->Take(*numbering_, names);
  if (taking.numbers.size() != ports_.size()) {
    refusal = taking.refusal;
    return false;
  }
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    static_cast<Watched&>(*ports_[i]->numbers).numbers.Hand(std::move(taking.numbers[i]));
  }
  return true;
}

void SerialSetup::ReleaseUnused(std::size_t port, const std::string& reason) {
  if (!ledger_ || port >= ports_.size()) return;
  static_cast<Watched&>(*ports_[port]->numbers).numbers.ReleaseUnused(reason);
}

bool SerialSetup::Refused() const { return refused_; }

}  // namespace kv218::cli
