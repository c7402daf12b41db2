#pragma once
// A line generator of the tests, built for type-4 entries while a test holds
// its factory: its particles carry a line word and the line data the shape
// routines keep, born, stepped, rebuilt and translated the way the line
// types do it, on the road of a unit that plays a list made by the builder.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"


class cLineProbeGenerator : public cParticleGeneratorLine {
  KX_DECLARE_DTI(cLineProbeGenerator)
 public:
  // Draw-block fields: the line word (shape, count) and the parameters.
  static constexpr u32 LINE_WORD = 80, PARAMS = 96;
  // The particle's line word (bits 32-39 shape, 40-47 point count) follows
  // the drawing head; the line data follows the word.
  static constexpr u32 WORD_AT = nDrawParam::recordSize<cDrawParticle>(), DATA_AT = WORD_AT + 16;
  static u64& lineWord(cParticle* p) { return *reinterpret_cast<u64*>(reinterpret_cast<u8*>(p) + WORD_AT); }
  // Where the tether of the next particle hangs, in the emitter's space.
  static inline KxVector3 sAttachAt;

  cLineShapeParams params() const {
    cLineShapeParams p;
    p.blockAt = PARAMS;
    p.dataAt = DATA_AT;
    p.shapeAt = WORD_AT + 4;
    p.countAt = WORD_AT + 5;
    return p;
  }
  u32 shape() const { return mDraw.u32at(LINE_WORD) & 0xff; }
  u32 count() const { return (mDraw.u32at(LINE_WORD) >> 8) & 0xff; }

  bool setup(uEffect* unit, u32 entry, u32 serial) override {
    return cParticleGenerator::setup(unit, entry, serial) &&
           setParticleLayout(DATA_AT + std::max(getLineDataSize(count(), shape()), 16u), 0);
  }
  bool initParticle(cParticle* base, cParticleEmitInfo* info) override {
    if (!cParticleGenerator::initParticle(base, info)) return false;
    auto* p = static_cast<cDrawParticle*>(base);
    initSize(p, 0.0f);
    lineWord(p) = u64(shape()) << 32 | u64(count()) << 40;
    cLineAttach attach;
    attach.offset = sAttachAt;
    return initLineShape(p, params(), &attach, p->draw.size.size[p->current()]) && p->inUse();
  }
  bool updateParticles() override {
    if (!cParticleGenerator::updateParticles()) return false;
    for (cParticle* p = mpLiveHead; p;) p = stepLineShape(p, params()) ? p->mpNext : freeParticle(p);
    countVisited(getLiveNum());
    return mpLiveHead != nullptr;
  }
  void update() override {
    cParticleGenerator::update();
    if (mStatus & STATUS_RUNNING) rebuildLineShapes(params());
  }
  void translate(const KxVector3& v) override {
    cParticleGenerator::translate(v);
    translateLines(params(), v);
  }

  // The particle's line data.
  static KxVector3* offsets(cParticle* p, u32 state) {
    const u32 n = u32(lineWord(p) >> 40) & 0xff;
    return reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + DATA_AT) + n * state;
  }
  template <class T>
  static T* shapeRecord(cParticle* p, u32 skipPoints = 0) {
    const u32 n = u32(lineWord(p) >> 40) & 0xff;
    return reinterpret_cast<T*>(reinterpret_cast<u8*>(p) + DATA_AT + 32 * n + 16 * skipPoints);
  }
};

namespace kxtest {

// Type-4 entries build the probe while the fixture lives.
class LineShapeRoadTest : public ParticleRoadTest {
 protected:
  void SetUp() override {
    ParticleRoadTest::SetUp();
    cParticleGeneratorLine::DTI.setCreateFunc(kxCreateFuncOf<cLineProbeGenerator>());
    cLineProbeGenerator::sAttachAt = KxVector3();
  }
  void TearDown() override {
    cParticleGeneratorLine::DTI.setCreateFunc(kxCreateFuncOf<cParticleGeneratorLine>());
    ParticleRoadTest::TearDown();
  }
  // One particle born on the first step, living for ever, flying along +X
  // at `speed` a step; the line shape and count and its parameters.
  static EflEntry lineEntry(u32 shape, u32 n, const std::function<void(EflDrawBlock&)>& params, f32 speed = 0.0f,
                            u16 count = 1) {
    EflEntry e;
    e.type = 4;
    e.emission = 0;
    e.life = 0;
    e.updateMode = 1;
    e.emitter = EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(count, 0).burstLength(1, 0).bursts(1, 0);
    EflMotionBlock motion;
    motion.direction(0, 0).f32at(cMotionBlock::SPEED, speed);
    e.motion = motion;
    EflDrawBlock d;
    d.f32at(nDrawParam::SIZE, 1.0f);
    d.u32at(cLineProbeGenerator::LINE_WORD, shape | n << 8);
    if (params) params(d);
    e.draw = d;
    return e;
  }
  cLineProbeGenerator* start(const EflEntry& e, const std::function<void(uEffect*)>& before = nullptr,
                             uEffect* unit = nullptr) {
    mpUnit = play(particleList({e}), before, unit);
    frame();
    auto* g = static_cast<cLineProbeGenerator*>(generatorOf(mpUnit));
    EXPECT_NE(kxCast<cLineProbeGenerator>(g), nullptr);
    return g;
  }
  static KxVector3 now(const cParticle* p) { return p->mPos[p->current()]; }
  uEffect* mpUnit = nullptr;
};

}  // namespace kxtest
