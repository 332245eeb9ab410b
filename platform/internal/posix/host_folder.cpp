// DOS files on a host folder: names match case-insensitively, a create never
// follows a link or replaces anything, and only plain files open. A file made
// by a create is held with an exclusive lock (flock) until it is closed, so
// that another run in the same folder never takes it for an abandoned one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_folder.h"
#include "platform/lower_case.h"

namespace tar::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kPathNotFound = 3;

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

// A path as a person can find it again: absolute, without "." or "..", and
// without a trailing separator.
std::string absoluteName(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return path.string();
  std::string name = absolute.lexically_normal().string();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

class HostFile final : public DosFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::ptrdiff_t read(void* destination, std::size_t count) override {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(fd_, out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
  }

  std::ptrdiff_t write(const void* source, std::size_t count) override {
    const auto* in = static_cast<const unsigned char*>(source);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, in + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
  }

 private:
  int fd_;
};

class HostFolder final : public DosFolder {
 public:
  explicit HostFolder(fs::path directory) : directory_(std::move(directory)) {}

  Opened createNew(const std::string& name, bool readOnly) override {
    // DOS names ignore case: a file differing only in case is the same file.
    if (!find(name).empty()) return {nullptr, Dos::kFileExists, {}, {}};
    const fs::path path = directory_ / name;
    const mode_t permissions = readOnly ? 0444 : 0666;
    for (int attempt = 0;; ++attempt) {
      // O_EXCL: fails on any existing name, a link (even a dangling one) included.
      const int fd =
          ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
      if (fd < 0) {
        const int error = errno;
        return {nullptr, errorFromErrno(error), {}, std::strerror(error)};
      }
      auto file = std::make_unique<HostFile>(fd);
      // Between the create and the lock another run may have found the new
      // file empty and unheld, and removed it: then it is made again.
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      if (isEntry(path, fd) || attempt == 3) {
        return {std::move(file), 0, absoluteName(path), {}};
      }
    }
  }

  Opened open(const std::string& name, std::uint8_t mode) override {
    const int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
    const fs::path path = find(name);
    if (path.empty()) return {nullptr, Dos::kFileNotFound, {}, {}};
    std::error_code ec;
    if (fs::is_directory(path, ec)) return {nullptr, Dos::kAccessDenied, {}, {}};
    // Non-blocking for the open only: a FIFO or device must not hang the open.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {nullptr, errorFromErrno(errno), {}, {}};
    // DOS knows only plain files; anything else (FIFO, device, socket) is refused.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return {nullptr, Dos::kAccessDenied, {}, {}};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {std::make_unique<HostFile>(fd), 0, absoluteName(path), {}};
  }

  std::string where() const override { return absoluteName(directory_); }

  bool removeIfEmpty(const std::string& name, const DosFile* only) override {
    const fs::path path = find(name);
    struct stat entry {};
    if (path.empty() || ::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        entry.st_size != 0) {
      return false;
    }
    if (only) {
      const auto* file = dynamic_cast<const HostFile*>(only);
      return file && isEntry(path, file->fd()) && ::unlink(path.c_str()) == 0;
    }
    // Another's: removed only under its lock, which no create then holds,
    // and only while it is still that empty file.
    const Locked locked = lockIfUnheld(path);
    if (!locked.file) return false;
    struct stat now {};
    return ::fstat(locked.file->fd(), &now) == 0 && now.st_size == 0 &&
           isEntry(path, locked.file->fd()) && ::unlink(path.c_str()) == 0;
  }

  bool heldByItsCreator(const std::string& name) override {
    const fs::path path = find(name);
    struct stat entry {};
    if (path.empty() || ::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) {
      return false;
    }
    return lockIfUnheld(path).held;
  }

 private:
  // The host entry a DOS name stands for (an exact match, else one that
  // differs only in case); empty if none.
  fs::path find(const std::string& name) const {
    std::error_code ec;
    const fs::path exact = directory_ / name;
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
      if (sameIgnoringCase(it->path().filename().string(), name)) return it->path();
    }
    return {};
  }

  // Whether `path` names the file open on `fd` (not a link, not a newer file).
  static bool isEntry(const fs::path& path, int fd) {
    struct stat entry {
    }, opened{};
    return ::lstat(path.c_str(), &entry) == 0 && ::fstat(fd, &opened) == 0 &&
           entry.st_dev == opened.st_dev && entry.st_ino == opened.st_ino;
  }

  // The plain file at `path` opened and locked, unless a create holds it
  // (`held`) or it cannot be opened.
  struct Locked {
    std::unique_ptr<HostFile> file;
    bool held = false;
  };
  static Locked lockIfUnheld(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    auto file = std::make_unique<HostFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) return {nullptr, errno == EWOULDBLOCK};
    return {std::move(file), false};
  }

  fs::path directory_;
};

}  // namespace

std::unique_ptr<DosFolder> makeHostFolder(std::filesystem::path directory) {
  return std::make_unique<HostFolder>(std::move(directory));
}

}  // namespace tar::platform
