/*
 * Gives the emulated program one of two folders. The first run's folder passes calls on to the
 * real one, but before a name is first created, opened or removed it reads what is there into
 * found_. A replay's folder takes a copy of that map and answers for those names from a memory
 * folder of its own. Names are lower-cased as keys on both sides, so spellings that differ only in
 * case share one entry.
 */
#include "hostkit/power_on_files.h"

#include <utility>

#include "platform/lower_case.h"
#include "platform/memory_folder.h"

namespace tar::hostkit {
namespace {

constexpr std::uint16_t kFileNotFound = 2;

}  // namespace

// Passes everything to the folder, noting each name's state first.
class PowerOnFiles::Watching final : public platform::DosFolder {
 public:
  // Holds the owner by reference, so the PowerOnFiles must outlive the folder that firstRun()
  // hands out.
  explicit Watching(PowerOnFiles& owner) : owner_(owner) {}

  Opened createNew(const std::string& name, bool readOnly) override {
    // Noted before the create; afterwards the new, empty file would be recorded as one found at
    // power-on.
    const bool first = note(name);
    Opened opened = owner_.folder_->createNew(name, readOnly);
    if (first && !opened.file) {
      owner_.found_[platform::lowerCase(name)].createFailed =
          Found::Failure{opened.error, opened.path, opened.reason};
    }
    return opened;
  }
  Opened open(const std::string& name, std::uint8_t mode) override {
    note(name);
    return owner_.folder_->open(name, mode);
  }
  std::string where() const override { return owner_.folder_->where(); }
  bool removeIfEmpty(const std::string& name, const platform::DosFile* only) override {
    note(name);
    return owner_.folder_->removeIfEmpty(name, only);
  }
  bool heldByItsCreator(const std::string& name) override {
    return owner_.folder_->heldByItsCreator(name);
  }

 private:
  // True the first time `name` is seen.
  bool note(const std::string& name) {
    const std::string key = platform::lowerCase(name);
    if (owner_.found_.count(key)) return false;
    Found found;
    Opened opened = owner_.folder_->open(name, 0);
    if (opened.file) {
      std::vector<std::uint8_t> bytes;
      std::uint8_t block[4096];
      for (std::ptrdiff_t n; (n = opened.file->read(block, sizeof block)) > 0;) {
        bytes.insert(bytes.end(), block, block + n);
      }
      // An empty file still sets `bytes`, to an empty vector, which keeps it apart from a name
      // that could not be opened.
      found.bytes = std::move(bytes);
    } else {
      found.openError = opened.error;
    }
    owner_.found_.emplace(key, std::move(found));
    return true;
  }

  PowerOnFiles& owner_;
};

// The names the first run reached, as it found them, in memory; any other
// name read from the folder (a replay that goes on differently), and every
// write in memory.
class PowerOnFiles::Replaying final : public platform::DosFolder {
 public:
  Replaying(std::shared_ptr<platform::DosFolder> folder, std::map<std::string, Found> found)
      : folder_(std::move(folder)), found_(std::move(found)) {
    for (const auto& [name, f] : found_) {
      // Error 2 puts nothing in memory, so the name is missing for the replay too.
      if (f.bytes) {
        memory_.put(name, *f.bytes);
      } else if (f.openError != kFileNotFound) {
        memory_.makeFolder(name);  // something that is no plain file: error 5
      }
    }
  }

  Opened createNew(const std::string& name, bool readOnly) override {
    const auto it = found_.find(platform::lowerCase(name));
    // The noted failure is given once in each replay; a second create of the same name is decided
    // by memory_.
    if (it != found_.end() && it->second.createFailed && !createTried_.count(it->first)) {
      createTried_[it->first] = true;
      const Found::Failure& f = *it->second.createFailed;
      return {nullptr, f.error, f.path, f.reason};
    }
    return memory_.createNew(platform::lowerCase(name), readOnly);
  }
  Opened open(const std::string& name, std::uint8_t mode) override {
    // A noted name is answered from memory even if it was missing, so a file the first run has
    // since created in the folder stays unseen.
    if (found_.count(platform::lowerCase(name)))
      return memory_.open(platform::lowerCase(name), mode);
    // Only mode 0, reading, reaches the real folder. Not found there falls through to memory,
    // where this replay may have created the name.
    if (mode == 0) {
      Opened opened = folder_->open(name, 0);
      if (opened.file || opened.error != kFileNotFound) return opened;
    }
    return memory_.open(platform::lowerCase(name), mode);
  }
  std::string where() const override { return folder_->where(); }
  bool removeIfEmpty(const std::string& name, const platform::DosFile* only) override {
    return memory_.removeIfEmpty(platform::lowerCase(name), only);
  }
  bool heldByItsCreator(const std::string& name) override {
    return memory_.heldByItsCreator(platform::lowerCase(name));
  }

 private:
  std::shared_ptr<platform::DosFolder> folder_;
  std::map<std::string, Found> found_;
  std::map<std::string, bool> createTried_;
  platform::MemoryFolder memory_;
};

PowerOnFiles::PowerOnFiles(std::shared_ptr<platform::DosFolder> folder)
    : folder_(std::move(folder)) {}

std::shared_ptr<platform::DosFolder> PowerOnFiles::firstRun() {
  return std::make_shared<Watching>(*this);
}

std::shared_ptr<platform::DosFolder> PowerOnFiles::replay() const {
  // found_ is copied, so names noted later do not change a replay already made.
  return std::make_shared<Replaying>(folder_, found_);
}

}  // namespace tar::hostkit
