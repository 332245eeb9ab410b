// Emulated seconds of status-register polling per host second: the page
// flip's wait (drawing seen, then nine blanked reads and one more) repeated
// refresh after refresh, through the polling calls and through plain reads.
#include <benchmark/benchmark.h>

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace {

using tar::platform::Machine;
using tar::platform::MachineSettings;
constexpr std::uint16_t kStatus = 0x3DA;

MachineSettings quiet() {
  MachineSettings s;
  s.mirrorConsole = false;
  return s;
}

void waitBlankPolling(Machine& m) {
  m.readUntil(kStatus, 0x01, 0x00);
  m.readUntilRun(kStatus, 0x01, 0x01, 9);
  m.in(kStatus);
}

// The same wait with only readUntil and readWhile.
void waitBlankUntilWhile(Machine& m) {
  m.readUntil(kStatus, 0x01, 0x00);
  for (;;) {
    m.readUntil(kStatus, 0x01, 0x01);
    if (m.readWhile(kStatus, 0x01, 0x01, 8) == 8) break;
  }
  m.in(kStatus);
}

void waitBlankPlain(Machine& m) {
  while (m.in(kStatus)&1) {
  }
  for (int n = 0; n < 9;) n = (m.in(kStatus)&1) ? n + 1 : 0;
  m.in(kStatus);
}

template <void (*Wait)(Machine&)>
void emulatedSeconds(benchmark::State& state) {
  Machine m(quiet());
  if (state.range(0) != 0) {
    // The music's timer rate (divisor 80, about 15 kHz) with a handler that
    // writes a port per interrupt.
    m.out(0x43, 0x36);
    m.out(0x40, 80);
    m.out(0x40, 0);
    m.interrupts().setVector(8, m.interrupts().install([&m] {
      m.out(0x378, 0x80);
      m.interrupts().endOfInterrupt();
    }));
  }
  const auto start = m.now();
  for (auto _ : state) Wait(m);
  state.counters["emulated_s_per_s"] =
      benchmark::Counter(static_cast<double>(m.now() - start) * 1e-9, benchmark::Counter::kIsRate);
  state.counters["waits_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(emulatedSeconds<waitBlankPolling>)->Name("WaitBlank/readUntilRun")->Arg(0)->Arg(1);
BENCHMARK(emulatedSeconds<waitBlankUntilWhile>)
    ->Name("WaitBlank/readUntil+readWhile")
    ->Arg(0)
    ->Arg(1);
BENCHMARK(emulatedSeconds<waitBlankPlain>)->Name("WaitBlank/in")->Arg(0)->Arg(1);

void portWrite(benchmark::State& state) {
  Machine m(quiet());
  std::uint8_t v = 0;
  for (auto _ : state) m.out(0x3C9, v++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(portWrite)->Name("out/DAC");

}  // namespace
