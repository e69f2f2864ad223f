// The readers of text from outside that serial numbers depend on: a list file and a ledger.
// Input: one byte choosing the reader (even: the list, odd: the ledger), then the file.
// The list: refused with a message and no value, or values of one width (1..16) that, written
// back one a line, read as the same values. The ledger: refused with its line number and left
// byte for byte as it was, or read; a ledger that was read takes a number and reads again,
// with that number reserved.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "image/serial_list.h"
#include "record/serial_ledger.h"
#include "scratch_file.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void List(std::string_view text) {
  const kv218::SerialList list = kv218::ParseSerialList(text, "list.txt");
  if (!list.error.empty()) {
    if (!list.values.empty()) std::abort();
    return;
  }
  if (list.values.empty() || list.width() < 1 || list.width() > kv218::kMaxSerialWidth) {
    std::abort();
  }
  std::string written;
  for (const kv218::SerialBytes& value : list.values) {
    if (value.width != list.width()) std::abort();
    written += kv218::SerialBytesText(value) + "\n";
  }
  const kv218::SerialList again = kv218::ParseSerialList(written, "list.txt");
  if (!again.error.empty() || again.values != list.values) std::abort();
}

void Ledger(std::string_view text) {
  static const kv218::fuzz::ScratchFile file("serials.ledger");
  file.Write(text);
  kv218::SerialLedger ledger(file.path());
  const auto error = ledger.Open();
  if (error) {
    if (error->find(" line ") == std::string::npos) std::abort();
    if (ReadAll(file.path()) != text) std::abort();  // never rewritten
    const auto taking = ledger.Take(
        kv218::SerialNumbering::Counter(1, 1, 1000, 4, kv218::SerialFormat::Le), {"fuzz"});
    if (!taking.numbers.empty() || ReadAll(file.path()) != text) std::abort();
    return;
  }
  const auto numbering = kv218::SerialNumbering::Counter(1, 1, 1000000, 4, kv218::SerialFormat::Le);
  const auto taking = ledger.Take(numbering, {"fuzz"});
  if (taking.numbers.empty()) {
    if (!taking.exhausted) std::abort();
    return;
  }
  kv218::SerialLedger again(file.path());
  if (again.Open()) std::abort();
  const auto summary = again.Look(&numbering, 1);
  if (!summary.error.empty() || summary.last.empty() ||
      summary.last.back().serial != taking.numbers.front().text) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    List(text);
  } else {
    Ledger(text);
  }
  return 0;
}
