/*
 * Identifies a file by device and inode, following links, so two paths to one file give the same
 * pair.
 */
#include "host/file_identity.h"

#include <sys/stat.h>

namespace tar::host {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{
      {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
      !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)};
}

}  // namespace tar::host
