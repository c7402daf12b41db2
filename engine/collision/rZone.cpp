/*
 * Reads a zone file into one memory block and writes it back. load checks the header, reads a
 * directory of counts and shape codes, and tests the file's length against them before the block
 * is sized. placeAll then builds the elements, managers, lists, shapes and grids inside the block,
 * and the rest of loadBody fills them in file order. Kind 1 can have a grid per manager, kind 2
 * has one grid over the elements. Objects in the block are destroyed by hand in clear before the
 * block is freed. save writes the sequence loadBody expects, so the two must change together.
 */
#include "engine/collision/rZone.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

// The manager's record comes first: the registry lists a file's records in
// the order they are built.
KX_DEFINE_DTI_NAMED(rZone::cGroupManager, "rZone::cGroupManager", KxObject, 0);
KX_DEFINE_DTI(rZone, cResource, 0);

using nZone::cLayoutElement;
using nZone::ShapeInfoBase;

namespace {

constexpr u32 kShapeCodeNum = nZone::SHAPE_GLOBAL + 1;
constexpr u32 kAttrSavable = 18;

struct Room {
  u32 size;
  u32 align;
};

template <class T>
constexpr Room roomOf() {
  return {u32(sizeof(T)), u32(alignof(T))};
}

// What a code's shape takes in the block; nothing above 11.
Room shapeRoom(u32 code) {
  switch (code) {
    case nZone::SHAPE_BASE: return roomOf<ShapeInfoBase>();
    case nZone::SHAPE_AREA: return roomOf<nZone::ShapeInfoArea>();
    case nZone::SHAPE_AABB: return roomOf<nZone::ShapeInfoAABB>();
    case nZone::SHAPE_OBB: return roomOf<nZone::ShapeInfoOBB>();
    case nZone::SHAPE_SPHERE: return roomOf<nZone::ShapeInfoSphere>();
    case nZone::SHAPE_CAPSULE: return roomOf<nZone::ShapeInfoCapsule>();
    case nZone::SHAPE_CYLINDER: return roomOf<nZone::ShapeInfoCylinder>();
    case nZone::SHAPE_POINT: return roomOf<nZone::ShapeInfoPoint>();
    case nZone::SHAPE_LINE: return roomOf<nZone::ShapeInfoLine>();
    case nZone::SHAPE_PANEL: return roomOf<nZone::ShapeInfoPanel>();
    case nZone::SHAPE_CONE: return roomOf<nZone::ShapeInfoCone>();
    case nZone::SHAPE_GLOBAL: return roomOf<nZone::ShapeInfoGlobal>();
    // The alignment is 1 because alignUp divides by it; with 0 bytes such a code leaves the
    // running size unchanged.
    default: return {0, 1};
  }
}

// The bytes of a code's shape record, as its class writes it.
u32 shapeRecordSize(u32 code) {
  // Each size is measured once, on the first call, by writing a default shape of that code to a
  // memory stream, so a change to a shape's writeBinary is picked up here by itself. A code that
  // yields no shape keeps 0.
  static const std::array<u32, kShapeCodeNum> sizes = [] {
    std::array<u32, kShapeCodeNum> s{};
    for (u32 c = 0; c < kShapeCodeNum; ++c) {
      cLayoutElement e;
      e.changeShapeType(c);
      if (!e.mpShapeInfo) continue;
      KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
      {
        KxStreamWriter w(&out);
        e.mpShapeInfo->writeBinary(&w);
      }
      s[c] = out.getPosition();
    }
    return s;
  }();
  return code < kShapeCodeNum ? sizes[code] : 0;
}

// Rounds v up to a multiple of a: alignUp(13, 8) is 20 / 8 * 8 = 16, and 16 stays 16. a must not
// be 0.
constexpr u64 alignUp(u64 v, u64 a) { return (v + a - 1) / a * a; }

// A grid's tables as the grid places them: the cell records and the index words.
u64 gridTableRoom(u64 cells, u64 indexNum) {
  // Each table is rounded up on its own. An index takes 4 bytes here even where the file lists it
  // in 2.
  return cGridCollision::placedSize(cells * sizeof(GridCell)) + cGridCollision::placedSize(indexNum * 4);
}

bool readBoxes(KxStreamReader& reader, GridItemBox* boxes, u32 num) {
  for (u32 i = 0; i < num; ++i) {
    GridItemBox* b = new (&boxes[i]) GridItemBox();
    // The stamps stay cleared.
    if (!reader.readAll(b, GridItemBox::kFileSize)) return false;
  }
  return true;
}

void writeBoxes(KxStreamWriter& writer, const GridItemBox* boxes, u32 num) {
  const GridItemBox none{};
  // Without an array, blank records still go out, because a reader expects num of them.
  for (u32 i = 0; i < num; ++i) writer.write(boxes ? &boxes[i] : &none, GridItemBox::kFileSize);
}

}  // namespace

// ---- group managers ----

rZone::cGroupManager::~cGroupManager() { clear(); }

// An rZone owner means that the arrays and the grid lie in that zone's block. With an owner of
// another class they are separate allocations, which the manager frees.
bool rZone::cGroupManager::ownsArrays() const { return !kxCast<rZone>(mpOwner); }

void rZone::cGroupManager::clear() {
  if (ownsArrays()) {
    kxClassBlockFree(DTI, mpIndex0);
    kxClassBlockFree(DTI, mpIndex1);
    delete mpGrid;
    kxClassBlockFree(DTI, mpGridItemBoxArray);
  } else if (mpGrid) {
    // The grid was built in the block, so its destructor runs but its memory is left to the zone.
    mpGrid->~cGridCollision();
  }
  mpIndex0 = mpIndex1 = nullptr;
  mIndexNum0 = mIndexNum1 = 0;
  mpGrid = nullptr;
  mpGridItemBoxArray = nullptr;
}

// ---- the resource ----

struct rZone::Directory {
  struct Manager {
    u32 indexNum0 = 0, indexNum1 = 0, gridIndexNum = 0, gridCellNum = 0;
    u64 gridAt = 0, gridRoom = 0;  // the room its grid's tables may fill
  };
  u32 kind = 0;
  std::vector<u32> codes;
  std::vector<Manager> managers;
  u32 listNum = 0, table1Num = 0, table2Num = 0;
  u32 gridIndexNum = 0, gridCellNum = 0;
  u64 gridAt = 0, gridRoom = 0;
};

rZone::rZone() { addAttr(kAttrSavable); }

rZone::~rZone() { clear(); }

void rZone::clear() {
  // Elements, managers and grids go first, and the contents pool is cleared, while the block they
  // lie in still exists. Elements given through setElements are a separate new[] array, so they
  // take delete[] instead.
  if (mpElementArray) {
    if (mOwnsElements) delete[] mpElementArray;
    else
      for (u32 i = 0; i < mElementNum; ++i) mpElementArray[i].~cLayoutElement();
  }
  for (u32 i = 0; mpGroupManagerArray && i < mGroupManagerNum; ++i) mpGroupManagerArray[i].~cGroupManager();
  if (mpGrid) mpGrid->~cGridCollision();
  mContentsPool.clear();
  mContentsPool.mFlgNativeData = false;
  kxClassBlockFree(DTI, mpBlock);
  mpBlock = nullptr;
  mBlockSize = 0;
  mOwnsElements = false;
  mpElementArray = nullptr;
  mElementNum = 0;
  mpGroupManagerArray = nullptr;
  mGroupManagerNum = 0;
  mpTable1 = mpTable2 = nullptr;
  mTable1Num = mTable2Num = 0;
  mpGrid = nullptr;
  mpGridItemBoxArray = nullptr;
}

// Takes over an array made with new[]. clear runs first, so the array must not be the one already
// held, and managers, tables and grids are dropped along with the old elements. A null array gives
// a count of 0 whatever num says.
void rZone::setElements(cLayoutElement* elements, u32 num) {
  clear();
  mpElementArray = elements;
  mElementNum = elements ? num : 0;
  mOwnsElements = elements != nullptr;
}

bool rZone::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  // The old contents are gone even when the read then fails; a stream that cannot be read leaves
  // them in place.
  clear();
  KxStreamReader reader(stream, 4096);
  if (loadBody(reader)) return true;
  clear();
  return false;
}

bool rZone::loadBody(KxStreamReader& reader) {
  u8 head[ZonFormat::kNameAt];
  if (!reader.readAll(head, sizeof head)) return false;
  u32 magic, version, kind, nameLength;
  std::memcpy(&magic, head + ZonFormat::kMagicAt, 4);
  std::memcpy(&version, head + ZonFormat::kVersionAt, 4);
  std::memcpy(&kind, head + ZonFormat::kKindAt, 4);
  std::memcpy(&nameLength, head + ZonFormat::kNameLengthAt, 4);
  if (magic != ZonFormat::kMagic || version != ZonFormat::kVersion) return false;
  // Longer names are outside the format.
  if (nameLength > ZonFormat::kNameMax) return false;
  mType = kind;
  char name[ZonFormat::kNameMax + 1];
  if (!reader.readAll(name, nameLength)) return false;
  name[nameLength] = 0;
  mName = name;
  if (!reader.readAll(mFileTag, 4) || !reader.hasBytes(4)) return false;
  mFileWord = reader.readU32();

  // The directory. Every count is held against the least bytes its records
  // take before anything is sized from it.
  Directory dir;
  dir.kind = kind;
  const bool kind1 = kind == 1, kind2 = kind == 2;
  if (!reader.hasBytes(4)) return false;
  const u32 E = reader.readU32();
  // The product is taken in 64 bits: a count of 0x40000000 means 4 GiB of codes and is refused for
  // a shorter file, where a 32-bit product would be 0 and pass.
  if (u64(E) * 4 > cGridCollision::bytesLeft(reader)) return false;
  dir.codes.resize(E);
  if (E && !reader.readAll(dir.codes.data(), u64(E) * 4)) return false;
  if (!reader.hasBytes(4)) return false;
  const u32 G = reader.readU32();
  const u32 managerDir = ZonFormat::kManagerDirSize + (kind1 ? ZonFormat::kManagerGridDirSize : 0);
  // This one test covers the whole loop below, whose reads do not check for the end of the stream.
  if (u64(G) * managerDir > cGridCollision::bytesLeft(reader)) return false;
  dir.managers.resize(G);
  for (Directory::Manager& m : dir.managers) {
    m.indexNum0 = reader.readU32();
    m.indexNum1 = reader.readU32();
    if (kind1) {
      m.gridIndexNum = reader.readU32();
      m.gridCellNum = reader.readU32();
    }
  }
  if (!reader.hasBytes(12)) return false;
  dir.listNum = reader.readU32();
  dir.table1Num = reader.readU32();
  dir.table2Num = reader.readU32();
  if (kind2) {
    if (!reader.hasBytes(8)) return false;
    dir.gridIndexNum = reader.readU32();
    dir.gridCellNum = reader.readU32();
  }

  // The least bytes of the body, summed while it stays within the file so
  // that no sum can overflow. A grid lists at least two bytes per index and
  // four per cell.
  const u64 left = cGridCollision::bytesLeft(reader);
  u64 least = u64(dir.listNum) * ZonFormat::kListLeastSize + (u64(dir.table1Num) + dir.table2Num) * 4;
  // For 4 cells, 6 indices and 3 boxes this gives 16 + 12 = 28 bytes on top of the header and
  // three box records.
  auto grid = [](u64 cells, u64 indexNum, u64 boxes) {
    return GrcoHeader::kSize + cells * 4 + indexNum * 2 + boxes * GridItemBox::kFileSize;
  };
  if (kind2) least += grid(dir.gridCellNum, dir.gridIndexNum, E);
  if (least > left) return false;
  for (u32 code : dir.codes) {
    least += ZonFormat::kElementLeastSize + shapeRecordSize(code);
    if (least > left) return false;
  }
  for (const Directory::Manager& m : dir.managers) {
    least += ZonFormat::kManagerWordsSize + (u64(m.indexNum0) + m.indexNum1) * 4;
    // A manager without cells has no grid section in the file, and placeAll builds no grid for it.
    if (kind1 && m.gridCellNum) least += grid(m.gridCellNum, m.gridIndexNum, m.indexNum0);
    if (least > left) return false;
  }
  if (dir.listNum >= KxSerializer::OBJECT_MAX) return false;

  // Everything has to be in place before the body is read: the reads below fill arrays, shapes and
  // grids that already have their room in the block.
  if (!placeAll(dir)) return false;

  // The body.
  if (!mContentsPool.read(&reader)) return false;
  for (u32 i = 0; i < mElementNum; ++i) {
    const u32 code = dir.codes[i];
    if (!reader.hasBytes(ZonFormat::kElementLeastSize + shapeRecordSize(code))) return false;
    if (!mpElementArray[i].readBinary(&reader)) return false;
  }
  for (u32 i = 0; i < mGroupManagerNum; ++i) {
    cGroupManager& m = mpGroupManagerArray[i];
    const Directory::Manager& d = dir.managers[i];
    if (!reader.hasBytes(ZonFormat::kManagerWordsSize)) return false;
    m.mWord0 = reader.readU32();
    m.mWord1 = reader.readS32();
    if ((m.mIndexNum0 && !reader.readAll(m.mpIndex0, u64(m.mIndexNum0) * 4)) ||
        (m.mIndexNum1 && !reader.readAll(m.mpIndex1, u64(m.mIndexNum1) * 4)))
      return false;
    if (!m.mpGrid) continue;
    // The section fills only the room its directory record reserved, and
    // must be the grid that record describes.
    cGridCollision::Cursor cursor{mpBlock, d.gridAt, d.gridAt + d.gridRoom};
    if (!m.mpGrid->read(reader, m.mIndexNum0, &cursor)) return false;
    // The product of both cell counts must match, so a 4 by 3 grid needs a gridCellNum of 12. A
    // mismatch would mean that the room was measured for other tables.
    if (u32(m.mpGrid->getCellNumX()) * m.mpGrid->getCellNumZ() != d.gridCellNum ||
        m.mpGrid->getIndexNum() != d.gridIndexNum)
      return false;
    if (!readBoxes(reader, m.mpGridItemBoxArray, m.mIndexNum0)) return false;
  }
  if (mpGrid) {
    cGridCollision::Cursor cursor{mpBlock, dir.gridAt, dir.gridAt + dir.gridRoom};
    if (!mpGrid->read(reader, mElementNum, &cursor)) return false;
    if (u32(mpGrid->getCellNumX()) * mpGrid->getCellNumZ() != dir.gridCellNum ||
        mpGrid->getIndexNum() != dir.gridIndexNum)
      return false;
    if (!readBoxes(reader, mpGridItemBoxArray, mElementNum)) return false;
  }
  // The two tables close the file, although placeAll puts them ahead of the shapes in the block.
  if ((mTable1Num && !reader.readAll(mpTable1, u64(mTable1Num) * 4)) ||
      (mTable2Num && !reader.readAll(mpTable2, u64(mTable2Num) * 4)))
    return false;
  return true;
}

// Sizes the block from the directory, takes it and places every object. The
// same walk measures (no block) and places, so the two cannot disagree.
bool rZone::placeAll(const Directory& constDir) {
  // The walk writes gridAt and gridRoom back into the directory, where loadBody picks them up to
  // make the grid cursors. The cast relies on the caller's object not being const.
  Directory& dir = const_cast<Directory&>(constDir);
  const u32 E = u32(dir.codes.size()), G = u32(dir.managers.size());
  const bool kind1 = dir.kind == 1, kind2 = dir.kind == 2;
  auto walk = [&](u8* block, u64 size) -> u64 {
    u64 at = 0;
    // Without a block this only counts and returns null, so its result may be used just where
    // block is set.
    auto take = [&](u64 bytes, u64 align) -> u8* {
      at = alignUp(at, align);
      u8* p = block ? block + at : nullptr;
      at += bytes;
      return p;
    };
    u8* elements = take(u64(E) * sizeof(cLayoutElement), alignof(cLayoutElement));
    u8* managers = take(u64(G) * sizeof(cGroupManager), alignof(cGroupManager));
    if (block) {
      mpElementArray = reinterpret_cast<cLayoutElement*>(elements);
      for (u32 i = 0; i < E; ++i) {
        cLayoutElement* e = new (elements + u64(i) * sizeof(cLayoutElement)) cLayoutElement();
        e->mpContentsPool = &mContentsPool;
        // Counted right after construction, here and for the managers below, so that after a load
        // that stops halfway clear destroys only what was built.
        ++mElementNum;
      }
      mpGroupManagerArray = reinterpret_cast<cGroupManager*>(managers);
    }
    for (u32 i = 0; i < G; ++i) {
      const Directory::Manager& d = dir.managers[i];
      u8* index0 = take(u64(d.indexNum0) * 4, 4);
      u8* index1 = take(u64(d.indexNum1) * 4, 4);
      if (!block) continue;
      auto* m = new (managers + u64(i) * sizeof(cGroupManager)) cGroupManager();
      ++mGroupManagerNum;
      m->mpOwner = this;
      m->mType = dir.kind;
      m->mIndexNum0 = d.indexNum0;
      m->mIndexNum1 = d.indexNum1;
      m->mpIndex0 = d.indexNum0 ? reinterpret_cast<u32*>(index0) : nullptr;
      m->mpIndex1 = d.indexNum1 ? reinterpret_cast<u32*>(index1) : nullptr;
    }
    at = alignUp(at, alignof(nZone::cContentsPool::cContentsList));
    u8* lists = take(u64(dir.listNum) * nZone::cContentsPool::cContentsList::RECORD_SIZE, 1);
    u8* table1 = take(u64(dir.table1Num) * 4, 4);
    u8* table2 = take(u64(dir.table2Num) * 4, 4);
    at = alignUp(at, 16);
    if (block) {
      // The cast loses nothing: the measured size was held to 32 bits before the block was taken.
      if (!mContentsPool.placeLists(&lists, u32(u64(dir.listNum) * nZone::cContentsPool::cContentsList::RECORD_SIZE),
                                    dir.listNum))
        return 0;
      mTable1Num = dir.table1Num;
      mpTable1 = dir.table1Num ? reinterpret_cast<u32*>(table1) : nullptr;
      mTable2Num = dir.table2Num;
      mpTable2 = dir.table2Num ? reinterpret_cast<u32*>(table2) : nullptr;
    }
    // The shapes, each by its code and in the buffer's own alignment.
    const u64 shapesAt = at;
    // Offsets start at 0, and shapesAt is a multiple of 16. A shape of 20 bytes aligned to 4,
    // followed by one of 32 aligned to 16, gives offsets 0 and 32 and 64 bytes in all.
    // createNativeShape must advance the buffer by the same rule, or the shapes no longer fit the
    // room measured here.
    u64 shapes = 0;
    for (u32 code : dir.codes) {
      const Room r = shapeRoom(code);
      shapes = alignUp(shapes, r.align) + r.size;
    }
    if (block) {
      KxShapeBuffer buffer{block + shapesAt, 0, u32(shapes)};
      for (u32 i = 0; i < E; ++i)
        if (!mpElementArray[i].createNativeShape(buffer, dir.codes[i])) return 0;
    }
    at = alignUp(shapesAt + shapes, 16);
    // The grids: the object, the room its tables may fill, the item boxes.
    auto placeGrid = [&](u64 cells, u64 indexNum, u64 boxNum, u64* roomAt, u64* room, GridItemBox** boxes) {
      u8* g = take(sizeof(cGridCollision), 16);
      at = alignUp(at, cGridCollision::kPlaceAlign);
      *roomAt = at;
      *room = gridTableRoom(cells, indexNum);
      at += *room;
      u8* b = take(boxNum * sizeof(GridItemBox), 16);
      at = alignUp(at, 16);
      if (!block) return static_cast<cGridCollision*>(nullptr);
      *boxes = boxNum ? reinterpret_cast<GridItemBox*>(b) : nullptr;
      return new (g) cGridCollision();
    };
    if (kind2) mpGrid = placeGrid(dir.gridCellNum, dir.gridIndexNum, E, &dir.gridAt, &dir.gridRoom, &mpGridItemBoxArray);
    if (kind1) {
      for (u32 i = 0; i < G; ++i) {
        Directory::Manager& d = dir.managers[i];
        if (!d.gridCellNum) continue;
        GridItemBox* boxes = nullptr;
        cGridCollision* g = placeGrid(d.gridCellNum, d.gridIndexNum, d.indexNum0, &d.gridAt, &d.gridRoom, &boxes);
        if (block) {
          mpGroupManagerArray[i].mpGrid = g;
          mpGroupManagerArray[i].mpGridItemBoxArray = boxes;
        }
      }
    }
    // A walk that runs past the block returns 0. The measuring walk passes the largest u64 as its
    // limit, so it cannot fail here.
    return at <= size ? at : 0;
  };
  const u64 size = walk(nullptr, ~u64(0));
  // Shapes are placed through a buffer of 32-bit offsets.
  if (size > 0xFFFFFFFFu) return false;
  // An empty directory measures 0 bytes and still gets 16, so that a null block means a failed
  // allocation and nothing else.
  mpBlock = static_cast<u8*>(kxClassBlockAlloc(DTI, size ? size : 16, true));
  if (!mpBlock) return false;
  mBlockSize = size ? size : 16;
  // Both walks must end at the same offset; a placement that fails returns 0 and is caught here
  // too.
  return walk(mpBlock, mBlockSize) == size;
}

bool rZone::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  const u32 nameLength = mName.length();
  if (nameLength > ZonFormat::kNameMax) return false;
  KxStreamWriter writer(stream, 4096, 4096);
  const bool kind1 = mType == 1, kind2 = mType == 2;
  writer.writeU32(ZonFormat::kMagic);
  writer.writeU32(ZonFormat::kVersion);
  writer.writeU32(mType);
  writer.writeU32(nameLength);
  if (nameLength) writer.write(mName.c_str(), nameLength);
  writer.write(mFileTag, 4);
  writer.writeU32(mFileWord);

  writer.writeU32(mElementNum);
  for (u32 i = 0; i < mElementNum; ++i) writer.writeU32(mpElementArray[i].getShapeTypeForWrite());
  writer.writeU32(mGroupManagerNum);
  for (u32 i = 0; i < mGroupManagerNum; ++i) {
    const cGroupManager& m = mpGroupManagerArray[i];
    writer.writeU32(m.mIndexNum0);
    writer.writeU32(m.mIndexNum1);
    if (kind1) {
      writer.writeU32(m.mpGrid ? m.mpGrid->getIndexNum() : 0);
      // 0 cells tells load that no grid section follows for this manager.
      writer.writeU32(m.mpGrid ? u32(m.mpGrid->getCellNumX()) * m.mpGrid->getCellNumZ() : 0);
    }
  }
  writer.writeU32(mContentsPool.getListNum());
  writer.writeU32(mTable1Num);
  writer.writeU32(mTable2Num);
  if (kind2) {
    writer.writeU32(mpGrid ? mpGrid->getIndexNum() : 0);
    writer.writeU32(mpGrid ? u32(mpGrid->getCellNumX()) * mpGrid->getCellNumZ() : 0);
  }

  if (!mContentsPool.write(&writer)) return false;
  for (u32 i = 0; i < mElementNum; ++i) {
    cLayoutElement& e = mpElementArray[i];
    if (e.mpShapeInfo) {
      if (!e.writeBinary(&writer)) return false;
      continue;
    }
    // Listed as code 0, a shapeless element carries a base record so that
    // the file reads back in step.
    ShapeInfoBase base;
    // The element borrows a record on the stack for one write. Its pointer and flag are put back
    // before the result is looked at, since base is gone after this pass.
    const u8 external = e.mIsExternalShape;
    e.mpShapeInfo = &base;
    e.mIsExternalShape = 1;
    const bool ok = e.writeBinary(&writer);
    e.mpShapeInfo = nullptr;
    e.mIsExternalShape = external;
    if (!ok) return false;
  }
  for (u32 i = 0; i < mGroupManagerNum; ++i) {
    const cGroupManager& m = mpGroupManagerArray[i];
    writer.writeU32(m.mWord0);
    writer.writeS32(m.mWord1);
    // A missing array is written as zeros, as the directory has already promised mIndexNum0
    // entries.
    for (u32 k = 0; k < m.mIndexNum0; ++k) writer.writeU32(m.mpIndex0 ? m.mpIndex0[k] : 0);
    for (u32 k = 0; k < m.mIndexNum1; ++k) writer.writeU32(m.mpIndex1 ? m.mpIndex1[k] : 0);
    if (kind1 && m.mpGrid) {
      m.mpGrid->write(writer);
      writeBoxes(writer, m.mpGridItemBoxArray, m.mIndexNum0);
    }
  }
  if (kind2) {
    if (mpGrid) {
      mpGrid->write(writer);
    } else {
      // Kind 2 always carries a grid section, because load builds and reads a grid for that kind
      // even when the directory gives 0 cells.
      const cGridCollision empty;
      empty.write(writer);
    }
    writeBoxes(writer, mpGridItemBoxArray, mElementNum);
  }
  for (u32 i = 0; i < mTable1Num; ++i) writer.writeU32(mpTable1[i]);
  for (u32 i = 0; i < mTable2Num; ++i) writer.writeU32(mpTable2[i]);
  // The writer buffers, so a failure may show only once the last bytes have been pushed out.
  writer.flush();
  return !writer.isFailed();
}
