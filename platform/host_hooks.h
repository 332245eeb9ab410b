// What the host side (window, headless runner, recorder) hears from the machine.
// The machine reports and the host prints: nothing of the machine writes to
// the host's standard streams, and by default every report is dropped.
#pragma once

#include <cstdint>
#include <string_view>

namespace tar::platform {

class Machine;

class HostHooks {
 public:
  virtual ~HostHooks() = default;
  // At the start of every refresh of the emulated display (70.086 a second).
  // A host that wants the picture of this refresh calls Vga::renderNow() here.
  virtual void onRefresh(Machine&) {}
  // When the show's page flip has returned: the program has written the CRTC
  // start address (and the DAC band behind it) and goes on to something else;
  // the page shown and the DAC are as the flip left them. `pageOffset` is
  // the video-window offset of the page the start address names.
  virtual void onFlip(Machine&, std::uint32_t /*pageOffset*/) {}
  // At each write of a CRTC start-address register (a flip writes two, right
  // before it returns), for a host or test that wants the program's state
  // at that very point; onFlip follows once the program goes on.
  virtual void onStartAddressWritten(Machine&) {}
  // The program waits for a key and the keyboard buffer is empty. Return true
  // to let emulated time go on (a key may come from the host), false when no
  // key can ever come (the machine then throws NoMoreInput).
  virtual bool onKeyWait(Machine&) { return false; }
  // The program begins a named part of its run (Machine::markChapter): told
  // at once, at no cost of emulated time, with nothing delivered on the way.
  virtual void onChapter(Machine&, std::string_view /*name*/) {}
  // Console output, already turned from code page 437 into UTF-8 (when
  // MachineSettings::mirrorConsole).
  virtual void onConsoleOutput(std::string_view /*utf8*/) {}
  // A warning about the run that the program itself does not print (a module
  // that cannot be played, a console font that cannot be read): one line of
  // text without a line end, for the host to print as its own message.
  virtual void onWarning(std::string_view /*text*/) {}
  // What the program writes to its standard error (also on the console),
  // likewise in UTF-8.
  virtual void onErrorOutput(std::string_view /*utf8*/) {}
};

// Thrown when the program waits for a key that can never come.
struct NoMoreInput {};

}  // namespace tar::platform
