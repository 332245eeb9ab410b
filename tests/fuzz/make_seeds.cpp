// Writes the fuzz targets' seeds from the built program file:
//   <out>/program: the file whole and cut once inside each section
//   <out>/module:  its module whole, cut short, and with a sample beyond what fits
//   <out>/config:  each kind of intro.cfg with a few bytes
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/robust/program_sections.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives the same empty result as an empty one, so the caller cannot
// tell the two apart.
Bytes Read(const fs::path& file) {
  Bytes bytes;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
  }
  return bytes;
}

// The file is closed even after a short write, and the close counts too, because buffered bytes
// may fail to reach the disk only then.
bool Write(const fs::path& file, const Bytes& bytes) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds tarmelin.exe OUTDIR\n");
    return 2;
  }
  const Bytes file = Read(argv[1]);
  // The sections are found before any folder is removed, so an unusable program file leaves
  // earlier seeds in place.
  const auto sections = tar::robust::FindSections(file);
  if (!sections) {
    std::fprintf(stderr, "fuzz_make_seeds: %s: not a program file that can be walked\n", argv[1]);
    return 1;
  }
  const fs::path out = argv[2];
  for (const char* kind : {"program", "module", "config"}) {
    fs::remove_all(out / kind);
    fs::create_directories(out / kind);
  }
  bool ok = Write(out / "program" / "whole", file);
  int i = 0;
  for (const auto& s : *sections) {
    // Each cut keeps everything before its section and half of the section itself: one from 100 to
    // 300 would end the seed at 200.
    const std::size_t cut = s.start + (s.end - s.start) / 2;
    // Using &= keeps writing after a failure, which is reported once at the end.
    ok &= Write(out / "program" / ("cut" + std::to_string(i++)),
                Bytes(file.begin(), file.begin() + cut));
  }
  // The module is the last section, but its seed runs to the end of the file; the list must not be
  // empty here.
  const auto& module = sections->back();
  const Bytes stm(file.begin() + module.start, file.end());
  ok &= Write(out / "module" / "whole", stm);
  for (const std::size_t length : {std::size_t{48}, std::size_t{1200}, stm.size() / 2}) {
    if (length < stm.size())
      ok &= Write(out / "module" / ("cut" + std::to_string(length)),
                  Bytes(stm.begin(), stm.begin() + length));
  }
  Bytes beyond = stm;
  // Changes bytes 62 and 63; a module of 64 bytes or fewer is written unchanged.
  if (beyond.size() > 64) beyond[48 + 14] = 0xFD, beyond[48 + 15] = 0x2F;
  ok &= Write(out / "module" / "beyond", beyond);
  // ReadConfigInput takes the first byte modulo 6 as the kind and its quotient as the speed class.
  // These are all below 6, so each is the kind itself, with the fastest class.
  const std::vector<Bytes> configs = {{0, 0},    {0, 4}, {0, 5}, {0},       {1, '9', '2'},
                                      {1, 0x1B}, {2},    {3, 1}, {3, 0xFF}, {4}};
  // The names number the list's entries, not the kinds: kind5 holds {1, 0x1B}.
  i = 0;
  for (const Bytes& c : configs) ok &= Write(out / "config" / ("kind" + std::to_string(i++)), c);
  if (!ok) {
    std::fprintf(stderr, "fuzz_make_seeds: cannot write the seeds into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
