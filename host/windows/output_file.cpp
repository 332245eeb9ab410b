// Outputs on Windows: the temporary made with CreateFileW(CREATE_NEW) and
// put in place with MoveFileExW, replacing (commit) or only where the name
// is free (commitAs).
#include <windows.h>
// (after windows.h)
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "host/host_failure.h"
#include "host/output_file.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string systemWords(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

}  // namespace

std::string describeWriteError(int error) {
  if (error == ENOSPC) return "the disk is full";
  return std::strerror(error);
}

// Settles where the bytes go before any are written: a link is followed, so that the file it
// points to is replaced and not the link itself; a device is opened directly; anything else gets a
// new temporary. A link that cannot be resolved keeps its own path as the target.
OutputFile::OutputFile(fs::path path) : path_(std::move(path)), target_(path_) {
  const std::string name = path_.string();
  if (name.empty()) throw HostFailure("an output needs a file name");
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target_, ec))) {
    const fs::path resolved = fs::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  const fs::file_status status = fs::status(target_, ec);
  if (fs::is_directory(status)) throw HostFailure(name + ": is a folder, not a file");
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device (NUL, a console): a stream, with nothing in it to keep.
    const int fd = ::_wopen(target_.wstring().c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      throw HostFailure(name + ": cannot be opened for writing (" + std::strerror(errno) + ")");
    }
    fd_.reset(fd);
    // The device is its own written name, so direct_ must be set: it keeps dropTemporary from
    // deleting that name.
    written_ = target_;
    direct_ = true;
    return;
  }
  // Process number, clock and object address are mixed so that outputs made at the same time are
  // unlikely to start from the same value.
  std::uint64_t state =
      static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      reinterpret_cast<std::uintptr_t>(this);
  for (int attempt = 0; attempt < 100; ++attempt) {
    written_ = temporaryName(state);
    // CREATE_NEW: fails on any existing name. Shared, as an encoder writes to it too.
    const HANDLE file = CreateFileW(written_.wstring().c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // On success the descriptor owns the handle, and closing it closes both. On failure the
      // handle is still ours, so it is closed and the empty file deleted.
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
      if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(written_.wstring().c_str());
        throw HostFailure(name + ": cannot be created (no free file number)");
      }
      fd_.reset(fd);
      return;
    }
    const DWORD error = GetLastError();
    // Only a taken name is worth another attempt; any other error ends the search at once.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      throw HostFailure(name + ": cannot be created (" +
                        (error == ERROR_PATH_NOT_FOUND ? std::string("no such folder")
                         : error == ERROR_DISK_FULL    ? std::string("the disk is full")
                                                       : systemWords(error)) +
                        ")");
    }
  }
  throw HostFailure(name + ": cannot be created (no free temporary name beside it)");
}

std::ptrdiff_t OutputFile::writeSome(const std::uint8_t* data, std::size_t size) {
  // _write counts in 32 bits and returns an int, so one call takes at most 1 GiB: of 3 GiB asked,
  // the result is 1 GiB or less.
  return ::_write(fd_.get(), data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

// Flushes first so that buffered bytes land at their own place, then returns to the old position.
// With 1000 bytes written, a patch at offset 0 leaves the next write at 1000.
bool OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (done_ || !flush()) return false;
  // A device has no start to go back to: what it was sent stands.
  if (direct_) return true;
  const long long end = ::_telli64(fd_.get());
  if (end < 0 || ::_lseeki64(fd_.get(), static_cast<long long>(offset), SEEK_SET) < 0) {
    return fail(errno);
  }
  const bool written = writeAll(bytes.data(), bytes.size());
  // Kept now, as the seek back may overwrite errno.
  const int error = errno;
  if (::_lseeki64(fd_.get(), end, SEEK_SET) < 0) return fail(errno);
  return written || fail(error);
}

void OutputFile::close() {
  if (!fd_) return;
  // Released before closing, so a failed close is not tried again on the same number.
  if (::_close(fd_.release()) != 0) fail(errno);
}

bool OutputFile::moveInto(const fs::path& name, bool replace, std::string& why) {
  // Without MOVEFILE_REPLACE_EXISTING, nothing of that name is replaced.
  if (MoveFileExW(written_.wstring().c_str(), name.wstring().c_str(),
                  replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    return true;
  }
  const DWORD error = GetLastError();
  // A taken name without replace leaves `why` untouched, which sets it apart from a real failure.
  if (replace || (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)) {
    why = "cannot be put in place (" + systemWords(error) + ")";
  }
  return false;
}

void OutputFile::dropTemporary() {
  // Closed before the delete, since Windows keeps a deleted file's name while a handle to it is
  // open.
  if (fd_) ::_close(fd_.release());
  if (!direct_) DeleteFileW(written_.wstring().c_str());
}

}  // namespace tar::host
