#pragma once
// Writes material files ("mrl", version 50) as the reader expects them: the
// texture table, material records with their constant-entry blocks and
// parameter-animation blocks. Names are given as text and written as the
// CRC words the file holds. The animation block can also be built alone, as
// the material's animation takes it.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct MrlTrack {
  u32 target = 0;         // the word written: a name CRC << 12 in a file, a handle when built alone
  u32 kind = 0;           // 0-7; bit 3 disables
  u32 interpolation = 1;  // 0 step, 1 linear, 2 cubic, 3 linear looping, 4 cubic looping
  u32 member = 0;         // packed member handle (kinds 0, 1, 2, 4, 6, 7)
  std::vector<std::vector<u32>> keys;  // each key's words as stored
  s32 keyCount = -1;                   // the count written, when not the keys' count
};

struct MrlClip {
  std::string name;
  u32 length = 0;
  bool loop = false;
  bool isDefault = false;
  std::vector<u32> handles;
  std::vector<MrlTrack> tracks;
};

// Key words.
namespace mrl {
std::vector<u32> floatKey(u32 frame, f32 value);
std::vector<u32> vectorKey(u32 frame, f32 x, f32 y, f32 z, f32 w);
std::vector<u32> intKey(u32 frame, s32 value);
std::vector<u32> textureKey(u32 frame, u64 texture);  // a file's 1-based index, or a pointer
std::vector<u32> samplerKey(u32 frame, u32 sampler);
std::vector<u32> uvKey(u32 frame, f32 ou, f32 ov, f32 su, f32 sv, f32 angle);
std::vector<u32> proceduralEntry(u32 shape, u32 wave, u32 period, f32 from, f32 to, f32 parameter,
                                 const std::vector<f32>& curve = {});
u32 bits(f32 v);
u32 crcWord(const std::string& name);  // CRC-32 of the name shifted left by 12
}  // namespace mrl

std::vector<u8> buildAnimationBlock(const std::vector<MrlClip>& clips);

struct MrlEntry {
  u32 kind = 0;    // 0 constant buffer, 1 sampler state, 2 texture
  std::string slot;  // the buffer, sampler slot or texture slot name
  std::string sampler;  // kind 1: the sampler-state object
  u64 texture = 0;      // kind 2: 1-based texture-table index, 0 the package default
  std::vector<f32> data;  // kind 0: the buffer's data (none: offset 0)
  s64 dataOffset = -1;    // kind 0: the offset written, when not where the data went
  u32 extraWord = 0;      // bits 4-19 of the entry word, kept as they are
};

struct MrlMaterial {
  std::string className = "nDraw::MaterialNonSkin";
  u32 classId = 0;  // written instead of the class name's id when not 0
  std::string name;
  std::vector<MrlEntry> entries;
  bool alphaMask = false;
  u32 alphaReference = 0;
  u32 depthBias = 0;
  bool fog = true;
  u32 layer = 2;
  u32 depthStencil = 1, cull = 1, blend = 0;
  u32 value = 0;  // the 8-bit value kept in the state word
  bool animated = false;
  std::vector<MrlClip> clips;
  s32 entryCount = -1;  // the count written, when not the entries' count
  s64 entryBytes = -1;  // the block size written, when not the block's
};

struct MrlTexture {
  std::string className = "rTexture";  // empty: an empty entry
  std::string path;
  bool terminated = true;  // false fills the path field without a NUL
};

class MrlBuilder {
 public:
  void setIdentity(u32 identity) { mIdentity = identity; }
  void setVersion(u32 version) { mVersion = version; }
  void setMagic(u32 magic) { mMagic = magic; }
  void addTexture(MrlTexture texture) { mTextures.push_back(std::move(texture)); }
  void addMaterial(MrlMaterial material) { mMaterials.push_back(std::move(material)); }

  // A material drawn from both sides whose "CBMaterial" block (`floats`
  // values, the package's size of it) holds a grey diffuse colour,
  // transparency 1 and the emissive colour (three channels 0-255): with
  // diffuse 0 no light changes it, and it shows exactly that colour.
  static MrlMaterial flatColour(const std::string& name, u32 floats, const u8* colour, f32 diffuse = 0.0f);

  std::vector<u8> build();

  // Where build() put things, for tests that damage a file on purpose.
  u64 textureTableOffset() const { return mTextureTable; }
  u64 materialTableOffset() const { return mMaterialTable; }
  u64 entryBlockOffset(u32 material) const { return material < mEntryBlocks.size() ? mEntryBlocks[material] : 0; }
  u64 animationOffset(u32 material) const { return material < mAnimations.size() ? mAnimations[material] : 0; }

 private:
  u32 mMagic = 0x004C524D;
  u32 mVersion = 50;
  u32 mIdentity = 0x4B573230;
  std::vector<MrlTexture> mTextures;
  std::vector<MrlMaterial> mMaterials;
  u64 mTextureTable = 0, mMaterialTable = 0;
  std::vector<u64> mEntryBlocks, mAnimations;
};

}  // namespace kxtest
