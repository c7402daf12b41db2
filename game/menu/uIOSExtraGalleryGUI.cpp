#include "game/menu/uIOSExtraGalleryGUI.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/KxBytes.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"

KX_DEFINE_DTI(uIOSExtraGalleryGUI, uAppGUI, 0);

namespace {
constexpr u32 FIT_SCALE_MODE = 5;  // the smaller of the two ratios, on both axes
constexpr f32 ATLAS_WIDTH = 1024.0f, ATLAS_TOP_LIMIT = 1000.0f;
}  // namespace

uIOSExtraGalleryGUI::uIOSExtraGalleryGUI() : uAppGUI(LAYOUT_PATH) {}

void uIOSExtraGalleryGUI::setup() {
  uAppGUI::setup();
  mpStrip = kxCast<cGUIInstNull>(getInstance(INST_STRIP));
  mpHidden = getInstance(INST_HIDDEN);
  if (mpHidden) mpHidden->setVisible(false);
  mIcon[0].inst = kxCast<cGUIInstAnimation>(getInstance(INST_ICON));
  mIcon[0].picture = mIcon[0].inst ? getObject<cGUIObjTexture>(mIcon[0].inst, OBJ_PICTURE) : nullptr;
  mRecords = mIcon[0].inst ? 1 : 0;
  if (!mpStrip || !mIcon[0].inst) nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSExtraGalleryGUI: strip or icon missing\n");
  updateAnimation(0.0f);
  mRno = 1;
}

bool uIOSExtraGalleryGUI::isUnlocked(u32 bit) {
  // The progress words end where the slot headers begin: a larger bit
  // would read other fields of the block, or past it.
  if (bit >= UNLOCK_BIT_LIMIT) return false;
  const sAppSaveData* save = sAppSaveData::get();
  if (!save) return false;
  const u32 word = kxRead32(save->getSystemBlock() + nSaveData::SYS_EPISODES_DONE + (bit / 32) * 4);
  return (word >> (bit % 32)) & 1;
}

u32 uIOSExtraGalleryGUI::pageTextureEntry(s32 page) {
  switch (page) {
    case 1:
      return 12;
    case 2:
      return 11;
    default:
      return 3;
  }
}

void uIOSExtraGalleryGUI::resetPlacing() {
  mIconCount = mPlacedCount = mColumnCount = 0;
  mCurX = mCurY = 0.0f;
  mNextX = FIRST_X;
  mNextY = FIRST_Y;
  mThumbLeft = mThumbTop = 0.0f;
  mThumbRight = CELL_W;
  mThumbBottom = CELL_H;
}

void uIOSExtraGalleryGUI::advance(bool place) {
  mCurX = mNextX;
  mCurY = mNextY;
  ++mIconCount;
  if (!place) return;
  ++mPlacedCount;
  if (mPlacedCount % 3 != 0) {
    mNextY = mCurY + ROW_STEP;
  } else {
    mNextX = mCurX + COLUMN_STEP;
    mNextY = FIRST_Y;
    ++mColumnCount;
  }
}

void uIOSExtraGalleryGUI::advanceThumbnail() {
  mThumbLeft += CELL_W;
  mThumbRight += CELL_W;
  if (mThumbLeft >= ATLAS_WIDTH) {
    mThumbLeft = 0.0f;
    mThumbRight = CELL_W;
    mThumbTop = mThumbTop + CELL_H > ATLAS_TOP_LIMIT ? 0.0f : mThumbTop + CELL_H;
    mThumbBottom = mThumbTop + CELL_H;
  }
}

void uIOSExtraGalleryGUI::makeRecords(u32 last) {
  if (!mIcon[0].inst || !mpStrip) return;
  while (mRecords <= last && mRecords < ICON_NUM) {
    cGUIInstance* copy = cloneInstance(mIcon[0].inst);
    cGUIInstAnimation* clone = kxCast<cGUIInstAnimation>(copy);
    if (!clone) {
      delete copy;
      return;
    }
    clone->setEnable(true);
    mpStrip->addChild(clone);
    cGalleryIcon& icon = mIcon[mRecords++];
    icon = cGalleryIcon{};
    icon.inst = clone;
    icon.picture = getObject<cGUIObjTexture>(clone, OBJ_PICTURE);
  }
}

void uIOSExtraGalleryGUI::putAtlas(const char* path) {
  rGUI* layout = getResource();
  sResource* manager = sResource::get();
  if (!layout || !manager) return;
  char local[sGUI::PATH_SIZE];
  if (const sGUI* gui = sGUI::get())
    gui->replaceLanguagePath(local, path, 0);
  else
    std::snprintf(local, sizeof local, "%s", path);
  auto* texture = kxCast<rTexture>(manager->requestResource(&rTexture::DTI, local, sResource::REQUEST_NOW));
  if (!texture) return;
  changeTexture(layout, ATLAS_ENTRY, texture);
  manager->releaseResource(texture);  // the layout holds its own reference
}

void uIOSExtraGalleryGUI::fillIcon(cGalleryIcon& icon, s32 page, s32 itemId) {
  icon.page = page;
  icon.itemId = itemId;
  if (icon.inst) icon.inst->setPosition(KxVector3(mNextX, mNextY, icon.inst->getPositionZ()));
  if (icon.picture) icon.picture->setTextureRect(getThumbnailRect());
}

void uIOSExtraGalleryGUI::hideFrom(u32 first, u32 last) {
  for (u32 i = first; i <= last && i < mRecords; ++i)
    if (mIcon[i].inst) mIcon[i].inst->setVisible(false);
}

void uIOSExtraGalleryGUI::buildMovies() {
  mAnime.load();
  mMovieTest.load();
  putAtlas(MOVIE_ATLAS);
  makeRecords(MOVIE_ICON_NUM - 1);
  if (nSaveData::isSystemDataValid()) {
    resetPlacing();
    // The rows the table holds, at most the wall's.
    const u32 rows = std::min(mMovieTest.rowCount(), MOVIE_ROWS);
    for (u32 r = 0; r < rows; ++r) {
      const auto* row = mMovieTest.row(r);
      const auto* movie = row ? mAnime.row(row->id) : nullptr;
      if (movie && isUnlocked(movie->scenario) && mIconCount < std::min(mRecords, MOVIE_ICON_NUM)) {
        cGalleryIcon& icon = mIcon[mIconCount];
        fillIcon(icon, 0, s32(row->id));
        icon.animated = 0;
        icon.groupPage = icon.groupSize = 0;
        if (icon.inst) {
          icon.inst->setVisible(true);
          icon.inst->setFrame(true, 1.0f);
        }
        advance(true);
      }
      // A locked movie keeps its cell, so every later one keeps its own.
      advanceThumbnail();
    }
  }
  hideFrom(mIconCount, MOVIE_ICON_NUM - 1);
  mMode = MODE_MOVIE;
  mBuilt = true;
}

void uIOSExtraGalleryGUI::buildEventcuts() {
  mEventcut.load();
  mEventcutTest.load();
  putAtlas(EVENT_ATLAS);
  makeRecords(ICON_NUM - 1);
  if (nSaveData::isSystemDataValid()) {
    resetPlacing();
    u32 heads = 0;
    const u32 rows = std::min(mEventcutTest.rowCount(), EVENT_ROWS);
    for (u32 r = 0; r < rows; ++r) {
      const auto* row = mEventcutTest.row(r);
      if (!row || row->isEmpty()) continue;
      const auto* cut = row->ID >= 0 ? mEventcut.row(u32(row->ID)) : nullptr;
      const bool unlocked = cut && cut->scenario >= 0 && isUnlocked(u32(cut->scenario));
      const bool head = row->num != 0;
      if (!unlocked) {
        if (head) {
          advanceThumbnail();
          ++heads;
        }
        continue;
      }
      // The wall ends where the records that could be made end.
      if (mIconCount >= mRecords) break;
      cGalleryIcon& icon = mIcon[mIconCount];
      const s32 page = s32(heads / CELLS_PER_PAGE);
      fillIcon(icon, page, row->ID);
      if (icon.picture) icon.picture->setTextureId(pageTextureEntry(page));
      icon.animated = row->isAnime != 0;
      if (head) {
        if (icon.inst) {
          icon.inst->setVisible(true);
          icon.inst->setFrame(true, row->num > 1 || row->isAnime ? 0.0f : 1.0f);
        }
        icon.groupPage = 1;
        icon.groupSize = u8(row->num > 255 ? 255 : row->num);
        advance(true);
        advanceThumbnail();
        ++heads;
      } else {
        const cGalleryIcon* before = mIconCount ? &mIcon[mIconCount - 1] : nullptr;
        icon.groupPage = u8((before ? before->groupPage : 0) + 1);
        icon.groupSize = before ? before->groupSize : 0;
        if (icon.inst) icon.inst->setVisible(false);
        advance(false);
      }
    }
  }
  hideFrom(mIconCount, ICON_NUM - 1);
  mMode = MODE_EVENT;
  mBuilt = true;
}

u32 uIOSExtraGalleryGUI::hitIcon() const {
  if (!mIconTouch) return NO_ICON;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return NO_ICON;
  const s32 hit = getHitObjectId(KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)});
  for (u32 i = 0; i < mIconCount && i < mRecords; ++i)
    if (const cGUIInstAnimation* inst = mIcon[i].inst; inst && inst->isVisible() && inst->getId() == hit) return i;
  return NO_ICON;
}

void uIOSExtraGalleryGUI::setIconLook(s32 icon, s32 sequence) {
  if (icon < 0 || u32(icon) >= mRecords) return;
  cGalleryIcon& i = mIcon[icon];
  if (!i.inst) return;
  // A look's tracks must not move the picture off its atlas cell.
  const KxFloat4 rect = i.picture ? i.picture->getTextureRect() : KxFloat4{};
  i.inst->setSequenceId(sequence);
  if (i.picture) {
    i.picture->setTextureRect(rect);
    if (mMode == MODE_EVENT) i.picture->setTextureId(pageTextureEntry(i.page));
  }
}

f32 uIOSExtraGalleryGUI::getFitScale() const {
  const f32 s = getResolutionAdjustScale(FIT_SCALE_MODE).x;
  return s > 0.0f ? s : 1.0f;
}

void uIOSExtraGalleryGUI::setScroll(f32 x) {
  if (mpStrip) mpStrip->setPositionX(x / getFitScale());
}

f32 uIOSExtraGalleryGUI::getScroll() const { return mpStrip ? mpStrip->getPositionX() * getFitScale() : 0.0f; }

f32 uIOSExtraGalleryGUI::getScrollLimit() const {
  if (mPlacedCount < 10) return 0.0f;
  const u32 columns = mColumnCount - (mPlacedCount % 3 == 0 ? 1 : 0);
  return getFitScale() * (f32(columns) * COLUMN_STEP - 2.0f * COLUMN_STEP);
}
