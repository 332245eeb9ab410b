// DOS file services on host files in the machine's current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/internal/dos_services.h"

namespace tar::platform {

namespace {
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInvalidAccess = 12;
constexpr Dos::Handle kFirstHandle = 5;  // 0..4 are the standard devices

std::uint16_t errorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return Dos::kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EEXIST:
      return Dos::kFileExists;
    default:
      return Dos::kAccessDenied;
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A path as a person can find it again: absolute, without "." or "..", and
// without a trailing separator.
std::string absoluteName(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path.string();
  std::string name = absolute.lexically_normal().string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}
}  // namespace

std::uint16_t dosNameError(const std::string& name) {
  if (name.empty()) return Dos::kFileNotFound;
  if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) {
    return kPathNotFound;
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return Dos::kFileNotFound;
    }
  }
  return 0;
}

DosServices::~DosServices() {
  for (auto& [handle, file] : files_) ::close(file.fd);
}

std::optional<Dos::Handle> DosServices::fail(std::uint16_t error) {
  error_ = error;
  return std::nullopt;
}

std::filesystem::path DosServices::findFile(const std::filesystem::path& directory,
                                            const std::string& name) {
  std::error_code ec;
  const std::filesystem::path exact = directory / name;
  if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found &&
      !ec) {
    return exact;
  }
  const std::string wanted = lower(name);
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (lower(it->path().filename().string()) == wanted) return it->path();
  }
  return {};
}

bool DosServices::searchesProgramDirectory(const std::string& name) const {
  return !settings_.programDirectory.empty() && lower(name) == lower(settings_.programFileName);
}

std::optional<Dos::Handle> DosServices::keep(int fd, const std::filesystem::path& path) {
  Handle handle = kFirstHandle;
  while (files_.count(handle)) ++handle;
  files_.emplace(handle, OpenFile{fd, absoluteName(path)});
  return handle;
}

std::optional<Dos::Handle> DosServices::createNew(const std::string& name,
                                                  std::uint8_t attributes) {
  if (const auto error = dosNameError(name)) return fail(error);
  // DOS names ignore case: a file differing only in case is the same file.
  if (!findFile(settings_.currentDirectory, name).empty()) return fail(kFileExists);
  const std::filesystem::path path = settings_.currentDirectory / name;
  const mode_t permissions = (attributes & 0x01) ? 0444 : 0666;
  // O_EXCL: fails on any existing name, a link (even a dangling one) included.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  if (fd < 0) return fail(errorFromErrno(errno));
  return keep(fd, path);
}

std::optional<Dos::Handle> DosServices::open(const std::string& name, std::uint8_t mode) {
  if (const auto error = dosNameError(name)) return fail(error);
  int flags = 0;
  switch (mode & 0x07) {
    case 0:
      flags = O_RDONLY;
      break;
    case 1:
      flags = O_WRONLY;
      break;
    case 2:
      flags = O_RDWR;
      break;
    default:
      return fail(kInvalidAccess);
  }
  std::filesystem::path path = findFile(settings_.currentDirectory, name);
  if (path.empty() && searchesProgramDirectory(name)) {
    path = findFile(settings_.programDirectory, name);
  }
  if (path.empty()) return fail(kFileNotFound);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail(kAccessDenied);
  // Non-blocking for the open only: a FIFO or device must not hang the open.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errorFromErrno(errno));
  // DOS knows only plain files; anything else (FIFO, device, socket) is refused.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return keep(fd, path);
}

std::uint16_t DosServices::read(Handle handle, void* destination, std::uint16_t count) {
  const auto it = files_.find(handle);
  if (it == files_.end()) {
    error_ = kInvalidHandle;
    return 0;
  }
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(it->second.fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = kAccessDenied;
      return 0;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::uint16_t>(done);
}

std::uint16_t DosServices::write(Handle handle, const void* source, std::uint16_t count) {
  const auto it = files_.find(handle);
  if (it == files_.end()) {
    error_ = kInvalidHandle;
    return 0;
  }
  const auto* in = static_cast<const unsigned char*>(source);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(it->second.fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = kAccessDenied;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::uint16_t>(done);
}

bool DosServices::close(Handle handle) {
  const auto it = files_.find(handle);
  if (it == files_.end()) {
    error_ = kInvalidHandle;
    return false;
  }
  ::close(it->second.fd);
  files_.erase(it);
  return true;
}

std::string DosServices::hostPath(Handle handle) const {
  const auto it = files_.find(handle);
  return it == files_.end() ? std::string() : it->second.path;
}

std::string DosServices::describeNotFound(const std::string& name) const {
  std::string text = "not found in " + absoluteName(settings_.currentDirectory);
  if (searchesProgramDirectory(name)) text += " nor in " + absoluteName(settings_.programDirectory);
  return text;
}

}  // namespace tar::platform
