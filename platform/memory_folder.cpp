/*
 * Keeps a DOS folder as a map of named entries and hands out file handles that work directly on an
 * entry's bytes. Entry and handles share one byte vector, so a write shows in the folder at once,
 * and a handle outlives the removal of its entry. A created file's entry also watches a token
 * owned by the creating handle, which is how the folder knows whether that handle is still open.
 */
#include "platform/memory_folder.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/lower_case.h"

namespace tar::platform {

namespace {

// One open handle. Each has its own position, starting at 0, even when several share the same
// bytes.
class MemoryFile final : public DosFile {
 public:
  MemoryFile(std::shared_ptr<MemoryFolder::Bytes> bytes, bool canRead, bool canWrite)
      : bytes_(std::move(bytes)), canRead_(canRead), canWrite_(canWrite) {}

  // What tells the folder that this file's create still holds it.
  std::shared_ptr<const void> holdAsCreator() {
    // The number is never read; only the token's lifetime matters. The folder keeps a weak_ptr to
    // it, which expires when this handle is destroyed.
    held_ = std::make_shared<int>(0);
    return held_;
  }

  std::ptrdiff_t read(void* destination, std::size_t count) override {
    if (!canRead_) return -1;
    // The position can lie past the end when put() has shortened the file. Testing first keeps the
    // unsigned subtraction from wrapping, and the read returns 0.
    const std::size_t n =
        position_ < bytes_->size() ? std::min(count, bytes_->size() - position_) : 0;
    if (n > 0) std::memcpy(destination, bytes_->data() + position_, n);
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

  const MemoryFolder::Bytes* bytes() const { return bytes_.get(); }

  std::ptrdiff_t write(const void* source, std::size_t count) override {
    if (!canWrite_) return -1;
    // Grows but never shrinks: 3 bytes written at position 9 of a 10-byte file make it 12 long,
    // while at position 4 it stays 10 and keeps its tail.
    if (bytes_->size() < position_ + count) bytes_->resize(position_ + count);
    if (count > 0) std::memcpy(bytes_->data() + position_, source, count);
    position_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::shared_ptr<MemoryFolder::Bytes> bytes_;
  std::size_t position_ = 0;
  std::shared_ptr<const void> held_;  // while open, when made by a create
  bool canRead_;
  bool canWrite_;
};

}  // namespace

std::map<std::string, MemoryFolder::Stored>::iterator MemoryFolder::find(const std::string& name) {
  const auto exact = entries_.find(name);
  if (exact != entries_.end()) return exact;
  // Scans in map order, so among several names differing only in case the first in that order is
  // taken.
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const auto& entry) { return sameIgnoringCase(entry.first, name); });
}

DosFolder::Opened MemoryFolder::createNew(const std::string& name, bool readOnly) {
  // An entry of any kind blocks the name, a dangling link included.
  if (find(name) != entries_.end()) return {nullptr, Dos::kFileExists, {}, {}};
  auto bytes = std::make_shared<Bytes>();
  auto file = std::make_unique<MemoryFile>(bytes, true, true);
  // The creating handle can write even when readOnly is set; the flag only stops later opens for
  // writing.
  entries_[name] = Stored{Entry{Kind::File, std::move(bytes), {}}, readOnly, file->holdAsCreator()};
  return {std::move(file), 0, name, {}};
}

DosFolder::Opened MemoryFolder::open(const std::string& name, std::uint8_t mode) {
  auto it = find(name);
  // A link is followed to the name it holds, as the host does, a few times at most.
  for (int hops = 0; it != entries_.end() && it->second.entry.kind == Kind::Link; ++hops) {
    // Eight links in a row are followed and a ninth is refused, which also ends a link that leads
    // back to itself.
    if (hops == 8) return {nullptr, Dos::kAccessDenied, {}, {}};
    // Targets are matched exactly, case included; a dangling one gives the end iterator and so
    // "file not found" below.
    it = entries_.find(it->second.entry.target);
  }
  if (it == entries_.end()) return {nullptr, Dos::kFileNotFound, {}, {}};
  if (it->second.entry.kind != Kind::File) return {nullptr, Dos::kAccessDenied, {}, {}};
  // Mode 0 reads, 1 writes, and any other value does both.
  const bool canWrite = mode != 0;
  if (canWrite && it->second.readOnly) return {nullptr, Dos::kAccessDenied, {}, {}};
  // Returns the stored name reached after links, not the spelling asked for.
  return {
      std::make_unique<MemoryFile>(it->second.entry.bytes, mode != 1, canWrite), 0, it->first, {}};
}

bool MemoryFolder::removeIfEmpty(const std::string& name, const DosFile* only) {
  const auto it = find(name);
  if (it == entries_.end() || it->second.entry.kind != Kind::File ||
      !it->second.entry.bytes->empty()) {
    return false;
  }
  // With a handle given, it must be open on this very file, compared by the address of the shared
  // bytes. Without one, the file stays as long as its creator is open.
  if (only) {
    const auto* file = dynamic_cast<const MemoryFile*>(only);
    if (!file || file->bytes() != it->second.entry.bytes.get()) return false;
  } else if (!it->second.creator.expired()) {
    return false;
  }
  entries_.erase(it);
  return true;
}

bool MemoryFolder::heldByItsCreator(const std::string& name) {
  const auto it = find(name);
  // Entries not made by createNew have an empty weak_ptr, which counts as expired, so they give
  // false.
  return it != entries_.end() && !it->second.creator.expired();
}

void MemoryFolder::put(const std::string& name, Bytes bytes) {
  // Installs a new vector: handles already open keep the old bytes, and the read-only flag and
  // creator token are dropped.
  entries_[name] =
      Stored{Entry{Kind::File, std::make_shared<Bytes>(std::move(bytes)), {}}, false, {}};
}

void MemoryFolder::put(const std::string& name, std::span<const std::uint8_t> bytes) {
  const auto it = entries_.find(name);
  if (it == entries_.end() || it->second.entry.kind != Kind::File) {
    put(name, Bytes(bytes.begin(), bytes.end()));
    return;
  }
  // Filling the shared vector keeps the creator token and the handles' positions. The span must
  // not point into this same vector, which assign does not allow.
  it->second.entry.bytes->assign(bytes.begin(), bytes.end());
  it->second.readOnly = false;
}

void MemoryFolder::makeFolder(const std::string& name) {
  // Replaces whatever had the name. Only plain files have bytes, so the kind must be checked
  // before the pointer is used.
  entries_[name] = Stored{Entry{Kind::Folder, nullptr, {}}, false, {}};
}

void MemoryFolder::makeLink(const std::string& name, const std::string& target) {
  entries_[name] = Stored{Entry{Kind::Link, nullptr, target}, false, {}};
}

void MemoryFolder::makeFifo(const std::string& name) {
  entries_[name] = Stored{Entry{Kind::Fifo, nullptr, {}}, false, {}};
}

std::optional<MemoryFolder::Bytes> MemoryFolder::contents(const std::string& name) const {
  const auto it = entries_.find(name);
  // Links are not followed here; the result is a copy that later writes leave alone.
  if (it == entries_.end() || it->second.entry.kind != Kind::File) return std::nullopt;
  return *it->second.entry.bytes;
}

std::map<std::string, std::string> MemoryFolder::snapshot() const {
  std::map<std::string, std::string> all;
  for (const auto& [name, stored] : entries_) {
    const Entry& e = stored.entry;
    switch (e.kind) {
      case Kind::File:
        // The prefix keeps a file holding the text "folder" distinct from a folder. The read-only
        // flag is not recorded.
        all[name] = "file:" + std::string(e.bytes->begin(), e.bytes->end());
        break;
      case Kind::Folder:
        all[name] = "folder";
        break;
      case Kind::Link:
        all[name] = "link:" + e.target;
        break;
      case Kind::Fifo:
        all[name] = "fifo";
        break;
    }
  }
  return all;
}

}  // namespace tar::platform
