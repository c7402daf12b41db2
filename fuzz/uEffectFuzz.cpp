// Any bytes given to the effect list reader and then played by a 3D effect
// unit: the list loaded through the resource manager, a unit of the effect
// system playing it on the unit system's road (its three passes a frame on a
// stepped clock, in view of the viewport's camera so that its boundary check
// does not end it before it steps), restarted, finished and played on, its
// particles drawn into the primitive recorder every frame; then killed, and
// nothing of it left: no unit, no resource. The lists may name the texture,
// animation, model and child list that the resource root holds.
//
// The engine bounds the particle steps and draws a frame of a list asks
// (uEffect::FRAME_WORK_MAX, shared by a unit generator's children), so any
// list that loads is played.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/cUnitRef.h"
#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "fuzz/EffectFuzzRoot.h"
#include "fuzz/rModelFuzzSystems.h"

namespace {

// The particles' packets are recorded and sorted; nothing reaches a device.
class sFuzzPrimitive : public sPrimitive {
 public:
  using sPrimitive::sPrimitive;
  u32 emit(const Range&) override { return 0; }
};

struct Systems {
  kxfuzz::ModelFuzzSystems* base = nullptr;
  sResource* resources = nullptr;
  sEffect* effects = nullptr;
  sFuzzPrimitive* primitive = nullptr;
  uFreeCamera* eye = nullptr;
};

Systems& systems() {
  static Systems* const s = [] {
    kxfuzz::makeEffectFuzzRoot("/tmp/kxuefffuzzXXXXXX");
    auto* out = new Systems;
    out->base = &kxfuzz::ModelFuzzSystems::get();
    out->resources = new sResource();
    out->effects = new sEffect;
    out->primitive = new sFuzzPrimitive(1u << 20, 1u << 18);
    // Viewport 0's camera looks down -Z at the origin from 50 along +Z.
    out->eye = new uFreeCamera;
    out->eye->mCameraPos = {0, 0, 50};
    out->eye->mTargetPos = {0, 0, 0};
    out->eye->mNearPlane = 1.0f;
    out->eye->mFarPlane = 10000.0f;
    out->eye->mFov = 45.0f;
    if (!out->base->units->addUnit(1, out->eye, 0)) std::abort();
    out->base->cameras->setViewportCamera(0, out->eye);
    out->base->frame();
    return out;
  }();
  return *s;
}

// One frame: the effect system's update, the three passes, and the draw of
// every unit from the camera into the recorder.
void frame(Systems& s) {
  s.effects->update();
  s.base->frame();
  s.primitive->beginFrame();
  cDraw d;
  d.begin(s.base->tags.data(), u32(s.base->tags.size()));
  d.setViewMask(1);
  d.setViewProjection(s.eye->getViewMatrix(), s.eye->getProjectionMatrix(), KxRect(0, 0, 480, 320), 1.0f);
  s.base->units->draw(&d);
  d.end();
}

// The units of the effect system's lines: the played unit and its children.
u32 effectUnits(const Systems& s) {
  u32 n = 0;
  for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i)
    if (i != 1) n += s.base->units->getMoveLine(i)->getUnitNum();
  return n;
}

void play(Systems& s, rEffectList* list) {
  uEffect* u = s.effects->createEffect();
  if (!u) return;
  u->setEffectList(list, ~0u, ~0u);
  u->setDraw(true);
  u->setDrawView(1);
  if (!s.base->units->addUnit(s.effects->getEmitterMoveLine(), u, 0)) {
    delete u;
    return;
  }
  cUnitRef<uEffect> ref(u);
  for (u32 round = 0; round < 3 && ref.get(); ++round) {
    for (u32 f = 0; f < 6 && ref.get(); ++f) frame(s);
    if (!ref.get()) break;
    if (round == 0) u->restart();
    if (round == 1) u->finish();
  }
  if (ref.get()) u->kill();
  // Dead at the next first pass, deleted at the one after; children end
  // when their parent effect has gone.
  for (u32 f = 0; f < 8 && effectUnits(s) != 0; ++f) frame(s);
  if (effectUnits(s) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Systems& s = systems();
  KxMemoryStream stream(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = s.resources->loadFromStream(&stream, &rEffectList::DTI, "fuzz", 2)) {
    play(s, static_cast<rEffectList*>(r));
    r->release();
  }
  s.base->render->syncResources();
  s.base->render->syncResources();
  // What a list named, and the units that held it, went back with it.
  if (s.resources->getResourceCount() != 0) std::abort();
  return 0;
}
