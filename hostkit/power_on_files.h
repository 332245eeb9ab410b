// The files of the emulated PC's current folder as they were at power-on,
// for replays: the first run works on the folder itself and notes, for each
// name the program reaches, what it found there before it first touched it
// (the bytes of a file, nothing, or something that is no file) and how its
// first create went. A replay then sees exactly that, in memory of its own:
// what the first run wrote (the device choice) is not there, and nothing a
// replay writes reaches the folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_folder.h"

namespace tar::hostkit {

class PowerOnFiles {
 public:
  explicit PowerOnFiles(std::shared_ptr<platform::DosFolder> folder);

  // The folder of the first run: `folder` itself, looked at on the way.
  std::shared_ptr<platform::DosFolder> firstRun();
  // A folder for one replay, as the first run found it.
  std::shared_ptr<platform::DosFolder> replay() const;

  struct Found {
    std::optional<std::vector<std::uint8_t>> bytes;  // a plain file's
    std::uint16_t openError = 0;                     // else why it could not be opened
    struct Failure {
      std::uint16_t error = 0;
      std::string path, reason;
    };
    std::optional<Failure> createFailed;  // the first create's failure
  };

 private:
  class Watching;
  class Replaying;

  std::shared_ptr<platform::DosFolder> folder_;
  std::map<std::string, Found> found_;  // by name in small letters
};

}  // namespace tar::hostkit
