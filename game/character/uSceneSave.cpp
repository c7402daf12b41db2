// The scene's save block and its restore over several frames.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "game/character/CharacterId.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/special/uInsightBgSdl.h"

namespace {

// Offsets within the block.
constexpr u32 CAMERA = 0;
constexpr u32 PLACE = 184;  // in the room the stage leaves unwritten
constexpr u32 BG_DARK = 188;
constexpr u32 SAVED_BYTE = 189;
constexpr u32 CHARACTERS = 196;
// Record i starts at 196 + i * 60, so slot 2 is at 316. The room up to GADGET holds 16 records:
// 196 + 16 * 60 = 1156. More slots or a longer record would run into the fields behind.
constexpr u32 CHARACTER_SIZE = 60;
constexpr u32 GADGET = 1156;
// Five 32-bit words, one bit per character row, which end exactly at LAYOUT_NO: 1160 + 5 * 4 =
// 1180.
constexpr u32 ARCHIVES = 1160;
constexpr u32 LAYOUT_NO = 1180;
constexpr u32 ORNAMENT_SCRIPT_HIDE = 1184;
constexpr u32 ORNAMENT_SHOWN = 1188;
constexpr u32 ORNAMENT_DRAWN = 1196;
constexpr u32 ORNAMENT_NO_BASE_COLOR = 1204;
// One byte per ornament, as for the speeds behind it: 1212 + 64 = 1276 and 1276 + 64 = 1340. The
// masks before them are 64 bits wide, so all five fields set the same limit of 64 ornaments.
constexpr u32 ORNAMENT_MOTION = 1212;
constexpr u32 ORNAMENT_SPEED = 1276;
constexpr u32 INSIGHT_MODE = 1340;
constexpr u32 INSIGHT = 1344;
constexpr u32 COLOR_RATE = 1348;
constexpr u32 COLOR_UPDATE = 1352;
constexpr u32 ORNAMENT_FADE_OFF = 1356;

// Offsets within a character record.
constexpr u32 C_ID = 0, C_RES_ID = 4, C_INSTANCE = 8, C_RECORD_FLAGS = 12, C_ACTION = 16, C_PLACE_FLAGS = 20,
              C_ALWAYS_TALK = 24, C_SE_PLAY = 25, C_SE_FORCE_FADE = 26, C_MIN_SE_VOL = 28, C_SE_FADE_SPEED = 32,
              C_ALPHA = 36, C_ALPHA_RATE = 40, C_FLAGS = 44, C_STAGE_POS = 48, C_FRAME = 52, C_PATTERN_NO = 56,
              C_PATTERN_REQ = 57, C_PATTERN_CUR = 58, C_FOLLOW_TALK = 59;
constexpr u32 RECORD_USED = 0x1, RECORD_FADE = 0x2;

// Save records are data: what they may name.
constexpr s32 ACTION_LIMIT = 1000;
constexpr s32 STAGE_POS_LIMIT = 256;
constexpr f32 ONE_SHOT_RESUME = 99999.0f;

// Rows that are the second member of a pair: restored as the pair's second
// member of the base id.
bool isPairSecond(s32 row) {
  // Takes the row as saved, before it is reduced to its base id; afterwards the two members of a
  // pair could no longer be told apart.
  switch (row) {
    case 3: case 12: case 48: case 129: case 130: case 131: case 136: case 137: case 138: return true;
    default: return false;
  }
}

bool finite(f32 v) { return std::isfinite(v); }

}  // namespace

// ---- save

void uScene::save(cSaveBlock& out) const {
  // Without a layout the camera and ornament fields are not written and keep what the block held
  // before.
  const uAppLayout* layout = getLayout();
  if (layout) {
    u8 camera[uAppLayout::CAMERA_STATE_SIZE] = {};
    layout->saveCamera(camera);
    out.putBytes(CAMERA, camera, sizeof camera);
  }
  out.putS32(PLACE, mBgNo);
  out.putU8(BG_DARK, mBgDark);
  out.putU8(SAVED_BYTE, mSavedByte);
  for (u32 i = 0; i < CHARACTER_SLOT_NUM; ++i) {
    const u32 r = CHARACTERS + i * CHARACTER_SIZE;
    const uCharacter* c = mpCharacter[i].get();
    if (!c || !c->isAlive()) {
      // A free slot only loses its used bit.
      out.putU32(r + C_RECORD_FLAGS, out.getU32(r + C_RECORD_FLAGS) & ~RECORD_USED);
      continue;
    }
    out.putS32(r + C_ID, c->mId);
    out.putS32(r + C_RES_ID, c->mResId);
    out.putS32(r + C_INSTANCE, c->mInstanceNo);
    // Bit 0 of the place flags moves up to bit 1, RECORD_FADE: place flags 5 give 1, shifted to 2,
    // and with the used bit the record flags are 3. restoreCharacter() picks the last argument of
    // addCharacter() by it.
    out.putU32(r + C_RECORD_FLAGS, RECORD_USED | ((c->mPlaceFlags & 1u) << 1));
    out.putS32(r + C_ACTION, c->mAction);
    out.putU32(r + C_PLACE_FLAGS, c->mPlaceFlags);
    out.putU8(r + C_ALWAYS_TALK, (c->mFlags & uCharacter::FLAG_ALWAYS_TALK) ? 1 : 0);
    out.putU8(r + C_SE_PLAY, c->isPlayable() ? 1 : 0);
    out.putU8(r + C_SE_FORCE_FADE, c->mIsSeForceFadeOut ? 1 : 0);
    out.putF32(r + C_MIN_SE_VOL, c->mMinSeVolRate);
    out.putF32(r + C_SE_FADE_SPEED, c->mSeForceFadeOutSpd);
    out.putF32(r + C_ALPHA, c->mAlphaFadeCtrl.getValue());
    out.putF32(r + C_ALPHA_RATE, c->mAlphaFadeCtrl.getBaseAlpha());
    out.putU32(r + C_FLAGS, c->mFlags);
    out.putS32(r + C_STAGE_POS, c->mStagePos);
    out.putF32(r + C_FRAME, c->mActionCtrl.getFrame());
    out.putU8(r + C_PATTERN_NO, c->mPatternNo);
    out.putU8(r + C_PATTERN_REQ, u8(c->mPatternReq));
    out.putU8(r + C_PATTERN_CUR, u8(c->mPatternCur));
    out.putU8(r + C_FOLLOW_TALK, c->mFollowTalk);
  }
  sAppUnit* hub = sAppUnit::get();
  // A missing gadget is saved as sequence 0, the value at which the restore leaves the gadget
  // alone.
  const uGadgetGUI* gadget = hub && hub->isExistGadgetGUI() ? hub->getGadgetGUI().get() : nullptr;
  out.putS32(GADGET, gadget ? gadget->getSaveSequence() : 0);
  for (u32 w = 0; w < 5; ++w) out.putU32(ARCHIVES + w * 4, mCharacterArchive[w]);
  out.putS32(LAYOUT_NO, mLayoutNo);
  if (layout) {
    u64 shown = 0, drawn = 0, noBaseColor = 0;
    u32 scriptHide = 0;
    for (u32 i = 0; i < uAppLayout::ORNAMENT_NUM; ++i) {
      const uOrnament* o = layout->getOrnament(i);
      // Written even for an empty ornament index, so no older motion stays in the block; a
      // negative motion means none to restore.
      s8 motion = -1, speed = 0;
      if (o) {
        // The block has one such flag for all ornaments; the last one present decides it, and the
        // restore gives it to each.
        scriptHide = o->isHideScript() ? 1 : 0;
        // The one must be 64 bits wide before the shift, or indices from 32 up would shift past
        // the width of an int.
        if (o->isShown()) shown |= u64(1) << i;
        if (o->getBeFlag() == cUnit::STATE_ACTIVE && o->getTrans() && o->isShown()) drawn |= u64(1) << i;
        if (o->mDisableBaseColor) noBaseColor |= u64(1) << i;
        if (const uModel::Motion* m = const_cast<uOrnament*>(o)->getMotion(0)) {
          if (m->mMotionNo != uModel::NO_MOTION) motion = s8(m->mMotionNo & 0xff);
          // Limits the speed to what a signed byte holds before the conversion, which would be
          // undefined for a float out of range. The fraction is dropped: 1.75 becomes 1, 300
          // becomes 127, and a value that isn't finite becomes 0.
          const f32 s = finite(m->mSpeed) ? std::clamp(m->mSpeed, -128.0f, 127.0f) : 0.0f;
          speed = s8(s32(s));
        }
      }
      out.putU8(ORNAMENT_MOTION + i, u8(motion));
      out.putU8(ORNAMENT_SPEED + i, u8(speed));
    }
    out.putU32(ORNAMENT_SCRIPT_HIDE, scriptHide);
    out.putU64(ORNAMENT_SHOWN, shown);
    out.putU64(ORNAMENT_DRAWN, drawn);
    out.putU64(ORNAMENT_NO_BASE_COLOR, noBaseColor);
  }
  // The mode is written only when the view exists, so load() must look at the INSIGHT byte before
  // it reads the mode.
  if (const uInsightBgSdl* insight = getInsightBg()) {
    out.putS32(INSIGHT_MODE, insight->mViewMode);
    out.putU8(INSIGHT, 1);
  } else {
    out.putU8(INSIGHT, 0);
  }
  out.putF32(COLOR_RATE, mColorRate);
  out.putU8(COLOR_UPDATE, mColorUpdate ? 1 : 0);
  out.putU8(ORNAMENT_FADE_OFF, mOrnamentFadeOff ? 1 : 0);
}

// The size test has to come first, because the reads below rely on the block being long enough.
// The layout number is not judged here; load() handles a bad one by itself.
bool uScene::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  // The place indexes the scenario's topic and place tables.
  const s32 bg = in.getS32(PLACE);
  return bg >= 0 && bg < PLACE_NUM && finite(in.getF32(COLOR_RATE));
}

// Refuses a bad block before any member changes. On success the restore has only been started:
// isRestoring() has to be called until it returns false.
bool uScene::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mBgNo = in.getS32(PLACE);
  mBgDark = in.getU8(BG_DARK);
  mSavedByte = in.getU8(SAVED_BYTE);
  load(in);
  return true;
}

// Not a pure query: unless mLoading holds it back, each call carries the restore one step further.
// The scene keeps no copy of the block, so the same data must be passed until the end.
bool uScene::isRestoring(const cSaveBlockView& in) {
  if (mLoading != 0) return true;
  return updateLoad(in);
}

// Keeps its own copy, cut to the buffer size, with the rest zeroed; null clears it. It must be set
// before the restore reaches step 4, and a record shorter than sAppSound::SAVE_SIZE is ignored
// there.
void uScene::setRestoreSoundRecord(const u8* record, u32 bytes) {
  mRestoreSoundSize = record ? std::min<u32>(bytes, sizeof mRestoreSound) : 0;
  std::memset(mRestoreSound, 0, sizeof mRestoreSound);
  if (mRestoreSoundSize) std::memcpy(mRestoreSound, record, mRestoreSoundSize);
}

// ---- restore

void uScene::load(const cSaveBlockView& in) {
  const s32 layoutNo = in.getS32(LAYOUT_NO);
  // Cleared first, so a failure in an earlier restore can't end this one.
  mRestoreLayoutBad = false;
  if (layoutNo != LAYOUT_NONE) {
    setLayoutNo(layoutNo, true);
    // A number the background table lacks loads nothing: the restore ends
    // without a layout.
    if (getLoadState() != LOAD_REQUESTED || mLayoutNo != layoutNo) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "uScene::load() layout %d cannot be loaded\n", layoutNo);
      mRestoreLayoutBad = true;
    }
  }
  mOrnamentFadeOff = in.getU8(ORNAMENT_FADE_OFF) != 0;
  if (in.getU8(INSIGHT) != 0) {
    createInsightBg();
    setInsightBgViewMode(in.getS32(INSIGHT_MODE));
  }
  const f32 rate = in.getF32(COLOR_RATE);
  // Negative, zero and non-finite rates all become 0.
  mColorRate = finite(rate) && rate > 0.0f ? rate : 0.0f;
  mColorUpdate = in.getU8(COLOR_UPDATE) != 0;
  mLoadRno = 0;
  mRestoreWait = 0;
  // Opens updateLoad(), which does nothing without it; step and wait counter have been reset just
  // before.
  mRestoring = true;
}

// Runs once the layout has been built. The camera state is taken whole or not at all: one bad
// field skips it, and the ornaments are restored all the same.
void uScene::restoreLayoutPart(const cSaveBlockView& in) {
  uAppLayout* layout = getLayout();
  if (!layout) return;
  u8 camera[uAppLayout::CAMERA_STATE_SIZE] = {};
  in.getBytes(CAMERA, camera, sizeof camera);
  // The camera index and stage point must be ones the layout knows.
  const s32 cut = in.getS32(CAMERA + 0), index = in.getS32(CAMERA + 176), point = in.getS32(CAMERA + 16);
  const rCameraListInfo* info = layout->getCameraIndexInfo();
  // Without a camera list there is nothing to compare with, so any index from 0 up passes.
  const auto indexOk = [&](s32 i) { return i >= 0 && (!info || info->hasIndex(i)); };
  const bool pointOk = point == uAppLayout::STAGE_POINT_NONE || (point >= 0 && point < s32(uAppLayout::STAGE_POINT_NUM));
  if (indexOk(cut) && indexOk(index) && pointOk && finite(in.getF32(CAMERA + 4)) && finite(in.getF32(CAMERA + 8)))
    layout->loadCamera(camera);
  else
    nativeDebugPrintf(KX_DEBUG_ERROR, "uScene::updateLoad() camera state skipped\n");
  const bool scriptHide = in.getU32(ORNAMENT_SCRIPT_HIDE) != 0;
  const u64 shown = in.getU64(ORNAMENT_SHOWN), drawn = in.getU64(ORNAMENT_DRAWN),
            noBaseColor = in.getU64(ORNAMENT_NO_BASE_COLOR);
  for (u32 i = 0; i < uAppLayout::ORNAMENT_NUM; ++i) {
    uOrnament* o = layout->getOrnament(i);
    if (!o) continue;
    o->setHideScript(scriptHide);
    o->setDraw((drawn >> i) & 1);
    o->setShown((shown >> i) & 1);
    o->setDisableBaseColor((noBaseColor >> i) & 1);
    const s8 motion = s8(in.getU8(ORNAMENT_MOTION + i));
    const s8 speed = s8(in.getU8(ORNAMENT_SPEED + i));
    // Only the sign of the saved speed counts here; it selects the last argument. A negative
    // motion leaves the ornament with the one it has.
    if (motion >= 0) o->setMotion(u32(motion), speed < 0 ? 3 : 2);
  }
}

void uScene::restoreCharacterArchive(s32 row) {
  if (row < 0 || u32(row) >= CHARACTER_ROW_NUM) return;
  // The costume is looked up by the base id even for the second member of a pair. Only then is the
  // id changed to the partner's and combined with that costume.
  const s32 base = getBaseCharacterId(row);
  const u8 costume = getCostumeNo(base);
  const s32 id = isPairSecond(row) ? getPairedCharacterId(base) : base;
  requestCharacterArchive(getCostumeVariantId(id, costume));
}

// Keeps numbers out of the restore that could index past the character rows or spread a NaN into
// fades and frames. Action and stage position may be -1; their highest values are 999 and 255.
bool uScene::isCharacterRecordValid(const cSaveBlockView& r) {
  const s32 id = r.getS32(C_ID), action = r.getS32(C_ACTION), pos = r.getS32(C_STAGE_POS);
  return id >= 0 && u32(id) < CHARACTER_ROW_NUM && action >= -1 && action < ACTION_LIMIT && pos >= -1 &&
         pos < STAGE_POS_LIMIT && finite(r.getF32(C_ALPHA)) && finite(r.getF32(C_ALPHA_RATE)) &&
         finite(r.getF32(C_FRAME)) && finite(r.getF32(C_MIN_SE_VOL)) && finite(r.getF32(C_SE_FADE_SPEED));
}

// First pass: puts the character on stage and copies its raw state. What needs a character that is
// fully up follows in restoreCharacterState().
bool uScene::restoreCharacter(const cSaveBlockView& r, u32 slot) {
  const s32 id = r.getS32(C_ID), action = r.getS32(C_ACTION);
  const u32 recordFlags = r.getU32(C_RECORD_FLAGS);
  uCharacter* c = addCharacter(id, r.getS32(C_STAGE_POS), action, 0, (recordFlags & RECORD_FADE) ? 1.0f : 0.0f);
  if (!c) return false;
  // One reference, in the saved slot, unless another stands there.
  for (u32 i = 0; i < CHARACTER_SLOT_NUM; ++i)
    if (i != slot && mpCharacter[i].get() == c && !(mpCharacter[slot] && mpCharacter[slot]->isAlive())) {
      // addCharacter() may have used another slot. The second pass finds characters by saved slot,
      // so the reference is moved there if that slot is free or its character is no longer alive.
      mpCharacter[i] = nullptr;
      mpCharacter[slot] = c;
    }
  c->mFlags = r.getU32(C_FLAGS);
  // The flags were copied just before so that a busy character is already waiting when its action
  // is set.
  if (c->mFlags & uCharacter::FLAG_BUSY) c->setActionWait(true);
  c->setAction(action);
  if (r.getU8(C_ALWAYS_TALK))
    c->mFlags |= uCharacter::FLAG_ALWAYS_TALK;
  else
    c->mFlags &= ~uCharacter::FLAG_ALWAYS_TALK;
  // Sound effects stay off until the second pass sets the saved flag.
  c->setSePlayFlag(false);
  c->mPlaceFlags = r.getU32(C_PLACE_FLAGS);
  c->mAlphaFadeCtrl.setBaseAlpha(r.getF32(C_ALPHA_RATE));
  // Only zero or non-zero matters: a saved 0.4 fades in, an exact 0 fades out. The base alpha is
  // set separately before.
  if (r.getF32(C_ALPHA) != 0.0f)
    c->setAlphaFadeIn(0.0f);
  else
    c->setAlphaFadeOut(0.0f);
  c->setActionWait(true);
  c->mActionCtrl.mResumeFrame = std::max(0.0f, r.getF32(C_FRAME));
  c->mPatternNo = r.getU8(C_PATTERN_NO);
  c->mPatternReq = s8(r.getU8(C_PATTERN_REQ));
  c->mPatternCur = s8(r.getU8(C_PATTERN_CUR));
  c->mFollowTalk = r.getU8(C_FOLLOW_TALK);
  return true;
}

void uScene::restoreCharacterState(const cSaveBlockView& r, u32 slot) {
  uCharacter* c = getCharacterBySlot(s32(slot));
  // The slot may be empty or hold someone else if the first pass failed, so the id is compared
  // before any state is applied.
  if (!c || c->mId != r.getS32(C_ID)) return;
  c->setAction(r.getS32(C_ACTION));
  c->setSePlayFlag(r.getU8(C_SE_PLAY) != 0);
  c->restartAction();
  c->setActionWait(true);
  c->requestDirectAction();
  c->mMinSeVolRate = std::min(1.0f, r.getF32(C_MIN_SE_VOL));
  c->mSeForceFadeOutSpd = r.getF32(C_SE_FADE_SPEED);
  c->mIsSeForceFadeOut = r.getU8(C_SE_FORCE_FADE) != 0;
  // A one-shot action resumes at its end, a looping one from its start.
  c->mActionCtrl.mResumeFrame = c->mActionCtrl.isLoop() ? 0.0f : ONE_SHOT_RESUME;
}

// Advances by at most one step per call and returns true while more calls are needed. The order
// matters: the layout comes first, then the archives, then the characters that use them, and their
// sounds last.
bool uScene::updateLoad(const cSaveBlockView& in) {
  if (!mRestoring) return false;
  sAppUnit* hub = sAppUnit::get();
  uLoadingIconGUI* icon = hub && hub->isExistLoadingIconGUI() ? hub->getLoadingIconGUI().get() : nullptr;
  const auto record = [&](u32 slot) { return in.sub(CHARACTERS + slot * CHARACTER_SIZE, CHARACTER_SIZE); };
  // Used in both character passes, so a record rejected in the first is rejected in the second
  // too.
  const auto used = [&](u32 slot) {
    const cSaveBlockView r = record(slot);
    if (!(r.getU32(C_RECORD_FLAGS) & RECORD_USED)) return false;
    if (isCharacterRecordValid(r)) return true;
    nativeDebugPrintf(KX_DEBUG_ERROR, "uScene::updateLoad() character record %u skipped\n", slot);
    return false;
  };
  switch (mLoadRno) {
    case 0:
      // Without a usable layout the restore ends here, and neither the characters nor the sounds
      // are restored.
      if (in.getS32(LAYOUT_NO) == LAYOUT_NONE || mRestoreLayoutBad) {
        mLoadRno = RESTORE_END;
        mRestoring = false;
        return false;
      }
      if (getLoadState() == LOAD_REQUESTED || getLoadState() == LOAD_BUILDING) return true;
      if (icon) icon->requestShow(false);
      mLoadRno = 1;
      return true;
    case 1:
      restoreLayoutPart(in);
      mLoadRno = 2;
      return true;
    case 2:
      // Reads the row's bit from the five words: row 48 is bit 16 of word 1, at offset 1164.
      for (s32 row = 0; row < s32(CHARACTER_ROW_NUM); ++row)
        if (in.getU32(ARCHIVES + u32(row / 32) * 4) & (1u << (row % 32))) restoreCharacterArchive(row);
      mLoadRno = 3;
      return true;
    case 3:
      // Waits for all requested archives, so that characters aren't added before their data is
      // there.
      if (const sAppResource* resources = sAppResource::get(); resources && !resources->isLoadedAllArchive())
        return true;
      mLoadRno = 4;
      return true;
    case 4:
      if (sAppSound* sound = sAppSound::get(); sound && mRestoreSoundSize >= sAppSound::SAVE_SIZE)
        sound->reloadSe(mRestoreSound);
      for (u32 slot = 0; slot < CHARACTER_SLOT_NUM; ++slot)
        if (used(slot)) restoreCharacter(record(slot), slot);
      mRestoreWait = 0;
      mLoadRno = 5;
      return true;
    case 5: {
      bool up = true;
      // Holds while a living character's low byte of mRno is not 0 or its second byte is below 3:
      // 0x0300 counts as up, 0x0200 and 0x0301 do not. Empty slots hold nothing up.
      for (const cUnitRef<uCharacter>& ref : mpCharacter)
        if (const uCharacter* c = ref.get(); c && c->isAlive() && !((c->mRno & 0xff) == 0 && ((c->mRno >> 8) & 0xff) >= 3))
          up = false;
      // A character that never comes up is left as it is.
      if (!up && ++mRestoreWait < RESTORE_CHARACTER_WAIT) return true;
      for (u32 slot = 0; slot < CHARACTER_SLOT_NUM; ++slot)
        if (used(slot)) restoreCharacterState(record(slot), slot);
      mLoadRno = 6;
      return true;
    }
    case 6:
      // The sounds were reloaded in step 4 and are restored only now, after the second pass has
      // set the characters' sound flags.
      if (sAppSound* sound = sAppSound::get(); sound && mRestoreSoundSize >= sAppSound::SAVE_SIZE)
        sound->restoreSe(mRestoreSound);
      // The gadget comes back with its carrier; without one the state waits for nothing.
      if (const s32 sequence = in.getS32(GADGET); sequence != 0 && hub && hub->isExistGadgetGUI())
        if (uGadgetGUI* gadget = hub->getGadgetGUI().get()) gadget->setSequence(sequence);
      if (icon) icon->requestHide(0);
      // Still returns true; the next call falls to the default branch, which clears mRestoring and
      // reports the end.
      mLoadRno = RESTORE_END;
      return true;
    default:
      mRestoring = false;
      return false;
  }
}
