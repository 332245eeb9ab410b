// The DOS services the program uses: memory blocks, files in the current
// directory, the console, and process exit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tar::platform {

class Dos {
 public:
  using Handle = std::uint16_t;

  // DOS extended error codes the program can see.
  static constexpr std::uint16_t kFileNotFound = 2;
  static constexpr std::uint16_t kAccessDenied = 5;
  static constexpr std::uint16_t kInsufficientMemory = 8;
  static constexpr std::uint16_t kFileExists = 80;
  // The standard handles a program writes text to: both are the console;
  // the host is handed the first as console output, the second as the
  // program's standard error (HostHooks), and prints them where it likes.
  static constexpr Handle kStandardOutput = 1;
  static constexpr Handle kStandardError = 2;

  virtual ~Dos() = default;

  // ---- memory (paragraphs of 16 bytes) ----
  // Segment of the program's prefix, the start of its own block.
  virtual std::uint16_t programSegment() const = 0;
  // Function 4Ah: resize the block at `segment`. False when it cannot grow.
  virtual bool resizeBlock(std::uint16_t segment, std::uint16_t paragraphs) = 0;
  // Function 48h: a new block, or nothing when free memory cannot hold it.
  virtual std::optional<std::uint16_t> allocate(std::uint16_t paragraphs) = 0;

  // ---- files (names without a path, in the current directory) ----
  // Function 5Bh: create a new file, failing when it exists (extended error 80).
  // Never truncates and never follows a link.
  virtual std::optional<Handle> createNew(const std::string& name, std::uint8_t attributes) = 0;
  // Function 3Dh: open an existing file; mode 0 read, 1 write, 2 both.
  virtual std::optional<Handle> open(const std::string& name, std::uint8_t mode) = 0;
  // Functions 3Fh and 40h: bytes moved (short at end of file; 0 on error).
  // Writing to kStandardOutput or kStandardError prints on the console.
  virtual std::uint16_t read(Handle handle, void* destination, std::uint16_t count) = 0;
  virtual std::uint16_t write(Handle handle, const void* source, std::uint16_t count) = 0;
  virtual bool close(Handle handle) = 0;
  // Function 59h: the extended error of the last failed call.
  virtual std::uint16_t extendedError() const = 0;
  // The host file behind an open handle, as an absolute path for messages;
  // empty if none.
  virtual std::string hostPath(Handle handle) const = 0;
  // Where an open of `name` looks, told for a message after it was not found:
  // "not found in <folder>[ nor in <folder>]", the folders as absolute paths
  // in the order they are searched.
  virtual std::string describeNotFound(const std::string& name) const = 0;

  // ---- the host's side of the files ----
  // The process ends while it holds files open (a run is ended from outside,
  // say while a prompt waits): every handle is closed, and a file the
  // process created and never wrote to is removed, when it is still empty
  // and still that file. Nothing else is touched.
  virtual void abandonUnwrittenFiles() = 0;
  // Before the program runs: removes `name` from the current directory when
  // it is an empty plain file, which holds nothing, and no run that created
  // it still holds it open. True when it was removed.
  virtual bool removeEmptyFile(const std::string& name) = 0;
  // Whether `name` in the current directory is a file that the run which
  // created it still holds open (another run in the same folder, waiting at
  // its prompt to write it).
  virtual bool heldByAnotherRun(const std::string& name) = 0;
  // After a create failed for another reason than an existing name, a line
  // for the host's message: "<name> cannot be created in <folder>: <the
  // system's reason>"; empty when none failed.
  virtual std::string createFailure() const = 0;

  // ---- console ----
  // Function 09h: prints up to the '$' (not printed).
  virtual void printString(const char* dollarTerminated) = 0;
  // Function 02h.
  virtual void printChar(char c) = 0;

  // Function 4Ch: throws ProcessExit{status}.
  [[noreturn]] virtual void exit(std::uint8_t status) = 0;
};

}  // namespace tar::platform
