// How a bitmap lies on its face of the box, so that the art can be drawn
// upright as seen from outside. Bitmap row 0 runs along the face's corners
// 1 to 2 and its rows advance towards corners 0 to 3; column 0 lies on the
// edge 1 to 0. Up on a side face is the box's -y; on the top face -z, on
// the bottom face +z.
#pragma once

#include "tools/builder/image.h"

namespace tar::tools {

struct FaceFrame {
  bool swap = false;  // bitmap columns run up or down the picture
  bool mirror_x = false;
  bool mirror_y = false;
};

FaceFrame FrameOfFace(int face);

// The size of the upright picture for a bitmap of rows x columns on `face`:
// width along the face's right, height along its down.
void UprightSize(int face, int rows, int columns, int* width, int* height);

// The stored bitmap (columns x rows) holding an upright picture.
Image PlaceOnFace(const Image& upright, int face, int rows, int columns);

}  // namespace tar::tools
