#pragma once
// What the effect file fuzz targets and their seed writers share: the
// files a fuzzed effect list may name (a texture, an animation, a model and
// a child list, written into the resource root the target makes), and the
// seed files of each reader made with the builders.
#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "tools/builders/EanBuilder.h"
#include "engine/effect/uEffect.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KeyTrackWriter.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/NlsBuilder.h"
#include "tools/builders/VtsBuilder.h"

namespace kxfuzz {

inline std::string asString(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

inline std::vector<u8> effectAnimSeed() {
  kxtest::EanBuilder b;
  b.animations = {kxtest::EanBuilder::sheet(2, 2, 16, 16), kxtest::EanBuilder::sheet(4, 1, 64, 16)};
  return b.build();
}

// The files under <root>/resource and <root>/nativeIOS that a seed list names.
inline bool writeEffectFuzzFiles(const std::string& root) {
  KxTexBuilder tex;
  tex.width = tex.height = 2;
  tex.data.assign(16, 0x80);
  kxtest::EflBuilder child;
  child.entries.resize(1);
  child.entries[0].type = 2;
  child.entries[0].draw = kxtest::EflBlock::draw("", "fx\\tex");
  const std::pair<std::string, std::string> files[] = {
      {"nativeIOS/fx/tex.tex", tex.build()},
      {"nativeIOS/fx/anim.ean", asString(effectAnimSeed())},
      {"nativeIOS/fx/model.mod", asString(kxtest::ModBuilder::triangle({"m"}).build())},
      {"nativeIOS/fx/child.efl", asString(child.build())},
  };
  for (const auto& [name, bytes] : files) {
    KxFile f;
    const std::string path = root + "/" + name;
    if (!f.open(path.c_str(), KxFile::WRITE) || f.write(bytes.data(), u32(bytes.size())) != bytes.size())
      return false;
  }
  return true;
}

inline std::vector<std::string> effectListSeeds() {
  using namespace kxtest;
  std::vector<std::string> seeds;
  EflBuilder all;
  all.unitGeneratorType = 1;
  all.unitEmitter = EflBlock::emitter();
  all.unitMotion = EflBlock::motion("", "fx\\child");
  all.unitJoint = EflBlock(112);
  for (u8 type = 0; type <= 27; ++type) {
    EflEntry e;
    e.type = type;
    e.joint = type % 2;
    EflBlock d = EflBlock::draw(type % 3 ? "fx\\anim" : "", "fx\\tex", type % 4 ? "" : "fx\\tex");
    d.path(nEffectList::DRAW_MODEL_PATH, "fx\\model").u32at(nEffectList::DRAW_T6_KIND, type % 6);
    e.draw = d;
    e.emitter = EflBlock::emitter(~0u, ~0u, type == 3 ? "fx\\strip" : "");
    EflBlock life(32);
    life.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 1.0f).floatKey(8, 2.0f, 0.5f).build());
    e.lifeBlock = life;
    e.updateMode = u8(type % 10);
    e.motion = EflBlock::motion(type % 2 ? "fx\\strip" : "", type % 5 ? "" : "fx\\child", type == 10 ? "fuzz" : "");
    all.entries.push_back(e);
  }
  all.joints = {EflBlock(112), EflBlock(112)};
  all.linkedRecord = EflBlock::linked("fx\\child");
  seeds.push_back(asString(all.build()));
  EflBuilder small;
  small.entries.resize(1);
  small.entries[0].draw = EflBlock::draw("fx\\anim", "fx\\tex");
  seeds.push_back(asString(small.build()));
  return seeds;
}

// Lists that play: each generator type on a joint, its particles born in
// bursts, living a few frames and drawn in pass 1 with the root's texture,
// animation or model; then a list that spawns its linked child at finish,
// and one that runs a unit generator.
inline std::vector<std::string> effectPlaySeeds() {
  using namespace kxtest;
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

inline std::vector<std::string> vertexSeeds() {
  kxtest::VtsBuilder b;
  b.vertices = {KxVector3(1, 2, 3), KxVector3(-1, 0, 4)};
  kxtest::VtsBuilder none;
  none.tailBytes = 16;
  return {asString(b.build()), asString(none.build())};
}

inline std::vector<std::string> nullSeeds() {
  kxtest::NlsBuilder b;
  b.records = {kxtest::NlsBuilder::pattern(3), kxtest::NlsBuilder::pattern(200)};
  return {asString(b.build()), asString(kxtest::NlsBuilder().build())};
}

}  // namespace kxfuzz
