/*
 * Loads, saves and looks up texture animations straight from the file's payload, with no parsed
 * copy. A lookup checks that the head lies inside the payload, then that its whole frame table
 * does, and only then hands out a frame. The resource owns the payload block and frees it in
 * clear().
 */
#include "engine/effect/rEffectAnim.h"

#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rEffectAnim, cResource, 0);

void rEffectAnim::startUp() {}

using namespace nEffectAnim;

rEffectAnim::rEffectAnim() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

rEffectAnim::~rEffectAnim() { clear(); }

void rEffectAnim::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mPayloadSize = 0;
  mWord12 = 0;
}

bool rEffectAnim::load(KxStream* stream) {
  static_assert(HEADER_SIZE == cEffectPayloadImage::HEADER_SIZE && H_PAYLOAD_SIZE == 8 && H_WORD12 == 12);
  cEffectPayloadImage image;
  if (!kxLoadEffectPayloadImage(DTI, stream, MAGIC, VERSION, nullptr, &image)) return false;
  // Runs only after the new image has loaded, so a failed load leaves the current animations in
  // place.
  clear();
  mpPayload = image.payload;
  mPayloadSize = image.size;
  mWord12 = image.word;
  return true;
}

bool rEffectAnim::save(KxStream* stream) {
  return kxSaveEffectPayloadImage(stream, MAGIC, VERSION, {mpPayload, mPayloadSize, mWord12});
}

u32 rEffectAnim::getFrameNum(u32 animation) const {
  const cEffectPayload view = getView();
  const u64 head = u64(animation) * HEAD_SIZE;
  if (!view.contains(head, HEAD_SIZE)) return 0;
  const u32 table = view.read32(head + HEAD_FRAME_TABLE);
  const u32 count = view.read16(head + HEAD_FRAME_NUM);
  // All or nothing: 3 frames need 72 bytes inside the payload, and a table cut short counts as 0
  // frames.
  return view.contains(table, u64(count) * FRAME_SIZE) ? count : 0;
}

bool rEffectAnim::hasAnimation(u32 animation) const {
  const cEffectPayload view = getView();
  const u64 head = u64(animation) * HEAD_SIZE;
  if (!view.contains(head, HEAD_SIZE)) return false;
  // A stored count of 0 is a valid empty animation; a non-zero count must also pass the table
  // check.
  return view.read16(head + HEAD_FRAME_NUM) == 0 || getFrameNum(animation) != 0;
}

const u8* rEffectAnim::findFrame(u32 animation, u32 frame) const {
  // Also vouches for the head, so the table offset can be read below without another check.
  if (frame >= getFrameNum(animation)) return nullptr;
  const cEffectPayload view = getView();
  const u32 table = view.read32(u64(animation) * HEAD_SIZE + HEAD_FRAME_TABLE);
  return view.at(table + u64(frame) * FRAME_SIZE, FRAME_SIZE);
}

bool rEffectAnim::getFrame(u32 animation, u32 frame, Frame* out) const {
  const u8* p = findFrame(animation, frame);
  if (!p || !out) return false;
  readFrame(p, out);
  return true;
}

void rEffectAnim::readFrame(const u8* p, Frame* out) {
  out->x = kxRead16(p + FRAME_X);
  out->y = kxRead16(p + FRAME_Y);
  out->width = kxRead16(p + FRAME_WIDTH);
  out->height = kxRead16(p + FRAME_HEIGHT);
  for (u32 i = 0; i < 4; ++i) out->uv[i] = kxReadF32(p + FRAME_UV + i * 4);
}
