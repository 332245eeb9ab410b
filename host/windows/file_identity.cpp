// A file on Windows is its volume's serial number and its index on it.
#include "host/file_identity.h"

#include <windows.h>

namespace tar::host {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  // Asks for no read or write access, so a file others hold open can still be identified;
  // FILE_FLAG_BACKUP_SEMANTICS lets folders open too.
  const HANDLE file =
      CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  // Devices such as NUL get the zero pair marked true, before a failed index query can matter.
  if (!disk) return FileIdentity{{0, 0}, true};
  if (!known) return std::nullopt;
  return FileIdentity{
      {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow},
      false};
}

}  // namespace tar::host
