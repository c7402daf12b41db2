#pragma once
// The model type: every particle shows the entry's model, or one part of it
// (a flip-book over the model's primitive groups). In unit mode each
// particle owns a synchronised model unit that the hook places, turns,
// scales, tints and fades every frame and that draws itself in the model
// pass; in direct mode the generator draws the model's part once per
// visible particle through the primitive recorder.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class rModel;
class uSynchroModel;
namespace nDraw {
class Material;
}

// A model particle. The scroll records (layer 0, then the further layers)
// follow the record at the end of the type data.
struct cModelParticle : cDrawParticle {
  cPatternState pattern;
  f32 patternFrame[2];
  f32 patternRandom;  // the part track's random while it drives the pattern
  u8 layerMask;
  u8 hasPattern;
  u16 pad;
  u32 colour[2];
  u32 keptColour;
  u64 renderWord;
  cParticleRotation rotation;
  KxVector3 direction[2];
  KxVector3 scale[2];
  KxVector3 scaleRate;  // the scale track's random vector while it drives the scale
  f32 part;
  f32 partSpeed;  // the part track's random while it drives the part or its speed
  u64 packedWord;
  f32 drawParam;
};

// The draw-block fields of the type.
namespace nModelParam {
constexpr u32 LIGHT_VALUE = 8, PART_SWITCH = 65, COLOR_TRACK = 66, PART_TRACK = 68, SCALE = 144, SCALE_RATE = 168,
              SCALE_DAMPING_XY = 192, SCALE_DAMPING_Z = 200, ANGLE = 208, SPIN = 232, ORIENT = 256,
              PART_LARGEST = 260, PART_SPEED = 264, PART_MODE = 268, PUSH_DISTANCE = 272, DRAW_PARAM = 276,
              SPIN_FACTOR = 280, TYPE_FLOAT = 284, DRAW_ORDER = 288, MODEL_DRAW_VALUE = 292, FADE_NEAR = 296,
              FADE_FAR = 300, ROTATION_TRACK = 304, SCALE_TRACK = 306, UV_SCROLL = 308, UV_LAYERS = 310,
              TEXTURE_WORD = 312;
// The part mode word at PART_MODE.
constexpr u32 PART_ANIMATE = 1u << 0, PART_LOOP = 1u << 1, PART_BACKWARDS = 1u << 2, PART_END_REMOVES = 1u << 3,
              PUSH_ALONG_VIEW = 1u << 28, TURN_FIRST = 1u << 29, TURN_PER_PARTICLE = 1u << 30,
              DAMP_SCALE = 1u << 31;
// The texture word at TEXTURE_WORD: bit 20 (layer-mask bit 4) lets the part track drive the pattern.
constexpr u64 TRACK_DRIVES_PATTERN = 1ull << 20;
// A further scroll layer's block record.
constexpr u32 LAYER_U = 0, LAYER_V = 8, LAYER_U_RATE = 16, LAYER_V_RATE = 24, LAYER_FACTOR = 32, LAYER_SIZE = 48;
// The texture pattern record.
constexpr u32 PATTERN_WORD = 64, PATTERN_START = 68, PATTERN_START_RANGE = 70, PATTERN_SPEED = 72,
              PATTERN_LARGEST = 76;
}  // namespace nModelParam

class cParticleGeneratorModel : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorModel)
 public:
  static constexpr u32 RECORD_SIZE = std::max<u32>(320, nDrawParam::recordSize<cModelParticle>());
  static constexpr u32 SCROLL_SIZE = sizeof(cUvScrollRecord);
  enum : u32 { VARIANT_PLAIN = 5, VARIANT_FADED = 30, VARIANT_UNITS = 55 };
  // Parameter-word bits of the type.
  enum : u32 {
    PARAM_SEND = 1u << 0,           // colour and part go to the model unit
    PARAM_COLOR_CHANGED = 1u << 1,
    PARAM_PART_FIRST_STEP = 1u << 2,
    PARAM_PART_ANIMATES = 1u << 3,
    PARAM_SCROLL_STEPS = 1u << 4,
    PARAM_DAMP_SCALE = 1u << 15,
    PARAM_COLOR_TRACK = 1u << 17,
    PARAM_PART_TRACK = 1u << 24,
    PARAM_PART_SPEED_TRACK = 1u << 25,
  };
  // Mode bits of a scroll record.
  enum : u32 { SCROLL_U = 0x800, SCROLL_V = 0x1000 };

  ~cParticleGeneratorModel() override;
  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void hook() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  bool isUnitMode() const { return mOrientWord & ORIENT_OWNS_UNITS; }
  const rModel* getModel() const;
  // The model unit a particle owns; null when it has none alive.
  uSynchroModel* getParticleModel(cParticle* p) const;
  // The direct draw's instances of the model's materials, at the end of the
  // work buffer; null in unit mode or without a work buffer.
  nDraw::Material** getDrawMaterials() const;

 protected:
  bool stepParticle(cModelParticle* p);
  // The texture pattern and the part number of one step; false ends the particle.
  bool stepPatternAndPart(cModelParticle* p);
  void initPatternAndPart(cModelParticle* p);
  void initScrollLayers(cModelParticle* p, u32 layer0);
  u32 firstPrimitiveOf(f32 part) const;
  u32 lifeScaled(u32 colour, f32 value) const;
  u32 trackColor(const cParticle* p, u32 phase) const;
  f32 partTrackValue(const cParticle* p, f32 random) const;
  KxMatrix modelMatrix(const cModelParticle* p, f32 t) const;
  void hookUnits();
  void drawModels(cDraw* draw, u32 alpha, bool faded);
  void releaseDrawMaterials();
  u32 getDrawMaterialNum() const;
};
