// Writes the seed files of the uEffect fuzz target with the builders: lists that play every generator type, a linked child and a unit generator, and the list reader's seeds.
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/effect/generator/cParticleGeneratorTrail.h"
#include "engine/effect/uEffect.h"
#include "fuzz/EffectFuzzFiles.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

// Lists that play: each generator type on a joint, its particles born in
// bursts, living a few frames and drawn in pass 1 with the root's texture,
// animation or model; then a list that spawns its linked child at finish,
// and one that runs a unit generator.
std::vector<std::string> effectPlaySeeds() {
  using namespace kxtest;
  using kxfuzz::asString;
  namespace L = nEffectList;
  std::vector<std::string> seeds;
  auto entryOf = [](u8 type) {
    EflEntry e;
    e.type = type;
    e.emission = 0;
    e.updateMode = u8(type % 3);
    e.emitter = EflEmitterBlock().capacity(12).countRange(2, 2).burstLength(3, 1).bursts(0, 0).interval(1, 0);
    EflDrawBlock d;
    d.passMask(1);
    switch (type) {
      case 5: d.path(L::DRAW_MODEL_PATH, "fx\\model").u16at(cDrawBlock::OWNERSHIP, 1); break;
      case 7: d.path(L::DRAW_T7_ANIM_PATH, "fx\\anim").path(L::DRAW_T7_TEXTURE_PATH, "fx\\tex").u8at(64, 1); break;
      case 8:
      case 25: d.path(L::DRAW_T8_ANIM_PATH, "fx\\anim").path(L::DRAW_T8_TEXTURE_PATH, "fx\\tex"); break;
      case 9: break;
      default: d.path(L::DRAW_ANIM_PATH, "fx\\anim").path(L::DRAW_TEXTURE_PATH[0], "fx\\tex"); break;
    }
    if (type == 1) d.u32at(nPolylineParam::RIBBON, 4u << 8);
    if (type == 4) d.u32at(nLineTypeParam::LINE, 4u << 8);
    if (type == 3) {
      // A rigid line of four points across the emitter: fewer fail the set-up.
      namespace R = nLineParam;
      d.u32at(nTexlineParam::LINE, LINE_RIGID | 4u << 8);
      for (u32 k = 0; k < 3; ++k) d.f32at(nTexlineParam::SHAPE_PARAMS + R::RIGID_SCALE + 8 * k, 1.0f);
      for (u32 i = 0; i < 4; ++i) d.f32at(nTexlineParam::SHAPE_PARAMS + R::RIGID_POINTS + 16 * i, f32(i) * 20.0f - 30.0f);
    }
    if (type == 26) d.u16at(nTrailParam::CAPACITY, 4).u16at(nTrailParam::INTERVAL, 2);
    e.draw = d;
    e.lifeBlock = EflLifeBlock().phases(1, 4, 2);
    e.motion = EflMotionBlock();
    return e;
  };
  for (u8 type = 0; type <= 26; ++type) {
    EflBuilder b;
    b.entries = {entryOf(type), entryOf(u8((type + 2) % 27))};
    b.entries[1].joint = 1;
    b.joints = {EflBlock::plainJoint(), EflBlock::plainJoint(2)};
    seeds.push_back(asString(b.build()));
  }
  EflBuilder linked;
  linked.entries = {entryOf(0)};
  linked.joints = {EflBlock::plainJoint()};
  EflBlock record = EflBlock::linked("fx\\child");
  const u32 child = record.bytes[L::LINKED_CHILD_OFFSET] | u32(record.bytes[L::LINKED_CHILD_OFFSET + 1]) << 8;
  record.u32at(child + L::CHILD_WORD, u32(uEffect::CHILD_AT_FINISH) << 8);
  linked.linkedRecord = record;
  seeds.push_back(asString(linked.build()));
  EflBuilder carrier;
  carrier.unitGeneratorType = 1;
  carrier.unitMoveType = 1;
  carrier.unitEmitter = EflEmitterBlock().capacity(4).countRange(1, 0).burstLength(2, 0);
  carrier.unitMotion = EflMotionBlock();
  carrier.unitJoint = EflBlock::plainJoint();
  carrier.entries = {entryOf(2)};
  carrier.joints = {EflBlock::plainJoint()};
  seeds.push_back(asString(carrier.build()));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "play", [] {
    std::vector<std::string> seeds = effectPlaySeeds();
    for (std::string& s : kxfuzz::effectListSeeds()) seeds.push_back(std::move(s));
    return seeds;
  });
}
