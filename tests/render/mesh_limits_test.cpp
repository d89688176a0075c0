// OBJ faces are split in linear time, and faces past the corner limit are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/mesh.h"

namespace {

// A convex face of `corners` corners on the unit circle.
std::string Polygon(int corners) {
  std::string obj;
  for (int k = 0; k < corners; ++k)
    obj += "v " + std::to_string(std::cos(k * 6.2831853 / corners)) + " " + std::to_string(std::sin(k * 6.2831853 / corners)) + " 0\n";
  obj += "f";
  for (int k = 1; k <= corners; ++k) obj += " " + std::to_string(k);
  return obj + "\n";
}

TEST(ObjFaces, LargeFacesAreFannedAndTooLargeOnesRefused) {
  struct Case {
    int corners;
    size_t triangles;  // 0: refused
  } cases[] = {{3, 1}, {4, 2}, {5, 3}, {255, 253}, {256, 0}, {40000, 0}};
  for (const Case& c : cases) {
    std::string error;
    auto m = sf::ParseObj(Polygon(c.corners), "meshes/big.obj", &error);
    if (c.triangles == 0) {
      EXPECT_EQ(m, nullptr) << c.corners;
      EXPECT_EQ(error, "meshes/big.obj:" + std::to_string(c.corners + 1) + ": a face has " + std::to_string(c.corners) +
                           " corners (at most 255)");
    } else {
      ASSERT_NE(m, nullptr) << c.corners << ": " << error;
      EXPECT_EQ(m->triangleCount(), c.triangles) << c.corners;
    }
  }
  // A quad is cut along its shorter diagonal, as before: here 1-3, not 0-2.
  auto m = sf::ParseObj("v 0 0 0\nv 1 0 0\nv 5 1 0\nv 0 1 0\nf 1 2 3 4\n", "q.obj");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->triangleCount(), 2u);
  EXPECT_EQ(m->positions[m->indices[2]].x, 0.0f);  // the first triangle ends on corner 3 (0, 1)
  EXPECT_EQ(m->positions[m->indices[2]].y, 1.0f);
}

}  // namespace
