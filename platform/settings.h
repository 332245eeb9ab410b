// Machine settings: what differs between one emulated PC and another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos_folder.h"
#include "platform/ports.h"

namespace tar::platform {

struct MachineSettings {
  // Size of the free conventional memory the program starts in (its own block
  // spans it until the program trims it). The show needs 408,000 bytes.
  std::uint32_t freeMemoryBytes = 580 * 1024;
  // Emulated nanoseconds one poll of the BIOS tick counter takes. The default
  // puts the machine in the fastest speed class.
  std::int64_t pollNs = 100;
  // Emulated nanoseconds one I/O port access takes (ISA bus).
  std::int64_t portNs = 1000;
  // BIOS data area: parallel port bases (0040:0008 and 0040:000A).
  std::uint16_t lpt1 = port::kParallelPrimary;
  std::uint16_t lpt2 = 0;
  // Whether a Sound Blaster answers at 220h.
  bool soundBlaster = true;
  // DOS current directory (files without a path are looked up here).
  std::filesystem::path currentDirectory = ".";
  // When set, the current directory's files are these instead of those of
  // the host folder `currentDirectory` (a MemoryFolder in tests and fuzzing).
  std::shared_ptr<DosFolder> files;
  // Where the program file is found when it is not in the current directory
  // (the folder of the native executable); empty for nowhere else.
  std::filesystem::path programDirectory;
  // The program file's DOS name, and the command shown at the DOS prompt at power-on.
  std::string programFileName = "TARMELIN.EXE";
  std::string commandLine = "C:\\>tarmelin";
  // Whether console output is handed to the host (HostHooks::onConsoleOutput
  // and onErrorOutput, as UTF-8).
  bool mirrorConsole = true;
  // The 8x16 code page 437 console font (PSF1, gzip-compressed). When it cannot
  // be read the text screen uses a plain built-in font (with one warning,
  // HostHooks::onWarning).
  std::filesystem::path fontFile = "/usr/share/consolefonts/default8x16.psf.gz";
};

}  // namespace tar::platform
