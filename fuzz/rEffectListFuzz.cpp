// Any bytes given to the effect list reader load or fail cleanly: no crash,
// no overread, no hang, no leak, and nothing of a failed list left in the
// resource manager. A loaded list is used as its readers use it: every
// entry's record and readiness, its blocks' fields, paths and tracks at
// many offsets through the payload view, the frames of its animations, the
// joint records, the unit generator's blocks, the linked list and child
// lists, its joints set up and stepped by a unit playing it; then it is
// saved and loaded again. The lists may name a texture,
// an animation, a model and a child list that the resource root holds, and
// themselves ("fuzz").
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cGLDevice.h"
#include "fuzz/EffectFuzzRoot.h"

namespace {

sResource* manager() {
  static sResource* const m = [] {
    kxfuzz::makeEffectFuzzRoot("/tmp/kxeflfuzzXXXXXX");
    return new sResource();
  }();
  return m;
}

// Reads a block the way the generators will: fields, paths and tracks.
f32 useBlock(const cEffectPayload& b) {
  f32 sum = 0.0f;
  for (u32 at = 0; at < b.size() && at < 1024; at += 4) {
    sum += f32(b.read32(at) & 0xff) + b.readF32(at + 2);
    const cEffectPayload::Track t = b.track(at);
    sum += nEffectTrack::evalKeyTrackFloat(t.data, t.size, at & 63, 0.5f);
    if (const char* p = b.path(at)) sum += f32(std::strlen(p));
    (void)b.block(b.read16(at));
  }
  return sum;
}

f32 useList(const rEffectList& l, u32 depth) {
  f32 sum = 0.0f;
  for (u32 i = 0; i < l.getListNum() && i < 512; ++i) {
    sum += useBlock(l.getEmitterBlock(i)) + useBlock(l.getDrawBlock(i)) + useBlock(l.getLifeBlock(i)) +
           useBlock(l.getMotionBlock(i));
    const rEffectList::cEntryResource* r = l.getEntryResource(i);
    if (!r) std::abort();
    sum += rEffectList::isEntryReady(r) ? 1.0f : 0.0f;
    sum += rEffectList::getTextureInvWidth(r) + rEffectList::getTextureInvHeight(r) + r->getValue3();
    sum += rEffectList::isParticleWorkType(nEffectList::generatorType(l.getEntryWord0(i))) ? 1.0f : 0.0f;
    if (r->mpAnim) {
      rEffectAnim::Frame f;
      for (u32 a = 0; a < 8; ++a)
        for (u32 k = 0; k < 8; ++k)
          if (r->mpAnim->getFrame(a, k, &f)) sum += f.uv[2];
    }
    for (const rEffectList* c : r->mpChildList)
      if (c && depth < 3) sum += useList(*c, depth + 1);
  }
  for (u32 j = 0; j <= l.getJointNum() && j < 512; ++j) sum += useBlock(l.getJointRecord(j));
  sum += useBlock(l.getView().block(l.getUnitEmitterOffset())) + useBlock(l.getView().block(l.getUnitMotionOffset()));
  sum += useBlock(l.getView().block(l.getUnitJointOffset())) + useBlock(l.getLinkedRecord());
  if (l.getEntryResource(l.getRecordNum())) std::abort();
  if (l.getLinkedList() && depth < 3) sum += useList(*l.getLinkedList(), depth + 1);
  return sum;
}

// Every joint record (and the unit generator's) set up, reset and stepped
// by a unit playing the list, as the unit's steps will.
void useJoints(rEffectList* l) {
  auto* unit = new uEffect;
  if (!unit) return;
  unit->setEffectList(l);
  unit->setWaitFrameCoef(3.5f);
  for (u32 j = 0; j <= l->getJointNum() && j < 64; ++j) {
    cEffectJoint joint;
    if (j < l->getJointNum())
      nEffectJoint::initJoint(&joint, unit, j, j);
    else
      nEffectJoint::initUnitGeneratorJoint(&joint, unit);
    if (nEffectJoint::allocateJointTracks(&joint)) {
      nEffectJoint::resetJoint(unit, &joint);
      for (u32 step = 0; step < 4; ++step) {
        nEffectJoint::beginJointStep(&joint);
        unit->updateJointMatrix(&joint);
        nEffectJoint::advanceJointWait(unit, &joint);
      }
    }
    nEffectJoint::freeJointTracks(&joint);
  }
  delete unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  sResource* const m = manager();
  KxMemoryStream stream(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = m->loadFromStream(&stream, &rEffectList::DTI, "fuzz", 2)) {
    auto* l = static_cast<rEffectList*>(r);
    (void)useList(*l, 0);
    useJoints(l);
    kxfuzz::checkSavedCopy(*l);
    r->release();
  }
  // What a failed or released list named went back with it.
  if (m->getResourceCount() != 0) std::abort();
  return 0;
}
