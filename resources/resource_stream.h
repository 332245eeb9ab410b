// The program file read as one stream from its start to its end, strictly in
// order. Every read either delivers all it asks for or stops the program with
// a message naming the file and what was being read.
//
// The readers take the file in small pieces (16-byte blocks of the logo
// picture, the sine table word by word, the font line by line); the stream
// reads it from DOS in blocks of kReadAhead bytes and hands the pieces out of
// the block, the same bytes in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace tar::platform {
class Machine;
}

namespace tar::resources {

// The DOS name the program opens its own file by.
inline constexpr const char* kProgramFileName = "TARMELIN.EXE";

class ResourceStream {
 public:
  // Opens `dosName` read-only; stops the program when it cannot.
  static ResourceStream Open(platform::Machine& machine,
                             const std::string& dosName = kProgramFileName);

  ResourceStream(ResourceStream&& other) noexcept;
  ResourceStream& operator=(ResourceStream&&) = delete;
  ResourceStream(const ResourceStream&) = delete;
  ~ResourceStream();

  // Exactly `count` bytes, or Fail naming `what` ("the file ends inside <what>").
  void Read(void* destination, std::size_t count, const char* what);
  // A 16-bit little-endian word.
  std::uint16_t ReadWord(const char* what);
  // Up to 65,535 bytes: what is read ahead, then one DOS read for the rest;
  // short only at the end of the file.
  std::uint16_t ReadSome(void* destination, std::uint16_t count);

  void Close();
  bool isOpen() const { return open_; }

  // Bytes consumed from the start of the file.
  std::uint64_t position() const { return position_; }
  // The file's host path (for messages).
  const std::string& file() const { return file_; }
  platform::Machine& machine() { return machine_; }

  [[noreturn]] void Fail(const std::string& what);

  static constexpr std::size_t kReadAhead = 4096;

 private:
  ResourceStream(platform::Machine& machine, platform::Dos::Handle handle, std::string file);
  // Moves up to `count` bytes read ahead into `destination`; how many.
  std::size_t TakeAhead(std::uint8_t* destination, std::size_t count);

  platform::Machine& machine_;
  platform::Dos::Handle handle_;
  std::string file_;
  std::uint64_t position_ = 0;
  bool open_ = true;
  std::vector<std::uint8_t> ahead_;  // read from the file, not yet handed out from aheadAt_
  std::size_t aheadAt_ = 0;
};

}  // namespace tar::resources
