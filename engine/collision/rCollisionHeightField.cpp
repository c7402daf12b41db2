/*
 * Loads, checks, saves and queries a height field made of a grid that lists cells, a cell table,
 * attribute records and a lattice of heights. load() fills the tables through loadBody() and then
 * has checkTables() compare their indices, and a failure in either step empties the resource.
 * Queries turn grid coordinates into a cell number with getCell(), and a cell's stored corner
 * indices into positions with getSample(). traverse() hands the walk to the grid and uses stamps
 * kept inside the cells to drop repeats, so even a const walk writes to the cell table.
 */
#include "engine/collision/rCollisionHeightField.h"

#include <cstring>
#include <new>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rCollisionHeightField, cResource, 0);

using namespace nHeightField;

namespace {

f32 f32At(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}
u32 u32At(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
u16 u16At(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

// Unpacks one 69-byte record by fixed offsets, because the packed record has no padding and no
// stamps and so differs from SbchCell in memory. The values are copied bytewise since the buffer
// promises no alignment.
void decodeCell(const u8* p, SbchCell* c) {
  c->normal0 = {f32At(p), f32At(p + 4), f32At(p + 8)};
  c->attr0 = u16At(p + 12);
  c->attr1 = u16At(p + 14);
  c->normal1 = {f32At(p + 16), f32At(p + 20), f32At(p + 24)};
  c->present0 = p[28];
  c->present1 = p[29];
  c->planar = p[30];
  c->flat = p[31];
  for (u32 i = 0; i < 3; ++i) c->box.min[i] = f32At(p + 32 + 4 * i);
  c->box.tag = u32At(p + 44);
  for (u32 i = 0; i < 3; ++i) c->box.max[i] = f32At(p + 48 + 4 * i);
  // Stamps are walk state and have no bytes in the record, so they start at 0.
  std::memset(c->box.stamp, 0, sizeof c->box.stamp);
  c->x0 = s16(u16At(p + 60));
  c->z0 = s16(u16At(p + 62));
  c->x1 = s16(u16At(p + 64));
  c->z1 = s16(u16At(p + 66));
  c->diagonal = p[68];
}

// Field order and widths must mirror decodeCell(): 12 + 4 + 12 + 4 + 12 + 4 + 12 + 8 + 1 = 69
// bytes. A change here needs the same change there and in CELL_SIZE.
void writeCell(KxStreamWriter& w, const SbchCell& c) {
  w.writeF32(c.normal0.x);
  w.writeF32(c.normal0.y);
  w.writeF32(c.normal0.z);
  w.writeU16(c.attr0);
  w.writeU16(c.attr1);
  w.writeF32(c.normal1.x);
  w.writeF32(c.normal1.y);
  w.writeF32(c.normal1.z);
  const u8 flags[4] = {c.present0, c.present1, c.planar, c.flat};
  w.write(flags, 4);
  for (u32 i = 0; i < 3; ++i) w.writeF32(c.box.min[i]);
  w.writeU32(c.box.tag);
  for (u32 i = 0; i < 3; ++i) w.writeF32(c.box.max[i]);
  w.writeS16(c.x0);
  w.writeS16(c.z0);
  w.writeS16(c.x1);
  w.writeS16(c.z1);
  w.write(&c.diagonal, 1);
}

}  // namespace

rCollisionHeightField::rCollisionHeightField() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }

rCollisionHeightField::~rCollisionHeightField() { clear(); }

void rCollisionHeightField::clear() {
  delete mpGrid;
  kxClassBlockFree(DTI, mpCells);
  kxClassBlockFree(DTI, mpAttributes);
  kxClassBlockFree(DTI, mpHeights);
  mpGrid = nullptr;
  mpCells = nullptr;
  mpAttributes = nullptr;
  mpHeights = nullptr;
  mCellNum = mAttributeNum = mHeightNum = 0;
}

bool rCollisionHeightField::load(KxStream* stream) {
  clear();
  if (!stream || !stream->isReadable()) return false;
  KxStreamReader reader(stream, 4096);
  if (loadBody(reader) && checkTables()) return true;
  clear();
  return false;
}

bool rCollisionHeightField::loadBody(KxStreamReader& reader) {
  u8 head[HEADER_SIZE];
  if (!reader.readAll(head, HEADER_SIZE)) return false;
  mMagic = u32At(head);
  mVersion = u32At(head + 4);
  if (mMagic != MAGIC || mVersion != VERSION) return false;
  const u32 cellNum = u32At(head + 8), attrNum = u32At(head + 12), heightNum = u32At(head + 16);
  // The grid section follows and takes at least its header.
  const u64 tables = u64(cellNum) * CELL_SIZE + u64(attrNum) * ATTR_SIZE + u64(heightNum) * 4;
  // The sum is 64-bit, so large counts cannot wrap below the limit. For example, 4 cells, 2
  // attributes and 9 heights need 276 + 64 + 36 = 376 bytes besides the grid header.
  if (tables + GrcoHeader::kSize > cGridCollision::bytesLeft(reader)) return false;
  if (cellNum == 0 || heightNum == 0) return false;

  mpGrid = new cGridCollision();
  mpCells = static_cast<SbchCell*>(kxClassBlockAlloc(DTI, u64(cellNum) * sizeof(SbchCell)));
  mpAttributes = attrNum ? static_cast<SbcAttribute*>(kxClassBlockAlloc(DTI, u64(attrNum) * ATTR_SIZE)) : nullptr;
  mpHeights = static_cast<f32*>(kxClassBlockAlloc(DTI, u64(heightNum) * 4));
  if (!mpGrid || !mpCells || (attrNum && !mpAttributes) || !mpHeights) return false;
  // The block is raw memory, so each cell is constructed in place before decodeCell() assigns to
  // it.
  for (u32 i = 0; i < cellNum; ++i) new (&mpCells[i]) SbchCell();
  mCellNum = cellNum;
  mAttributeNum = attrNum;
  mHeightNum = heightNum;

  if (!mpGrid->read(reader, cellNum)) return false;
  // The first check counted only the grid's header. The whole grid has been consumed by now, so
  // the tables are measured again against what remains.
  if (tables > cGridCollision::bytesLeft(reader)) return false;
  u8 record[CELL_SIZE];
  for (u32 i = 0; i < cellNum; ++i) {
    if (!reader.readAll(record, CELL_SIZE)) return false;
    decodeCell(record, &mpCells[i]);
  }
  if (attrNum && !reader.readAll(mpAttributes, u64(attrNum) * ATTR_SIZE)) return false;
  return reader.readAll(mpHeights, u64(heightNum) * 4);
}

bool rCollisionHeightField::checkTables() const {
  const s32 nx = mpGrid->getCellNumX(), nz = mpGrid->getCellNumZ();
  // Samples sit on cell corners, one more than the cells along each axis: a 2 by 2 grid needs 3 *
  // 3 = 9 heights.
  if (u64(nx + 1) * u64(nz + 1) != mHeightNum) return false;
  for (u32 i = 0; i < mCellNum; ++i) {
    const SbchCell& c = mpCells[i];
    // A corner equal to nx or nz is valid, being the last sample of its axis. With nx = 2 the
    // columns are 0, 1 and 2.
    if (c.x0 < 0 || c.x1 < 0 || c.z0 < 0 || c.z1 < 0 || c.x0 > nx || c.x1 > nx || c.z0 > nz || c.z1 > nz) return false;
    // The attribute number of an absent triangle is not checked and may be out of range.
    if ((c.present0 && c.attr0 >= mAttributeNum) || (c.present1 && c.attr1 >= mAttributeNum)) return false;
  }
  return true;
}

bool rCollisionHeightField::save(KxStream* stream) {
  // A field without attribute records (none of its triangles present) is complete.
  if (!stream || !mpGrid || !mpCells || (mAttributeNum && !mpAttributes) || !mpHeights) return false;
  KxStreamWriter w(stream, 4096);
  w.writeU32(mMagic);
  w.writeU32(mVersion);
  w.writeU32(mCellNum);
  w.writeU32(mAttributeNum);
  w.writeU32(mHeightNum);
  mpGrid->write(w);
  for (u32 i = 0; i < mCellNum; ++i) writeCell(w, mpCells[i]);
  if (mAttributeNum) w.write(mpAttributes, mAttributeNum * ATTR_SIZE);
  w.write(mpHeights, mHeightNum * 4);
  w.flush();
  return !w.isFailed();
}

// Needs a loaded grid. Samples are stored in rows along x of cell count + 1 entries: with 4 cells
// in x, sample (2, 3) is entry 2 + 3 * 5 = 17. The stored height is used as y directly, without
// the grid origin's y.
KxVector3 rCollisionHeightField::getSample(s32 i, s32 k) const {
  const cGridCollision& g = *mpGrid;
  const u64 at = u64(i) + u64(k) * (g.getCellNumX() + 1);
  const f32 h = at < mHeightNum ? mpHeights[at] : 0.0f;
  return {g.getOrigin().x + f32(i) * g.getCellSize().x, h, g.getOrigin().z + f32(k) * g.getCellSize().z};
}

s32 rCollisionHeightField::getCell(s32 x, s32 z) const {
  if (!mpGrid || x < 0 || z < 0 || x >= s32(mpGrid->getCellNumX()) || z >= s32(mpGrid->getCellNumZ())) return -1;
  // Grid cells use a row length of the cell count, one less than the sample rows: with 4 cells in
  // x, (2, 3) is entry 2 + 3 * 4 = 14.
  const u32 at = u32(x) + u32(z) * mpGrid->getCellNumX();
  u32 item = cGridCollision::kNoItem;
  // The grid keeps its items either in a packed table or in one list per cell, whose entries are
  // 32-bit or 16-bit by index type.
  if (mpGrid->isPacked()) {
    const GridCell* table = mpGrid->getCellTable();
    if (table && table[at].num) item = mpGrid->getCellItem(table[at], 0);
  } else if (const GridCellList* lists = mpGrid->getCellLists()) {
    const GridCellList& l = lists[at];
    if (l.num && l.items)
      item = mpGrid->getIndexType() == cGridCollision::INDEX_FULL ? static_cast<const u32*>(l.items)[0]
                                                                  : static_cast<const u16*>(l.items)[0];
  }
  // The range check also turns an item still at kNoItem into -1.
  return item < mCellNum ? s32(item) : -1;
}

bool rCollisionHeightField::getCellGeometry(u32 cell, CellGeometry* out) const {
  if (!mpGrid || cell >= mCellNum || !out) return false;
  const SbchCell& c = mpCells[cell];
  out->p00 = getSample(c.x0, c.z0);
  out->p01 = getSample(c.x0, c.z1);
  out->p10 = getSample(c.x1, c.z0);
  out->p11 = getSample(c.x1, c.z1);
  // The flag picks the shared edge: p00 to p11 for 0, p01 to p10 otherwise. Both triangles start
  // at the same end of that edge. With x0 < x1, z0 < z1 and positive cell sizes, each is ordered
  // so that (v1 - v0) x (v2 - v0) has a positive y.
  if (c.diagonal == 0) {
    out->triangle[0] = {{out->p00, out->p11, out->p10}};
    out->triangle[1] = {{out->p00, out->p01, out->p11}};
  } else {
    out->triangle[0] = {{out->p01, out->p10, out->p00}};
    out->triangle[1] = {{out->p01, out->p11, out->p10}};
  }
  return true;
}

bool rCollisionHeightField::getCellTriangle(u32 cell, u32 triangle, Triangle* out) const {
  CellGeometry g;
  if (triangle > 1 || !out || !getCellGeometry(cell, &g)) return false;
  *out = g.triangle[triangle];
  return true;
}

KxVector3 rCollisionHeightField::getTriangleNormal(s32 x, s32 z, u32 triangle) const {
  const s32 cell = getCell(x, z);
  if (cell < 0) return {};
  // Here any nonzero number selects the second triangle, while getCellTriangle() refuses numbers
  // above 1.
  return triangle ? mpCells[cell].normal1 : mpCells[cell].normal0;
}

const SbcAttribute* rCollisionHeightField::getTriangleAttribute(s32 x, s32 z, u32 triangle) const {
  const s32 cell = getCell(x, z);
  if (cell < 0) return nullptr;
  const u32 attr = triangle ? mpCells[cell].attr1 : mpCells[cell].attr0;
  // The bound is tested again because loading accepts out-of-range numbers on absent triangles.
  return attr < mAttributeNum ? &mpAttributes[attr] : nullptr;
}

bool rCollisionHeightField::isCellStamped(s32 x, s32 z, const GridStamp& stamp) const {
  const s32 cell = getCell(x, z);
  if (cell < 0 || stamp.slot >= cGridCollision::kThreadSlots || stamp.level >= cGridCollision::kNestLevels)
    return false;
  // traverse() stores the stamp when it meets a cell, so true means that walk has not met this one
  // yet.
  return mpCells[cell].box.stampOf(stamp.slot, stamp.level) != stamp.stamp;
}

s32 rCollisionHeightField::traverse(const KxGeometry* shape, void* object, Callback callback, void* user,
                                    s32 slot) const {
  if (!mpGrid || !callback) return 0;
  if (slot < 0) slot = s32(sCollision::getThreadSlot());
  // Lives on this stack frame, which is enough because the grid uses it only during the
  // traverseCells() call below.
  struct Walk {
    const rCollisionHeightField* field;
    void* object;
    Callback callback;
  } walk{this, object, callback};
  auto onCell = [](void* context, u32 x, u32 z, u32 item, void* u, const GridStamp* stamp) -> s32 {
    const Walk& w = *static_cast<const Walk*>(context);
    if (item >= w.field->mCellNum) return 0;
    // A cell listed in several grid cells is met once per walk.
    u32& mark = w.field->mpCells[item].box.stampOf(stamp->slot, stamp->level);
    if (mark == stamp->stamp) return 0;
    // Marked before the callback runs. A cell listed in three grid cells is reported once, with
    // the x and z of the first one met.
    mark = stamp->stamp;
    return w.callback(w.object, x, z, item, u, stamp);
  };
  return mpGrid->traverseCells(shape, &walk, +onCell, user, slot);
}
