#include "game/menu/uIOSManualGUI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"

KX_DEFINE_DTI(uIOSManualGUI, uAppGUI, 0);
KX_DEFINE_DTI_NAMED(uIOSManualGUI::cPanel, "uIOSManualGUI::cPanel", KxObject, 0);
KX_DEFINE_DTI_NAMED(uIOSManualGUI::cArrow, "uIOSManualGUI::cArrow", KxObject, 0);
KX_DEFINE_DTI_NAMED(uIOSManualGUI::cImage, "uIOSManualGUI::cImage", KxObject, 0);
KX_DEFINE_ROUTINE_CTRL(uIOSManualGUI);

namespace {


// Heading and sub-heading objects of instance 14, panel text object: by
// language, Japanese first.
constexpr s32 HEADING_OBJECT[2][2] = {{10, 12}, {6, 13}};
constexpr s32 PANEL_TEXT_OBJECT[2] = {6, 8};
constexpr s32 IMAGE_OBJECT[uIOSManualGUI::IMAGE_NUM] = {3, 4, 5};
constexpr u32 IMAGE_TEXTURE[uIOSManualGUI::IMAGE_NUM] = {13, 6, 12};

constexpr s32 SE_KIND = 0, SE_CURSOR = 0, SE_DECIDE = 1;
constexpr u32 PAD_TOUCH = 14;
constexpr u32 GUI_VIEWPORT = 2;
constexpr f32 SLIDE_DONE = 0.01f;

const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }

uBackBtnGUI* backButton() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistBackBtnGUI() ? units->getBackBtnGUI().get() : nullptr;
}

uIOSWallpaperGUI* wallpaper() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistIOSWallpaperGUI() ? units->getIOSWallpaperGUI().get() : nullptr;
}

void playSe(s32 number) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, number);
}

// A sequence is set only when it changes: setting restarts it.
void play(cGUIInstAnimation* instance, s32 sequence) {
  if (instance && instance->getSequenceId() != sequence) instance->setSequenceId(sequence);
}

s32 sequenceOf(const cGUIInstAnimation* instance) { return instance ? instance->getSequenceId() : -1; }

f32 clampUnit(f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// Topic: first page, pages, panel text, panel y, fallback sub-heading.
const uIOSManualGUI::Topic uIOSManualGUI::TOPICS[TOPIC_NUM] = {
    {0, 2, 20, -165.0f, 49}, {2, 6, 21, -65.0f, 50}, {8, 5, 22, 35.0f, 51},
    {13, 4, 23, 135.0f, 52}, {17, 1, 24, 235.0f, 53},
};

// Page: texture, right half, heading.
const uIOSManualGUI::Page uIOSManualGUI::PAGES[PAGE_NUM] = {
    {1, false, 36}, {1, true, 37},  {2, false, 38}, {2, true, 39},  {3, false, 83}, {3, true, 40},
    {8, false, 41}, {8, true, 87},  {4, false, 42}, {4, true, 43},  {5, false, 44}, {5, true, 45},
    {9, false, 91}, {6, false, 46}, {6, true, 47},  {7, false, 47}, {7, true, 80},  {9, true, 48},
};

// ------------------------------------------------------------------ the page image

f32 uIOSManualGUI::cImage::getWidth() const {
  if (!mpObj) return 0.0f;
  const KxFloat4 r = mpObj->getTextureRect();
  return f32(s32(r.v[2] - r.v[0]));
}

f32 uIOSManualGUI::cImage::getPositionX() const { return mpObj ? mpObj->getPositionX() : 0.0f; }

void uIOSManualGUI::cImage::setPositionX(f32 x) {
  if (mpObj) mpObj->setPositionX(x);
}

bool uIOSManualGUI::cImage::setPage(uIOSManualGUI* owner, const char* path, bool right, bool japanese) {
  if (!mpObj || !owner || !path) return false;
  char copy[PAGE_PATH_SIZE];
  const size_t length = std::strlen(path);
  if (length >= sizeof copy) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSManualGUI: page path too long: %s\n", path);
    return false;
  }
  std::memcpy(copy, path, length + 1);
  if (!japanese)
    if (char* code = std::strstr(copy, "_jpn")) std::memcpy(code, "_eng", 4);

  rGUI* layout = owner->getResource();
  const u32 slot = mpObj->getTextureId();
  sResource* manager = sResource::get();
  if (!layout || !manager || !layout->getTexture(slot)) return false;
  auto* texture = static_cast<rTexture*>(manager->requestResource(&rTexture::DTI, copy, sResource::REQUEST_NOW));
  if (!texture) return false;
  changeTexture(layout, slot, texture);
  manager->releaseResource(texture);  // the layout holds its own reference

  const KxFloat4 r = mpObj->getTextureRect();
  const f32 w = getWidth();
  const f32 left = right ? w : 0.0f;
  mpObj->setTextureRect(KxFloat4{{left, r.v[1], left + w, r.v[3]}});
  // Applied again from no slot: an entry that had no texture before has one now.
  mpObj->setTextureId(u32(-1));
  mpObj->setTextureId(slot);
  return true;
}

// ------------------------------------------------------------------ the manual

uIOSManualGUI::uIOSManualGUI() : uAppGUI(LAYOUT_PATH) { setPriority(PRIORITY); }

uIOSManualGUI::~uIOSManualGUI() { releaseMessage(mpMsg); }

void uIOSManualGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mRoutine", this, &mRoutine);
  list->addField<KX_PROP_CLASSREF>("mpObjHeading", this, &mpObjHeading);
  list->addField<KX_PROP_CLASSREF>("mpObjSubHeading", this, &mpObjSubHeading);
  list->addField<KX_PROP_CLASSREF>("mpMsg", this, &mpMsg, KX_PROP_REFERENCE);
  list->addField<KX_PROP_U32>("mTopic", this, &mTopic);
  list->addField<KX_PROP_U32>("mPage", this, &mPage);
  list->addField<KX_PROP_U32>("mCurrentImage", this, &mCurrentImage);
  list->addField<KX_PROP_F32>("mDragPos", this, &mDragPos);
  list->addField<KX_PROP_F32>("mSlideFactor", this, &mSlideFactor);
  list->addField<KX_PROP_BOOL>("mDragging", this, &mDragging);
  list->addField<KX_PROP_BOOL>("mKeepWallpaper", this, &mKeepWallpaper);
}

void uIOSManualGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  const bool japanese = uAppGUI::isJapanese();
  const u32 lang = japanese ? 0 : 1;
  // Asked for by name: the manual has its own file per language.
  if (sResource* manager = sResource::get(); manager && !mpMsg)
    mpMsg = static_cast<rGUIMessage*>(
        manager->requestResource(&rGUIMessage::DTI, japanese ? MSG_PATH_JPN : MSG_PATH_ENG, sResource::REQUEST_NOW));

  cGUIInstance* heading = getInstance(u32(INST_HEADING));
  mpObjHeading = getObject<cGUIObjMessage>(heading, HEADING_OBJECT[lang][0]);
  mpObjSubHeading = getObject<cGUIObjMessage>(heading, HEADING_OBJECT[lang][1]);

  auto* panel = kxCast<cGUIInstAnimation>(getInstance(u32(INST_PANEL)));
  if (!panel)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstAnimation",
                      INST_PANEL);
  cGUIInstance* parent = panel ? panel->getParent() : nullptr;
  for (u32 k = 0; k < TOPIC_NUM; ++k) {
    cGUIInstAnimation* inst = panel;
    if (k > 0) {
      inst = panel && parent ? kxCast<cGUIInstAnimation>(cloneInstance(panel)) : nullptr;
      if (inst) parent->addChild(inst);
    }
    mPanel[k].mpInst = inst;
    mPanel[k].mpObjText = inst ? getObject<cGUIObjMessage>(inst, PANEL_TEXT_OBJECT[lang]) : nullptr;
    if (inst) {
      inst->setEnable(true);
      inst->setPositionY(TOPICS[k].panelY);
    }
    setText(mPanel[k].mpObjText, TOPICS[k].panelText);
  }

  mArrow[ARROW_PREV].mpInst = kxCast<cGUIInstAnimation>(getInstance(u32(INST_ARROW_PREV)));
  mArrow[ARROW_NEXT].mpInst = kxCast<cGUIInstAnimation>(getInstance(u32(INST_ARROW_NEXT)));
  for (const cArrow& a : mArrow)
    if (!a.mpInst)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstAnimation",
                        &a == &mArrow[ARROW_PREV] ? INST_ARROW_PREV : INST_ARROW_NEXT);
  cGUIInstance* images = getInstance(u32(INST_IMAGES));
  for (u32 i = 0; i < IMAGE_NUM; ++i) {
    mImage[i].mpObj = getObject<cGUIObjTexture>(images, IMAGE_OBJECT[i]);
    if (mImage[i].mpObj) mImage[i].mpObj->setTextureId(IMAGE_TEXTURE[i]);
  }
  // Opened before its first update (created and opened in one frame): the
  // layout is here only now.
  if (isOpen())
    showTopics();
  else
    setShown(false);
}

void uIOSManualGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uIOSManualGUI::kill() {
  if (uBackBtnGUI* back = backButton(); back && back->mRno != uBackBtnGUI::STEP_IDLE) back->close();
  uAppGUI::kill();
}

const char* uIOSManualGUI::message(s32 n) const {
  const char* text = mpMsg && n >= 0 ? mpMsg->getMessage(n) : nullptr;
  return text ? text : "";
}

void uIOSManualGUI::setText(cGUIObjMessage* object, s32 n) {
  if (!object) return;
  const char* text = message(n);
  object->setMessage(text, u32(std::strlen(text)));
}

void uIOSManualGUI::showTopics() {
  setShown(true);
  playSequence(u32(SEQ_TOPICS));
  setText(mpObjHeading, MSG_HEADING);
  if (mpObjSubHeading) mpObjSubHeading->clearMessage();
  for (cPanel& p : mPanel) play(p.mpInst, SEQ_NORMAL);
}

void uIOSManualGUI::open(bool keepWallpaper, bool altBackAnimation) {
  showTopics();
  if (uBackBtnGUI* back = backButton()) back->open(altBackAnimation);
  mKeepWallpaper = keepWallpaper;
  setRoutine(&uIOSManualGUI::routineTopics);

  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createIOSWallpaperGUI();
  if (uIOSWallpaperGUI* wall = wallpaper()) {
    // One below the manual; setPriority clamps as the manual's own does.
    wall->setPriority(getPriority() > 0 ? getPriority() - 1 : 0);
    if (!mKeepWallpaper) wall->setWallpaper(0);
    wall->setShown(true);
  }
}

void uIOSManualGUI::close() {
  if (isPageViewer()) {
    open(mKeepWallpaper, false);
    return;
  }
  if (mKeepWallpaper)
    mRoutine.clear();
  else
    setRoutine(&uIOSManualGUI::routineClosing);
  setShown(false);
  if (uBackBtnGUI* back = backButton()) back->close();
  if (uIOSWallpaperGUI* wall = wallpaper()) wall->setShown(false);
}

void uIOSManualGUI::routineClosing() {
  const uBackBtnGUI* back = backButton();
  if (back && back->mRno != uBackBtnGUI::STEP_IDLE) return;
  mRoutine.clear();
  playSequence(u32(SEQ_TOPICS));
}

bool uIOSManualGUI::isFingerDown() const {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return (t && t->mOn != 0) || (pad() && pad()->isOn(PAD_TOUCH));
}

bool uIOSManualGUI::isTouchTrigger() const {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return (t && t->mTrigger == 1) || (pad() && pad()->isTrigger(PAD_TOUCH));
}

void uIOSManualGUI::routineTopics() {
  const uBackBtnGUI* back = backButton();
  if (back && back->mRno == uBackBtnGUI::STEP_PRESSED) {
    for (cPanel& p : mPanel) play(p.mpInst, SEQ_NORMAL);
    return;
  }
  if (back && (back->mBtnFlags & uBackBtnGUI::BTN_ACTIVATED)) {
    close();
    return;
  }
  if (isFingerDown()) {
    const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
    const KxPoint at{t ? s32(t->mCurrent.x) : 0, t ? s32(t->mCurrent.y) : 0};
    for (cPanel& p : mPanel) play(p.mpInst, p.mpInst && checkHitObject(p.mpInst, at) ? SEQ_DECIDED : SEQ_NORMAL);
    return;
  }
  for (u32 k = 0; k < TOPIC_NUM; ++k) {
    if (sequenceOf(mPanel[k].mpInst) != SEQ_DECIDED) continue;
    playSequence(u32(SEQ_VIEWER));
    setRoutine(&uIOSManualGUI::routineViewer);
    mTopic = k;
    mPage = 0;
    setHeadings();
    setArrows();
    setImages();
    playSe(SE_DECIDE);
    return;
  }
}

void uIOSManualGUI::setHeadings() {
  const u32 global = TOPICS[mTopic].firstPage + mPage;
  const s32 heading = global < PAGE_NUM ? PAGES[global].heading : -1;
  if (*message(heading)) {
    setText(mpObjHeading, heading);
    return;
  }
  if (mpObjHeading) mpObjHeading->clearMessage();
  if (*message(TOPICS[mTopic].fallback))
    setText(mpObjSubHeading, TOPICS[mTopic].fallback);
  else if (mpObjSubHeading)
    mpObjSubHeading->clearMessage();
}

void uIOSManualGUI::setArrows() {
  const bool shown[ARROW_NUM] = {mPage != 0, mPage + 1 < TOPICS[mTopic].pages};
  for (u32 a = 0; a < ARROW_NUM; ++a) {
    cGUIInstAnimation* inst = mArrow[a].mpInst;
    if (!inst) continue;
    if (!shown[a]) {
      play(inst, SEQ_HIDDEN);
      continue;
    }
    // A pressed arrow holds its pressed frame until the finger lifts.
    const bool held = mArrow[a].mPressed && mDragging;
    play(inst, held ? SEQ_DECIDED : SEQ_NORMAL);
    inst->setSpeed(held ? 0.0f : 1.0f);
  }
}

void uIOSManualGUI::loadPage(u32 image, u32 topic, u32 page) {
  const u32 global = TOPICS[topic].firstPage + page;
  if (global >= PAGE_NUM) return;
  char path[PAGE_PATH_SIZE];
  std::snprintf(path, sizeof path, PAGE_PATH, u32(PAGES[global].texture));
  mImage[image].setPage(this, path, PAGES[global].right, uAppGUI::isJapanese());
}

void uIOSManualGUI::setImages() {
  const u32 topic = mTopic < TOPIC_NUM ? mTopic : TOPIC_NUM - 1;
  if (mPage > 0) loadPage((mCurrentImage + 1) % IMAGE_NUM, topic, mPage - 1);
  if (mPage + 1 < TOPICS[topic].pages) loadPage((mCurrentImage + 2) % IMAGE_NUM, topic, mPage + 1);
  loadPage(mCurrentImage, topic, mPage);
}

f32 uIOSManualGUI::getRate() const {
  const cImage& current = mImage[mCurrentImage];
  const f32 width = current.getWidth();
  // An image without a texture rectangle has no page width: it stays centred.
  return width != 0.0f ? current.getPositionX() / width : 0.0f;
}

void uIOSManualGUI::slide(bool toPrevious) {
  setRoutine(toPrevious ? &uIOSManualGUI::routineSlidePrev : &uIOSManualGUI::routineSlideNext);
}

void uIOSManualGUI::routineViewer() {
  const uBackBtnGUI* back = backButton();
  if (back && back->mRno == uBackBtnGUI::STEP_PRESSED) return;
  if (back && (back->mBtnFlags & uBackBtnGUI::BTN_ACTIVATED)) {
    open(mKeepWallpaper, false);
    return;
  }
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  const f32 r = getRate();
  const u32 count = TOPICS[mTopic].pages;

  if (!isFingerDown()) {
    for (u32 a = 0; a < ARROW_NUM; ++a) {
      cArrow& arrow = mArrow[a];
      if (!arrow.mPressed || sequenceOf(arrow.mpInst) != SEQ_DECIDED) continue;
      arrow.mpInst->setSpeed(1.0f);
      slide(a == ARROW_PREV);
      playSe(SE_CURSOR);
      return;
    }
    if (mDragging) {
      if (r == 0.0f) {
        setArrows();
      } else if (t && t->mLeft && mPage + 1 < count) {
        slide(false);
        playSe(SE_CURSOR);
      } else if (t && t->mRight && mPage != 0) {
        slide(true);
        playSe(SE_CURSOR);
      } else {
        // Back to the centre from the side the page stands on.
        slide(r < 0.0f);
        setArrows();
      }
      mDragging = false;
    }
    return;
  }

  if (r <= -0.5f || r >= 0.5f) {
    slide(r >= 0.5f);
    playSe(SE_CURSOR);
    mDragging = false;
    return;
  }

  const bool trigger = isTouchTrigger();
  const KxPoint at{t ? s32(t->mCurrent.x) : 0, t ? s32(t->mCurrent.y) : 0};
  bool anyPressed = false;
  for (cArrow& arrow : mArrow) {
    // A hidden arrow takes no touch.
    const bool hit =
        arrow.mpInst && sequenceOf(arrow.mpInst) != SEQ_HIDDEN && checkHitObject(arrow.mpInst, at);
    if (trigger)
      arrow.mPressed = hit;
    else if (!hit)
      arrow.mPressed = 0;
    anyPressed |= arrow.mPressed != 0;
  }
  for (cArrow& arrow : mArrow) {
    if (!arrow.mpInst || sequenceOf(arrow.mpInst) == SEQ_HIDDEN) continue;
    const bool held = arrow.mPressed && mDragging;
    play(arrow.mpInst, held ? SEQ_DECIDED : SEQ_NORMAL);
    arrow.mpInst->setSpeed(held ? 0.0f : 1.0f);
  }
  for (const cArrow& arrow : mArrow)
    if (arrow.mPressed && sequenceOf(arrow.mpInst) == SEQ_DECIDED) return;

  // Layout units of the GUI viewport; the touch buffer is in the game's
  // orientation already.
  const KxPoint local = nGUI::toViewportPosition(at, GUI_VIEWPORT, 0);
  const f32 x = mScale.x != 0.0f ? (f32(local.x) - mPos.x) / mScale.x : 0.0f;
  if (trigger) {
    mDragPos = x;
    mDragging = true;
    return;
  }
  cImage& current = mImage[mCurrentImage];
  const f32 width = current.getWidth();
  // Without a page width the page does not follow the finger; the arrows still turn it.
  if (!mDragging || width == 0.0f) return;
  f32 pos = x - mDragPos + current.getPositionX();
  mDragPos = x;
  if ((pos > 0.0f && mPage == 0) || (pos < 0.0f && mPage + 1 >= count)) pos = 0.0f;
  current.setPositionX(pos);
  const f32 m = getRate();
  if (m >= 0.0f)
    mImage[(mCurrentImage + 1) % IMAGE_NUM].setPositionX(clampUnit(m - 1.0f) * width);
  else
    mImage[(mCurrentImage + 2) % IMAGE_NUM].setPositionX(clampUnit(m + 1.0f) * width);
  if (!anyPressed && m != 0.0f)
    for (cArrow& arrow : mArrow) play(arrow.mpInst, SEQ_HIDDEN);
}

void uIOSManualGUI::placeImages(f32 rate) {
  const f32 width = mImage[mCurrentImage].getWidth();
  cImage& previous = mImage[(mCurrentImage + 1) % IMAGE_NUM];
  cImage& next = mImage[(mCurrentImage + 2) % IMAGE_NUM];
  mImage[mCurrentImage].setPositionX(width * clampUnit(rate));
  if (rate < 0.0f) {
    previous.setPositionX(-width);
    next.setPositionX((rate + 1.0f) * width);
  } else {
    previous.setPositionX((rate - 1.0f) * width);
    next.setPositionX(width);
  }
}

void uIOSManualGUI::routineSlidePrev() {
  const f32 r = getRate();
  const f32 target = r >= 0.0f ? 1.0f : 0.0f;
  f32 now = mSlideFactor * r + (1.0f - mSlideFactor) * target;
  // Without a page width there is nothing to slide: the turn is done at once.
  if (std::fabs(now - target) < SLIDE_DONE || mImage[mCurrentImage].getWidth() == 0.0f) {
    mDragging = false;
    setRoutine(&uIOSManualGUI::routineViewer);
    now = target;
    if (target == 1.0f) {
      // The previous page's image is the current one now, in the centre.
      mCurrentImage = (mCurrentImage + 1) % IMAGE_NUM;
      if (mPage > 0) --mPage;
      setHeadings();
      setArrows();
      setImages();
      now = 0.0f;
    }
  }
  placeImages(now);
}

void uIOSManualGUI::routineSlideNext() {
  const f32 r = getRate();
  const f32 target = r <= 0.0f ? -1.0f : 0.0f;
  f32 now = mSlideFactor * r + (1.0f - mSlideFactor) * target;
  if (std::fabs(now - target) < SLIDE_DONE || mImage[mCurrentImage].getWidth() == 0.0f) {
    mDragging = false;
    setRoutine(&uIOSManualGUI::routineViewer);
    now = target;
    if (target == -1.0f) {
      mCurrentImage = (mCurrentImage + 2) % IMAGE_NUM;
      if (mPage + 1 < TOPICS[mTopic].pages) ++mPage;
      setHeadings();
      setArrows();
      setImages();
      now = 0.0f;
    }
  }
  placeImages(now);
}
