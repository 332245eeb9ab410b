// What a name leads to, as the system tells one file from another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace tar::host {

struct FileIdentity {
  // The device (on Windows the volume's serial number) and the file's number on it.
  std::pair<std::uint64_t, std::uint64_t> file;
  bool stream = false;  // a device or a FIFO: nothing in it to overwrite
};

// The file `path` reaches, links followed; nothing when it reaches none.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

}  // namespace tar::host
