/*
 * Works out how a stored bitmap is turned on a box face by comparing the directions of its columns
 * and rows with the face's own right and down. FrameOfFace gives the result as a swap and two
 * mirrors, which the other two functions apply to sizes and pixels.
 */
#include "tools/builder/face_frame.h"

#include <array>

#include "formats/layout.h"

namespace tar::tools {
namespace {

using Vec = std::array<int, 3>;
Vec Sub(const std::array<std::int16_t, 3>& a, const std::array<std::int16_t, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
int Dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(Vec a, Vec b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

FaceFrame FrameOfFace(int face) {
  const auto& f = formats::layout::kBoxFaces[face];
  const Vec n{f.normal[0], f.normal[1], f.normal[2]};
  const Vec up = n[1] == 0 ? Vec{0, -1, 0} : n[1] < 0 ? Vec{0, 0, -1} : Vec{0, 0, 1};
  const Vec right = Cross(n, up);
  const Vec down{-up[0], -up[1], -up[2]};
  const Vec cols = Sub(f.vertex[2], f.vertex[1]);
  const Vec rows = Sub(f.vertex[0], f.vertex[1]);
  FaceFrame fr;
  // Only zero or the sign of each product matters, so edge lengths play no part. Zero means the
  // columns run up or down the face, hence the swap.
  if (Dot(cols, right) != 0) {
    fr.mirror_x = Dot(cols, right) < 0;
    fr.mirror_y = Dot(rows, down) < 0;
  } else {
    fr.swap = true;
    fr.mirror_y = Dot(cols, down) < 0;
    fr.mirror_x = Dot(rows, right) < 0;
  }
  return fr;
}

// For 55 rows by 64 columns: 64 wide and 55 high, or 55 wide and 64 high when swapped.
void UprightSize(int face, int rows, int columns, int* width, int* height) {
  const FaceFrame fr = FrameOfFace(face);
  *width = fr.swap ? rows : columns;
  *height = fr.swap ? columns : rows;
}

// Walks the stored bitmap and fetches each pixel from the upright picture, which must have the
// size UprightSize gives. Mirroring counts from the far edge: at width 64, x 0 reads 63.
Image PlaceOnFace(const Image& upright, int face, int rows, int columns) {
  const FaceFrame fr = FrameOfFace(face);
  Image out(columns, rows);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      int x = fr.swap ? i : j;
      int y = fr.swap ? j : i;
      if (fr.mirror_x) x = upright.width - 1 - x;
      if (fr.mirror_y) y = upright.height - 1 - y;
      out.at(j, i) = upright.at(x, y);
    }
  }
  return out;
}

}  // namespace tar::tools
