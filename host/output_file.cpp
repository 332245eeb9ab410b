// What an output does the same on every system: the buffer, the first
// failure kept, the temporary's name, and putting it in place (the file
// itself is made, written and renamed in posix/ and windows/).
#include "host/output_file.h"

#include <cerrno>

#include "host/host_failure.h"

namespace tar::host {
namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

std::filesystem::path OutputFile::temporaryName(std::uint64_t& state) const {
  // Six letters or digits, different from call to call and from process
  // to process.
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    tag += kAlphabet[(state >> 33) % (sizeof kAlphabet - 1)];
  }
  const std::filesystem::path folder =
      target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  return folder / ("." + target_.stem().string() + ".part-" + tag + target_.extension().string());
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::writeAll(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t n = writeSome(data, size);
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::fail(int error) {
  if (error_.empty()) error_ = "write failed (" + describeWriteError(error) + ")";
  buffer_.clear();
  return false;
}

bool OutputFile::flush() {
  if (failed()) return false;
  if (!buffer_.empty() && !writeAll(buffer_.data(), buffer_.size())) return fail(errno);
  buffer_.clear();
  return true;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (failed() || done_) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes && !flush()) return false;
  if (bytes.size() >= kBufferBytes) return writeAll(bytes.data(), bytes.size()) || fail(errno);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return true;
}

void OutputFile::commit() {
  if (done_) return;
  flush();
  close();
  if (std::string why; !failed() && !direct_ && !moveInto(target_, true, why)) error_ = why;
  if (failed()) {
    const std::string why = error_;
    discard();
    throw HostFailure(path_.string() + ": " + why);
  }
  done_ = true;
}

bool OutputFile::commitAs(const std::filesystem::path& name) {
  if (done_) return false;
  flush();
  close();
  if (failed()) {
    const std::string why = error_;
    discard();
    throw HostFailure(name.string() + ": " + why);
  }
  std::string why;
  if (moveInto(name, false, why)) {
    done_ = true;
    return true;
  }
  if (why.empty()) return false;
  discard();
  throw HostFailure(name.string() + ": " + why);
}

void OutputFile::discard() {
  if (done_) return;
  done_ = true;
  dropTemporary();
}

}  // namespace tar::host
