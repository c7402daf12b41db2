/*
 * Sorts item boxes into cells on the X-Z plane and writes the lists in one of two layouts. gridBox
 * supplies the bounds, cells turns them into lists, and both build and placedBytes work from those
 * lists, so sizes and contents agree. A break alters a value only as it is written, and cutAt
 * trims the finished bytes at the very end.
 */
#include "tools/builders/GrcoBuilder.h"

#include <cmath>
#include <cstring>

#include "engine/collision/cGridCollision.h"

namespace kxtest {

namespace {

// Copies memory as it stands, so numbers take the byte order of the machine running the builder.
void put(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}
void putU32(std::vector<u8>& out, u32 v) { put(out, &v, 4); }

// The reader's own cell of a coordinate, so that walks meet what is listed.
u32 cellOf(f32 v, f32 origin, f32 inv, u32 n) {
  const f32 f = (v - origin) * inv;
  // The negated test also sends NaN to cell 0, which comes up as zero times infinity when the grid
  // has no extent on an axis. With origin 0, inv 0.5 and 4 cells, 3.0 falls in cell 1 and 9.0 is
  // clamped to cell 3.
  if (!(f >= 0)) return 0;
  if (f >= f32(n)) return n - 1;
  return std::min(u32(std::floor(f)), n - 1);
}

}  // namespace

KxAABB GrcoBuilder::gridBox() const {
  if (box) return *box;
  if (items.empty()) return {{0, 0, 0}, {1, 1, 1}};
  KxAABB b = items[0];
  for (const KxAABB& i : items) {
    b.minpos = {std::fmin(b.minpos.x, i.minpos.x), std::fmin(b.minpos.y, i.minpos.y), std::fmin(b.minpos.z, i.minpos.z)};
    b.maxpos = {std::fmax(b.maxpos.x, i.maxpos.x), std::fmax(b.maxpos.y, i.maxpos.y), std::fmax(b.maxpos.z, i.maxpos.z)};
  }
  return b;
}

std::vector<std::vector<u32>> GrcoBuilder::cells() const {
  std::vector<std::vector<u32>> out(size_t(cellNumX) * cellNumZ);
  // No cells means returning before the divisions below; index type 2 keeps its cells but lists
  // nothing in them.
  if (out.empty() || indexType == 2) return out;
  const KxAABB g = gridBox();
  const f32 sx = (g.maxpos.x - g.minpos.x) / f32(cellNumX), sz = (g.maxpos.z - g.minpos.z) / f32(cellNumZ);
  const f32 ix = 1 / sx, iz = 1 / sz;
  for (u32 i = 0; i < items.size(); ++i) {
    const KxAABB& b = items[i];
    // Both ends count: with unit cells from 0, a box from 0 to 1 is listed in cells 0 and 1. Items
    // outside a given grid box are clamped into its edge cells.
    const u32 x0 = cellOf(b.minpos.x, g.minpos.x, ix, cellNumX), x1 = cellOf(b.maxpos.x, g.minpos.x, ix, cellNumX);
    const u32 z0 = cellOf(b.minpos.z, g.minpos.z, iz, cellNumZ), z1 = cellOf(b.maxpos.z, g.minpos.z, iz, cellNumZ);
    for (u32 x = x0; x <= x1; ++x)
      for (u32 z = z0; z <= z1; ++z) out[x + z * cellNumX].push_back(i);
  }
  return out;
}

u64 GrcoBuilder::placedBytes() const {
  const u64 n = u64(cellNumX) * cellNumZ;
  if (!packed || !n) return 0;
  u64 bytes = cGridCollision::placedSize(n * sizeof(GridCell));
  if (indexType < 2) {
    u64 entries = 0;
    for (const auto& c : cells()) entries += c.size();
    bytes += cGridCollision::placedSize(entries * (indexType == 0 ? 4 : 2));
  }
  return bytes;
}

std::vector<u8> GrcoBuilder::build() const {
  std::vector<u8> out;
  put(out, breakField == Break::Magic ? "grcx" : "grco", 4);
  putU32(out, breakField == Break::Version ? kGrcoVersion + 1 : kGrcoVersion);
  KxAABB g = gridBox();
  // Only this copy is flattened; cells() asks gridBox again, so the lists stay as they were.
  if (breakField == Break::FlatBox) g.maxpos.x = g.minpos.x;
  const f32 mn[4] = {g.minpos.x, g.minpos.y, g.minpos.z, 0}, mx[4] = {g.maxpos.x, g.maxpos.y, g.maxpos.z, 0};
  put(out, mn, 16);
  put(out, mx, 16);
  const u16 nx = u16(cellNumX), nz = u16(cellNumZ);
  put(out, &nx, 2);
  put(out, &nz, 2);
  out.push_back(breakField == Break::IndexType ? 3 : u8(indexType));
  out.push_back(packed ? 1 : 0);
  const auto list = cells();
  const u32 width = indexType == 0 ? 4 : 2;
  auto putItem = [&](u32 item) {
    if (width == 4) putU32(out, item);
    else {
      const u16 h = u16(item);
      put(out, &h, 2);
    }
  };
  const u32 itemNum = u32(items.size());
  bool first = true;
  // The flag is cleared by the first item written in either layout, so ItemPastCount changes a
  // single entry.
  auto itemOf = [&](u32 item) {
    if (first && breakField == Break::ItemPastCount) item = itemNum;
    first = false;
    return item;
  };
  if (!list.empty() && packed) {
    u32 at = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      // The start is an entry index, not a byte offset: lists of 2, 0 and 3 items start at 0, 2
      // and 2, and the final 5 becomes the count of the index array.
      GridCell c{u16(list[i].size()), 0, at};
      if (indexType == 2) c = {0, 0, 0};
      if (breakField == Break::CellPastIndex && i + 1 == list.size()) c.num = u16(c.num + 1);
      put(out, &c, sizeof c);
      at += u32(list[i].size());
    }
    if (indexType < 2) {
      putU32(out, breakField == Break::IndexNum ? 0x40000000u : at);
      for (const auto& c : list)
        for (u32 item : c) putItem(itemOf(item));
    }
  } else if (!list.empty() && indexType < 2) {
    bool firstList = true;
    // Lists go out with z running fastest, while the cell table has x fastest. In a 4 by 4 grid
    // the second list written is list[4].
    for (u32 x = 0; x < cellNumX; ++x) {
      for (u32 z = 0; z < cellNumZ; ++z) {
        const auto& c = list[x + z * cellNumX];
        putU32(out, firstList && breakField == Break::ListCount ? 0xFFFFu : u32(c.size()));
        firstList = false;
        for (u32 item : c) putItem(itemOf(item));
      }
    }
  }
  if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
  return out;
}

}  // namespace kxtest
