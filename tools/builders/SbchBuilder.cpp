/*
 * Turns a lattice of corner heights into the bytes of a height-field file, appended front to back:
 * a 20-byte header, the grid section, one record per cell, the attribute records and last the
 * heights. build() reads heights through height(), which supplies 0 for missing ones, and takes
 * both the grid items and the stored boxes from cellBox(). Cells are numbered x + z * cellNumX in
 * the grid items, the records and the optional per-cell lists, so these orders must change
 * together. readSource() and randomField() fill the public fields that build() works from.
 */
#include "tools/builders/SbchBuilder.h"

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "tools/builders/GrcoBuilder.h"

namespace kxtest {

namespace {

void put(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}
// Appends the value's bytes as they lie in memory, so the type of T fixes the field's width in the
// file. Calls that name T, such as putV<u32>, do so to pin that width.
template <class T>
void putV(std::vector<u8>& out, T v) {
  put(out, &v, sizeof v);
}
void putVec(std::vector<u8>& out, const KxVector3& v) {
  putV(out, v.x);
  putV(out, v.y);
  putV(out, v.z);
}

KxVector3 sub(const KxVector3& a, const KxVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Unit normal from the cross product, negated when it points down, so y is never below 0. A
// triangle without area keeps the zero vector instead of dividing by 0.
KxVector3 normalOf(const KxVector3& a, const KxVector3& b, const KxVector3& c) {
  const KxVector3 u = sub(b, a), v = sub(c, a);
  KxVector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > 0) n = {n.x / len, n.y / len, n.z / len};
  if (n.y < 0) n = {-n.x, -n.y, -n.z};
  return n;
}

}  // namespace

// Corners run row by row along x, one more per row than there are cells: with cellNumX 4, corner
// (1, 2) is 1 + 2 * 5 = 11.
f32 SbchBuilder::height(u32 i, u32 k) const {
  const size_t at = i + size_t(k) * (cellNumX + 1);
  return at < heights.size() ? heights[at] : 0.0f;
}

// The height range comes from the four corners alone, which is enough because both triangles of a
// cell lie between their corners whichever way it is split.
KxAABB SbchBuilder::cellBox(u32 x, u32 z) const {
  const f32 h[4] = {height(x, z), height(x + 1, z), height(x, z + 1), height(x + 1, z + 1)};
  const f32 lo = std::fmin(std::fmin(h[0], h[1]), std::fmin(h[2], h[3]));
  const f32 hi = std::fmax(std::fmax(h[0], h[1]), std::fmax(h[2], h[3]));
  return {{originX + f32(x) * cellSizeX, lo, originZ + f32(z) * cellSizeZ},
          {originX + f32(x + 1) * cellSizeX, hi, originZ + f32(z + 1) * cellSizeZ}};
}

std::vector<u8> SbchBuilder::build() const {
  const u32 cellNum = cellNumX * cellNumZ;
  const u32 heightNum = (cellNumX + 1) * (cellNumZ + 1) - (breakField == Break::HeightNum ? 1 : 0);
  const u32 attrNum = u32(attributes.size());

  GrcoBuilder grid;
  grid.cellNumX = cellNumX;
  grid.cellNumZ = cellNumZ;
  // Starting from a real height, not 0, keeps the box tight for a field that lies wholly above or
  // below 0.
  f32 lo = height(0, 0), hi = lo;
  for (u32 k = 0; k <= cellNumZ; ++k)
    for (u32 i = 0; i <= cellNumX; ++i) {
      lo = std::fmin(lo, height(i, k));
      hi = std::fmax(hi, height(i, k));
    }
  grid.box = KxAABB{{originX, lo, originZ},
                    {originX + f32(cellNumX) * cellSizeX, hi, originZ + f32(cellNumZ) * cellSizeZ}};
  for (u32 z = 0; z < cellNumZ; ++z)
    for (u32 x = 0; x < cellNumX; ++x) {
      KxAABB b = cellBox(x, z);
      if (!shareEdges) {
        // Inside its own grid cell only, so that the cell's first item is itself.
        const f32 ex = cellSizeX * 0.25f, ez = cellSizeZ * 0.25f;
        // With cell size 1 and origin 0, cell x = 2 is listed as 2.25 to 2.75. Only the grid's
        // copy shrinks; the cell record below calls cellBox() again and stores the full box.
        b.minpos.x += ex, b.maxpos.x -= ex, b.minpos.z += ez, b.maxpos.z -= ez;
      }
      grid.items.push_back(b);  // item x + z * cellNumX
    }
  // These two breaks are made inside the grid's own bytes, so they are handed on before
  // grid.build() runs.
  if (breakField == Break::GridItem) grid.breakField = GrcoBuilder::Break::ItemPastCount;
  if (breakField == Break::GridSection) grid.breakField = GrcoBuilder::Break::Magic;

  std::vector<u8> out;
  put(out, breakField == Break::Magic ? "SBCX" : "SBCH", 4);
  putV<u32>(out, breakField == Break::Version ? 2010092901u : 2010092900u);
  putV<u32>(out, breakField == Break::CellNumPast ? 0x10000000u : cellNum);
  putV<u32>(out, attrNum);
  putV<u32>(out, heightNum);
  const std::vector<u8> g = grid.build();
  put(out, g.data(), g.size());

  for (u32 z = 0; z < cellNumZ; ++z)
    for (u32 x = 0; x < cellNumX; ++x) {
      const u32 index = x + z * cellNumX;
      const u8 diag = index < diagonal.size() ? diagonal[index] : 0;
      // Corner (i, k) as a point. In the names below the first digit steps along x and the second
      // along z.
      auto P = [&](u32 i, u32 k) {
        return KxVector3{originX + f32(i) * cellSizeX, height(i, k), originZ + f32(k) * cellSizeZ};
      };
      const KxVector3 p00 = P(x, z), p01 = P(x, z + 1), p10 = P(x + 1, z), p11 = P(x + 1, z + 1);
      // Diagonal 0 splits the cell along p00-p11, anything else along p01-p10. The attribute
      // numbers follow the same order as the normals: a[0] goes with n0, a[1] with n1.
      const KxVector3 n0 = diag ? normalOf(p01, p10, p00) : normalOf(p00, p11, p10);
      const KxVector3 n1 = diag ? normalOf(p01, p11, p10) : normalOf(p00, p01, p11);
      // Both normals have length 1, so their dot product is close to 1 only when the triangles
      // share a plane. A zero normal gives 0 and so counts as not planar. Flat also needs that
      // plane to be level.
      const bool planar = n0.x * n1.x + n0.y * n1.y + n0.z * n1.z > 1 - 1e-6f;
      const bool flat = planar && n0.y > 1 - 1e-6f;
      std::array<u16, 2> a = index < cellAttr.size() ? cellAttr[index] : std::array<u16, 2>{0, 0};
      if (index == 0 && breakField == Break::CellAttr) a[1] = u16(attrNum);
      putVec(out, n0);
      putV(out, a[0]);
      putV(out, a[1]);
      putVec(out, n1);
      const u8 flags[4] = {1, 1, u8(planar), u8(flat)};
      put(out, flags, 4);
      const KxAABB b = cellBox(x, z);
      putVec(out, b.minpos);
      putV<u32>(out, 0xFFFFFFFFu);
      putVec(out, b.maxpos);
      s16 c[4] = {s16(x), s16(z), s16(x + 1), s16(z + 1)};
      if (index == 0 && breakField == Break::CornerPast) c[2] = s16(cellNumX + 1);
      if (index == 0 && breakField == Break::CornerNegative) c[1] = -1;
      put(out, c, sizeof c);
      putV(out, diag);
    }
  for (u32 w : attributes) {
    u8 rec[32] = {};
    std::memcpy(rec, &w, 4);
    put(out, rec, 32);
  }
  for (u32 k = 0; k <= cellNumZ; ++k)
    for (u32 i = 0; i <= cellNumX; ++i) {
      // Only Break::HeightNum makes this true: a 4 x 4 lattice then has heightNum 24, and index
      // 24, the last corner of the last row, is left out. The header count is reduced by the same
      // one.
      if (size_t(i) + size_t(k) * (cellNumX + 1) >= heightNum) break;
      putV(out, height(i, k));
    }
  // Cuts only shorten; a cutAt at or past the end leaves the file whole.
  if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
  return out;
}

// Replaces the four lists but keeps the lattice size, cell size and origin when the text does not
// set them. "cells" must come before the row, diagonal and cellattr lines, which use the current
// counts. After a failure the fields keep what was read so far.
bool SbchBuilder::readSource(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  u32 lineNo = 0;
  auto fail = [&](const char* what) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  heights.clear();
  attributes.clear();
  diagonal.clear();
  cellAttr.clear();
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream l(line);
    std::string word;
    if (!(l >> word)) continue;
    if (word == "cells") {
      if (!(l >> cellNumX >> cellNumZ) || !cellNumX || !cellNumZ || cellNumX > 4096 || cellNumZ > 4096)
        return fail("cells needs two counts from 1 to 4096");
    } else if (word == "size") {
      // Written as !(size > 0) so that a NaN is refused too.
      if (!(l >> cellSizeX >> cellSizeZ) || !(cellSizeX > 0) || !(cellSizeZ > 0))
        return fail("size needs two positive cell sizes");
    } else if (word == "origin") {
      if (!(l >> originX >> originZ)) return fail("origin needs x and z");
    } else if (word == "attr") {
      u32 w;
      if (!(l >> w)) return fail("attr needs its flag word");
      attributes.push_back(w);
    } else if (word == "row") {
      for (u32 i = 0; i <= cellNumX; ++i) {
        f32 h;
        if (!(l >> h)) return fail("a row needs cellNumX + 1 heights");
        heights.push_back(h);
      }
    } else if (word == "diagonal" || word == "cellattr") {
      u32 x, z;
      if (!(l >> x >> z) || x >= cellNumX || z >= cellNumZ) return fail("a cell outside the lattice");
      const size_t at = x + size_t(z) * cellNumX;
      if (word == "diagonal") {
        diagonal.resize(size_t(cellNumX) * cellNumZ, 0);
        diagonal[at] = 1;
      } else {
        u32 a0, a1;
        if (!(l >> a0 >> a1)) return fail("cellattr needs two attribute numbers");
        cellAttr.resize(size_t(cellNumX) * cellNumZ, {0, 0});
        cellAttr[at] = {u16(a0), u16(a1)};
      }
    } else {
      return fail("unknown line");
    }
  }
  lineNo = 0;
  if (heights.size() != size_t(cellNumX + 1) * (cellNumZ + 1)) return fail("the rows do not fill the lattice");
  if (attributes.empty()) return fail("no attribute");
  for (const auto& a : cellAttr)
    if (a[0] >= attributes.size() || a[1] >= attributes.size()) return fail("a cell names an attribute not listed");
  return true;
}

// Cell size stays 1, so the field is centred on the origin: nx = 5 spans x from -2.5 to 2.5. One
// generator feeds the heights first and then the diagonals; swapping the loops would change the
// field every seed gives.
SbchBuilder SbchBuilder::randomField(u32 nx, u32 nz, u32 seed) {
  SbchBuilder b;
  b.cellNumX = nx;
  b.cellNumZ = nz;
  b.originX = -f32(nx) * 0.5f;
  b.originZ = -f32(nz) * 0.5f;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<f32> h(-2.0f, 2.0f);
  b.heights.resize(size_t(nx + 1) * (nz + 1));
  for (f32& v : b.heights) v = h(rng);
  b.diagonal.resize(size_t(nx) * nz);
  for (u8& d : b.diagonal) d = u8(rng() & 1);
  return b;
}

}  // namespace kxtest
