// Any bytes given to the 2D effect reader load or fail cleanly: no crash, no
// overread, no hang, no leak, and nothing of a failed effect left in the
// resource manager. A loaded effect is used as its readers use it: every
// entry's record and readiness, every block through the typed readers and
// their tracks, then a 2D effect unit playing it (built, stepped, restarted,
// finished, drawn through its alpha, origin and scale, and its particles
// drawn into a primitive recorder); then it is saved and loaded again. The effects may name the texture, animation and model that
// the resource root holds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/sPrimitive.h"
#include "fuzz/Effect2DFuzzFiles.h"
#include "fuzz/EffectFuzzRoot.h"

namespace {

// The particles' packets are recorded and sorted; nothing reaches a device.
class sFuzzPrimitive : public sPrimitive {
 public:
  using sPrimitive::sPrimitive;
  u32 emit(const Range&) override { return 0; }
};

sResource* manager() {
  static sResource* const m = [] {
    kxfuzz::makeEffectFuzzRoot("/tmp/kxe2dfuzzXXXXXX");
    new sMain;
    new sEffect;
    new sFuzzPrimitive(1u << 20, 1u << 18);
    return new sResource();
  }();
  return m;
}

f32 useTrack(const cEffectPayload::Track& t, u32 frame) {
  return nEffectTrack::evalKeyTrackFloat(t.data, t.size, frame, 0.5f) +
         f32(nEffectTrack::evalKeyTrackInt(t.data, t.size, frame, 7)) +
         nEffectTrack::evalKeyTrackVector2(t.data, t.size, frame, 0.25f, 0.75f).x;
}

// Every field of an entry's blocks, as the emitters will read them.
f32 useEntry(const rEffect2D& e, u32 i) {
  using namespace nEffect2D;
  const cEntry entry(e.getEntryWord0(i), e.getEntryWord1(i));
  const cEmitterBlock em(e.getEmitterBlock(i));
  f32 sum = f32(em.particleCount() & 0xff) + em.originOffset().x + em.depth() + em.periodStep() + em.angle().range;
  sum += f32(em.spawnArea() + em.startDirection() + em.orderedCount() + em.wrapFlags()) + em.spawnSize().y;
  sum += useTrack(em.countTrack(), i) + useTrack(em.spawnAreaTrack(), i);
  const cLifeBlock life(e.getLifeBlock(i), entry.lifeMode());
  sum += f32(life.fadeIn() + life.fadeOut() + life.holdLimit() + life.birthDelay() + life.curveLength());
  sum += useTrack(life.lifeTrack(), 3) + useTrack(life.fadeWeightTrack(), 3) + life.curveValue(3) + life.curveTime(2);
  const cMotionBlock motion(e.getMotionBlock(i));
  sum += motion.speed().base + motion.acceleration().range + useTrack(motion.angleTrack(), 1) +
         useTrack(motion.driftTrack(), 2);
  const cParticleBlock p(e.getParticleBlock(i), entry.particleKind());
  for (u32 t = 0; t < 3; ++t) sum += f32(p.targetFlags(t) + p.targetValue(t));
  sum += f32(p.colorA().r + p.tailColorB().g + p.animFlags()) + p.scale().base + p.spriteRotation().range;
  sum += useTrack(p.colorTrack(), 4) + useTrack(p.shadeTrack(), 4) + useTrack(p.tailColorTrack(), 4) +
         useTrack(p.spriteSizeTrack(), 4) + useTrack(p.ribbonTailWidthTrack(), 4);
  const cPointHeader h = p.pointHeader();
  sum += f32(h.shape() + h.pointCount() + h.pointAreaSize() + h.colorGradientMode() + h.widthGradientPeak());
  const cPointShapeBlock s = p.pointShape();
  for (u32 k = 0; k < h.pointCount(); ++k) sum += s.figurePoint(k).x;
  sum += s.rayLength().base + useTrack(s.rayLengthTrack(), 5) + useTrack(s.figureSizeTrack(), 5);
  sum += rEffect2D::isEntry2DReady(e.getEntryResource(i)) ? 1.0f : 0.0f;
  return sum;
}

void play(rEffect2D* e) {
  auto* unit = new uEffect2D;
  if (!unit) return;
  unit->setLoopFrame(3);
  unit->setEffect2D(e, ~0u, ~0u);
  std::vector<cDraw::Tag> tags(64);
  cDraw draw;
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewProjection(KxMatrix::IDENTITY, KxMatrix::IDENTITY, KxRect(0, 0, 640, 480), 0.0f);
  unit->setWorldPosMode(true);
  for (u32 round = 0; round < 3; ++round) {
    for (u32 frame = 0; frame < 4; ++frame) {
      unit->updateEffect();
      (void)unit->getDrawAlpha(&draw);
      (void)unit->getDrawScale(&draw);
      for (u32 k = 0; k < unit->getGeneratorNum(); ++k) (void)unit->getScreenOrigin(&draw, *unit->getEmitter(k));
      sPrimitive* primitive = sPrimitive::get();
      primitive->beginFrame();
      if (primitive->beginDraw(&draw, nullptr, 0) == 0) {
        unit->draw(&draw);
        primitive->endDraw(&draw, nullptr, 0);
      }
      unit->setWorldPosMode(frame & 1);
    }
    if (round == 0) unit->restart();
    if (round == 1) unit->requestEnd();
  }
  unit->clear();
  delete unit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  sResource* const m = manager();
  KxMemoryStream stream(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = m->loadFromStream(&stream, &rEffect2D::DTI, "fuzz", 2)) {
    auto* e = static_cast<rEffect2D*>(r);
    f32 sum = 0.0f;
    for (u32 i = 0; i < e->getListNum() && i < 512; ++i) sum += useEntry(*e, i);
    if (e->getEntryResource(e->getRecordNum())) std::abort();
    (void)sum;
    play(e);
    kxfuzz::checkSavedCopy(*e);
    r->release();
  }
  if (m->getResourceCount() != 0) std::abort();
  return 0;
}
