/*
 * Serves DOS memory requests, console output and program exit. Memory requests go to the arena,
 * and a refusal leaves a DOS error code in error_, which the file calls also use. Console text
 * goes byte by byte to the emulated screen while a UTF-8 copy is built for the host's hooks. Exit
 * ends by throwing, so control leaves through the callers' frames.
 */
#include "platform/internal/dos_services.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/bios.h"
#include "platform/host_hooks.h"
#include "platform/internal/cp437.h"
#include "platform/internal/text_console.h"
#include "platform/machine.h"

namespace tar::platform {

namespace {
constexpr std::uint16_t kInvalidBlock = 9;
constexpr std::uint32_t kArenaEnd = 0xA000;      // conventional memory ends at A0000h
constexpr std::uint32_t kLowestPrefix = 0x0100;  // below: vectors, BIOS and DOS data

std::uint16_t prefixFor(std::uint32_t paragraphs) {
  return static_cast<std::uint16_t>(kArenaEnd - paragraphs);
}
// Rounds down to whole 16-byte paragraphs and caps the size so that the prefix stays at or above
// 0100h. A setting of 655,360 bytes asks for A000h paragraphs, is cut to 9F00h, and prefixFor then
// gives A000h - 9F00h = 0100h.
std::uint32_t arenaParagraphs(const MachineSettings& s) {
  return std::min<std::uint32_t>(s.freeMemoryBytes / 16, kArenaEnd - kLowestPrefix);
}
}  // namespace

DosServices::DosServices(Machine& machine, const MachineSettings& settings, TextConsole& text)
    : machine_(machine),
      settings_(settings),
      text_(text),
      arena_(prefixFor(arenaParagraphs(settings)), arenaParagraphs(settings)),
      current_(settings.files ? settings.files : makeHostFolder(settings.currentDirectory)),
      programFolder_(
          settings.programDirectory.empty() ? nullptr : makeHostFolder(settings.programDirectory)) {
}

bool DosServices::resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) {
  if (arena_.resize(segment, paragraphs)) return true;
  // The arena reports both failures as false, so isBlock tells a block that cannot grow from a
  // segment that starts no block.
  error_ = arena_.isBlock(segment) ? kInsufficientMemory : kInvalidBlock;
  return false;
}

std::optional<std::uint16_t> DosServices::allocate(std::uint16_t paragraphs) {
  auto segment = arena_.allocate(paragraphs);
  if (!segment) error_ = kInsufficientMemory;
  return segment;
}

void DosServices::printString(const char* text) {
  const char* end = std::strchr(text, '$');
  console(end ? std::string(text, end) : std::string(text));
}

void DosServices::printChar(char c) { console(std::string(1, c)); }

void DosServices::console(const std::string& bytes, bool toError) {
  std::string utf8;
  for (char ch : bytes) {
    const auto c = static_cast<std::uint8_t>(ch);
    text_.teletype(c);
    switch (c) {
      case 0x07:
        break;
      case 0x0A:
        utf8 += '\n';
        break;
      case 0x0D:
        // The flag is a member, so the pair is recognised even when its two bytes come in separate
        // calls. "\n\r" reaches the host as "\n", while "\r\n" keeps both.
        if (!afterLineFeed_) utf8 += '\r';
        break;
      case 0x08:
        utf8 += '\b';
        break;
      default:
        appendCp437AsUtf8(c, utf8);
        break;
    }
    afterLineFeed_ = c == 0x0A;
  }
  HostHooks* hooks = machine_.hostHooks();
  if (!settings_.mirrorConsole || utf8.empty() || hooks == nullptr) return;
  if (toError) {
    hooks->onErrorOutput(utf8);
  } else {
    hooks->onConsoleOutput(utf8);
  }
}

void DosServices::exit(std::uint8_t status) {
  // The shell takes over again: on the text screen its prompt comes back under
  // whatever the program left there (the host's mirror does not repeat it).
  if (machine_.bios().videoMode() == Bios::kTextMode) {
    const std::string& command = settings_.commandLine;
    const auto promptEnd = command.find('>');
    // A command line such as "C:\GAMES>RUN" yields the prompt "C:\GAMES>"; without a '>' the root
    // prompt stands in.
    const std::string prompt =
        promptEnd == std::string::npos ? "C:\\>" : command.substr(0, promptEnd + 1);
    for (char c : "\r\n" + prompt) text_.teletype(static_cast<std::uint8_t>(c));
  }
  throw ProcessExit{status};
}

}  // namespace tar::platform
