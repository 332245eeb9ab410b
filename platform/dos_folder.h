// Where the emulated DOS keeps the files of a directory: a folder of the host
// (the program's own) or a folder held in memory (tests, fuzzing). Names are
// plain DOS names, already checked by the DOS (no path, no wildcard); they
// match case-insensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tar::platform {

// One open file: reads and writes move its position.
class DosFile {
 public:
  virtual ~DosFile() = default;
  // Bytes moved, short at the end of the file; -1 on an error.
  virtual std::ptrdiff_t read(void* destination, std::size_t count) = 0;
  virtual std::ptrdiff_t write(const void* source, std::size_t count) = 0;
};

class DosFolder {
 public:
  // A file opened, or the DOS extended error that says why not.
  struct Opened {
    std::unique_ptr<DosFile> file;
    std::uint16_t error = 0;
    std::string path;    // what the file is called in messages (a host file: absolute)
    std::string reason;  // on an error: the system's words for it, if any
  };

  virtual ~DosFolder() = default;
  // A new plain file; error 80 when any entry of that name exists (a link,
  // even a dangling one, included). Never truncates, never follows a link.
  // Held by its creator until closed.
  virtual Opened createNew(const std::string& name, bool readOnly) = 0;
  // An existing plain file (through a link); `mode` 0 read, 1 write, 2 both.
  // Folders and anything that is not a plain file (FIFO, device) give error 5
  // at once, without waiting on them.
  virtual Opened open(const std::string& name, std::uint8_t mode) = 0;
  // The folder as messages name it (a host folder: its absolute path).
  virtual std::string where() const = 0;
  // Removes `name` when it is an empty plain file (not a link) and, given
  // `only`, still the file `only` is open on; without `only`, only when no
  // create of it still holds it open (see heldByItsCreator). True when it
  // was removed.
  virtual bool removeIfEmpty(const std::string& name, const DosFile* only) = 0;
  // Whether `name` is a file that the create which made it still holds open
  // (another run waiting at its prompt, in this process or another): a file
  // made by createNew is held so from the create until it is closed.
  virtual bool heldByItsCreator(const std::string& name) = 0;
};

// The files of the host folder `directory`.
std::unique_ptr<DosFolder> makeHostFolder(std::filesystem::path directory);

}  // namespace tar::platform
