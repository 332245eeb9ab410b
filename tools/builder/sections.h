// The fixed sections of the program file: the DOS load image, the player
// image block, the box's face records and the sine table.
#pragma once

#include <cstdint>
#include <vector>

namespace tar::tools {

// A small MZ program of exactly the load image's size whose code prints one
// line about the file and ends.
std::vector<std::uint8_t> BuildLoadImage();

// The text the load image prints (without the "$").
const char* LoadImageMessage();

// The player-image block: a tagged header naming the engine, then zeros.
std::vector<std::uint8_t> BuildPlayerImage();

// Six 67-byte face records of the box.
std::vector<std::uint8_t> BuildFaceRecords();

// 360 words of 255 x sine, with the four exact halves stored as the table fixes.
std::vector<std::int16_t> SineValues();
std::vector<std::uint8_t> BuildSineTable();

}  // namespace tar::tools
