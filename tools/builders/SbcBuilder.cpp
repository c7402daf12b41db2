/*
 * Turns triangles grouped in parts into a collision file. polygonsOf() pairs neighbouring
 * triangles into quads, and its result drives the boxes, the counts, the inner edges and the
 * polygon records, so the same pairing must hold throughout one build(). build() makes the tree or
 * grid sections first because their summed size goes in front, then writes header, parts, trees or
 * item boxes, triangles, vertices, attributes, polygons and grids. `breakField` spoils a chosen
 * spot on the way. Scenes can be set directly, drawn by randomScene() or read from text by
 * readSource().
 */
#include "tools/builders/SbcBuilder.h"

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "engine/collision/rCollision.h"
#include "tools/builders/BvhcBuilder.h"
#include "tools/builders/GrcoBuilder.h"

namespace kxtest {

namespace {

// Copies the object's raw bytes, so the record structs must match the file layout exactly. An
// array passes whole: f32[3] adds 12 bytes.
template <class T>
void append(std::vector<u8>& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

KxAABB unite(const KxAABB& a, const KxAABB& b) {
  return {{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y), std::fmin(a.minpos.z, b.minpos.z)},
          {std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y), std::fmax(a.maxpos.z, b.maxpos.z)}};
}

KxAABB boxOf(const SbcBuilder::Triangle& t) {
  // Starting from a vertex rather than from zero keeps the origin out of the box.
  KxAABB b{t.v[0], t.v[0]};
  for (const KxVector3& v : t.v) b = unite(b, {v, v});
  return b;
}

KxVector3 cross(const KxVector3& a, const KxVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

KxVector3 normalOf(const SbcBuilder::Triangle& t) {
  const KxVector3 n = cross(t.v[1] - t.v[0], t.v[2] - t.v[0]);
  const f32 l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A triangle without area gets a zero normal; its dot product with a neighbour's is 0, so
  // polygonsOf() leaves it single.
  return l > 0 ? KxVector3{n.x / l, n.y / l, n.z / l} : KxVector3{0, 0, 0};
}

// Exact comparison: vertices that differ by rounding do not count as shared.
bool same(const KxVector3& a, const KxVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The edge byte index of the edge between two vertex slots.
u32 edgeOf(u32 a, u32 b) {
  // After the swap, slots 0 and 1 give edge 0, slots 1 and 2 give edge 1, and slots 0 and 2 give
  // edge 2.
  if (a > b) std::swap(a, b);
  return a == 0 ? (b == 1 ? 0 : 2) : 1;
}

// A grid needs positive width and depth: flat parts get a thin margin.
KxAABB gridBox(const std::vector<KxAABB>& items) {
  KxAABB g = items.empty() ? KxAABB{{0, 0, 0}, {1, 1, 1}} : items[0];
  for (const KxAABB& b : items) g = unite(g, b);
  const f32 margin = 0.01f;
  g.minpos.x -= margin, g.maxpos.x += margin, g.minpos.z -= margin, g.maxpos.z += margin;
  return g;
}

GrcoBuilder gridOver(const std::vector<KxAABB>& items, u32 indexType, bool packed) {
  GrcoBuilder g;
  g.items = items;
  g.box = gridBox(items);
  // Aims at about two items per cell, between 1 and 64 cells a side: 50 items give sqrt(25) = 5,
  // so 25 cells. No items still give one cell.
  const u32 side = std::max(1u, std::min(64u, u32(std::ceil(std::sqrt(f32(items.size()) / 2)))));
  g.cellNumX = g.cellNumZ = side;
  g.indexType = indexType;
  g.packed = packed;
  return g;
}

BvhcBuilder bvhOver(const std::vector<KxAABB>& items) {
  BvhcBuilder b;
  b.kind = 1;
  b.boxes = items;
  return b;
}

void putGridBoxes(std::vector<u8>& out, const std::vector<KxAABB>& items) {
  // An item takes 28 bytes, with its index between the two corners.
  for (u32 i = 0; i < items.size(); ++i) {
    const KxAABB& b = items[i];
    const f32 mn[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, mx[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
    append(out, mn);
    append(out, i);
    append(out, mx);
  }
}

// Kinds 0 and 1 take a tree and 2 a grid; another kind writes no section at all.
bool isBvh(u32 k) { return k == 0 || k == 1; }

}  // namespace

std::vector<SbcBuilder::Polygon> SbcBuilder::polygonsOf(const Part& part) const {
  std::vector<Polygon> out;
  const auto& t = part.triangles;
  for (u32 i = 0; i < t.size(); ++i) {
    Polygon p;
    p.first = i;
    // Just direct neighbours in the list are tried, so a quad's halves must stand next to each
    // other and carry the same attribute.
    if (i + 1 < t.size() && t[i].attr == t[i + 1].attr) {
      const KxVector3 n0 = normalOf(t[i]), n1 = normalOf(t[i + 1]);
      const f32 d = n0.x * n1.x + n0.y * n1.y + n0.z * n1.z;
      // The shared slots: a in the first triangle matching b in the second.
      s32 match[3] = {-1, -1, -1};
      u32 shared = 0;
      for (u32 a = 0; a < 3; ++a)
        for (u32 b = 0; b < 3; ++b)
          if (same(t[i].v[a], t[i + 1].v[b])) match[a] = s32(b), ++shared;
      // Two shared corners and nearly equal normals make a flat quad; neighbours facing opposite
      // ways fail, as their dot product is negative.
      if (d > 0.9999f && shared == 2) {
        u32 q[2], n = 0, other = 0;
        for (u32 a = 0; a < 3; ++a) {
          if (match[a] >= 0) q[n++] = a;
          else other = a;
        }
        u32 d3 = 0;
        for (u32 b = 0; b < 3; ++b)
          if (s32(b) != match[q[0]] && s32(b) != match[q[1]]) d3 = b;
        p.second = i + 1;
        // Holds the first triangle's two shared slots, its free slot, then the second's free slot.
        // For {a, b, c} and {a, c, d} that is 0, 2, 1, 2.
        p.corner[0] = u8(q[0]), p.corner[1] = u8(q[1]), p.corner[2] = u8(other), p.corner[3] = u8(d3);
        // Skips the partner so that no triangle lands in two polygons.
        ++i;
      }
    }
    out.push_back(p);
  }
  return out;
}

std::vector<KxAABB> SbcBuilder::polygonBoxes(u32 part) const {
  std::vector<KxAABB> out;
  const Part& p = parts[part];
  for (const Polygon& poly : polygonsOf(p)) {
    KxAABB b = boxOf(p.triangles[poly.first]);
    // 0xFFFF as second marks a single triangle.
    if (poly.second != 0xFFFF) b = unite(b, boxOf(p.triangles[poly.second]));
    out.push_back(b);
  }
  return out;
}

KxAABB SbcBuilder::partBox(u32 part) const {
  const std::vector<KxAABB> boxes = polygonBoxes(part);
  if (boxes.empty()) return {};
  KxAABB b = boxes[0];
  for (const KxAABB& x : boxes) b = unite(b, x);
  return b;
}

std::vector<u8> SbcBuilder::build() const {
  const u32 P = u32(parts.size());
  std::vector<std::vector<Polygon>> polys(P);
  std::vector<std::vector<KxAABB>> polyBoxes(P);
  std::vector<KxAABB> partBoxes(P);
  u32 N = 0, F = 0, V = 0;
  for (u32 i = 0; i < P; ++i) {
    polys[i] = polygonsOf(parts[i]);
    polyBoxes[i] = polygonBoxes(i);
    partBoxes[i] = partBox(i);
    N += u32(polys[i].size());
    F += u32(parts[i].triangles.size());
  }
  // Vertices are not shared: three per triangle, in triangle order.
  V = F * 3;
  const u32 A = u32(attributes.size());

  // The sections first, so that dataSize can be summed.
  u64 dataSize = 0;
  std::vector<std::vector<u8>> partSections(P);
  std::vector<u8> rootSection;
  for (u32 i = 0; i < P; ++i) {
    if (isBvh(partKind)) {
      BvhcBuilder b = bvhOver(polyBoxes[i]);
      if (breakField == Break::PartSection && i == 0) b.breakField = BvhcBuilder::Break::LeafPastCount;
      partSections[i] = b.build();
      // A tree counts by its nodes and a grid by placedBytes(), not by the size of the bytes
      // built.
      dataSize += u64(b.nodeNum()) * sizeof(BvhNode4);
    } else if (partKind == 2) {
      GrcoBuilder g = gridOver(polyBoxes[i], gridIndexType, gridPacked);
      if (breakField == Break::PartSection && i == 0) g.breakField = GrcoBuilder::Break::ItemPastCount;
      partSections[i] = g.build();
      dataSize += g.placedBytes();
    }
  }
  if (isBvh(rootKind)) {
    BvhcBuilder b = bvhOver(partBoxes);
    if (breakField == Break::RootSection) b.breakField = BvhcBuilder::Break::LeafPastCount;
    rootSection = b.build();
    dataSize += u64(b.nodeNum()) * sizeof(BvhNode4);
  } else if (rootKind == 2) {
    GrcoBuilder g = gridOver(partBoxes, gridIndexType, gridPacked);
    if (breakField == Break::RootSection) g.breakField = GrcoBuilder::Break::ItemPastCount;
    rootSection = g.build();
    dataSize += g.placedBytes();
  }

  std::vector<u8> out;
  SbcHeader h{};
  h.magic[0] = 'S', h.magic[1] = 'B', h.magic[2] = breakField == Break::Magic ? 'D' : 'C';
  h.version = version;
  h.rootKind = rootKind;
  h.partKind = partKind;
  h.partNum = u16(P);
  h.attrNum = u16(A);
  h.polygonNum = N;
  h.triangleNum = F;
  h.vertexNum = breakField == Break::CountPastFile ? 0x08000000u : V;
  KxAABB all = P ? partBoxes[0] : KxAABB{};
  for (const KxAABB& b : partBoxes) all = unite(all, b);
  h.boxMin[0] = all.minpos.x, h.boxMin[1] = all.minpos.y, h.boxMin[2] = all.minpos.z, h.boxMin[3] = boxFourth;
  h.boxMax[0] = all.maxpos.x, h.boxMax[1] = all.maxpos.y, h.boxMax[2] = all.maxpos.z, h.boxMax[3] = boxFourth;
  append(out, h);
  u32 ds = u32(dataSize);
  // The sections keep their true size; the stated sum alone is off by 16.
  if (breakField == Break::DataSizeLow) ds -= 16;
  if (breakField == Break::DataSizeHigh) ds += 16;
  append(out, ds);

  u32 polyFirst = 0, triFirst = 0;
  for (u32 i = 0; i < P; ++i) {
    SbcPart p{};
    const KxAABB& b = partBoxes[i];
    p.boxMin[0] = b.minpos.x, p.boxMin[1] = b.minpos.y, p.boxMin[2] = b.minpos.z;
    p.boxMax[0] = b.maxpos.x, p.boxMax[1] = b.maxpos.y, p.boxMax[2] = b.maxpos.z;
    p.polygonFirst = polyFirst;
    p.polygonNum = u16(polys[i].size());
    // Makes the run end one past the last polygon: with N = 10 and 4 polygons it starts at 7 and
    // covers 7 to 10.
    if (breakField == Break::PolygonRun && i == 0) p.polygonFirst = N - p.polygonNum + 1;
    p.triangleFirst = triFirst;
    // Holds because each triangle has exactly three vertices of its own: a part starting at
    // triangle 5 starts at vertex 15.
    p.vertexFirst = triFirst * 3;
    p.userId = parts[i].userId;
    append(out, p);
    polyFirst += u32(polys[i].size());
    triFirst += u32(parts[i].triangles.size());
  }
  for (u32 i = 0; i < P; ++i) {
    // Trees stand here whole, while a grid leaves its item boxes here and its own bytes go to the
    // end of the file.
    if (isBvh(partKind)) out.insert(out.end(), partSections[i].begin(), partSections[i].end());
    else if (partKind == 2) putGridBoxes(out, polyBoxes[i]);
  }
  if (isBvh(rootKind)) out.insert(out.end(), rootSection.begin(), rootSection.end());
  else if (rootKind == 2) putGridBoxes(out, partBoxes);

  bool firstTriangle = true;
  for (u32 i = 0; i < P; ++i) {
    const auto& tris = parts[i].triangles;
    std::vector<SbcTriangle> recs(tris.size());
    for (u32 j = 0; j < tris.size(); ++j) {
      SbcTriangle& t = recs[j];
      const KxVector3 n = normalOf(tris[j]);
      t.normal[0] = n.x, t.normal[1] = n.y, t.normal[2] = n.z;
      // Numbers count from the part's vertexFirst and are 16 bits wide, so a part can hold 21845
      // triangles before they wrap.
      for (u32 k = 0; k < 3; ++k) t.vertex[k] = u16(j * 3 + k);
      t.attr = tris[j].attr;
      t.edge[0] = t.edge[1] = t.edge[2] = SbcTriangle::kEdgeActive;
      // The flag outlives the part loop, so the damage also lands when the first parts are empty.
      if (firstTriangle) {
        if (breakField == Break::VertexNumber) t.vertex[0] = u16(V);
        if (breakField == Break::TriangleAttr) t.attr = u16(A);
        firstTriangle = false;
      }
    }
    // A quad's shared edge is inner on both of its triangles.
    for (const Polygon& poly : polys[i]) {
      if (poly.second == 0xFFFF) continue;
      recs[poly.first].edge[edgeOf(poly.corner[0], poly.corner[1])] = SbcTriangle::kEdgeInner;
      // The second triangle's shared edge lies opposite its free slot: for d = 2 that is slots 0
      // and 1, edge 0.
      const u32 d = poly.corner[3];
      recs[poly.second].edge[edgeOf((d + 1) % 3, (d + 2) % 3)] = SbcTriangle::kEdgeInner;
    }
    for (const SbcTriangle& t : recs) append(out, t);
  }
  for (const Part& part : parts)
    for (const Triangle& t : part.triangles)
      for (const KxVector3& v : t.v) {
        SbcVertex rec{};
        rec.pos[0] = v.x, rec.pos[1] = v.y, rec.pos[2] = v.z;
        append(out, rec);
      }
  for (const Attribute& a : attributes) {
    SbcAttribute rec{};
    rec.flags = a.flags;
    std::memcpy(rec.data, a.data, sizeof rec.data);
    append(out, rec);
  }
  bool firstPoly = true, firstQuad = true;
  for (u32 i = 0; i < P; ++i) {
    for (const Polygon& poly : polys[i]) {
      SbcPolygon rec{};
      // Triangle numbers count within the part, as the vertex numbers do.
      rec.triangle[0] = u16(poly.first);
      rec.triangle[1] = u16(poly.second);
      std::memcpy(rec.corner, poly.corner, 4);
      rec.attr = parts[i].triangles[poly.first].attr;
      if (firstPoly) {
        if (breakField == Break::TriangleNumber) rec.triangle[0] = u16(F);
        if (breakField == Break::PolygonAttr) rec.attr = u16(A);
        if (breakField == Break::Corner) rec.corner[3] = 3;
        firstPoly = false;
      }
      // Tracked apart from firstPoly, since the first polygon may be a single triangle with no
      // second number to spoil.
      if (firstQuad && poly.second != 0xFFFF) {
        if (breakField == Break::SecondTriangle) rec.triangle[1] = u16(F);
        firstQuad = false;
      }
      append(out, rec);
    }
  }
  if (partKind == 2)
    for (const auto& s : partSections) out.insert(out.end(), s.begin(), s.end());
  if (rootKind == 2) out.insert(out.end(), rootSection.begin(), rootSection.end());
  if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
  return out;
}

SbcBuilder SbcBuilder::randomScene(u32 seed, u32 triangles, u32 partNum, f32 extent) {
  std::mt19937 gen(seed);
  // Calls inside braces run left to right, which fixes the order of draws and so the scene for a
  // seed on a given standard library.
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(gen); };
  SbcBuilder b;
  b.attributes.resize(4);
  for (u32 i = 0; i < 4; ++i) b.attributes[i].flags = 1u << i;
  b.parts.resize(std::max(1u, partNum));
  // More parts get a smaller spread: extent 100 with 8 parts gives 100 / 2 = 50, and a `size` of
  // 12.5.
  const f32 spread = extent / std::cbrt(f32(b.parts.size()));
  std::vector<KxVector3> centre(b.parts.size());
  for (u32 i = 0; i < b.parts.size(); ++i) {
    b.parts[i].userId = s32(i);
    centre[i] = {uni(-extent, extent), uni(-extent, extent), uni(-extent, extent)};
  }
  const f32 size = spread * 0.25f;
  for (u32 t = 0, round = 0; t < triangles; ++round) {
    // Parts take turns by shape, not by triangle, so both halves of a quad go to the same part.
    const u32 pi = round % u32(b.parts.size());
    Part& part = b.parts[pi];
    const KxVector3 c = centre[pi];
    const KxVector3 p{c.x + uni(-spread, spread), c.y + uni(-spread, spread), c.z + uni(-spread, spread)};
    const KxVector3 e1{uni(-size, size), uni(-size, size), uni(-size, size)};
    const KxVector3 e2{uni(-size, size), uni(-size, size), uni(-size, size)};
    const u16 attr = u16(gen() % 4);
    part.triangles.push_back({{p, p + e1, p + e2}, attr});
    ++t;
    // About a third become quads: the parallelogram's other half.
    if (t < triangles && gen() % 3 == 0) {
      // Uses the same sums p + e1 and p + e2 as the first half, so the shared corners match
      // exactly and polygonsOf() can pair them.
      part.triangles.push_back({{p + e1, p + e1 + e2, p + e2}, attr});
      ++t;
    }
  }
  return b;
}

bool SbcBuilder::readSource(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  u32 lineNo = 0;
  u16 attr = 0;
  auto fail = [&](const char* what) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  // Earlier contents go even when reading fails, and a failure leaves what was read up to then.
  attributes.clear();
  parts.clear();
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream l(line);
    std::string word;
    if (!(l >> word)) continue;
    if (word == "attr") {
      Attribute a;
      if (!(l >> a.flags)) return fail("attr needs its flag word");
      attributes.push_back(a);
    } else if (word == "part") {
      Part p;
      u32 a = 0;
      if (!(l >> p.userId >> a)) return fail("part needs a user id and an attribute");
      // Attributes must be listed before the part that names them.
      if (a >= attributes.size()) return fail("part names an attribute not listed");
      // Stays in force for the shapes up to the next part line.
      attr = u16(a);
      parts.push_back(p);
    } else if (word == "box" || word == "quad") {
      if (parts.empty()) return fail("a shape before the first part");
      const u32 n = word == "box" ? 6 : 12;
      f32 v[12];
      for (u32 i = 0; i < n; ++i)
        if (!(l >> v[i])) return fail("too few numbers");
      auto& tris = parts.back().triangles;
      auto quad = [&](KxVector3 a, KxVector3 b, KxVector3 c, KxVector3 d) {
        // Both halves share a and c and follow each other, as polygonsOf() needs to join them; the
        // quad must also be flat.
        tris.push_back({{a, b, c}, attr});
        tris.push_back({{a, c, d}, attr});
      };
      if (n == 12) {
        quad({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]});
      } else {
        // The corners below are ordered so that normals point outwards when the first three
        // numbers are the smaller ones; bounds swapped on one axis turn them inwards.
        const f32 x0 = v[0], y0 = v[1], z0 = v[2], x1 = v[3], y1 = v[4], z1 = v[5];
        quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});  // top
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});  // bottom
        quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});  // -z
        quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});  // +z
        quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});  // -x
        quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});  // +x
      }
      std::string extra;
      if (l >> extra) return fail("too many numbers");
    } else {
      return fail("unknown word");
    }
  }
  if (parts.empty()) return fail("no part");
  return true;
}

}  // namespace kxtest
