/*
 * Opens a DOS file and hands out its bytes in order: small pieces from a block read ahead, large
 * ones straight into the caller's buffer. Both routes empty that block through TakeAhead before
 * asking DOS for more, which keeps the bytes in sequence. The position counts bytes handed out, so
 * it can trail what DOS has already delivered. When the file cannot be opened or ends too early,
 * resources::Fail gets the file's name and the reason.
 */
#include "resources/resource_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "resources/fail.h"

namespace tar::resources {

namespace {
// The largest DOS read that keeps a paragraph-aligned buffer inside a segment.
constexpr std::size_t kLargestRead = 65520;

std::string CannotOpenText(const platform::Dos& dos, const std::string& dosName) {
  const std::uint16_t error = dos.extendedError();
  std::string text = "cannot open the program file";
  if (error == platform::Dos::kFileNotFound) {
    text += ": " + dos.describeNotFound(dosName);
  } else if (error == platform::Dos::kAccessDenied) {
    text += ": access denied";
  } else {
    text += " (DOS error " + std::to_string(error) + ")";
  }
  return text;
}
}  // namespace

ResourceStream ResourceStream::Open(platform::Machine& machine, const std::string& dosName) {
  platform::Dos& dos = machine.dos();
  const auto handle = dos.open(dosName, 0);
  if (!handle) resources::Fail(machine, dosName, CannotOpenText(dos, dosName));
  std::string file = dos.hostPath(*handle);
  // Without a host path the DOS name stands in, so that later failure messages still name the
  // file.
  if (file.empty()) file = dosName;
  return ResourceStream(machine, *handle, std::move(file));
}

ResourceStream::ResourceStream(platform::Machine& machine, platform::Dos::Handle handle,
                               std::string file)
    : machine_(machine), handle_(handle), file_(std::move(file)) {}

ResourceStream::ResourceStream(ResourceStream&& other) noexcept
    : machine_(other.machine_),
      handle_(other.handle_),
      file_(std::move(other.file_)),
      position_(other.position_),
      open_(other.open_),
      ahead_(std::move(other.ahead_)),
      aheadAt_(other.aheadAt_) {
  // The handle now belongs to the new stream; the old one's destructor must not close it.
  other.open_ = false;
}

ResourceStream::~ResourceStream() {
  if (open_) machine_.dos().close(handle_);
}

std::size_t ResourceStream::TakeAhead(std::uint8_t* destination, std::size_t count) {
  // With 6 bytes left of a block and 16 asked for, this gives 6, and the caller fetches the rest.
  const std::size_t n = std::min(count, ahead_.size() - aheadAt_);
  if (n > 0) std::memcpy(destination, ahead_.data() + aheadAt_, n);
  aheadAt_ += n;
  position_ += n;
  return n;
}

std::uint16_t ResourceStream::ReadSome(void* destination, std::uint16_t count) {
  if (!open_ || count == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(destination);
  const std::size_t taken = TakeAhead(out, count);
  if (taken == count) return count;
  const std::uint16_t got =
      machine_.dos().read(handle_, out + taken, static_cast<std::uint16_t>(count - taken));
  position_ += got;
  return static_cast<std::uint16_t>(taken + got);
}

void ResourceStream::Read(void* destination, std::size_t count, const char* what) {
  auto* out = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    std::size_t got = TakeAhead(out, count);
    // Only an empty block allows the direct route, or bytes would be skipped. A request for 70,000
    // bytes takes 65,520 and then 4,480, both directly.
    if (got == 0 && count >= kReadAhead) {
      // A large piece goes straight from the file to where it belongs.
      got = ReadSome(out, static_cast<std::uint16_t>(std::min(count, kLargestRead)));
    } else if (got == 0 && open_) {
      ahead_.resize(kReadAhead);
      // Shrinks the block to what DOS delivered; at the end of the file it is empty and TakeAhead
      // returns 0.
      ahead_.resize(machine_.dos().read(handle_, ahead_.data(), kReadAhead));
      aheadAt_ = 0;
      got = TakeAhead(out, count);
    }
    if (got == 0) Fail(std::string("the file ends inside ") + what);
    out += got;
    count -= got;
  }
}

std::uint16_t ResourceStream::ReadWord(const char* what) {
  std::uint8_t bytes[2];
  Read(bytes, 2, what);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void ResourceStream::Close() {
  if (!open_) return;
  // Cleared so that the destructor does not close the handle a second time.
  open_ = false;
  machine_.dos().close(handle_);
}

void ResourceStream::Fail(const std::string& what) { resources::Fail(machine_, file_, what); }

}  // namespace tar::resources
