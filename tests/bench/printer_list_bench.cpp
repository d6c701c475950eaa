// The cost of one listing apart from probing: enumerate_printers over the fake spooler, then
// the JSON text, for 10, 100 and 1000 printers. BM_FakeSpoolerCalls measures the fake's own
// share (its two EnumPrinters calls) so that it can be told apart.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "fakes/fake_spooler.hpp"
#include "platform/text/utf16.hpp"
#include "printing/enumerate_printers.hpp"
#include "printing/printer_list_json.hpp"
#include "printing/spooler_buffer.hpp"

namespace {

using minro::testing::FakePrinter;
using minro::testing::FakeSpooler;

// Adds `count` printers to the fake, cycling through six port patterns and two name forms so that
// the listing meets backslashes, quotes and a non-ASCII character.
void fill(FakeSpooler& spooler, std::int64_t count) {
  const char* ports[] = {"USB{:03}", "IP_10.0.{}.{}", "WSD-{:04x}", "nul:", "\\\\srv{}\\Queue", "LPT{}:"};
  for (std::int64_t i = 0; i < count; ++i) {
    // The pattern picked by i % 6 gets the arguments i % 256 and i / 256, and patterns with fewer
    // placeholders leave the extra ones unused: i = 260 picks "WSD-{:04x}" and gives "WSD-0004",
    // while "nul:" stays as written.
    std::string port = fmt::format(fmt::runtime(ports[i % 6]), i % 256, i / 256);
    // Every sixth printer, the one whose port is a share path, gets a share-style name; the others
    // get an ordinary name with quotes and "Büro" in UTF-8.
    std::string name =
        i % 6 == 4 ? fmt::format("\\\\srv{}\\Printer {}", i, i) : fmt::format("Office printer {} \"B\xc3\xbcro\"", i);
    // The fourth field cycles through 0, 512 and 1024 as i goes through 0, 1 and 2 modulo 3.
    spooler.printers.push_back({*minro::platform::utf8_to_utf16(name),
                                *minro::platform::utf8_to_utf16(port),
                                0,
                                static_cast<std::uint32_t>(i % 3) << 9,
                                {}});
  }
  // The default is the middle printer, so `count` must be at least 1; the benchmarks here pass 10,
  // 100 or 1000.
  spooler.default_printer = spooler.printers[static_cast<std::size_t>(count / 2)].name;
}

void BM_EnumerateAndSerialize(benchmark::State& state) {
  FakeSpooler spooler;
  fill(spooler, state.range(0));
  for (auto _ : state) {
    auto entries = minro::printing::enumerate_printers(spooler);
    std::vector<minro::printing::PrinterInfo> printers;
    printers.reserve(entries.size());
    for (auto& e : entries) printers.push_back(std::move(e.info));
    std::string json;
    json.reserve(minro::printing::printer_list_json_reserve);
    minro::printing::serialize_printer_list(printers, json);
    benchmark::DoNotOptimize(json.data());
    // Clearing what the fake recorded makes every iteration start from the same state instead of
    // piling up records.
    spooler.calls.clear();
    spooler.buffers.clear();
  }
  state.SetComplexityN(state.range(0));
}
// The three sizes are fitted to a linear cost in the number of printers.
BENCHMARK(BM_EnumerateAndSerialize)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

void BM_FakeSpoolerCalls(benchmark::State& state) {
  FakeSpooler spooler;
  fill(spooler, state.range(0));
  const std::uint32_t flags = minro::platform::printer_enum_local | minro::platform::printer_enum_connections;
  for (auto _ : state) {
    std::uint32_t needed = 0, returned = 0;
    // A size query with no buffer, then a fill into a buffer of exactly the size it reported.
    spooler.enum_printers(flags, 2, nullptr, 0, needed, returned);
    minro::printing::SpoolerBuffer buffer(needed);
    spooler.enum_printers(flags, 2, buffer.data(), needed, needed, returned);
    benchmark::DoNotOptimize(buffer.data());
    spooler.calls.clear();
    spooler.buffers.clear();
  }
}
BENCHMARK(BM_FakeSpoolerCalls)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
