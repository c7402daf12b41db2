/*
 * Loads, holds and saves two kinds of binary point list as resources. Both loaders fill new memory
 * first and change the members only once that has worked, so a refused file leaves the old
 * contents in place. Each object owns one block; clear frees it and zeroes the count, and both
 * load and the destructor go through clear. The vertex class leaves header and payload handling to
 * shared helpers, while the null-point class reads and writes its header itself.
 */
#include "engine/effect/rVertices.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rVertices, cResource, 0);
KX_DEFINE_DTI(rNulls, cResource, 0);

void rVertices::startUp() {}

// ---------------------------------------------------------------- vertices

rVertices::rVertices() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

rVertices::~rVertices() { clear(); }

void rVertices::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  // The setter does nothing, so these two entries can be read through the list but not changed.
  list->addAccessor<KX_PROP_U32>("mResourceSize", this, &rVertices::getResourceSize, &rVertices::setReadOnly);
  list->addAccessor<KX_PROP_U32>("mVertexNum", this, &rVertices::getVertexNum, &rVertices::setReadOnly);
}

void rVertices::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mPayloadSize = 0;
  mVertexNum = 0;
}

bool rVertices::load(KxStream* stream) {
  using namespace nVertices;
  static_assert(HEADER_SIZE == cEffectPayloadImage::HEADER_SIZE && H_PAYLOAD_SIZE == 8 && H_VERTEX_NUM == 12);
  // The payload holds every vertex it promises.
  auto fits = [](u32 payloadSize, u32 vertexNum) { return u64(vertexNum) * VERTEX_SIZE <= payloadSize; };
  // The fits rule turns down ten vertices in a 159-byte payload, as they need 160. It multiplies
  // in 64 bits because a large count times 16 would wrap in 32.
  cEffectPayloadImage image;
  if (!kxLoadEffectPayloadImage(DTI, stream, MAGIC, VERSION, fits, &image)) return false;
  clear();
  mpPayload = image.payload;
  mPayloadSize = image.size;
  mVertexNum = image.word;
  return true;
}

bool rVertices::save(KxStream* stream) {
  return kxSaveEffectPayloadImage(stream, nVertices::MAGIC, nVertices::VERSION, {mpPayload, mPayloadSize, mVertexNum});
}

KxVector3 rVertices::getVertex(u32 i) const {
  if (i >= mVertexNum) return KxVector3();
  const cEffectPayload view = getView();
  // Vertex 3 starts at byte 48, and its floats are read at 48, 52 and 56.
  const u64 at = u64(i) * nVertices::VERTEX_SIZE;
  return KxVector3(view.readF32(at), view.readF32(at + 4), view.readF32(at + 8));
}

// ---------------------------------------------------------------- null points

rNulls::rNulls() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }

rNulls::~rNulls() { clear(); }

void rNulls::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("NullsCount", this, &NullsCount);
  list->addField<KX_PROP_U32>("mType", this, &mType);
}

// mType keeps its value here; load overwrites it after clearing.
void rNulls::clear() {
  kxClassBlockFree(DTI, mpRecords);
  mpRecords = nullptr;
  NullsCount = 0;
}

bool rNulls::load(KxStream* stream) {
  using namespace nNulls;
  u8 header[HEADER_SIZE];
  if (!stream || !stream->isReadable() || !stream->readExact(header, HEADER_SIZE)) return false;
  if (kxRead32(header + H_MAGIC) != MAGIC || kxRead16(header + H_VERSION) != VERSION) return false;
  const u32 count = kxRead16(header + H_COUNT);
  // The count has 16 bits, so the product is at most 65,535 * 240 = 15,728,400 and cannot wrap.
  const u32 bytes = count * RECORD_SIZE;
  // Every record the count promises is read, or the file is refused.
  u8* records = nullptr;
  // A count of 0 is valid and leaves mpRecords null.
  if (count) {
    records = static_cast<u8*>(kxClassBlockAlloc(DTI, bytes));
    if (!records) return false;
    if (!stream->readExact(records, bytes)) {
      kxClassBlockFree(DTI, records);
      return false;
    }
  }
  clear();
  mpRecords = records;
  NullsCount = count;
  mType = kxRead32(header + H_TYPE);
  return true;
}

bool rNulls::save(KxStream* stream) {
  using namespace nNulls;
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU16(VERSION);
  w.writeU16(u16(NullsCount));
  w.writeU32(mType);
  if (NullsCount) w.write(mpRecords, NullsCount * RECORD_SIZE);
  w.flush();
  // Tested after the flush, so a failure on the last buffered bytes is reported too.
  return !w.isFailed();
}
