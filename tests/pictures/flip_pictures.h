// The pictures of chosen flips of a program file's opening and first pass,
// each as a hash over what a flip dump holds for it: the 64,000 bytes of the
// page the flip shows, then the 768 DAC bytes when the flip returns. A run
// that differs names the first flip that differs and writes its picture as a
// PNG under <build>/test-failures/, so that a person sees what changed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tar::pictures {

inline constexpr std::size_t kPageBytes = 64000;
inline constexpr std::size_t kDacBytes = 768;

struct GoldenFlip {
  std::uint64_t flip;  // from 1, in call order
  std::uint64_t hash;
};

struct CapturedFlip {
  std::uint64_t flip = 0;
  std::uint64_t hash = 0;
  std::vector<std::uint8_t> page;  // kPageBytes
  std::array<std::uint8_t, kDacBytes> dac{};
};

// FNV-1a (64-bit) over the page, then the DAC.
std::uint64_t FlipHash(std::span<const std::uint8_t> page, std::span<const std::uint8_t> dac);

// Runs `program` (copied into a fresh folder, intro.cfg 0: no music, so the
// timer tick keeps its power-on rate) until the last of `golden`'s flips and
// captures each of them.
// `name` tells the runs apart in temporary folders and failure files.
std::vector<CapturedFlip> CaptureFlips(const std::string& name,
                                       const std::filesystem::path& program,
                                       std::span<const GoldenFlip> golden);

// Success when every hash is the golden one. Otherwise the message names the
// first flip that differs and lists the hashes now; that flip's picture is
// written to <build>/test-failures/<name>-flip-<N>-actual.png. When the
// environment variable TAR_REFERENCE_FLIPS names a folder holding
// <name>.flips, a flip dump of a known-good run of the same program file
// (tarmelin --dump-flips, in a folder whose intro.cfg holds 0), the expected
// picture and a map of the pixels that differ are written beside it.
::testing::AssertionResult MatchesGolden(const std::string& name,
                                         const std::vector<CapturedFlip>& captured,
                                         std::span<const GoldenFlip> golden);

// Where failures leave their pictures (created on demand).
std::filesystem::path FailureFolder();

}  // namespace tar::pictures
