// DOS: memory blocks, files in the current directory, the console, exit.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/dos_folder.h"
#include "platform/internal/memory_arena.h"
#include "platform/settings.h"

namespace tar::platform {

class Machine;
class TextConsole;

class DosServices final : public Dos {
 public:
  DosServices(Machine& machine, const MachineSettings& settings, TextConsole& text);

  std::uint16_t programSegment() const override { return arena_.programSegment(); }
  bool resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) override;
  std::optional<std::uint16_t> allocate(std::uint16_t paragraphs) override;

  std::optional<Handle> createNew(const std::string& name, std::uint8_t attributes) override;
  std::optional<Handle> open(const std::string& name, std::uint8_t mode) override;
  std::uint16_t read(Handle handle, void* destination, std::uint16_t count) override;
  std::uint16_t write(Handle handle, const void* source, std::uint16_t count) override;
  bool close(Handle handle) override;
  std::uint16_t extendedError() const override { return error_; }
  std::string hostPath(Handle handle) const override;
  std::string describeNotFound(const std::string& name) const override;
  void abandonUnwrittenFiles() override;
  bool removeEmptyFile(const std::string& name) override;
  bool heldByAnotherRun(const std::string& name) override;
  std::string createFailure() const override { return createFailure_; }

  void printString(const char* dollarTerminated) override;
  void printChar(char c) override;
  [[noreturn]] void exit(std::uint8_t status) override;

 private:
  struct OpenFile {
    std::unique_ptr<DosFile> file;
    std::string path;         // as the folder names it (a host file: absolute)
    std::string createdName;  // the name it was created under in this run; empty if opened
    bool written = false;     // whether a write has put a byte in it
  };
  std::optional<Handle> fail(std::uint16_t error);
  // Whether an open of `name` looks in the program's folder too.
  bool searchesProgramDirectory(const std::string& name) const;
  // A handle on the file opened, or the failure's error.
  std::optional<Handle> keep(DosFolder::Opened opened, std::string createdName = {});
  // Prints on the text screen, and hands it to the host as console output
  // (or, for `toError`, as the program's standard error).
  void console(const std::string& bytes, bool toError = false);

  Machine& machine_;
  const MachineSettings& settings_;
  TextConsole& text_;
  MemoryArena arena_;
  std::shared_ptr<DosFolder> current_;        // the current directory's files
  std::shared_ptr<DosFolder> programFolder_;  // where else the program file is, or null
  std::map<Handle, OpenFile> files_;
  std::uint16_t error_ = 0;
  std::string createFailure_;   // see createFailure()
  bool afterLineFeed_ = false;  // a carriage return right after a line feed adds nothing
};

// 0 when `name` is a plain file name (no drive, no path, no "..", no
// wildcard), else the DOS error to report for it.
std::uint16_t dosNameError(const std::string& name);

}  // namespace tar::platform
