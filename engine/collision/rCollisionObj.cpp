/*
 * Reads and writes collision objects built from primitive shapes: a header, a block of fixed-size
 * records, then the parts one after another. load() and save() wrap a stream in a buffered reader
 * or writer and pass it to the virtual read() and write(), which call the same-named methods of
 * each part. Each part owns its shapes and a parallel array with one word per shape. A failed read
 * at either level clears what that level had built, so the counts match what is held.
 */
#include "engine/collision/rCollisionObj.h"

#include <cstring>
#include <new>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(rCollisionObj, cResource, 0);
KX_DEFINE_DTI_NAMED(rCollisionObj::cPartsData, "rCollisionObj::cPartsData", KxObject, 0);

using namespace nCollisionObj;

namespace {

// What the stream holds past the reader's next byte; the counts of a file are
// measured against it before they size anything.
u64 bytesLeft(KxStreamReader* reader) {
  const KxStream* s = reader->getStream();
  // A position at or past the end gives 0 instead of wrapping to a huge unsigned value.
  const u64 size = s ? s->getSize() : 0, at = reader->getPosition();
  return at < size ? size - at : 0;
}

}  // namespace

// ---------------------------------------------------------------- part

rCollisionObj::cPartsData::cPartsData() { mGeometryArray.setAutoDelete(true); }

rCollisionObj::cPartsData::~cPartsData() { clear(); }

// Also the cleanup path of a failed read(), so it must cope with a part that is only half filled.
void rCollisionObj::cPartsData::clear() {
  mGeometryArray.deleteAll();
  kxClassBlockFree(DTI, mpGeometryWord);
  mpGeometryWord = nullptr;
  mPartWord = 0;
  mBox[0] = KxVector3();
  mBox[1] = KxVector3();
}

KxGeometry* rCollisionObj::cPartsData::getGeometry(u32 i) const {
  return static_cast<KxGeometry*>(mGeometryArray.get(i));
}

// `left` includes the part's own head, so it must be at least 40 before the head size is
// subtracted from it below.
bool rCollisionObj::cPartsData::read(KxStreamReader* reader, u64 left) {
  clear();
  if (!reader || left < PART_HEAD_SIZE) return false;
  u32 head[PART_HEAD_SIZE / 4];
  if (!reader->readAll(head, PART_HEAD_SIZE)) return false;
  const u32 count = head[P_GEOMETRY_NUM / 4];
  // Each shape costs at least 8 + 16 = 24 bytes. With 136 bytes left, 96 follow the head, so a
  // count above 4 is refused before anything is allocated.
  if (u64(count) * (GEOMETRY_HEAD_SIZE + MIN_SHAPE_SIZE) > left - PART_HEAD_SIZE) return false;
  mPartWord = head[P_PART_WORD / 4];
  f32 box[8];
  std::memcpy(box, head + P_BOX / 4, sizeof box);
  mBox[0] = KxVector3(box[0], box[1], box[2]);
  mBox[1] = KxVector3(box[4], box[5], box[6]);
  // The fourth value of each corner is kept in the pad so that write() can give it back unchanged.
  mBox[0].pad = box[3];
  mBox[1].pad = box[7];
  if (count == 0) return true;
  mpGeometryWord = static_cast<u32*>(kxClassBlockAlloc(DTI, u64(count) * 4));
  // All the words come first in the stream, ahead of the first shape.
  if (!mpGeometryWord || !mGeometryArray.reserve(count) || !reader->readAll(mpGeometryWord, u64(count) * 4)) {
    clear();
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    if (!reader->hasBytes(4)) break;
    const u32 type = reader->readU32();
    // Only the five shapes a part can hold; any other code ends the read.
    KxGeometry* g = shapeFloats(type) ? KxGeometry::createByType(type) : nullptr;
    // The array owns a shape only once push() succeeds; until then a failure has to delete it
    // here.
    if (!g || !g->readBinary(reader) || !mGeometryArray.push(g)) {
      delete g;
      break;
    }
  }
  // Every early exit from the loop leaves the array short, so this one comparison catches them
  // all. It also guarantees one word per shape, which getGeometryWord() and write() rely on.
  if (mGeometryArray.length() != count) {
    clear();
    return false;
  }
  return true;
}

// The count written is the array's length, and the layout follows read(): head, all words, then
// each shape behind its type code.
bool rCollisionObj::cPartsData::write(KxStreamWriter* writer) const {
  if (!writer) return false;
  const u32 count = getGeometryNum();
  writer->writeU32(count);
  writer->writeU32(mPartWord);
  for (const KxVector3& v : mBox) {
    writer->writeF32(v.x);
    writer->writeF32(v.y);
    writer->writeF32(v.z);
    writer->writeF32(v.pad);
  }
  for (u32 i = 0; i < count; ++i) writer->writeU32(mpGeometryWord[i]);
  for (u32 i = 0; i < count; ++i) {
    const KxGeometry* g = getGeometry(i);
    writer->writeU32(g->getType());
    g->writeBinary(writer);
  }
  return !writer->isFailed();
}

// ---------------------------------------------------------------- resource

rCollisionObj::rCollisionObj() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

rCollisionObj::~rCollisionObj() { clear(); }

void rCollisionObj::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mMagic", this, &mMagic);
  list->addField<KX_PROP_U32>("mVersion", this, &mVersion);
  // The count sizes the part array, so the list only shows it.
  list->addAccessor<KX_PROP_U32>("mPartsNum", this, &rCollisionObj::getPartsNum, &rCollisionObj::setReadOnly);
}

void rCollisionObj::clear() {
  // The parts were built by placement new in a raw block, so their destructors are called by hand
  // before the block is freed.
  for (u32 i = 0; i < mPartsNum; ++i) mpParts[i].~cPartsData();
  kxClassBlockFree(cPartsData::DTI, mpParts);
  kxClassBlockFree(DTI, mpRecord);
  mpParts = nullptr;
  mPartsNum = 0;
  mpRecord = nullptr;
  mRecordNum = 0;
}

bool rCollisionObj::load(KxStream* stream) {
  clear();
  if (!stream || !stream->isReadable()) return false;
  KxStreamReader reader(stream, 4096);
  return read(&reader);
}

// Clears again because it can be called without load(). The magic is stored but not compared; only
// the version decides whether the layout is accepted.
bool rCollisionObj::read(KxStreamReader* reader) {
  clear();
  if (!reader) return false;
  u32 head[HEADER_SIZE / 4];
  if (!reader->readAll(head, HEADER_SIZE)) return false;
  mMagic = head[H_MAGIC / 4];
  mVersion = head[H_VERSION / 4];
  if (mVersion != VERSION) return false;
  const u32 records = head[H_RECORD_NUM / 4], parts = head[H_PARTS_NUM / 4];
  const u64 recordBytes = u64(records) * RECORD_SIZE;
  // A lower bound that counts only part heads: 2 records and 3 parts need 64 + 120 = 184 bytes.
  // Each part then checks its own shapes.
  if (recordBytes + u64(parts) * PART_HEAD_SIZE > bytesLeft(reader)) return false;
  if (records) {
    mpRecord = static_cast<u8*>(kxClassBlockAlloc(DTI, recordBytes));
    if (!mpRecord || !reader->readAll(mpRecord, recordBytes)) {
      clear();
      return false;
    }
    mRecordNum = records;
  }
  if (parts == 0) return true;
  mpParts = static_cast<cPartsData*>(kxClassBlockAlloc(cPartsData::DTI, u64(parts) * sizeof(cPartsData)));
  if (!mpParts) {
    clear();
    return false;
  }
  for (u32 i = 0; i < parts; ++i) new (&mpParts[i]) cPartsData();
  // Set only after every part is constructed and before the first is read, so clear() destroys
  // exactly the constructed parts if a read fails.
  mPartsNum = parts;
  for (u32 i = 0; i < parts; ++i)
    if (!mpParts[i].read(reader, bytesLeft(reader))) {
      clear();
      return false;
    }
  return true;
}

bool rCollisionObj::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter writer(stream, 4096, 4096);
  const bool ok = write(&writer);
  // Flushed before the failure test, so that an error while writing out the last buffered bytes is
  // also reported.
  writer.flush();
  return ok && !writer.isFailed();
}

bool rCollisionObj::write(KxStreamWriter* writer) {
  if (!writer) return false;
  writer->writeU32(mMagic);
  writer->writeU32(mVersion);
  writer->writeU32(mRecordNum);
  writer->writeU32(mPartsNum);
  if (mRecordNum) writer->write(mpRecord, mRecordNum * RECORD_SIZE);
  for (u32 i = 0; i < mPartsNum; ++i)
    if (!mpParts[i].write(writer)) return false;
  return !writer->isFailed();
}
