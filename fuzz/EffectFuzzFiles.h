#pragma once
// What the effect file fuzz targets and their seed writers share: the
// files a fuzzed effect list may name (a texture, an animation, a model and
// a child list, written into the resource root the target makes), and the
// seed files of each reader made with the builders.
#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "tools/builders/EanBuilder.h"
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
