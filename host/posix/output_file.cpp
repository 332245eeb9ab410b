#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/host_failure.h"

namespace tar::host {

namespace fs = std::filesystem;

std::string describeWriteError(int error) {
  switch (error) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    default:
      return std::strerror(error);
  }
}

OutputFile::OutputFile(fs::path path) : path_(std::move(path)), target_(path_) {
  const std::string name = path_.string();
  if (name.empty()) throw HostFailure("an output needs a file name");
  struct stat entry {};
  if (::lstat(target_.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    // A link to a file: that file is replaced and the link kept. A dangling
    // link is replaced itself (nothing is made through it).
    std::error_code ec;
    const fs::path resolved = fs::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw HostFailure(name + ": is a folder, not a file");
    if (!S_ISREG(info.st_mode)) {
      // A device or a FIFO: a stream, with nothing in it to keep.
      const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        throw HostFailure(name + ": cannot be opened for writing (" + std::strerror(errno) + ")");
      }
      fd_.reset(fd);
      written_ = target_;
      direct_ = true;
      return;
    }
  }
  std::uint64_t state =
      static_cast<std::uint64_t>(::getpid()) << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      reinterpret_cast<std::uintptr_t>(this);
  for (int attempt = 0; attempt < 100; ++attempt) {
    written_ = temporaryName(state);
    const int fd =
        ::open(written_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_.reset(fd);
      return;
    }
    if (errno != EEXIST) {
      const int error = errno;
      throw HostFailure(
          name + ": cannot be created (" +
          (error == ENOENT ? std::string("no such folder") : describeWriteError(error)) + ")");
    }
  }
  throw HostFailure(name + ": cannot be created (no free temporary name beside it)");
}

std::ptrdiff_t OutputFile::writeSome(const std::uint8_t* data, std::size_t size) {
  ssize_t n = 0;
  do {
    n = ::write(fd_.get(), data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (done_ || !flush()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A stream (a FIFO) has no start to go back to: what it was sent stands.
    if (n < 0 && direct_ && errno == ESPIPE) return true;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void OutputFile::close() {
  if (!fd_) return;
  if (::close(fd_.release()) != 0 && errno != EINTR) fail(errno);
}

bool OutputFile::moveInto(const fs::path& name, bool replace, std::string& why) {
  if (replace) {
    if (::rename(written_.c_str(), name.c_str()) == 0) return true;
    why = std::string("cannot be put in place (") + std::strerror(errno) + ")";
    return false;
  }
  // A hard link is made only where no entry of that name exists, and never
  // through a link; where the file system has none, a rename that replaces
  // nothing does the same.
  int made = ::link(written_.c_str(), name.c_str());
  if (made != 0 && errno != EEXIST) {
    made = ::renameat2(AT_FDCWD, written_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
    if (made == 0) return true;
  }
  if (made != 0) {
    if (errno != EEXIST) why = std::string("cannot be put in place (") + std::strerror(errno) + ")";
    return false;
  }
  ::unlink(written_.c_str());
  return true;
}

void OutputFile::dropTemporary() {
  if (fd_) ::close(fd_.release());
  if (!direct_) ::unlink(written_.c_str());
}

}  // namespace tar::host
