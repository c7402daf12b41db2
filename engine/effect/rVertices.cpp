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

rVertices::rVertices() { addAttr(ATTR_SAVABLE); }

rVertices::~rVertices() { clear(); }

void rVertices::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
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
  KxAllocator* temp = kxGetTemporaryAllocator();
  u32 size = 0;
  u8* file = readImage(stream, temp, &size, HEADER_SIZE);
  if (!file) return false;
  bool ok = false;
  const u32 payloadSize = kxRead32(file + H_PAYLOAD_SIZE);
  const u32 vertexNum = kxRead32(file + H_VERTEX_NUM);
  // The payload lies in the file and holds every vertex it promises.
  if (kxRead32(file + H_MAGIC) == MAGIC && kxRead32(file + H_VERSION) == VERSION && payloadSize != 0 &&
      payloadSize <= size - HEADER_SIZE && u64(vertexNum) * VERTEX_SIZE <= payloadSize) {
    if (u8* payload = static_cast<u8*>(kxClassBlockAlloc(DTI, payloadSize, true))) {
      clear();
      std::memcpy(payload, file + HEADER_SIZE, payloadSize);
      mpPayload = payload;
      mPayloadSize = payloadSize;
      mVertexNum = vertexNum;
      ok = true;
    }
  }
  temp->free(file);
  return ok;
}

bool rVertices::save(KxStream* stream) {
  using namespace nVertices;
  if (!mpPayload || !stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mPayloadSize);
  w.writeU32(mVertexNum);
  w.write(mpPayload, mPayloadSize);
  w.flush();
  return !w.isFailed();
}

KxVector3 rVertices::getVertex(u32 i) const {
  if (i >= mVertexNum) return KxVector3();
  const cEffectPayload view = getView();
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
  const u32 bytes = count * RECORD_SIZE;
  // Every record the count promises is read, or the file is refused.
  u8* records = nullptr;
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
  return !w.isFailed();
}
