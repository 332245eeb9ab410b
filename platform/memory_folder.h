// A DOS folder held in memory. Besides plain files it can hold what a host
// folder can: sub-folders, links to other names of the folder (possibly
// dangling) and FIFOs, so that the DOS's rules about them can be held to
// without a disk.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_folder.h"

namespace tar::platform {

class MemoryFolder final : public DosFolder {
 public:
  using Bytes = std::vector<std::uint8_t>;
  enum class Kind { File, Folder, Link, Fifo };
  struct Entry {
    Kind kind = Kind::File;
    std::shared_ptr<Bytes> bytes;  // a file's contents, shared with its open handles
    std::string target;            // a link's target name
  };

  Opened createNew(const std::string& name, bool readOnly) override;
  Opened open(const std::string& name, std::uint8_t mode) override;
  std::string where() const override { return "the folder in memory"; }
  bool removeIfEmpty(const std::string& name, const DosFile* only) override;
  bool heldByItsCreator(const std::string& name) override;

  // ---- setting up and looking at the folder (names exactly as given) ----
  void put(const std::string& name, Bytes bytes);
  // The same; a plain file of that name keeps its storage and takes the
  // bytes in place (open handles see them).
  void put(const std::string& name, std::span<const std::uint8_t> bytes);
  void makeFolder(const std::string& name);
  void makeLink(const std::string& name, const std::string& target);
  void makeFifo(const std::string& name);
  void remove(const std::string& name) { entries_.erase(name); }
  void clear() { entries_.clear(); }
  // A file's bytes, or nothing when `name` is no plain file.
  std::optional<Bytes> contents(const std::string& name) const;
  // Every entry: its kind and its bytes or target, for before/after checks.
  std::map<std::string, std::string> snapshot() const;

 private:
  struct Stored {
    Entry entry;
    bool readOnly = false;
    std::weak_ptr<const void> creator;  // alive while the create's handle is open
  };
  // The entry a DOS name stands for (an exact match, else one differing only in case).
  std::map<std::string, Stored>::iterator find(const std::string& name);

  std::map<std::string, Stored> entries_;
};

}  // namespace tar::platform
