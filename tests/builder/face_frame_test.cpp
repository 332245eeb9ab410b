// Pictures drawn upright land upright and unmirrored on every face, by the
// textured-quad rule: bitmap row 0 along corners 1 to 2, rows advancing
// towards corners 0 to 3, column 0 on the edge from corner 1 to corner 0.
#include "tools/builder/face_frame.h"

#include <gtest/gtest.h>

#include <array>

#include "formats/layout.h"

namespace tar::tools {
namespace {

using Vec = std::array<double, 3>;

Vec Corner(int face, int k) {
  const auto& v = formats::layout::kBoxFaces[face].vertex[k];
  return {double(v[0]), double(v[1]), double(v[2])};
}

// Where bitmap pixel (row i, column j) lies on the face, in model space.
Vec OnFace(int face, int i, int j, int rows, int columns) {
  const Vec p1 = Corner(face, 1), p2 = Corner(face, 2), p0 = Corner(face, 0);
  const double s = (j + 0.5) / columns, t = (i + 0.5) / rows;
  Vec out;
  for (int c = 0; c < 3; ++c) out[c] = p1[c] + (p2[c] - p1[c]) * s + (p0[c] - p1[c]) * t;
  return out;
}

double Dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(FaceFrame, UprightPicturesStayUprightAndUnmirroredOnEveryFace) {
  for (int face = 0; face < 6; ++face) {
    const auto& f = formats::layout::kBoxFaces[face];
    const Vec n{double(f.normal[0]), double(f.normal[1]), double(f.normal[2])};
    // Up on a side face is -y; the top face's up is -z, the bottom's +z.
    const Vec up = n[1] == 0 ? Vec{0, -1, 0} : n[1] < 0 ? Vec{0, 0, -1} : Vec{0, 0, 1};
    // Seen from outside, right is normal x up.
    const Vec right{n[1] * up[2] - n[2] * up[1], n[2] * up[0] - n[0] * up[2],
                    n[0] * up[1] - n[1] * up[0]};
    const int rows = 52, columns = 68;
    int w, h;
    UprightSize(face, rows, columns, &w, &h);
    Image upright(w, h, 0);
    upright.at(0, 0) = 1;      // top left
    upright.at(w - 1, 0) = 2;  // top right
    upright.at(0, h - 1) = 3;  // bottom left
    const Image stored = PlaceOnFace(upright, face, rows, columns);
    ASSERT_EQ(stored.width, columns);
    ASSERT_EQ(stored.height, rows);
    std::array<Vec, 4> at{};
    int found = 0;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j)
        if (stored.at(j, i)) {
          at[stored.at(j, i)] = OnFace(face, i, j, rows, columns);
          ++found;
        }
    ASSERT_EQ(found, 3) << "face " << face;
    EXPECT_GT(Dot(at[2], right), Dot(at[1], right)) << "face " << face << ": mirrored";
    EXPECT_NEAR(Dot(at[2], up), Dot(at[1], up), 1.0) << "face " << face << ": top edge tilted";
    EXPECT_GT(Dot(at[1], up), Dot(at[3], up)) << "face " << face << ": upside down";
  }
}

}  // namespace
}  // namespace tar::tools
