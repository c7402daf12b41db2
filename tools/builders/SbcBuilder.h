#pragma once
// Writes collision mesh files ("sbc") from triangle lists: per part, the
// polygons (consecutive coplanar triangles sharing an edge become quads with
// their corner selectors), the triangles' normals and edge bytes, and a BVH
// (through BvhcBuilder) or grid (through GrcoBuilder) over the polygons; then
// the root structure over the parts. One field can be broken for the bad-file
// tables, and the file can be cut short. randomScene makes the meshes the
// tests, benchmarks and fuzz seeds share.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxShape.h"
#include "engine/core/KxTypes.h"

namespace kxtest {

class SbcBuilder {
 public:
  enum class Break {
    None,
    Magic,
    PolygonRun,      // the first part's polygons reach one past the table
    TriangleNumber,  // the first polygon's first triangle is the triangle count
    SecondTriangle,  // the first quad's second triangle is the triangle count
    VertexNumber,    // the first triangle's first vertex is the vertex count
    PolygonAttr,     // the first polygon's attribute is the attribute count
    TriangleAttr,    // the first triangle's attribute is the attribute count
    Corner,          // the first polygon's fourth corner selector is 3
    DataSizeLow,     // dataSize 16 short of what the sections place
    DataSizeHigh,    // 16 past it
    CountPastFile,   // a vertex count far past the file
    PartSection,     // the first part's BVH or grid section lists a leaf past its count
    RootSection,     // the same in the root's section
  };

  struct Triangle {
    KxVector3 v[3];
    u16 attr = 0;
  };
  struct Part {
    std::vector<Triangle> triangles;
    s32 userId = -1;
  };
  struct Attribute {
    u32 flags = 1;
    u8 data[28] = {};
  };

  std::vector<Part> parts;
  std::vector<Attribute> attributes{Attribute{}};
  u32 rootKind = 1, partKind = 1;  // 0 or 1 BVH (kind 1 sections), 2 grid, else none
  u32 gridIndexType = 0;
  bool gridPacked = true;
  u32 version = 2015021650;
  Break breakField = Break::None;
  std::optional<size_t> cutAt;
  // Stored as the fourth word of both mesh box corners (the reader sets 0).
  f32 boxFourth = 0;

  std::vector<u8> build() const;

  // The polygons of each part as build() makes them, and their boxes.
  struct Polygon {
    u32 first = 0, second = 0xFFFF;  // indices into the part's triangles
    u8 corner[4] = {0, 1, 2, 0};
  };
  std::vector<Polygon> polygonsOf(const Part& part) const;
  std::vector<KxAABB> polygonBoxes(u32 part) const;
  KxAABB partBox(u32 part) const;

  // `triangles` over `partNum` parts in a cube of half side `extent`, a third
  // of them in coplanar pairs; the same seed gives the same scene.
  static SbcBuilder randomScene(u32 seed, u32 triangles, u32 partNum, f32 extent = 100);
  // A stage from a text source: "part USERID ATTR", "box X0 Y0 Z0 X1 Y1 Z1",
  // "quad X Y Z  X Y Z  X Y Z  X Y Z", "attr FLAGS"; # starts a comment.
  // False with a message for a line it cannot read.
  bool readSource(const std::string& text, std::string* error);
};

}  // namespace kxtest
