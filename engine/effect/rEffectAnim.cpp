#include "engine/effect/rEffectAnim.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rEffectAnim, cResource, 0);

void rEffectAnim::startUp() {}

using namespace nEffectAnim;

rEffectAnim::rEffectAnim() { addAttr(ATTR_SAVABLE); }

rEffectAnim::~rEffectAnim() { clear(); }

void rEffectAnim::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mPayloadSize = 0;
  mWord12 = 0;
}

bool rEffectAnim::load(KxStream* stream) {
  KxAllocator* temp = kxGetTemporaryAllocator();
  u32 size = 0;
  u8* file = readImage(stream, temp, &size, HEADER_SIZE);
  if (!file) return false;
  bool ok = false;
  const u32 payloadSize = kxRead32(file + H_PAYLOAD_SIZE);
  // The stated size must lie in the file: the copy reads exactly that much.
  if (kxRead32(file + H_MAGIC) == MAGIC && kxRead32(file + H_VERSION) == VERSION && payloadSize != 0 &&
      payloadSize <= size - HEADER_SIZE) {
    if (u8* payload = static_cast<u8*>(kxClassBlockAlloc(DTI, payloadSize, true))) {
      clear();
      std::memcpy(payload, file + HEADER_SIZE, payloadSize);
      mpPayload = payload;
      mPayloadSize = payloadSize;
      mWord12 = kxRead32(file + H_WORD12);
      ok = true;
    }
  }
  temp->free(file);
  return ok;
}

bool rEffectAnim::save(KxStream* stream) {
  if (!mpPayload || !stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mPayloadSize);
  w.writeU32(mWord12);
  w.write(mpPayload, mPayloadSize);
  w.flush();
  return !w.isFailed();
}

u32 rEffectAnim::getFrameNum(u32 animation) const {
  const cEffectPayload view = getView();
  const u64 head = u64(animation) * HEAD_SIZE;
  if (!view.contains(head, HEAD_SIZE)) return 0;
  const u32 table = view.read32(head + HEAD_FRAME_TABLE);
  const u32 count = view.read16(head + HEAD_FRAME_NUM);
  return view.contains(table, u64(count) * FRAME_SIZE) ? count : 0;
}

const u8* rEffectAnim::findFrame(u32 animation, u32 frame) const {
  if (frame >= getFrameNum(animation)) return nullptr;
  const cEffectPayload view = getView();
  const u32 table = view.read32(u64(animation) * HEAD_SIZE + HEAD_FRAME_TABLE);
  return view.at(table + u64(frame) * FRAME_SIZE, FRAME_SIZE);
}

bool rEffectAnim::getFrame(u32 animation, u32 frame, Frame* out) const {
  const u8* p = findFrame(animation, frame);
  if (!p || !out) return false;
  out->x = kxRead16(p + FRAME_X);
  out->y = kxRead16(p + FRAME_Y);
  out->width = kxRead16(p + FRAME_WIDTH);
  out->height = kxRead16(p + FRAME_HEIGHT);
  for (u32 i = 0; i < 4; ++i) out->uv[i] = kxReadF32(p + FRAME_UV + i * 4);
  return true;
}
