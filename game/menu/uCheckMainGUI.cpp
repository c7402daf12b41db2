/*
 * Drives a menu card made of a panel, a backing instance, a picture and message texts, all looked
 * up once in setup and kept as pointers that may be null. The show methods start a panel sequence,
 * swap the picture, fill a text and set the state; move then polls touches and runs the title
 * card's countdown. Touches count only after enableTouch, and mDecided is what lets the title card
 * leave its waiting step. setup has to run before the show methods, which otherwise have no
 * instances or messages to work on.
 */
#include "game/menu/uCheckMainGUI.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uCheckMainGUI, uAppGUI, 0);

const char* const uCheckMainGUI::WALLPAPER_PATH[WALLPAPER_NUM] = {
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper00_NOMIP",
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper01_NOMIP",
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper02_NOMIP",
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper03_jpn_NOMIP",
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper04_NOMIP",
    "UI\\4_menu\\40_title\\tex\\ios_title_wallpaper05_NOMIP",
};

namespace {

constexpr u32 PAD_TOUCH = 14;
// Only this wallpaper's picture differs by language.
constexpr s32 LOCALISED_WALLPAPER = 3;

struct EpisodeRow {
  u32 scenario, chapter;
  s32 wallpaper;
};
// Scenario 4 has two rows, so the chapter is needed to tell wallpaper 3 from wallpaper 4.
constexpr EpisodeRow EPISODES[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 0, 3}, {4, 311, 4}, {5, 306, 5}};

// Logs a missing or wrongly typed instance and returns null, so callers must accept null.
cGUIInstAnimation* findAnimation(uCheckMainGUI* gui, s32 id) {
  auto* inst = kxCast<cGUIInstAnimation>(gui->getInstance(u32(id)));
  if (!inst)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstAnimation::DTI.getName(), id);
  return inst;
}

}  // namespace

// Both numbers must match exactly: scenario 4 with chapter 311 gives 4, while scenario 4 with
// chapter 310 matches no row and falls back to 0, the same picture as scenario 1.
s32 uCheckMainGUI::getEpisodeWallpaper(u32 scenarioNo, u32 chapterNo) {
  for (const EpisodeRow& row : EPISODES)
    if (row.scenario == scenarioNo && row.chapter == chapterNo) return row.wallpaper;
  return 0;
}

uCheckMainGUI::uCheckMainGUI() : uAppGUI(LAYOUT_PATH) {}

uCheckMainGUI::~uCheckMainGUI() { releaseMessage(mpMessage); }

void uCheckMainGUI::registerProperties(KxPropertyList* list) { uAppGUI::registerProperties(list); }

void uCheckMainGUI::setup() {
  uAppGUI::setup();
  // Gives up the message resource of an earlier setup before the pointer is overwritten.
  releaseMessage(mpMessage);
  mpMessage = requestMessage(MESSAGE_PATH);

  mpInstRoot = kxCast<cGUIInstNull>(getInstance(u32(INST_ROOT)));
  if (!mpInstRoot)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                      cGUIInstNull::DTI.getName(), INST_ROOT);
  mpInstPanel = findAnimation(this, INST_PANEL);
  mpInstBack = findAnimation(this, INST_BACK);
  // A missing panel leaves its picture and texts out; the lookups print them.
  mpObjPicture = mpInstPanel ? getObject<cGUIObjTexture>(mpInstPanel, OBJ_PICTURE) : nullptr;
  // Picks the row of TEXT_OBJECT, 0 for Japanese and 1 for every other language; mpObjText3 is the
  // same object in both.
  const s32 lang = isJapanese() ? 0 : 1;
  for (s32 i = 0; i < 2; ++i)
    mpObjText[i] = mpInstPanel ? getObject<cGUIObjMessage>(mpInstPanel, TEXT_OBJECT[lang][i]) : nullptr;
  mpObjText3 = mpInstPanel ? getObject<cGUIObjMessage>(mpInstPanel, OBJ_TEXT3) : nullptr;

  setDrawView(DRAW_VIEW);
  if (mpInstRoot) mpInstRoot->setDrawPass(ROOT_DRAW_PASS);
  play(mpInstPanel, SEQ_HIDDEN);
  setState(STATE_SHOWN);
}

void uCheckMainGUI::play(cGUIInstAnimation* instance, s32 sequence) {
  if (instance) instance->setSequenceId(sequence);
}

// A missing or empty message clears the object, so text from an earlier card cannot remain, but
// the object is still made visible.
void uCheckMainGUI::setText(cGUIObjMessage* object, s32 message) {
  if (!object) return;
  const char* text = mpMessage ? mpMessage->getMessage(message) : nullptr;
  if (text && *text)
    object->setMessage(text, u32(std::strlen(text)));
  else
    object->clearMessage();
  object->setVisible(true);
}

void uCheckMainGUI::showCard(s32 panelLook) {
  play(mpInstPanel, panelLook);
  if (mpInstBack) {
    mpInstBack->setVisible(true);
    play(mpInstBack, SEQ_HIDDEN);
  }
}

// Any index outside the table, such as -1, hides the picture. mWallpaper holds -1 until the new
// texture is in place, so after a failure it does not name the previous picture.
void uCheckMainGUI::showPicture(s32 wallpaper) {
  mWallpaper = -1;
  if (!mpObjPicture) return;
  rGUI* layout = getResource();
  sResource* manager = sResource::get();
  const u32 entry = mpObjPicture->getTextureId();
  rTexture* texture = nullptr;
  // The layout entry must already hold a texture, since the new one replaces it there.
  if (wallpaper >= 0 && wallpaper < WALLPAPER_NUM && layout && manager && layout->getTexture(entry)) {
    char path[sGUI::PATH_SIZE] = {};
    const sGUI* gui = sGUI::get();
    // The plain path is used for the other wallpapers, and also for the localised one when no
    // language path can be made. Copying one byte less than the buffer keeps the final zero.
    if (wallpaper != LOCALISED_WALLPAPER || !gui || !gui->replaceLanguagePath(path, WALLPAPER_PATH[wallpaper], 0))
      std::strncpy(path, WALLPAPER_PATH[wallpaper], sizeof path - 1);
    texture = kxCast<rTexture>(manager->requestResource(&rTexture::DTI, path, sResource::REQUEST_NOW));
  }
  // A texture that does not load hides the picture rather than draw nothing.
  if (!texture) {
    mpObjPicture->setVisible(false);
    return;
  }
  changeTexture(layout, entry, texture);
  manager->releaseResource(texture);  // the layout holds its own reference
  // Applied again from no entry, so that the object takes the new texture.
  mpObjPicture->setTextureId(u32(-1));
  mpObjPicture->setTextureId(entry);
  mpObjPicture->setVisible(true);
  mWallpaper = wallpaper;
}

void uCheckMainGUI::showEpisodeCard() {
  showCard(SEQ_CARD);
  const sScenario* scenario = sScenario::get();
  if (scenario && !scenario->isScenario6Early())
    showPicture(getEpisodeWallpaper(scenario->mScenarioNo, scenario->mChapterNo));
  else
    showPicture(-1);
  setText(mpObjText[0], MSG_EPISODE);
  mDecided = 0;
  setState(STATE_SHOWN);
}

void uCheckMainGUI::showNotice() {
  showCard(SEQ_CARD);
  showPicture(-1);
  setText(mpObjText[0], MSG_NOTICE);
  setState(STATE_SHOWN);
}

void uCheckMainGUI::showTitleCard() {
  showCard(SEQ_CARD);
  showPicture(0);
  setText(mpObjText[0], MSG_NOTICE);
  // The card waits for a touch of its own, not one taken before it.
  mDecided = 0;
  setState(STATE_TITLE_CARD);
}

void uCheckMainGUI::showNotice2() {
  showCard(SEQ_NOTICE2);
  showPicture(-1);
  setText(mpObjText3, MSG_NOTICE2);
  setState(STATE_SHOWN);
}

// checkTouch ignores the panel until its mouse reaction is switched on here.
void uCheckMainGUI::enableTouch() {
  if (mpInstPanel) mpInstPanel->setMouseReaction(true);
  setState(STATE_TOUCH);
}

void uCheckMainGUI::close() {
  play(mpInstPanel, SEQ_CLOSE);
  play(mpInstBack, SEQ_CLOSE);
}

// Unlike close, the panel goes straight to its hidden sequence; only the backing plays its closing
// one.
void uCheckMainGUI::hide() {
  play(mpInstPanel, SEQ_HIDDEN);
  play(mpInstBack, SEQ_CLOSE);
}

void uCheckMainGUI::hideText() {
  if (mpObjText[0]) mpObjText[0]->setVisible(false);
}

// A missing panel counts as ended, so a caller waiting for the animation does not wait forever.
bool uCheckMainGUI::isPanelAnimationEnd() const { return !mpInstPanel || mpInstPanel->isAnimationEnd(); }

void uCheckMainGUI::setPanelVisible(bool on) { play(mpInstPanel, on ? SEQ_NORMAL : SEQ_HIDDEN); }

void uCheckMainGUI::checkTouch() {
  if (!mpInstPanel || !mpInstPanel->isMouseReaction()) return;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  // The pad trigger can stand in for the touch trigger, but the touch buffer is still required
  // because its position is tested against the panel.
  if (!touch || !(touch->mTrigger == 1 || (pad && pad->isTrigger(PAD_TOUCH)))) return;
  if (isHitObject(mpInstPanel, KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)})) onTouch();
}

void uCheckMainGUI::move() {
  // Runs before the state check, so a change made by onTouch is acted on in the same call.
  checkTouch();
  if (getState() == STATE_TITLE_CARD) {
    if (getStep() == 0) {
      if (mDecided) {
        // Stops further touches from reaching onTouch during the countdown.
        if (mpInstPanel) mpInstPanel->setMouseReaction(false);
        mTimer = TITLE_CARD_FRAMES;
        setStep(1);
      }
    } else {
      // Counts down by elapsed time, not by calls: a delta of 2 takes 2 off the timer. The first
      // subtraction comes on the call after the timer is set.
      mTimer -= getDeltaTime();
      if (mTimer <= 0.0f) setState(STATE_TITLE_DONE);
    }
  }
  uAppGUI::move();
}
