// The program file read as one stream from its start to its end, strictly in
// order. Every read either delivers all it asks for or stops the program with
// a message naming the file and what was being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  // One DOS read of up to 65,535 bytes; short at the end of the file.
  std::uint16_t ReadSome(void* destination, std::uint16_t count);

  void Close();
  bool isOpen() const { return open_; }

  // Bytes consumed from the start of the file.
  std::uint64_t position() const { return position_; }
  // The file's host path (for messages).
  const std::string& file() const { return file_; }
  platform::Machine& machine() { return machine_; }

  [[noreturn]] void Fail(const std::string& what);

 private:
  ResourceStream(platform::Machine& machine, platform::Dos::Handle handle, std::string file);

  platform::Machine& machine_;
  platform::Dos::Handle handle_;
  std::string file_;
  std::uint64_t position_ = 0;
  bool open_ = true;
};

}  // namespace tar::resources
