#pragma once
// The base of every particle generator type: a fixed pool of particles in
// the effect unit's particle buffer (a live list in creation order and a
// free queue), the per-particle record layout, a small work buffer of its
// own, the emitter's frame of this step and the counters of the emission
// cycle. Every type has the instance size of this class; the types add
// their state in the particle records and the work buffer, never in fields.
#include <algorithm>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleLineShape.h"
#include "engine/effect/generator/cParticleManager.h"
#include "engine/effect/generator/cParticleMotion.h"
#include "engine/framework/cUnitRef.h"

class uModel;

// The common head of every particle record; the type's data follows it up
// to the stride.
struct cPatternStart;
struct cPatternState;
struct cParticleRotation;
struct cParticleShaderParam;
struct cVolumeRecord;

struct cParticle {
  // State word.
  static constexpr u64 INDEX_MASK = 0xffff, CURRENT_1 = 1ull << 56, PREVIOUS_1 = 1ull << 57, IN_USE = 1ull << 58;

  cParticle* mpPrev;
  cParticle* mpNext;
  u64 mState;  // bits 0-15 index, 16-31 serial, 32-47 flags, 56-57 state selectors, 58 in use
  u32 mParam;
  u32 mAge;
  KxVector3 mPos[2];
  // The unit the particle owns, as a weak reference made in place while the
  // generator's particles own units, so that a unit deleted meanwhile is
  // never touched.
  alignas(8) u8 mOwnedUnit[sizeof(cUnitRef<>)];
  u8 mOwnsRef;

  u32 getIndex() const { return u32(mState & INDEX_MASK); }
  u32 getSerial() const { return u32(mState >> 16) & 0xffff; }
  u32 getFlags() const { return u32(mState >> 32) & 0xffff; }
  void setFlags(u32 f) { mState = (mState & ~(0xffffull << 32)) | u64(f & 0xffff) << 32; }
  bool inUse() const { return mState & IN_USE; }
  u32 current() const { return (mState >> 56) & 1; }
  u32 previous() const { return (mState >> 57) & 1; }
  cUnitRef<>* ownedRef() { return mOwnsRef ? std::launder(reinterpret_cast<cUnitRef<>*>(mOwnedUnit)) : nullptr; }
};

// What emit hands the initialisation of each new particle.
struct cParticleEmitInfo {
  KxVector3 position;  // local position
  KxVector3 vector;    // velocity, or the strip attach record
  f32 life = 1.0f;
  f32 fraction = 0.0f;  // of the frame, at which the particle is born
  // A unit whose carrier number serves as the random counter; null: the generator's.
  uEffect* mpRandomSource = nullptr;
};

class cParticleGenerator : public cParticleManager {
  KX_DECLARE_DTI(cParticleGenerator)
 public:
  // The largest particle buffer or work buffer one generator lays out.
  static constexpr u64 BUFFER_SIZE_MAX = 0x1000000;
  static constexpr u32 EXTRA_RECORD_SIZE = 48;
  // mOrientWord bits.
  static constexpr u64 ORIENT_DIR_SELECT = 3ull << 40, ORIENT_OWNS_UNITS = 1ull << 42, ORIENT_AXES_OF_UNIT = 1ull << 44,
                       ORIENT_WORK_PREPARED = 1ull << 46;
  static constexpr u32 DEFAULT_FLAG_0x200 = 0x200;
  // mEmitFlags bits.
  static constexpr u32 EMIT_SERIAL_BY_EMISSION = 1u << 25;
  // Emission states (mode-word bits 56-63).
  enum : u32 {
    EMIT_START = 0, EMIT_WAIT = 1, EMIT_BURST_DUE = 2, EMIT_EMITTING = 3, EMIT_PAUSE = 4, EMIT_ENDED = 5,
    EMIT_REPEAT = 6,
  };

  ~cParticleGenerator() override;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;  // 6
  bool setParticleBuffer(void* buffer) override;              // 7
  void reset() override;                                      // 8
  void restart() override;                                    // 9
  void clear() override;                                      // 10
  void finish(bool immediate) override;                       // 11
  void frameSync() override;                                  // 12
  u32 getParticleCapacity() const override { return u32(mCountWord & 0xffff); }  // 13
  u32 getVisitedNum() const override { return u32(mCountWord >> 16) & 0xffff; }  // 14
  bool createWorkBuffer() override { return createWorkBuffer(0); }             // 15
  void move() override;                                                          // 16
  void translate(const KxVector3& v) override;                                  // 17
  // One frame with emission: the emitter moves, this frame's particles are
  // born and every live one is advanced. False once the generator has ended
  // for good and the update visited no particle.
  bool emit() override;                                       // 18
  void update() override;                                     // 19
  void hook() override {}                                     // 20
  bool isAlive(const cDraw* draw) const override;             // 22
  // The birth state of a new particle; false sends it back to the pool.
  virtual bool initParticle(cParticle* p, cParticleEmitInfo* info);  // 23
  // Advances every live particle (motion, then life); false when the
  // generator is not running or has no live particle left.
  virtual bool updateParticles();  // 24
  // The same, with the number of live particles it leaves in `live` (for
  // the types, which would otherwise walk the list once more to count them).
  bool advanceParticles(u32* live);

  // ---- motion
  // Options of the direction conversion.
  enum : u32 { DIRECTION_BLEND = 0x80, DIRECTION_SECOND_LOCAL = 0x100, DIRECTION_WORLD = 0x200 };
  // One particle's update for callers that own it alone: states flipped,
  // aged, the law of the update mode; false when it is to be removed.
  bool updateParticle(cParticle* p, u8* motion);
  // Places a particle again by the entry's update mode without advancing it.
  void placeParticle(cParticle* p);
  // Every live particle's current world extra vector from its local one.
  void rotateExtraVectors();
  // Three angles (mirrored with the joint) as a direction of the motion
  // block's axis and order, in world space by the joint's scale and rows;
  // the options blend it with `second` or keep it in emitter space.
  KxVector3 convertDirection(const KxVector3& angles, u32 options = 0, const KxVector3& second = KxVector3());
  // The orbit's point: radius and phase in the plane of its angles' rotation
  // (turned from the axis code onto the orbit axis in the axis form).
  static KxVector3 calcOrbitPoint(const cParticleOrbit& orbit, const KxVector3& scale, u32 order);
  static KxVector3 calcOrbitPointAxis(const cParticleOrbit& orbit, const KxVector3& scale, u32 order, u32 axis);

  // ---- birth
  // Where the attachment put the strip point.
  enum : u32 { ATTACH_NONE = 0, ATTACH_EMITTER_SPACE = 1, ATTACH_WORLD = 2 };
  // Position, direction and strip attachment of a new particle.
  void calcBirthPosition(cParticle* p, cParticleMotion* motion, cParticleEmitInfo* info);
  // The emitter shape's local point for a serial, scaled by the shape scale.
  KxVector3 calcShapePoint(u32 serial, u32 type, u32 ringDivision, const f32 params[6], u32* counter) const;
  // The same shapes with their sizes from the emitter's shape track.
  KxVector3 calcShapePointByTrack(u32 serial, u32* counter) const;
  KxVector3 calcEmitDirection(const KxVector3& local) const;
  // The strip point (and normal) of a new particle; its attach record goes
  // into the emit info's second vector.
  u32 attachToStrip(cParticleEmitInfo* info, KxVector3* point, KxVector3* normal, u32 serial);
  void initMotion(cParticle* p, cParticleMotion* motion, cParticleEmitInfo* info);

  // ---- orientation; every matrix leaves its row 3 zero
  KxVector3 calcFacingAngles(const cParticle* p) const;
  KxMatrix calcParticleMatrix(u32 flags, const KxVector3& angles, const KxVector3& dir, f32 scale) const {
    return calcParticleMatrix3(flags, angles, dir, KxVector3(scale, scale, scale));
  }
  KxMatrix calcParticleMatrix3(u32 flags, const KxVector3& angles, const KxVector3& dir, const KxVector3& scale) const;
  KxMatrix calcModelMatrix(u32 flags, const KxVector3& angles, const KxVector3& dir, const KxVector3& scale) const;

  // ---- the pool
  cParticle* allocParticle(u32 serial);
  // Returns the particle that followed it in the live list.
  cParticle* freeParticle(cParticle* p);
  void freeAllParticles();
  // The layout of the type's per-particle data size a and extra size b;
  // false for a zero size or a layout that does not fit its fields.
  bool setParticleLayout(u32 a, u32 b);
  bool createWorkBuffer(u32 extra);
  void prepareModeWork(bool full);
  bool checkDirRecord();
  static u32 calcPointDataSize(u32 n, u32 kind);
  static u32 getMotionRecordSize(u32 mode);
  static u32 getLifeRecordSize(u32 mode);

  // ---- owned units (while the particles own units)
  void setOwnedUnit(cParticle* p, cUnit* unit);
  cUnit* getOwnedUnit(cParticle* p) const;

  // ---- accessors
  cParticle* getLiveHead() const { return mpLiveHead; }
  cParticle* getLiveTail() const { return mpLiveTail; }
  cParticle* getFreeHead() const { return mpFreeHead; }
  cParticle* getFreeTail() const { return mpFreeTail; }
  u32 getLiveNum() const;
  u32 getStride() const { return u32(mCountWord >> 48); }
  // The live list mostly runs in buffer order (freed records go back in the
  // order they died and come out in that order): the head a few records on
  // is fetched on that guess, so that the walk does not wait on each next
  // pointer in turn. A wrong guess costs one fetch; a fetch never faults.
  static constexpr u32 PREFETCH_AHEAD = 6;
  void prefetchAhead(const cParticle* p) const {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + PREFETCH_AHEAD * getStride()));
  }
  u32 getTypeDataSize() const { return u32(mCountWord >> 32) & 0xffff; }
  u32 getLifeRecordSize() const { return u32(mSizeWord & 0xffff); }
  u32 getMotionRecordSize() const { return u32(mSizeWord >> 16) & 0xffff; }
  u32 getExtraRecordSize() const { return u32(mSizeWord >> 32) & 0xffff; }
  u32 getDefaultParticleFlags() const { return u32(mSizeWord >> 48); }
  u32 getLifeAreaOffset() const { return mLifeAreaOffset; }
  u32 getMotionAreaOffset() const { return mMotionAreaOffset; }
  u32 getExtraAreaOffset() const { return mExtraAreaOffset; }
  u8* getMotionRecord(const cParticle* p) const { return record(p, mMotionAreaOffset, getMotionRecordSize()); }
  // The unit direction of the particle's motion record; zero without one.
  KxVector3 getMotionDirection(const cParticle* p) const;
  u8* getLifeRecord(const cParticle* p) const { return record(p, mLifeAreaOffset, getLifeRecordSize()); }
  u8* getExtraRecord(const cParticle* p) const {
    return mExtraAreaOffset ? record(p, mExtraAreaOffset, getExtraRecordSize()) : nullptr;
  }
  u32 getParticleInit() const { return mParticleInit; }
  u32 getCreateNum() const { return mCreateNum; }
  u32 getEmitNum() const { return mEmitNum; }
  u32 getLoopsLeft() const { return mLoopsLeft; }
  u32 getEmitCountdown() const { return u32(mEmitWord >> 16) & 0xffff; }
  u32 getSkipCount() const { return (mEmitFlags >> 8) & 0xff; }
  u32 getCarriedCount() const { return (mEmitFlags >> 16) & 0xff; }
  u64 getCountWord() const { return mCountWord; }
  u64 getSizeWord() const { return mSizeWord; }
  u64 getEmitWord() const { return mEmitWord; }
  u64 getOrientWord() const { return mOrientWord; }
  u32 getDrawState() const { return mDrawState; }
  u32 getEmitFlags() const { return mEmitFlags; }
  f32 getBaseScale() const { return mBaseScale; }
  f32 getScale() const { return mScale; }
  const KxVector3& getAxis(u32 i) const { return mAxis[i < 3 ? i : 2]; }
  const KxVector3& getEmitterPos() const { return mEmitterPos; }
  const KxVector3& getScaleVec() const { return mScaleVec; }
  const KxVector3& getForce() const { return mForce; }
  const KxVector3& getShapeScale() const { return mShapeScale; }
  f32 getDrawValue() const { return mDrawValue; }
  const void* getDrawValueAddress() const { return mpDrawValue; }
  u32 getColor(u32 i) const { return mColor[i & 3]; }
  f32 getBurstGrowth() const { return mBurstGrowth; }
  f32 getIntervalGrowth() const { return mIntervalGrowth; }
  u16 getCountSeed() const { return mCountSeed; }
  void* getWorkBuffer() const { return mpWorkBuffer; }
  cParticleDirRecord* getDirRecord() const { return mpDirRecord; }
  f32* getModeWork() const { return mpModeWork; }
  // The motion block's collision sub-record; empty when there is none.
  const cCollisionRecord& getCollision() const { return mCollision; }

  // ---- draw parameters of the types; every draw comes from the second
  // random counter, and the lite flag turns every track off
  static constexpr u32 EMIT_LITE = 1u << 27;
  bool isLite() const { return mEmitFlags & EMIT_LITE; }
  bool isMirrored() const { return mParticleInit & 0x4000; }
  cPatternStart initPattern(cParticle* p);
  // False when the particle is to be removed.
  bool stepPattern(cParticle* p, cPatternState* state, f32 trackRandom);
  void initShaderParam(cParticle* p);
  void stepShaderParam(cParticle* p);
  void initSize(cParticle* p, f32 minimum);
  // False when a shrinking particle falls below the minimum.
  bool stepSize(cParticle* p, f32 minimum);
  // Angle and spin pairs are three (base, range) float pairs at block
  // offsets; `trackAt` is the block offset of the u32 that names the track.
  // The record form also draws the half turn of the switch byte.
  void initRotation(cParticle* p, u32 angleAt, u32 spinAt, u32 trackAt, KxVector3* angles, KxVector3* spin,
                    bool halfTurn = false);
  void initRotationRecord(cParticle* p, cParticleRotation* record, u32 angleAt, u32 spinAt, u32 trackAt);
  // Or-ed into a `trackAt`: the field that names the track is a u16, not a u32.
  static constexpr u32 TRACK_FIELD_U16 = 1u << 31;
  u32 trackField(u32 at) const {
    return !at ? 0 : (at & TRACK_FIELD_U16) ? mDraw.u16at(at & ~TRACK_FIELD_U16) : mDraw.u32at(at);
  }
  void stepRotation(cParticle* p, KxVector3* current, const KxVector3& previous, KxVector3* spin, u32 trackAt,
                    f32 factor);
  void stepRotationRecord(cParticle* p, cParticleRotation* record, u32 trackAt, f32 factor);
  void initScale3(cParticle* p, u32 scaleAt, u32 rateAt, u32 trackAt, KxVector3* scale, KxVector3* rate);
  // A width or height factor at birth: from the track `trackAt` names (0:
  // none), whose random becomes the change when the particle's own frame
  // drives it; else the (base, range) pair at baseAt. The change is the pair
  // at changeAt; trackBit and changeBit say in mParam which of them moves.
  f32 initTrackedValue(cParticle* p, u32 trackAt, u32 baseAt, u32 changeAt, u32 trackBit, u32 changeBit, f32* change);
  // A new particle's emitter-direction record: the fade record's direction
  // through m, or +Z (the faded draw's facing) without a fade record.
  void initDirRecord(cParticleDirRecord* record, const KxMatrix& m) const;
  // The unit's value hook on a two-colour particle (head, tail per state):
  // the current state's colours and the shader value, into both states or
  // only the current one.
  void hookColourPair(cParticle* p, u32 (*colour)[2], cParticleShaderParam* shader, bool both);
  // The scroll parameters at a block offset, the record at a particle offset;
  // true when a per-frame scroll track steps.
  bool initUvScroll(cParticle* p, u32 paramsAt, u32 recordOffset);
  void stepUvScroll(cParticle* p, u32 paramsAt, u32 recordOffset);
  // The colour of the draw-block track at `trackAt` at the particle's track
  // frame, drawn by its seed; trackColor is the head colour track's.
  u32 colourFromTrack(const cParticle* p, u32 trackAt, u16 seed) const;
  u32 trackColor(const cParticle* p, u16 seed) const;
  u32 pickColor1();
  u32 pickColor2();
  // A colour track's seed from the second counter: the low byte of a random
  // word, or its bit 8 when that byte is 0.
  u16 nextColourSeed();
  // A birth colour from the colour track at trackAt (0: none), drawn by a new
  // seed and marking trackBit when the particle's own frame drives it; else
  // the pick of the head's or the tail's base pair, with seed 0.
  u32 initTrackColour(cParticle* p, u32 trackAt, u32 trackBit, bool tail, u16* seed);
  void pickDrawGroup(cParticle* p);
  // The entry's base colours and colour mix mode from the draw block.
  void setupColors();

  // ---- draw set-up
  void bindTextures(cPrim* prim) const;
  void bindFirstTexture(cPrim* prim) const;
  // The detail level for the draw context's camera; 0 without LOD.
  u32 getLodMask(const cDraw* draw) const;
  static bool isHiddenByLod(const cParticle* p, u32 mask) { return p->getIndex() & mask & 3; }
  // What a draw of the live list works out once: the batch and its sort key,
  // the detail mask and the view fade, whole or per particle.
  struct DrawHead {
    cPrim* prim = nullptr;
    s32 key = 0;
    u32 lodMask = 0;
    u32 alpha = 0;  // the draw alpha, after a whole-emitter fade
    bool fadePerParticle = false;
    cFadeRecord fade;
    KxVector3 camera;
  };
  // The batch bound to the entry's textures and the fade of a faded draw;
  // false when the draw shows nothing (no batch, no fade record, faded out).
  // Untextured meshes leave the recorder's textures alone (`bind` false).
  bool beginParticleDraw(cDraw* draw, u32 alpha, bool faded, DrawHead* head, bool bind = true) const;
  // A particle's alpha under the per-particle fade; false when its detail
  // level hides it or the fade takes it out.
  // Inline, as the per-particle fade alone needs the work apart.
  bool particleAlpha(const DrawHead& head, const cParticle* p, u32* alpha) const {
    if (isHiddenByLod(p, head.lodMask)) return false;
    *alpha = head.alpha;
    return !head.fadePerParticle || viewFadedAlpha(head, p, alpha);
  }
  bool viewFadedAlpha(const DrawHead& head, const cParticle* p, u32* alpha) const;
  // The two states' colours blended by the 256-step weight, channel by channel.
  static u32 blendStateColour(u32 prev, u32 cur, s32 w) {
    u32 out = 0;
    for (u32 b = 0; b < 4; ++b) {
      const s32 c0 = s32(prev >> 8 * b & 0xff), c1 = s32(cur >> 8 * b & 0xff);
      out |= u32((c0 + (((c1 - c0) * w) >> 8)) & 0xff) << 8 * b;
    }
    return out;
  }
  // The colour's alpha byte scaled by a draw alpha (256 = as is).
  static u32 withAlpha(u32 colour, u32 alpha) { return (colour & 0xffffff) | (((colour >> 24) * alpha) >> 8) << 24; }
  // A colour at birth scaled by the emission's life value: life modes 1-8,
  // the odd ones scale the alpha, the even ones the colour channels.
  static u32 scaleByLife(u32 colour, u32 mode, f32 value);
  // A colour scaled by the particle's own life value (as is without a life record).
  u32 lifeScaled(u32 colour, const cParticle* p) const {
    const auto* life = reinterpret_cast<const f32*>(getLifeRecord(p));
    return life ? scaleByLife(colour, getLifeMode(), *life) : colour;
  }
  void translateParticles(const KxVector3& v);
  // Both direction slots (two vectors at a particle offset) = the normalised motion direction.
  void cacheDirections(u32 slotOffset);
  bool getVolumeRecord(cVolumeRecord* out) const;

 protected:
  cParticleGenerator() { mOrientWord = 1ull << 41; }

  u8* record(const cParticle* p, u32 areaOffset, u32 size) const {
    return size && mpBuffer ? static_cast<u8*>(mpBuffer) + areaOffset + u64(p->getIndex()) * size : nullptr;
  }
  void releaseOwnedRef(cParticle* p);
  // The next particle's head and its motion and life records are fetched
  // while the passes work on this one: they lie in three separate areas.
  void prefetchRecords(const cParticle* next) const {
    if (!next) return;
    __builtin_prefetch(next);
    if (u8* m = getMotionRecord(next)) __builtin_prefetch(m);
    if (u8* l = getLifeRecord(next)) __builtin_prefetch(l);
  }
  // A type whose step keeps only what its draw reads, and removes a particle
  // only by draw-block settings, skips it without a draw block (such a
  // generator never draws): true when it did, the live particles counted.
  bool skipsUndrawnStep(u32 live) {
    if (mDraw.exists()) return false;
    countVisited(live);
    return true;
  }
  // The types' updates count the particles they stepped this frame.
  void countVisited(u32 n) {
    const u64 v = std::min<u64>(getVisitedNum() + u64(n), 0xffff);
    mCountWord = (mCountWord & ~(0xffffull << 16)) | v << 16;
  }
  // The next particle's first LINES cache lines, fetched while this one is worked on.
  static void prefetchNext(const cParticle* p, u32 lines) {
    if (const cParticle* n = p->mpNext) {
      const char* at = reinterpret_cast<const char*>(n);
      for (u32 i = 0; i < lines; ++i) __builtin_prefetch(at + 128 * i);
    }
  }
  // The types' step pass: each live particle stepped in list order, those
  // whose step ends them freed, all of them counted.
  template <class T, class Step>
  void stepLive(u32 lines, Step step) {
    u32 n = 0;
    for (cParticle* p = mpLiveHead; p;) {
      prefetchNext(p, lines);
      ++n;
      p = step(static_cast<T*>(p)) ? p->mpNext : freeParticle(p);
    }
    countVisited(n);
  }
  // ---- emission
  void setEmitState(u32 s) { setModeField(56, 0xff, s); }
  void setEmitCountdown(u32 v) { mEmitWord = (mEmitWord & ~(0xffffull << 16)) | u64(v & 0xffff) << 16; }
  // This frame's particle count by the emission kind's state machine.
  u32 countOneParticle();
  u32 countBursts();
  // The next burst, or the end of the cycle after its last one.
  void loopStep();
  // A burst length or interval, grown by its step per burst when it has one.
  u32 growLength(u32 rangeAt, u32 stepAt, f32* growth);
  // The count reduced by the particle volume, with its skip counter and carried remainder.
  u32 reduceByVolume(u32 n);
  // The wait before the first emission, in frames.
  u32 getWaitFrames() const;
  // The passes return how many particles they left alive.
  u32 stepLives();
  // ---- motion
  // FLIGHT_PLAIN_FORCE: the unit is a plain uEffect, whose force hook is called without dispatch.
  enum : u32 { FLIGHT_ACCELERATION = 1, FLIGHT_TRACKS = 2, FLIGHT_COLLISION = 4, FLIGHT_FOLLOW = 8, FLIGHT_PLAIN_FORCE = 16 };
  u32 moveParticles();
  bool runMotionLaw(u32 mode, cParticle* p, u8* motion);
  bool lawPinned(cParticle* p, cParticlePinned* m, bool placement);
  bool lawFlight(cParticle* p, cParticleFlight* m, u32 form);
  bool flightStep(cParticle* p, cParticleFlight* m, u32 form);
  // The flight pass of one form over the live list: the common particle in
  // four-wide registers, any other through flightStep.
  template <u32 FORM>
  u32 moveFlight(u8* motions, u64 size, u32 defaults, bool plainForce);
  // The flight law's rare steps: the unit's own force hook (the position it
  // leaves and its flags), the tracks of direction, speed and fall (the fall
  // they give), and the floor test (the position it leaves and its hit bits).
  struct FlightStep {
    KxVector3 next;
    u32 flags;
  };
  [[gnu::noinline]] FlightStep flightHookForce(u32 channel, KxVector3 next, f32 influence);
  [[gnu::noinline]] f32 flightTracks(cParticle* p, cParticleFlight* m, f32 fall);
  [[gnu::noinline]] FlightStep flightCollision(cParticle* p, cParticleFlight* m, KxVector3 old, KxVector3 step,
                                               KxVector3 next);
  bool lawOrbit(cParticle* p, cParticleOrbit* m, bool plain);
  // The law of the shape-bound modes 3-6 (cParticleGeneratorShape.cpp).
  bool lawShape(cParticle* p, u8* record, bool placement);
  // The floor test of a particle stepping from `from` by `step` to `to`,
  // which it may move, as may the next velocity (cParticleGeneratorFloor.cpp).
  u32 testCollision(cParticle* p, cParticleMotion* m, const KxVector3& from, const KxVector3& step, KxVector3& to,
                    KxVector3* velocity);
  // A strip's attach point of a pinned particle; false when the strip has
  // no such point (the attach offset is used).
  bool attachPoint(const cParticlePinned* m, KxVector3* point, KxVector3* normal, bool* world);
  void initPinned(cParticle* p, cParticlePinned* m, const cParticleEmitInfo* info);
  void initFlight(cParticle* p, cParticleFlight* m, bool acceleration);
  void initFlightNoTrack(cParticle* p, cParticleFlight* m, bool acceleration);
  void initOrbit(cParticle* p, cParticleOrbit* m);
  void initShapeBound(cParticle* p, cParticleMotion* m, const cParticleEmitInfo* info);
  // Teleport once (and follow) when the joint or the unit updates every frame.
  bool followsEveryFrame() const;
  KxVector3 jointScale() const { return mpJoint ? mpJoint->mScale : KxVector3::ONE; }
  // The joint's three rotation rows applied to v.
  KxVector3 rotateByJoint(const KxVector3& v) const;
  // v scaled by the joint's scale, turned by its matrix and moved to its translation.
  KxVector3 transformByJoint(const KxVector3& v) const;
  void setDefaultFlag(u32 flag, bool on) {
    mSizeWord = on ? mSizeWord | u64(flag) << 48 : mSizeWord & ~(u64(flag) << 48);
  }
  // The mode work area's values drawn from the motion block.
  void drawModeWork();
  // The work size of the update mode, or -1 when the layout cannot be had.
  s64 modeWorkSize() const;
  void releaseWorkBuffer();

  cParticle* mpLiveHead = nullptr;
  cParticle* mpLiveTail = nullptr;
  cParticle* mpFreeHead = nullptr;
  cParticle* mpFreeTail = nullptr;
  u32 mParticleInit = 0;
  u32 mLifeAreaOffset = 0;
  u32 mMotionAreaOffset = 0;
  u32 mExtraAreaOffset = 0;
  u64 mCountWord = 0;
  u64 mSizeWord = 0;
  u64 mEmitWord = 0;
  u64 mOrientWord = 0;
  cCollisionRecord mCollision;
  u32 mDrawState = 0;
  f32 mBaseScale = 0.0f;
  f32 mScale = 0.0f;
  KxVector3 mAxis[3];
  KxVector3 mEmitterPos;
  KxVector3 mScaleVec;
  KxVector3 mForce;
  KxVector3 mShapeScale = KxVector3::ONE;
  // The types' draw state.
  u32 mColor[4] = {~0u, ~0u, ~0u, ~0u};
  u64 mTypeWord[2] = {};
  f32 mTypeFloat = 0.01f;
  f32 mDrawValue = 1.0f;
  u32 mDrawValueWord = 0;
  const void* mpDrawValue = nullptr;
  u32 mEmitFlags = 0;
  u32 mCreateNum = 0;
  u32 mEmitNum = 0;
  f32 mBurstGrowth = 0.0f;
  f32 mIntervalGrowth = 0.0f;
  u16 mCountSeed = 0;
  u16 mLoopsLeft = 0;
  void* mpWorkBuffer = nullptr;
  cParticleDirRecord* mpDirRecord = nullptr;
  f32* mpModeWork = nullptr;

  // ---- shape-bound motion and strips (cParticleGeneratorShape.cpp)
 public:
  // The world position of a shape-bound particle at the path distance of
  // `state`; 0x0400 when the distance passed an end of its path. False in
  // `placed` when there is nothing to place it on.
  u32 calcShapePosition(cParticle* p, u8* record, u32 state, KxVector3* out, bool* placed = nullptr);
  // Mode 3's cumulative path lengths in the mode work area, their count.
  const f32* getPathLengths(u32* count) const;
  // The model the strips are skinned by: the unit's model parent, if any.
  uModel* getSkinModel() const;

 protected:
  // Places an attach record's point: ATTACH_WORLD when skinned by the
  // model, ATTACH_EMITTER_SPACE for a strip point, ATTACH_NONE without one.
  u32 evalAttach(u64 word, const f32 weight[2], KxVector3* point, KxVector3* normal) const;
  KxVector3 placeShapePoint(const u8* record, const KxVector3& local, bool rotated, const f32 angles[3]) const;
  u32 shapePath(cParticle* p, u8* record, u32 state, KxVector3* out);
  u32 shapeTrack(cParticle* p, u8* record, KxVector3* out, const f32 angles[3]);
  u32 shapeAxis(u8* record, u32 state, KxVector3* out, const f32 angles[3]);
  void releaseShape(cParticle* p, u8* record, const KxVector3& step);
  void preparePathLengths();
  // The floor test's child effect at a contact (cParticleGeneratorFloor.cpp).
  void spawnAtFloor(bool bounce, const KxVector3& point, const KxVector3& normal);

  // ---- two-colour line particles (the line and the textured line; defined in
  // cParticleGeneratorLine.h): the birth from the shader parameter on (colours,
  // size, points, direction record, first hook; false when not born), a step's
  // colours, size and points, and the update of them all with `step` each.
  template <class T>
  bool initLinePair(T* p, cParticleEmitInfo* info, u32 tailTrack, const cLineShapeParams& params);
  template <class T>
  bool stepLinePair(T* p, u32 tailTrack, const cLineShapeParams& params);
  template <class T, class Step>
  bool updateLinePairs(Step step);

  // ---- line particles (cParticleLineShape.cpp, cParticleLinePoints.cpp)
 public:
  // The point lists and shape record of a new line particle; false (the
  // particle is not born) for no points or a record that does not fit.
  bool initLineShape(cParticle* p, const cLineShapeParams& params, const cLineAttach* attach, f32 size);
  // One step of the particle's points after the base update; false removes it.
  bool stepLineShape(cParticle* p, const cLineShapeParams& params);
  // Both lists of every live particle that jumped this update.
  void rebuildLineShapes(const cLineShapeParams& params);
  // Both positions and the world points the shapes keep move by v.
  void translateLines(const cLineShapeParams& params, const KxVector3& v);
  // The bytes of a line particle's data for n points of a shape.
  static u32 getLineDataSize(u32 n, u32 shape) { return calcPointDataSize(n, shape); }

  // The writers of the line draws: positions of 64-byte vertex records from
  // the two states' points, blended by the interpolation rate; the smoothing
  // ones use the scratch behind the run (n + a (n - 1) vertices, then n
  // 16-byte control points), which the caller reserves.
  void blendLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n) const;
  u32 blendLinePointsTrimmed(const cParticle* p, u32 dataAt, void* vertices, u32 n) const;
  // The run of neighbour pairs apart by more than the trim distance among m
  // pairs: true when first < last.
  bool findLineRun(const void* vertices, u32 m, u32* first, u32* last) const;
  bool findLineRun16(const KxVector3* points, u32 m, u32* first, u32* last) const;
  u32 smoothLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a) const;
  u32 smoothLinePointsTrimmed(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a) const;
  // c control points with a points inserted on the cubic of every segment.
  static u32 subdivideLinePoints(void* vertices, const KxVector3* control, u32 c, u32 a);
  // The points a line draw takes: smoothed with a points a segment when a
  // is above 0, trimmed when asked; how many were written.
  u32 gatherLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a, bool trim) const;

 protected:
  bool lineEmitterLocal() const;
  KxVector3 lineDirection(const cParticle* p) const;
  void buildLinePoints(cParticle* p, const cLineShapeParams& params, u32 shape, u32 n, bool both);
  void drawLightningJitter(cParticle* p, const cLineShapeParams& params, u32 n);
  bool stepLineRod(cParticle* p, const cLineShapeParams& params, cLineRod* rod);
  void layoutLineChain(cParticle* p, const cLineShapeParams& params, cLineChain* chain);
  void stepLineChain(cParticle* p, const cLineShapeParams& params, cLineChain* chain);
  KxVector3 tetherPoint(const cLineAttach& attach) const;
};
