/*
 * Registers the serials subcommand, which finds the ledger (the argument, else LEDGER of [SERIAL]
 * taken against the settings file's folder) and works out the numbering the next number is counted
 * by. It then asks the ledger for a summary of its counts, next number and last events, printed as
 * text or one JSON object. A missing ledger, a numbering that makes no sense or an error in the
 * summary ends with the usage exit code.
 */
#include "cli/cmd_serials.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/serial_options.h"
#include "ground/shown_text.h"
#include "ground/utf8_path.h"
#include "image/serial_list.h"
#include "record/json_line.h"
#include "record/serial_ledger.h"
#include "settings/settings.h"

namespace kv218::cli {

namespace {

constexpr std::size_t kLastEvents = 10;

// The numbering the next number is counted by: the options, else [SERIAL], else 1, 2, 3 ...
// over 4 bytes; nothing after a message when it makes no sense.
std::optional<SerialNumbering> NumberingOf(const SerialOptions& given, const Settings& settings,
                                           const std::string& settingsPath) {
  SerialOptions options = given;
  // Any single numbering option on the command line replaces all of [SERIAL], so --serial-start
  // alone takes the defaults below for width and format, not [SERIAL]'s.
  const bool fromOptions =
      !(given.start + given.step + given.width + given.format + given.last + given.list).empty();
  if (!fromOptions) {
    const Settings::SerialKeys& s = settings.Serial;
    options.start = s.Start;
    options.step = s.Step;
    options.width = s.Width;
    options.format = s.Format;
    options.last = s.Last;
    options.list = s.List;
    // A relative LIST in [SERIAL] is taken against the settings file's folder, as LEDGER is; a
    // relative --serial-list is left as given.
    if (!s.List.empty() && !PathFromUtf8(s.List).is_absolute()) {
      options.list = Utf8FromPath(PathFromUtf8(settingsPath).parent_path() / PathFromUtf8(s.List));
    }
  }
  // A list file replaces the counter: width, format, start, step and last are then neither read
  // nor checked.
  if (!options.list.empty()) {
    SerialList list = ReadSerialList(options.list);
    if (!list.error.empty()) {
      std::cerr << "kv218 serials: " << ShownText(list.error) << '\n';
      return std::nullopt;
    }
    return SerialNumbering::List(std::move(list.values));
  }
  // Defaults are 4 bytes and le; a width outside 1 to kMaxSerialWidth, or a format
  // SerialFormatNamed does not know, is refused before any counter is built.
  const auto width =
      options.width.empty() ? std::optional<std::uint64_t>(4) : ParseSerialNumber(options.width);
  const auto format = SerialFormatNamed(options.format.empty() ? "le" : options.format);
  if (!width || *width < 1 || *width > kMaxSerialWidth || !format) {
    std::cerr << "kv218 serials: no numbering of width " << ShownText(options.width)
              << " and format " << ShownText(options.format) << '\n';
    return std::nullopt;
  }
  const int bytes = static_cast<int>(*width);
  const auto start =
      options.start.empty() ? std::optional<std::uint64_t>(1) : ParseSerialNumber(options.start);
  const auto step =
      options.step.empty() ? std::optional<std::uint64_t>(1) : ParseSerialNumber(options.step);
  // With no last given, the counter runs up to LargestSerial for the width and format, the largest
  // value those bytes can hold.
  const auto last = options.last.empty()
                        ? std::optional<std::uint64_t>(LargestSerial(bytes, *format))
                        : ParseSerialNumber(options.last);
  std::optional<std::string> refusal;
  // An unparsable start, step or last is refused with one message; only when all three parse does
  // SerialCounterRefusal judge them together with width and format.
  if (!start || !step || !last) refusal = "a start, step or last that is no number";
  if (!refusal) refusal = SerialCounterRefusal(*start, *step, *last, bytes, *format);
  if (refusal) {
    std::cerr << "kv218 serials: " << ShownText(*refusal) << '\n';
    return std::nullopt;
  }
  return SerialNumbering::Counter(*start, *step, *last, bytes, *format);
}

// Empty reason or port adds nothing, and an empty time shows as "-": time empty, event "void",
// serial "1002", reason "r", port "COM3" gives "-  void 1002 (r) [COM3]".
std::string EventText(const LedgerEvent& event) {
  std::string text = event.time.empty() ? std::string("-") : event.time;
  text += "  " + event.event + " " + event.serial;
  if (!event.reason.empty()) text += " (" + event.reason + ")";
  if (!event.port.empty()) text += " [" + event.port + "]";
  return text;
}

}  // namespace

void AddSerialsCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
  struct Arguments {
    std::string ledger;
    bool json = false;
    SerialOptions numbering;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = app.add_subcommand(
      "serials",
      "Show a serial number ledger: the numbers programmed, void, released and reserved, the "
      "next number and the last events");
  command->add_option("LEDGER", args->ledger,
                      "The ledger file (default: LEDGER of [SERIAL] in the settings file)");
  command->add_flag("--json", args->json, "One JSON object, for scripts");
  auto add = [&](const char* name, std::string& into, const char* help) {
    command->add_option(name, into, help)->group("The numbering (default: [SERIAL])");
  };
  add("--serial-start", args->numbering.start, "The first number (default 1)");
  add("--serial-step", args->numbering.step, "Added for each next number (default 1)");
  add("--serial-width", args->numbering.width, "The number's bytes (default 4)");
  add("--serial-format", args->numbering.format, "le, be, bcd or ascii (default le)");
  add("--serial-last", args->numbering.last, "The last number (default: the width's largest)");
  add("--serial-list", args->numbering.list, "The file of values, in place of the counter");
  command->callback([args, &common, &exitCode] {
    const std::string settingsPath = SettingsPathOf(common);
    const Settings settings = ReadSettings(settingsPath);
    std::string path = args->ledger;
    // The argument wins; LEDGER is used only when it is empty, and a relative LEDGER is joined to
    // the settings file's folder, not the current directory.
    if (path.empty() && !settings.Serial.Ledger.empty()) {
      path = settings.Serial.Ledger;
      if (!PathFromUtf8(path).is_absolute()) {
        path = Utf8FromPath(PathFromUtf8(settingsPath).parent_path() / PathFromUtf8(path));
      }
    }
    if (path.empty()) {
      std::cerr << "kv218 serials: name the ledger (or LEDGER in [SERIAL] of "
                << ShownText(settingsPath) << ")\n";
      exitCode = kExitUsage;
      return;
    }
    std::error_code missing;
    // Only an existing regular file is accepted, so this command never creates a ledger; a
    // filesystem error in missing is treated the same as no file.
    if (!std::filesystem::is_regular_file(PathFromUtf8(path), missing)) {
      std::cerr << "kv218 serials: no ledger at " << ShownText(path) << '\n';
      exitCode = kExitUsage;
      return;
    }
    // Worked out only after the ledger file is found, so a missing ledger is reported before any
    // numbering message.
    const auto numbering = NumberingOf(args->numbering, settings, settingsPath);
    if (!numbering) {
      exitCode = kExitUsage;
      return;
    }
    SerialLedger ledger(path);
    const SerialLedger::Summary summary = ledger.Look(&*numbering, kLastEvents);
    if (!summary.error.empty()) {
      std::cerr << "kv218 serials: " << ShownText(summary.error) << '\n';
      exitCode = kExitUsage;
      return;
    }
    const LedgerCounts& counts = summary.counts;
    if (args->json) {
      JsonLine line;
      line.Text("ledger", path)
          .Integer("programmed", counts.programmed)
          .Integer("void", counts.voided)
          .Integer("released", counts.released)
          .Integer("reserved", counts.reserved)
          .TextOrNull("next",
                      summary.next ? std::optional<std::string>(summary.next->text) : std::nullopt);
      // Each event's object is finished, stripped of its line feed and appended; the size check
      // leaves out the comma before the first, while events is still just "[".
      std::string events = "[";
      for (const LedgerEvent& event : summary.last) {
        JsonLine object;
        object.Integer("line", event.line).Text("event", event.event).Text("serial", event.serial);
        object.Text("reason", event.reason).Text("time", event.time).Text("port", event.port);
        std::string text = object.Finish();
        text.pop_back();  // its line feed
        events += (events.size() > 1 ? "," : "") + text;
      }
      std::string text = line.Finish();
      // Finish ends the object with "}" and a line feed, so inserting two characters before the
      // end puts "last" inside the object as its final key: {...,"next":null} becomes
      // {...,"next":null,"last":[...]}.
      text.insert(text.size() - 2, ",\"last\":" + events + "]");
      std::cout << text;
    } else {
      std::cout << "Ledger " << ShownText(path) << '\n'
                << "Programmed: " << counts.programmed << '\n'
                << "Void: " << counts.voided << '\n'
                << "Released: " << counts.released << '\n'
                << "Reserved: " << counts.reserved << " (taken, no outcome yet)\n"
                << "Next number: "
                << (summary.next ? ShownText(summary.next->text) : std::string("none left"))
                << '\n';
      if (!summary.last.empty()) std::cout << "Last events:\n";
      for (const LedgerEvent& event : summary.last) {
        std::cout << "  " << ShownText(EventText(event)) << '\n';
      }
    }
    exitCode = kExitOk;
  });
}

}  // namespace kv218::cli
