// An output of a run, written under a temporary name in its own folder and
// put in place only when it is complete: a run that fails or is cut short
// leaves whatever had that name before as it was, and never a half-written
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/unique_fd.h"

namespace tar::host {

class OutputFile {
 public:
  // Creates the temporary beside `path`: ".<stem>.part-XXXXXX<extension>"
  // (the extension kept, for a writer that goes by it), new and exclusive,
  // never through a link. When `path` is a link to a file, the file it
  // points to is the one replaced; when it names something that is no plain
  // file (a device such as /dev/null, a FIFO), that is written to directly.
  // Throws HostFailure naming `path` and why.
  explicit OutputFile(std::filesystem::path path);
  // Removes the temporary unless it was put in place.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The name as the user gave it (for messages).
  const std::filesystem::path& path() const { return path_; }
  // Where the bytes go until commit(): for a writer of its own (an encoder).
  const std::filesystem::path& writtenPath() const { return written_; }

  // Appends `bytes` (buffered). False once a write has failed; error() then
  // says why, and later writes are dropped.
  bool write(std::span<const std::uint8_t> bytes);
  // Overwrites bytes at `offset` (after what is buffered), as a header's
  // sizes are filled in at the end.
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool failed() const { return !error_.empty(); }
  // "write failed (<the system's words>)", the disk being full named as such.
  const std::string& error() const { return error_; }

  // Writes what is buffered, closes the file and renames it to its name,
  // replacing what was there. Throws HostFailure naming the file (the
  // temporary then goes).
  void commit();
  // As commit(), but only where nothing has the name yet (no file, no link,
  // even a dangling one): false, and the temporary kept for another name,
  // when something has. Throws HostFailure as commit().
  bool commitAs(const std::filesystem::path& name);
  // Removes the temporary (what the destructor does when not committed).
  void discard();

 private:
  // Shared by every system (output_file.cpp).
  bool flush();
  bool fail(int error);
  // All of `size` bytes written (false with errno set).
  bool writeAll(const std::uint8_t* data, std::size_t size);
  // A fresh temporary's name beside `target_`; `state` seeded by the caller
  // and moved on, so that a name that is taken is simply tried again.
  std::filesystem::path temporaryName(std::uint64_t& state) const;
  // Each system's (posix/, windows/output_file.cpp): what one write takes
  // of `size` bytes (-1 with errno set), the file closed, the temporary renamed
  // to `name` (replacing what has that name, or only where nothing has it:
  // false then, and `why` empty when the name was taken, else the
  // system's words), and the temporary closed and removed.
  std::ptrdiff_t writeSome(const std::uint8_t* data, std::size_t size);
  void close();
  bool moveInto(const std::filesystem::path& name, bool replace, std::string& why);
  void dropTemporary();

  std::filesystem::path path_;     // as given
  std::filesystem::path target_;   // what is replaced: `path_`, or the file its link points to
  std::filesystem::path written_;  // the temporary (or `target_` when written directly)
  bool direct_ = false;            // written straight to `target_` (no plain file)
  bool done_ = false;              // committed or discarded
  UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
  std::string error_;
};

// The system's words for `error`, a full disk said as such.
std::string describeWriteError(int error);

}  // namespace tar::host
