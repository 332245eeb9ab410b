// DOS files on a host folder, on Windows: names match case-insensitively, a
// create never follows a link or replaces anything, and only plain disk
// files open. Names go to the system as they are ("\\?\" paths); the
// names Windows keeps for its devices in every folder (CON, NUL, COM1,
// LPT1.TXT, ...) are refused, as is whatever is not a disk file (a device,
// a pipe). A file made by a create is held with an exclusive lock (LockFileEx,
// on a byte far past any data) until it is closed, so that another run in the
// same folder never takes it for an abandoned one.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_folder.h"
#include "platform/lower_case.h"

namespace tar::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kPathNotFound = 3;

std::uint16_t errorFromSystem(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
      return Dos::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Dos::kFileExists;
    default:
      return Dos::kAccessDenied;
  }
}

std::string systemMessage(DWORD e) { return std::system_category().message(static_cast<int>(e)); }

// A path as a person can find it again: absolute, without "." or "..", and
// without a trailing separator.
std::string absoluteName(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path.string();
  std::string name = absolute.lexically_normal().string();
  if (name.size() > 3 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

// The name as the system takes it literally.
std::wstring literal(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  std::wstring name = absolute.lexically_normal().make_preferred().wstring();
  if (name.rfind(L"\\\\", 0) == 0) return name;  // already \\?\ or a share
  return L"\\\\?\\" + name;
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9 (and CONIN$, CONOUT$), with or
// without an extension, in any case.
bool isDeviceName(const std::string& name) {
  const std::string base = lowerCase(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" ||
      base == "conout$") {
    return true;
  }
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool isPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

class HostFile final : public DosFile {
 public:
  explicit HostFile(HANDLE file) : file_(file) {}
  HANDLE handle() const { return file_; }
  ~HostFile() override { CloseHandle(file_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::ptrdiff_t read(void* destination, std::size_t count) override {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t done = 0;
    while (done < count) {
      DWORD n = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      if (!ReadFile(file_, out + done, ask, &n, nullptr)) return -1;
      if (n == 0) break;
      done += n;
    }
    return static_cast<std::ptrdiff_t>(done);
  }

  std::ptrdiff_t write(const void* source, std::size_t count) override {
    const auto* in = static_cast<const unsigned char*>(source);
    std::size_t done = 0;
    while (done < count) {
      DWORD n = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      if (!WriteFile(file_, in + done, ask, &n, nullptr) || n == 0) return -1;
      done += n;
    }
    return static_cast<std::ptrdiff_t>(done);
  }

 private:
  HANDLE file_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class HostFolder final : public DosFolder {
 public:
  explicit HostFolder(fs::path directory) : directory_(std::move(directory)) {}

  Opened createNew(const std::string& name, bool readOnly) override {
    if (isDeviceName(name)) return {nullptr, Dos::kAccessDenied, {}, {}};
    // DOS names ignore case: a file differing only in case is the same file.
    if (!find(name).empty()) return {nullptr, Dos::kFileExists, {}, {}};
    const fs::path path = directory_ / name;
    // CREATE_NEW fails on any existing name, a link (even a dangling one) included.
    const HANDLE file = CreateFileW(
        literal(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
        readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return {nullptr, errorFromSystem(error), {}, systemMessage(error)};
    }
    if (!isPlainFile(file)) {
      CloseHandle(file);
      return {nullptr, Dos::kAccessDenied, {}, {}};
    }
    lock(file, 0);
    return {std::make_unique<HostFile>(file), 0, absoluteName(path), {}};
  }

  Opened open(const std::string& name, std::uint8_t mode) override {
    if (isDeviceName(name)) return {nullptr, Dos::kAccessDenied, {}, {}};
    const DWORD access = mode == 0   ? GENERIC_READ
                         : mode == 1 ? GENERIC_WRITE
                                     : GENERIC_READ | GENERIC_WRITE;
    const fs::path path = find(name);
    if (path.empty()) return {nullptr, Dos::kFileNotFound, {}, {}};
    std::error_code ec;
    if (fs::is_directory(path, ec)) return {nullptr, Dos::kAccessDenied, {}, {}};
    const HANDLE file = CreateFileW(literal(path).c_str(), access, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {nullptr, errorFromSystem(GetLastError()), {}, {}};
    // DOS knows only plain files; anything else (a device, a pipe) is refused.
    if (!isPlainFile(file)) {
      CloseHandle(file);
      return {nullptr, Dos::kAccessDenied, {}, {}};
    }
    return {std::make_unique<HostFile>(file), 0, absoluteName(path), {}};
  }

  std::string where() const override { return absoluteName(directory_); }

  bool removeIfEmpty(const std::string& name, const DosFile* only) override {
    const fs::path path = find(name);
    if (path.empty()) return false;
    const std::wstring wide = literal(path);
    WIN32_FILE_ATTRIBUTE_DATA entry{};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &entry) ||
        (entry.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        entry.nFileSizeLow != 0 || entry.nFileSizeHigh != 0) {
      return false;
    }
    if (only) {
      const auto* file = dynamic_cast<const HostFile*>(only);
      return file && sameFile(file->handle(), wide) && DeleteFileW(wide.c_str()) != 0;
    }
    // Another's: removed only under its lock, which no create then holds,
    // and only while it is still that empty file.
    const Locked locked = lockIfUnheld(wide);
    if (!locked.file) return false;
    LARGE_INTEGER size{};
    return GetFileSizeEx(locked.file->handle(), &size) && size.QuadPart == 0 &&
           sameFile(locked.file->handle(), wide) && DeleteFileW(wide.c_str()) != 0;
  }

  bool heldByItsCreator(const std::string& name) override {
    const fs::path path = find(name);
    if (path.empty() || isDeviceName(name)) return false;
    return lockIfUnheld(literal(path)).held;
  }

 private:
  // The creator's lock: one byte far past any data a file can hold.
  static bool lock(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
  }

  // The plain file `name` opened and locked, unless a create holds it
  // (`held`) or it cannot be opened.
  struct Locked {
    std::unique_ptr<HostFile> file;
    bool held = false;
  };
  static Locked lockIfUnheld(const std::wstring& name) {
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    auto file = std::make_unique<HostFile>(handle);
    if (!isPlainFile(handle)) return {};
    if (!lock(handle, LOCKFILE_FAIL_IMMEDIATELY)) {
      return {nullptr, GetLastError() == ERROR_LOCK_VIOLATION};
    }
    return {std::move(file), false};
  }

  // Whether the entry `name` is the file open as `opened`.
  static bool sameFile(HANDLE opened, const std::wstring& name) {
    const HANDLE entry = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(opened, &a) &&
                      GetFileInformationByHandle(entry, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(entry);
    return same;
  }

  // The host entry a DOS name stands for (an exact match, else one that
  // differs only in case), by the name it has in the folder; empty if none.
  fs::path find(const std::string& name) const {
    std::error_code ec;
    fs::path differingInCase;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (entry == name) return it->path();
      if (differingInCase.empty() && sameIgnoringCase(entry, name)) differingInCase = it->path();
    }
    return differingInCase;
  }

  fs::path directory_;
};

}  // namespace

std::unique_ptr<DosFolder> makeHostFolder(std::filesystem::path directory) {
  return std::make_unique<HostFolder>(std::move(directory));
}

}  // namespace tar::platform
