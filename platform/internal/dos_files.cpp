// DOS file services: handles on the files of the current directory's folder
// (the program file also from the program's own folder).
#include <utility>

#include "platform/internal/dos_services.h"
#include "platform/lower_case.h"

namespace tar::platform {

namespace {
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInvalidAccess = 12;
constexpr Dos::Handle kFirstHandle = 5;  // 0..4 are the standard devices
}  // namespace

std::uint16_t dosNameError(const std::string& name) {
  if (name.empty()) return Dos::kFileNotFound;
  // The search for ".." matches anywhere, so a name like "a..b" is refused along with real parent
  // paths.
  if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) {
    return kPathNotFound;
  }
  // The unsigned type matters: as signed chars, code page 437 letters from 0x80 up would be
  // negative, fall below 0x20 and be refused.
  for (unsigned char c : name) {
    if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return Dos::kFileNotFound;
    }
  }
  return 0;
}

std::optional<Dos::Handle> DosServices::fail(std::uint16_t error) {
  error_ = error;
  return std::nullopt;
}

// With no program folder set this is false, so callers may use programFolder_ without a null check
// once it returns true.
bool DosServices::searchesProgramDirectory(const std::string& name) const {
  return programFolder_ && sameIgnoringCase(name, settings_.programFileName);
}

// Takes the lowest free number from 5 up, so closed handles are reused: with 5 and 7 open, the
// next file gets 6. A failed open adds no entry and passes its error on to fail.
std::optional<Dos::Handle> DosServices::keep(DosFolder::Opened opened, std::string createdName) {
  if (!opened.file) return fail(opened.error);
  Handle handle = kFirstHandle;
  while (files_.count(handle)) ++handle;
  files_.emplace(handle,
                 OpenFile{std::move(opened.file), std::move(opened.path), std::move(createdName)});
  return handle;
}

std::optional<Dos::Handle> DosServices::createNew(const std::string& name,
                                                  std::uint8_t attributes) {
  if (const auto error = dosNameError(name)) return fail(error);
  DosFolder::Opened opened = current_->createNew(name, (attributes & 0x01) != 0);
  // A name that already exists is an ordinary outcome and leaves createFailure_ as it was; other
  // failures are described there. The text has to be built before keep takes `opened` by move.
  if (!opened.file && opened.error != kFileExists) {
    createFailure_ = name + " cannot be created in " + current_->where();
    if (!opened.reason.empty()) createFailure_ += ": " + opened.reason;
  }
  return keep(std::move(opened), name);
}

std::optional<Dos::Handle> DosServices::open(const std::string& name, std::uint8_t mode) {
  if (const auto error = dosNameError(name)) return fail(error);
  // The low three bits are the access mode: 0 reads, 1 writes, 2 does both, and 3 to 7 are
  // refused. The higher bits are dropped before the folder sees the mode.
  if ((mode & 0x07) > 2) return fail(kInvalidAccess);
  DosFolder::Opened opened = current_->open(name, mode & 0x07);
  // The second folder is tried just for "file not found". Another error, such as access denied,
  // means the current directory's answer stands.
  if (opened.error == kFileNotFound && searchesProgramDirectory(name)) {
    opened = programFolder_->open(name, mode & 0x07);
  }
  return keep(std::move(opened));
}

std::uint16_t DosServices::read(Handle handle, void* destination, std::uint16_t count) {
  const auto it = files_.find(handle);
  if (it == files_.end()) {
    error_ = kInvalidHandle;
    return 0;
  }
  const std::ptrdiff_t n = it->second.file->read(destination, count);
  // A negative result is the failure signal. Zero goes back as a plain count with error_
  // untouched, and since success does not clear error_, it may still hold an earlier call's error.
  if (n < 0) {
    error_ = kAccessDenied;
    return 0;
  }
  return static_cast<std::uint16_t>(n);
}

std::uint16_t DosServices::write(Handle handle, const void* source, std::uint16_t count) {
  // These two handles have no entry in files_, whose numbers start at 5, so they must be caught
  // before the lookup or they would fail as invalid. The full count is reported as written.
  if (handle == kStandardOutput || handle == kStandardError) {
    console(std::string(static_cast<const char*>(source), count), handle == kStandardError);
    return count;
  }
  const auto it = files_.find(handle);
  if (it == files_.end()) {
    error_ = kInvalidHandle;
    return 0;
  }
  const std::ptrdiff_t n = it->second.file->write(source, count);
  if (n < 0) {
    error_ = kAccessDenied;
    return 0;
  }
  // A write that stores no bytes leaves the file unwritten, so abandonUnwrittenFiles still
  // considers it for removal.
  if (n > 0) it->second.written = true;
  return static_cast<std::uint16_t>(n);
}

bool DosServices::close(Handle handle) {
  if (files_.erase(handle) == 0) {
    error_ = kInvalidHandle;
    return false;
  }
  return true;
}

std::string DosServices::hostPath(Handle handle) const {
  const auto it = files_.find(handle);
  return it == files_.end() ? std::string() : it->second.path;
}

std::string DosServices::describeNotFound(const std::string& name) const {
  std::string text = "not found in " + current_->where();
  if (searchesProgramDirectory(name)) text += " nor in " + programFolder_->where();
  return text;
}

void DosServices::abandonUnwrittenFiles() {
  for (auto& [handle, open] : files_) {
    // Files that were opened rather than created have an empty createdName and are left alone. The
    // folder is handed the still open file, so the entries are cleared after the loop, not before.
    if (!open.createdName.empty() && !open.written) {
      current_->removeIfEmpty(open.createdName, open.file.get());
    }
  }
  files_.clear();
}

bool DosServices::removeEmptyFile(const std::string& name) {
  if (dosNameError(name)) return false;
  return current_->removeIfEmpty(name, nullptr);
}

bool DosServices::heldByAnotherRun(const std::string& name) {
  // This run's own files are held by it, not by another.
  for (const auto& [handle, open] : files_) {
    if (lowerCase(open.createdName) == lowerCase(name)) return false;
  }
  // A name that is not a plain file name gives false without the folder being asked.
  return !dosNameError(name) && current_->heldByItsCreator(name);
}

}  // namespace tar::platform
