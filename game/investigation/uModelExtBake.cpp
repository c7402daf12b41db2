// The mask baked into the evidence model's albedo textures: a developer's
// look at a painted state as plain texture. Every texture a primitive
// names is checked (one level, a baked format, the target's size) before
// its pixels are walked, and each distinct texture is locked once.
#include <algorithm>
#include <vector>

#include "engine/model/rModel.h"
#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawTexture.h"
#include "game/investigation/uModelExt.h"

namespace {

// Formats 1 and 2 are the baked ones; their pixel size is the texture's own.
bool isBaked(const nDraw::Texture* t) {
  return t && t->getLevelCount() == 1 && (t->getFormat() == 1 || t->getFormat() == 2) && t->getWidth() &&
         t->getHeight();
}
u32 pixelBytes(const nDraw::Texture* t) { return t->getBitsPerPixel() / 8; }

bool sameSize(const nDraw::Texture* a, const nDraw::Texture* b) {
  return a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight();
}

// Target, test map, colour source and mask, each distinct texture locked once
// (the target read-write) and unlocked once when the walk is done.
class BakeLocks {
 public:
  BakeLocks(nDraw::Texture* const (&textures)[4]) {
    for (u32 i = 0; i < 4; ++i) {
      nDraw::Texture* t = textures[i];
      u32 j = 0;
      while (j < mCount && mTexture[j] != t) ++j;
      if (j == mCount) {
        mTexture[mCount] = t;
        mLock[mCount] = *t->lock(i == 0 ? nDraw::LOCK_WRITE : nDraw::LOCK_READ, 0);
        ++mCount;
      }
      mSlot[i] = &mLock[j];
    }
  }
  ~BakeLocks() {
    for (u32 i = mCount; i-- > 0;) mTexture[i]->unlock();
  }
  const nDraw::Texture::LockRecord& operator[](u32 slot) const { return *mSlot[slot]; }
  bool hasData() const {
    for (u32 i = 0; i < mCount; ++i)
      if (!mLock[i].pData) return false;
    return true;
  }

 private:
  nDraw::Texture* mTexture[4] = {};
  nDraw::Texture::LockRecord mLock[4] = {};
  const nDraw::Texture::LockRecord* mSlot[4] = {};
  u32 mCount = 0;
};

// Rounded: m 0 keeps the target and m 255 gives the source exactly.
u8 blend(u8 target, u8 source, f32 f) { return u8(f32(target) * (1.0f - f) + f32(source) * f + 0.5f); }

}  // namespace

void uModelExt::blendBakePixel(u8* target, u32 targetBytes, const u8* source, u32 sourceBytes, u8 m) {
  const f32 f = f32(m) / 255.0f;
  if (targetBytes == 4 && sourceBytes == 3) {
    target[0] = 255;
    for (u32 c = 0; c < 3; ++c) target[c + 1] = blend(target[c + 1], source[c], f);
  } else if (targetBytes == 3 && sourceBytes == 4) {
    for (u32 c = 0; c < 3; ++c) target[c] = blend(target[c], source[c + 1], f);
  } else {
    for (u32 c = 0; c < std::min(targetBytes, sourceBytes); ++c) target[c] = blend(target[c], source[c], f);
  }
}

void uModelExt::bakeMaskMap() {
  rModel* model = getModel();
  nDraw::Texture* mask = getMaskMap();
  // The mask is read a byte a pixel.
  if (!model || !model->getPrimitives() || !mask || mask->getBitsPerPixel() != 8 || !mask->getWidth() ||
      !mask->getHeight())
    return;
  std::vector<nDraw::Texture*> baked;
  for (u32 i = 0; i < model->mPrimitiveNum; ++i) {
    const rModel::Primitive& p = model->getPrimitives()[i];
    if (!p.isDrawn() || !isPartsDisp(p.getPartsNo())) continue;
    auto* decal = static_cast<nDraw::MaterialSkinDecalVCExt*>(getDecalMaterial(p.getMaterialNo()));
    if (!decal) continue;
    nDraw::Texture* target = decal->getAlbedoMap();
    if (!isBaked(target) || std::find(baked.begin(), baked.end(), target) != baked.end()) continue;
    nDraw::Texture* test = mBakeTarget ? decal->getAlbedoMap3() : decal->getAlbedoMap2();
    nDraw::Texture* source = mMaskTarget ? decal->getAlbedoMap3() : decal->getAlbedoMap2();
    // The colour source is read at the target's pixels too: it is held to the test map's rules.
    if (!isBaked(test) || !sameSize(test, target) || !isBaked(source) || !sameSize(source, target)) continue;

    const u32 w = target->getWidth(), h = target->getHeight(), mw = mask->getWidth(), mh = mask->getHeight();
    const u32 tb = pixelBytes(target), ab = pixelBytes(test), sb = pixelBytes(source);
    {
      nDraw::Texture* const textures[4] = {target, test, source, mask};
      const BakeLocks locks(textures);
      if (locks.hasData()) {
        for (u32 y = 0; y < h; ++y) {
          // The same pixels on a mask of the target's size, else the scaled ones.
          const u32 my = u32(u64(y) * mh / h);
          u8* row = locks[0].pData + u64(y) * locks[0].pitch;
          const u8* testRow = locks[1].pData + u64(y) * locks[1].pitch;
          const u8* sourceRow = locks[2].pData + u64(y) * locks[2].pitch;
          const u8* maskRow = locks[3].pData + u64(my) * locks[3].pitch;
          for (u32 x = 0; x < w; ++x) {
            const u8* a = testRow + u64(x) * ab;
            bool white = true;
            for (u32 c = 0; c < ab; ++c) white = white && a[c] == 255;
            if (white) continue;
            const u8 m = maskRow[u64(x) * mw / w];
            blendBakePixel(row + u64(x) * tb, tb, sourceRow + u64(x) * sb, sb, m);
          }
        }
      }
    }
    baked.push_back(target);
  }
}
