/*
 * Assembles effect files in memory with the builders and returns them as byte strings; only
 * writeEffectFuzzFiles() touches the disk. Seeds name their resources by backslash paths without
 * an extension, while the files are written under nativeIOS/fx with one, so a renamed resource
 * must be changed in both places.
 */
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

// Copies by range, so zero bytes inside the file do not end the string.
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
    // A failed open or a short write stops at once; files written earlier stay on disk.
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
    // The remainders vary the paths independently of each other: type 12 has an empty first path
    // and a third one, type 7 the reverse.
    EflBlock d = EflBlock::draw(type % 3 ? "fx\\anim" : "", "fx\\tex", type % 4 ? "" : "fx\\tex");
    // Written into each type's block; type 6 itself gets 6 % 6 = 0.
    d.path(nEffectList::DRAW_MODEL_PATH, "fx\\model").u32at(nEffectList::DRAW_T6_KIND, type % 6);
    e.draw = d;
    e.emitter = EflBlock::emitter(~0u, ~0u, type == 3 ? "fx\\strip" : "");
    EflBlock life(32);
    life.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 1.0f).floatKey(8, 2.0f, 0.5f).build());
    e.lifeBlock = life;
    // The 28 types cover update modes 0 to 9, so type 12 gets mode 2.
    e.updateMode = u8(type % 10);
    // Type 10 is the one entry with the "fuzz" name; it has an empty first path and, as a multiple
    // of 5, names the child list.
    e.motion = EflBlock::motion(type % 2 ? "fx\\strip" : "", type % 5 ? "" : "fx\\child", type == 10 ? "fuzz" : "");
    all.entries.push_back(e);
  }
  all.joints = {EflBlock(112), EflBlock(112)};
  all.linkedRecord = EflBlock::linked("fx\\child");
  seeds.push_back(asString(all.build()));
  // A primitive-model entry with its own fields, tracks, scroll and facing areas.
  EflBuilder prim;
  EflEntry pe;
  pe.type = 6;
  pe.life = 1;
  EflBlock pd = EflBlock::draw("fx\\anim", "fx\\tex");
  pd.u8at(607, 0).u8at(2, 0xc5).u8at(24, 1).f32at(40, 1.0f).u32at(80, 0x1303);
  // Several small fields share one word: the first value here is 0x10010203, the second
  // 0x01000004.
  pd.u32at(368, 3 | 2u << 8 | 1u << 16 | 1u << 28).u32at(372, 4 | 1u << 24);
  pd.u32at(384, 8).u32at(388, 2 | 6u << 16).u32at(392, 4).u32at(396, 3u << 16);
  // append() adds the bytes to the block and returns their offset, which is stored in the field
  // that refers to them.
  pd.u32at(576, pd.append(std::vector<u8>(44, 0)));
  pd.u32at(580, pd.append(KeyTrackWriter(KeyTrackWriter::COLOR).colorKey(0, 0xff00ff00, 0xffff0000).build()));
  pd.u32at(588, pd.append(KeyTrackWriter(KeyTrackWriter::VECTOR3).vectorKey(0, KxVector3(1, 2, 3)).build()));
  // These fields are two bytes wide, so the offset must stay below 65536 or the cast cuts it.
  pd.u16at(592, u16(pd.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 2.0f).generatorBit().build())));
  pd.u16at(594, u16(pd.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 1.0f).floatKey(9, 3.0f).build())));
  const u32 fade = pd.append(std::vector<u8>(48, 0));
  // Records the offset of the appended area, then sets that area's first word to 0x580; its other
  // bytes stay zero.
  pd.u16at(62, u16(fade)).u32at(fade, 0x80 | 5u << 8);
  pe.draw = pd;
  pe.emitter = EflEmitterBlock().capacity(8).baseScale(1, 0).countRange(2, 0).burstLength(1, 0).interval(3, 0);
  pe.lifeBlock = EflBlock(48).u32at(0, 2).u32at(4, 20);
  prim.entries.push_back(pe);
  prim.joints = {EflBlock(112)};
  seeds.push_back(asString(prim.build()));
  EflBuilder small;
  // One entry with only its draw block set gives a short seed beside the two large ones.
  small.entries.resize(1);
  small.entries[0].draw = EflBlock::draw("fx\\anim", "fx\\tex");
  seeds.push_back(asString(small.build()));
  return seeds;
}

// The second file sets no vertices, only 16 tail bytes, to give the reader a list without content.
inline std::vector<std::string> vertexSeeds() {
  kxtest::VtsBuilder b;
  b.vertices = {KxVector3(1, 2, 3), KxVector3(-1, 0, 4)};
  kxtest::VtsBuilder none;
  none.tailBytes = 16;
  return {asString(b.build()), asString(none.build())};
}

// The second file comes from an untouched builder, the first from two records with different
// patterns.
inline std::vector<std::string> nullSeeds() {
  kxtest::NlsBuilder b;
  b.records = {kxtest::NlsBuilder::pattern(3), kxtest::NlsBuilder::pattern(200)};
  return {asString(b.build()), asString(kxtest::NlsBuilder().build())};
}

}  // namespace kxfuzz
