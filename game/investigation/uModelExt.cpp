/*
 * Runs a powder-and-brush minigame on a model's decal materials. Setup sizes and creates two mask
 * textures and a two-byte-per-pixel answer map, then stamps the fingerprint images into that map.
 * A stroke is stored by setPaintRequest and carried out by paintMask, at once through paintAt or
 * later from updateMaterial; it compares each mask pixel with its answer cell and moves the
 * per-print counts in Powder and Paint. A model with mAnsDisable set paints its own mask and puts
 * it in the controller's shared slot, where models without the flag look theirs up. Each draw
 * hands the current mask to the materials before the base class draws.
 */
#include "game/investigation/uModelExt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationGUI.h"

KX_DEFINE_DTI(uModelExt, uModel, 0);

namespace {

// Formatted once: the property list keeps the name pointers.
struct FingerNames {
  // The longest name, "Powder[25]", takes 10 characters and a terminator, so 12 bytes hold every
  // entry.
  char paint[uModelExt::FINGER_MAX][12];
  char powder[uModelExt::FINGER_MAX][12];
  FingerNames() {
    for (u32 i = 0; i < uModelExt::FINGER_MAX; ++i) {
      std::snprintf(paint[i], sizeof paint[i], "Paint[%d]", int(i));
      std::snprintf(powder[i], sizeof powder[i], "Powder[%d]", int(i));
    }
  }
};
// The static is built on the first call and lives until the program ends, so the pointers handed
// to a property list stay valid.
const FingerNames& fingerNames() {
  static const FingerNames names;
  return names;
}

// Pixel formats whose pixels are four bytes of RGBA.
bool isRgba(const nDraw::Texture* t) { return t->getFormat() == 1 || t->getFormat() == 2; }

// Sides that are not multiples of 8 address no pixels.
bool isAddressable(const nDraw::Texture* t) {
  return t->getWidth() && t->getHeight() && t->getWidth() % 8 == 0 && t->getHeight() % 8 == 0;
}

}  // namespace

uModelExt::uModelExt() {
  setDrawView(getDrawView() | 1);
  // -1 marks a print that has not been loaded. calcFingerPixel sets both entries to 0 for a print
  // with a pixel count, and strokes count from there.
  std::fill(std::begin(Paint), std::end(Paint), -1);
  std::fill(std::begin(Powder), std::end(Powder), -1);
  mTransparency = 1.0f;
}

uModelExt::~uModelExt() {
  // The mirror may live on: the controller's slot must not keep our mask.
  if (mSharesMask) {
    // The slot is emptied only while it still holds this model's map, since another model may have
    // put its own there. This has to come before the release loop, which nulls the pointer being
    // compared.
    if (uInvestigationGUI* ctrl = getController())
      if (ctrl->mpSharedMaskMap.get() == mpMaskMap[0]) ctrl->mpSharedMaskMap.reset();
  }
  for (nDraw::Texture*& map : mpMaskMap) {
    if (map) map->release();
    map = nullptr;
  }
  kxClassBlockFree(DTI, mpAnsMap);
  mpAnsMap = nullptr;
}

// Values with a range rule are registered through their setters, so a bad value is ignored or
// clamped there. The rest are registered by address and bypass any such check.
void uModelExt::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mViweportNo", this, &uModelExt::getViweportNo, &uModelExt::setViweportNo);
  list->addAccessor<KX_PROP_U32>("mUpdateRange", this, &uModelExt::getUpdateRange, &uModelExt::setUpdateRange);
  list->addAccessor<KX_PROP_U32>("mUpdateRangeSub", this, &uModelExt::getUpdateRangeSub,
                                 &uModelExt::setUpdateRangeSub);
  list->addAccessor<KX_PROP_U32>("mMaskMapSize", this, &uModelExt::getMaskMapSize, &uModelExt::setMaskMapSize);
  list->addAccessor<KX_PROP_U32>("mMaskTarget", this, &uModelExt::getMaskTarget, &uModelExt::setMaskTarget);
  list->addAccessor<KX_PROP_U32>("mBakeTarget", this, &uModelExt::getBakeTarget, &uModelExt::setBakeTarget);
  list->addAccessor<KX_PROP_F32>("mBaseAlpha", this, &uModelExt::getBaseAlpha, &uModelExt::setBaseAlpha);
  list->addEvent("Clear MaskMap", this, &uModelExt::clearMaskMap);
  list->addEvent("Sub MaskMap", this, &uModelExt::subMaskMap);
  list->addField<KX_PROP_BOOL>("mUseExt", this, &mUseExt);
  list->addField<KX_PROP_U32>("mSubRate", this, &mSubRate);
  list->addField<KX_PROP_BOOL>("mRemain", this, &mRemain);
  list->addField<KX_PROP_BOOL>("mDecide", this, &mDecide);
  list->addField<KX_PROP_BOOL>("mAnsDisable", this, &mAnsDisable);
  list->addField<KX_PROP_U32>("mAnsPixNum[0]", this, &mAnsPixNum[0], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mAnsPixNum[1]", this, &mAnsPixNum[1], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mAnsPixNum[2]", this, &mAnsPixNum[2], KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mPaintNum[0]", this, &mPaintNum[0]);
  list->addField<KX_PROP_U32>("mPaintNum[1]", this, &mPaintNum[1]);
  list->addField<KX_PROP_U32>("mPaintNum[2]", this, &mPaintNum[2]);
  list->addField<KX_PROP_BOOL>("mAnsSetReq", this, &mAnsSetReq);
  list->addEvent("指紋ピクセル計算", this, &uModelExt::calcFingerPixel);
  list->addEvent("答え塗る", this, &uModelExt::paintAnswer);
  list->addField<KX_PROP_CLASSREF>("mpMaskMap[0]", this, &mpMaskMap[0]);
  list->addField<KX_PROP_CLASSREF>("mpMaskMap[1]", this, &mpMaskMap[1]);
  list->addField<KX_PROP_U32>("mRemainNum", this, &mRemainNum);
  list->addField<KX_PROP_BOOL>("mUpdateNoFade", this, &mUpdateNoFade);
  const FingerNames& names = fingerNames();
  for (u32 i = 0; i < FINGER_MAX; ++i) list->addField<KX_PROP_S32>(names.paint[i], this, &Paint[i]);
  for (u32 i = 0; i < FINGER_MAX; ++i) list->addField<KX_PROP_S32>(names.powder[i], this, &Powder[i]);
  list->addField<KX_PROP_S32>("mJointSP", this, &mJointSP);
  list->addField<KX_PROP_U32>("mJointAttr", this, &mJointAttr);
  list->addField<KX_PROP_F32>("mTransY", this, &mTransY);
  list->addField<KX_PROP_F32>("mTransYSpd", this, &mTransYSpd);
  list->addField<KX_PROP_S32>("mSeType", this, &mSeType);
  uModel::registerProperties(list);
}

// ------------------------------------------------------------------ setters

bool uModelExt::isMaskMapSize(u32 v) {
  if (v >> 11) return false;
  const u32 bits = v & 0x7f8;  // bits 3-10; the low three are not looked at
  return bits && !(bits & (bits - 1));
}

void uModelExt::setMaskMapSize(u32 v) {
  if (!isMaskMapSize(v) || v == mMaskMapSize) return;
  mMaskMapSize = v;
  if (getBeFlag() == STATE_ACTIVE) createMaskMap();
}

// Keeps mTransparency equal to the clamped alpha. The decal materials receive the value later,
// when applyMaskMap writes it into the w of their diffuse colour.
void uModelExt::setBaseAlpha(f32 v) {
  mBaseAlpha = std::clamp(v, 0.0f, 1.0f);
  mTransparency = mBaseAlpha;
}

// ------------------------------------------------------------------ set-up

uInvestigationGUI* uModelExt::getController() {
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->isExistSubPanelCtrlGUI()) return nullptr;
  uSubPanelCtrlGUI* panel = units->getSubPanelCtrlGUI().get();
  return panel ? panel->getInvestigationGUI() : nullptr;
}

// The kind check here is what makes the callers' static_cast to MaterialSkinDecalVCExt valid.
nDraw::Material* uModelExt::getDecalMaterial(u32 index) const {
  nDraw::Material* m = getMaterial(index);
  return m && m->getDTI()->isKindOf(&nDraw::MaterialSkinDecalVCExt::DTI) ? m : nullptr;
}

// The first decal material with an albedo map decides. If its width is refused, the search still
// ends and mMaskMapSize keeps its value.
void uModelExt::sizeFromDecal() {
  for (u32 i = 0; i < getMaterialNum(); ++i) {
    nDraw::Material* m = getDecalMaterial(i);
    nDraw::Texture* albedo = m ? m->getAlbedoMap() : nullptr;
    if (!albedo) continue;
    // A file's width sizes the answer map: only one the setter would take.
    if (isMaskMapSize(albedo->getWidth())) mMaskMapSize = albedo->getWidth();
    return;
  }
}

void uModelExt::allocAnsMap() {
  kxClassBlockFree(DTI, mpAnsMap);
  // Each mask pixel has two bytes: the print's strength, then the print number in the low 7 bits
  // with the revealed flag above it. A size of 512 takes 512 * 512 * 2 = 524288 bytes.
  mpAnsMap = static_cast<u8*>(kxClassBlockAlloc(DTI, u64(mMaskMapSize) * mMaskMapSize * 2, true));
}

void uModelExt::setup() {
  uModel::setup();
  if ((mUseExt && mAnsDisable) || mMaskOnly) {
    // The size must be settled first, because the answer map and the mask textures are both
    // created from mMaskMapSize.
    sizeFromDecal();
    allocAnsMap();
    createMaskMap();
    if (mUseExt && mAnsDisable) {
      if (uInvestigationGUI* ctrl = getController()) {
        mpFinger = ctrl->mpFinger;
        // The slot gets a reference of its own, separate from the one the destructor releases, so
        // the texture can outlive this model while the slot holds it.
        if (mpMaskMap[0]) mpMaskMap[0]->addRef();
        ctrl->mpSharedMaskMap.reset(mpMaskMap[0]);
        mSharesMask = true;
      }
      // Needs both mpFinger, taken from the controller above, and the answer map. Without a
      // controller mpFinger may be null, and the call then returns without stamping.
      calcFingerPixel();
    }
  }
  // A model with a lifted joint gets its mask and its first lift step here, ahead of the first
  // draw.
  if (mJointSP >= 0) {
    applyMaskMap();
    liftJoint();
  }
  updatePartsDisp();
}

// ------------------------------------------------------------------ mask maps

void uModelExt::createMaskMap() {
  for (nDraw::Texture*& map : mpMaskMap) {
    if (map) map->release();
    map = new nDraw::Texture(mMaskMapSize, mMaskMapSize, 1, MASK_FORMAT, nDraw::USAGE_DYNAMIC, nullptr);
  }
  // The textures are created without initial data, so they have to be zeroed before anything reads
  // them as powder.
  clearMaskMap();
}

void uModelExt::clearMaskMap() {
  // Both maps must exist for either to be cleared, but the powdered-pixel count is reset in any
  // case.
  if (mpMaskMap[0] && mpMaskMap[1]) {
    for (nDraw::Texture* map : mpMaskMap) {
      nDraw::Texture::LockRecord* lock = map->lock(nDraw::LOCK_WRITE, 0);
      if (lock->pData) std::memset(lock->pData, 0, nDraw::Texture::getLevelSize(map->getFormat(), map->getKind(),
                                                                                 map->getWidth(), map->getHeight(), 0));
      map->unlock();
    }
  }
  mRemainNum = 0;
}

void uModelExt::subMaskMap() {
  for (nDraw::Texture* map : mpMaskMap) {
    if (!map) continue;
    nDraw::Texture::LockRecord* lock = map->lock(nDraw::LOCK_WRITE, 0);
    if (lock->pData && isAddressable(map)) {
      for (u32 y = 0; y < map->getHeight(); ++y) {
        u8* row = lock->pData + u64(y) * lock->pitch;
        // The subtraction stops at 0 instead of wrapping: with a rate of 10, 25 becomes 15 and 4
        // becomes 0. The rate is 32 bits wide, so 255 or more clears the whole map.
        for (u32 x = 0; x < map->getWidth(); ++x) row[x] = u8(row[x] > mSubRate ? row[x] - mSubRate : 0);
      }
    }
    map->unlock();
  }
}

// A model without mAnsDisable takes whatever the controller's slot holds, even null, and does not
// fall back to its own maps. Those serve only when there is no controller or mAnsDisable is set.
nDraw::Texture* uModelExt::getMaskMap() const {
  if (!mAnsDisable) {
    if (uInvestigationGUI* ctrl = getController())
      return static_cast<nDraw::Texture*>(ctrl->mpSharedMaskMap.get());
  }
  return mMaskMapNo < 2 ? mpMaskMap[mMaskMapNo] : nullptr;
}

void uModelExt::calcFingerPixel() {
  if (!mpFinger || !mpAnsMap) return;
  sResource* resources = sResource::get();
  if (!resources) return;
  const u32 n = mpFinger->getFingerParamNum();
  for (u32 i = 0; i < n; ++i) {
    const rFinger::cFingerParam* print = mpFinger->getFingerParam(i);
    if (!print || !print->getTexturePath()[0]) continue;
    // Print numbers live in 7 bits and index Paint/Powder: only 1-25 fit.
    if (i + 1 >= FINGER_MAX) continue;
    auto* texture = kxCast<rTexture>(
        resources->requestResource(&rTexture::DTI, print->getTexturePath(), sResource::REQUEST_NOW));
    nDraw::Texture* image = texture ? texture->getTexture() : nullptr;
    if (!image) {
      if (texture) texture->release();
      continue;
    }
    // Moves the print's two counters from "not loaded" to zero. A print whose pixel count is 0
    // keeps its earlier values.
    if (print->getPixNum()) Paint[i + 1] = Powder[i + 1] = 0;
    // Four bytes a pixel are read: only formats whose pixels are that.
    if (isRgba(image) && isAddressable(image)) {
      nDraw::Texture::LockRecord* lock = image->lock(nDraw::LOCK_READ, 0);
      // The print's position is its top left corner in mask pixels. Signed 64-bit values let a
      // print hang over an edge: with Point.x at -3.5, left is -3 and columns 0 to 2 are skipped.
      const s64 left = s64(std::trunc(print->Point.x)), top = s64(std::trunc(print->Point.y));
      if (lock->pData) {
        for (u32 j = 0; j < image->getHeight(); ++j) {
          const u8* row = lock->pData + u64(j) * lock->pitch;
          const s64 y = top + j;
          if (y < 0 || y >= s64(mMaskMapSize)) continue;
          for (u32 k = 0; k < image->getWidth(); ++k) {
            const u8* px = row + u64(k) * 4;
            // The brightest colour channel is the strength, the amount of powder the pixel needs.
            // Black pixels are skipped, so an earlier print under them survives; where two prints
            // overlap, the later one wins.
            const u8 v = std::max({px[0], px[1], px[2]});
            const s64 x = left + k;
            if (!v || x < 0 || x >= s64(mMaskMapSize)) continue;
            u8* cell = mpAnsMap + (u64(y) * mMaskMapSize + u64(x)) * 2;
            cell[0] = v;
            // Stores the one-based print number, which leaves 0 to mean "no print". Writing the
            // whole byte also drops any revealed flag.
            cell[1] = u8(i + 1);
          }
        }
      }
      image->unlock();
    }
    // Balances the request above. The skipped path for a texture without an image releases its own
    // reference.
    texture->release();
  }
}

// Puts the full answer on the mask by writing each stamped cell's strength, and leaves pixels
// outside the prints as they are. The counters and revealed flags do not move.
void uModelExt::paintAnswer() {
  nDraw::Texture* mask = getMaskMap();
  if (!mpAnsMap || !mask) return;
  nDraw::Texture::LockRecord* lock = mask->lock(nDraw::LOCK_WRITE, 0);
  if (lock->pData && isAddressable(mask)) {
    const u32 w = std::min(mask->getWidth(), mMaskMapSize), h = std::min(mask->getHeight(), mMaskMapSize);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u8* cell = mpAnsMap + (u64(y) * mMaskMapSize + x) * 2;
        if (cell[1]) lock->pData[u64(y) * lock->pitch + x] = cell[0];
      }
  }
  mask->unlock();
}

void uModelExt::applyMaskMap() {
  rModel* model = getModel();
  if (!model || !model->getPrimitives()) return;
  nDraw::Texture* mask = getMaskMap();
  // With no mask available the decals are bound to the scene's black texture, so that they do not
  // keep a mask from an earlier draw.
  if (!mask)
    if (sScene* scene = sScene::get()) mask = scene->getBlackTexture();
  for (u32 i = 0; i < model->mPrimitiveNum; ++i) {
    const rModel::Primitive& p = model->getPrimitives()[i];
    if (!p.isDrawn() || !isPartsDisp(p.getPartsNo())) continue;
    auto* decal = static_cast<nDraw::MaterialSkinDecalVCExt*>(getDecalMaterial(p.getMaterialNo()));
    if (!decal) continue;
    decal->mUseAlbedoMapThree = mMaskTarget;
    decal->setColorMaskMap(mask);
    KxVector4 colour = decal->getDiffuseColor();
    colour.w = mBaseAlpha;
    decal->setDiffuseColor(colour);
  }
}

// ------------------------------------------------------------------ painting

void uModelExt::setPaintRequest(s32 primitive, f32 u, f32 v, u8 mode) {
  mReqPrimNo = primitive;
  mReqTexCoord[0] = u;
  mReqTexCoord[1] = v;
  mReqMode = mode;
  mIsReqSet = true;
}

// Paints immediately, without the mUseExt and mDecide tests that updateMaterial applies to a
// pending request.
u32 uModelExt::paintAt(s32 primitive, f32 u, f32 v, u8 mode) {
  setPaintRequest(primitive, u, v, mode);
  return paintMask();
}

// Applies the pending stroke and returns how many pixels a removing stroke changed; a dusting
// stroke returns 0. Without an answer map the request stays pending, while a request on a
// non-decal primitive or without a mask is dropped.
u32 uModelExt::paintMask() {
  if (!mpAnsMap) return 0;
  mRemain = mReqMode == MODE_DUST;
  if (!mIsReqSet) return 0;
  rModel* model = getModel();
  nDraw::Texture* mask = getMaskMap();
  // A primitive outside the model has no decal material either.
  const bool decal = model && model->getPrimitives() && mReqPrimNo >= 0 && u32(mReqPrimNo) < model->mPrimitiveNum &&
                     getDecalMaterial(model->getPrimitives()[mReqPrimNo].getMaterialNo());
  if (!decal || !mask) {
    mIsReqSet = false;
    return 0;
  }
  const s32 r = s32(mReqMode == MODE_DUST ? mUpdateRange : mUpdateRangeSub);
  const u32 width = mask->getWidth(), height = mask->getHeight();
  // Texture coordinates become mask pixels: u = 0.5 on a 512 wide mask gives column 256.
  const s32 cx = s32(mReqTexCoord[0] * f32(width)), cy = s32(mReqTexCoord[1] * f32(height));
  u32 changed = 0;
  nDraw::Texture::LockRecord* lock = mask->lock(nDraw::LOCK_WRITE, 0);
  // The answer map is mMaskMapSize square: a shared mask of another size stops at it.
  const u32 w = std::min(width, mMaskMapSize), h = std::min(height, mMaskMapSize);
  if (lock->pData && isAddressable(mask) && r > 0) {
    for (s32 dy = -r; dy <= r; ++dy) {
      for (s32 dx = -r; dx <= r; ++dx) {
        // Strength falls off linearly from the centre. With r = 10, an offset of (3, 4) lies 5
        // pixels away, so f = 0.5 and s = 127. With mUpdateNoFade the full square of side 2r + 1
        // gets 255.
        const f32 f = mUpdateNoFade ? 1.0f : 1.0f - std::sqrt(f32(dx * dx + dy * dy)) / f32(r);
        const s32 s = s32(f * 255.0f);
        if (f <= 0.0f || s == 0) continue;
        // A position left of or above the mask turns into a huge unsigned number, so the one
        // upper-bound test below rejects both sides.
        const u32 x = u32(cx + dx), y = u32(cy + dy);
        if (y >= h || x >= w) continue;
        u8& a = lock->pData[u64(y) * lock->pitch + x];
        u8* cell = mpAnsMap + (u64(y) * mMaskMapSize + x) * 2;
        const s32 A = a, B = cell[0];
        const u32 k = cell[1] & ANS_PRINT_BITS;
        const bool revealed = cell[1] & ANS_REVEALED;
        // Only print numbers that fit the counters count (larger ones are never stamped).
        const bool counted = B > 0 && k < FINGER_MAX;
        if (mReqMode == MODE_DUST) {
          // Counts a pixel when it first takes powder, inside a print or not. Only background
          // pixels are taken off the count again, since removal never brings a print pixel down to
          // 0.
          if (A == 0) ++mRemainNum;
          const s32 N = std::min(A + s, 255);
          if (B > 0) {
            // Dusting over a revealed pixel covers it again, so it moves back from Paint to Powder
            // and must be brushed once more.
            if (revealed) {
              cell[1] = u8(cell[1] & ~ANS_REVEALED);
              if (counted) {
                --Paint[k];
                ++Powder[k];
              }
            } else if (A < B && B <= N && counted) {
              ++Powder[k];
            }
          }
          a = u8(N);
          continue;
        }
        if (A == 0) continue;
        const s32 L = std::max(A - s, 0);
        // Background powder wears down to nothing, and the pixel leaves mRemainNum when it reaches
        // 0.
        if (B == 0) {
          a = u8(L);
          if (L == 0) --mRemainNum;
          ++changed;
        } else if (revealed) {
          a = u8(B);
        } else if (A < B) {
        } else if (L > B) {
          a = u8(L);
          ++changed;
        } else {
          // The stroke would reach or pass the print's strength, so the pixel stops there and
          // counts as revealed. With B = 100, A = 180 and s = 127, L is 53 and the mask is set to
          // 100.
          a = u8(B);
          cell[1] = u8(cell[1] | ANS_REVEALED);
          if (counted) {
            ++Paint[k];
            --Powder[k];
          }
          ++changed;
        }
      }
    }
  }
  mask->unlock();
  mIsReqSet = false;
  return changed;
}

void uModelExt::updateMaterial() {
  uBaseModel::updateMaterial();
  if (!mUseExt) return;
  // While mDecide is set a pending stroke is held, not dropped, and it is painted once the flag
  // clears.
  if (!mDecide && mIsReqSet) paintMask();
  // Runs after the stroke, so the answer overwrites it on print pixels. The flag is cleared to
  // make the request act once.
  if (mAnsSetReq) {
    paintAnswer();
    mAnsSetReq = false;
  }
}

// ------------------------------------------------------------------ motion sequence

u32 uModelExt::getSequenceParam(u32 word, u32 n) const {
  const Motion& m = mMotion[0];
  const rMotionList::Motion* data = m.getData();
  if (!data || word >= rMotionList::EVENT_GROUPS || n >= 6) return 0;
  // Six 16-bit values start at byte 52 of the track header, which is why n must stay below 6; the
  // last one begins at byte 62.
  const u8* header = data->events[word].header;
  return header ? kxRead16(header + 52 + n * 2) : 0;
}

bool uModelExt::isSequenceFired(u32 word, u32 bit) const {
  const Motion& m = mMotion[0];
  const u32 b = 1u << bit;
  if (!(m.mSequence[word] & b)) return false;
  // A bit fires on the update where it becomes set, not while it stays set. At frame 0 the
  // previous state is ignored, so a bit already set in the motion's first frame still fires.
  return m.getFrame() == 0.0f || !(m.mPrevSequence[word] & b);
}

void uModelExt::showPart(u32 part, bool on) {
  // Part numbers come from the motion file; the parts display holds 128.
  if (part < getPartsNum()) setPartsDisp(on, part);
}

void uModelExt::move() {
  // Sounds read the sequence bits before the base class moves, while the part switches below read
  // them afterwards.
  sAppSound* sound = sAppSound::get();
  if (sound && isSequenceFired(1, 31)) sound->playStream(1, s32(getSequenceParam(1, 5)));
  // An mSeType of -1 silences the three sound effects, but not the stream above.
  if (sound && mSeType != -1) {
    if (isSequenceFired(1, 30)) sound->playSe(mSeType, s32(getSequenceParam(1, 4)));
    if (isSequenceFired(1, 29)) sound->playSe(mSeType, s32(getSequenceParam(1, 3)));
    if (isSequenceFired(1, 28)) sound->playSe(mSeType, s32(getSequenceParam(1, 2)));
  }
  uModel::move();
  updatePartsDisp();
}

void uModelExt::updatePartsDisp() {
  // Bits 26 to 31 pair with parameters 0 to 5; even bits show a part and odd bits hide one. The
  // three hide steps run last, so a part named by both kinds in one frame ends up hidden.
  static constexpr struct {
    u32 bit, param;
    bool show;
  } kSteps[] = {{28, 2, true}, {30, 4, true}, {26, 0, true}, {29, 3, false}, {31, 5, false}, {27, 1, false}};
  for (const auto& step : kSteps)
    if (isSequenceFired(0, step.bit)) showPart(getSequenceParam(0, step.param), step.show);
}

bool uModelExt::setMainMotion(u32 no, u32 attr, f32 inter, f32 start, f32 speed) {
  if (!uModel::setMainMotion(no, attr, inter, start, speed)) return false;
  // Applies the switches of the new motion's first frame at once, without waiting for the next
  // move. A refused motion leaves the parts untouched.
  updatePartsDisp();
  return true;
}

// ------------------------------------------------------------------ joint lift and draw

void uModelExt::liftJoint() {
  // 0 means the joint has arrived, so later calls leave it alone.
  if (mTransY == 0.0f) return;
  mTransY += mTransYSpd;
  // The offset climbs from a negative start and stops at 0. From -10 at a speed of 4 it goes -6,
  // -2, then 2 is cut to 0, and the joint gets attribute 0 on that same step.
  if (mTransY >= 0.0f) {
    mJointAttr = 0;
    mTransY = 0.0f;
  }
  if (!getJointNum()) return;
  cModelJoint* joint = getJointFromNo(s32(u32(mJointSP) & 0xff));
  if (!joint) return;
  joint->setAttr(mJointAttr & 0xff);
  joint->setTrans(KxVector3(0.0f, mTransY, 0.0f));
}

void uModelExt::draw(cDraw* draw) {
  if (mUseExt) applyMaskMap();
  if (mJointSP >= 0) {
    applyMaskMap();
    // The lift advances once per draw call, not per move, so its pace follows how often the model
    // is drawn.
    liftJoint();
  } else if (mMaskOnly) {
    applyMaskMap();
  }
  uModel::draw(draw);
}
