/*
 * Registers the serial-number options on a subcommand and turns what was given into SerialKeys.
 * AddSerialOptions binds each option to a string of SerialOptions, so an empty string means the
 * option was not given. SerialKeysFor then reads those strings. It takes the whole field from the
 * command line when --serial-address is set, and otherwise from the settings' [SERIAL] keys. Field
 * options given without an address are refused.
 */
#include "cli/serial_options.h"

namespace kv218::cli {

void AddSerialOptions(CLI::App& command, SerialOptions& options, SerialUse use) {
  // For store the options go into CLI11's unnamed group, which keeps them out of the help; they
  // still parse, so store can see them and refuse them.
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
  // Verify stops here: it names one number with --serial-value and takes nothing from a ledger, so
  // it gets no ledger or numbering options.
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

std::optional<SerialKeys> SerialKeysFor(const SerialOptions& options, const Settings& settings,
                                        const std::string& settingsPath, std::string& error) {
  if (!options.address.empty()) {
    // The fields are passed on as the text given; nothing here checks the widths, formats or
    // numbers.
    return SerialKeys{options.address, options.ledger, options.start, options.step, options.width,
                      options.format,  options.last,   options.list,  false};
  }
  // Without --serial-address, any other field option is an error, so a half-given field never
  // mixes with [SERIAL]. --serial-value is left out of this list because it may name a number for
  // the address [SERIAL] gives.
  const std::pair<const std::string*, const char*> strays[] = {
      {&options.ledger, "--ledger"},        {&options.start, "--serial-start"},
      {&options.step, "--serial-step"},     {&options.width, "--serial-width"},
      {&options.format, "--serial-format"}, {&options.last, "--serial-last"},
      {&options.list, "--serial-list"}};
  for (const auto& [value, name] : strays) {
    if (!value->empty()) {
      error = std::string(name) + " needs --serial-address";
      return std::nullopt;
    }
  }
  SerialKeys keys = SerialKeysOf(settings, settingsPath);
  // --serial-value is refused only when [SERIAL] names no address either.
  if (keys.address.empty() && !options.value.empty()) {
    error = "--serial-value needs --serial-address";
    return std::nullopt;
  }
  return keys;
}

}  // namespace kv218::cli
