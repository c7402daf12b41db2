/*
 * Loads a layout in the current language, plays its sequences and answers touch and button
 * questions about it. Set-up picks the draw view and mode and then loads the layout; move()
 * advances the base GUI before the attached animations. Hit tests turn a screen position into GUI
 * viewport pixels first, and the decide checks build on them. The static helpers swap layout
 * textures, fetch localised files and copy text, and the caller gives back what it fetched.
 */
#include "game/framework/uAppGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxCharCode.h"
#include "engine/core/sResource.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"

KX_DEFINE_DTI(uAppGUI, uGUI, 0);

namespace {

// The camera viewport the game's GUIs are drawn and touched in.
constexpr u32 GUI_VIEWPORT = 2;
constexpr u32 DECIDE_BUTTON = 14;

KxVector2 toVector(const KxPoint& p) { return KxVector2(f32(p.x), f32(p.y)); }

// A screen position in the GUI viewport's own pixels.
KxVector2 toLocal(const KxPoint& p) { return toVector(nGUI::toViewportPosition(p, GUI_VIEWPORT, 0)); }

}  // namespace

// kill() releases the animations as well; this covers an object destroyed without it.
uAppGUI::~uAppGUI() { mAnimMgr.release(); }

void uAppGUI::registerProperties(KxPropertyList* list) { uGUI::registerProperties(list); }

void uAppGUI::setup() { setupPlay(true); }

void uAppGUI::setupPlay(bool play) {
  uGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setDrawMode(1);
  loadGUI(mpGUIPath, play);
}

void uAppGUI::loadGUI(const char* path, bool play) {
  mpGUIPath = path;
  if (path) {
    char localised[sGUI::PATH_SIZE];
    if (const sGUI* gui = sGUI::get()) {
      gui->replaceLanguagePath(localised, path, 0);
    } else {
      // strncpy writes no terminator when the path fills the buffer, so the last byte is set by
      // hand.
      std::strncpy(localised, path, sizeof localised - 1);
      localised[sizeof localised - 1] = '\0';
    }
    sResource* manager = sResource::get();
    cResource* layout = manager ? manager->requestResource(&rGUI::DTI, localised, sResource::REQUEST_NOW) : nullptr;
    if (layout) {
      setResource(layout);  // takes its own reference
      manager->releaseResource(layout);
    } else {
      // A missing file is data, not a program error: the GUI goes on empty.
      nativeDebugPrintf(KX_DEBUG_ERROR, "GUIリソースのロードに失敗しました！, %s\n", localised);
    }
  }
  setPlay(play);
}

// With no GUI system the answer is true, the same as for language id 0.
bool uAppGUI::isJapanese() {
  const sGUI* gui = sGUI::get();
  return !gui || gui->getLanguageId(0) == 0;
}

namespace {

// Loaded now, through the language rewrite; null for another class.
cResource* requestLocalised(const KxDTI* type, const char* path) {
  sResource* manager = sResource::get();
  if (!manager || !path) return nullptr;
  char localised[sGUI::PATH_SIZE] = {};
  const sGUI* gui = sGUI::get();
  // When the rewrite fails the path is used unchanged, cut to the buffer if it is too long.
  if (!gui || !gui->replaceLanguagePath(localised, path, 0)) std::snprintf(localised, sizeof localised, "%s", path);
  cResource* got = manager->requestResource(type, localised, sResource::REQUEST_NOW);
  // The request already holds a reference, so a resource of the wrong class has to be given back
  // before null is returned.
  if (got && !got->getDTI()->isKindOf(type)) {
    manager->releaseResource(got);
    return nullptr;
  }
  return got;
}

}  // namespace

// The caller owns the returned reference and hands it back through releaseMessage().
rGUIMessage* uAppGUI::requestMessage(const char* path) {
  return kxCast<rGUIMessage>(requestLocalised(&rGUIMessage::DTI, path));
}

rTexture* uAppGUI::requestLocalTexture(const char* path) {
  return path && *path ? kxCast<rTexture>(requestLocalised(&rTexture::DTI, path)) : nullptr;
}

// Clears the caller's pointer too, so a second call on the same variable does nothing.
void uAppGUI::releaseMessage(rGUIMessage*& file) {
  if (file)
    if (sResource* manager = sResource::get()) manager->releaseResource(file);
  file = nullptr;
}

void uAppGUI::move() {
  uGUI::move();
  mAnimMgr.update();
}

void uAppGUI::draw(cDraw* draw) { uGUI::draw(draw); }

void uAppGUI::kill() {
  mAnimMgr.release();
  uGUI::kill();
}

// ------------------------------------------------------------------ sequences

bool uAppGUI::startSequence(const nGUI::FlowInfo* flow) {
  // A failed lookup arrives here as null and leaves the sequence now playing untouched.
  if (!flow) return false;
  setPlay(true);
  setFlow(flow, true);
  updateAnimation(0.0f);
  return true;
}

bool uAppGUI::playSequence(u32 id) { return startSequence(getSequence(id)); }

bool uAppGUI::playSequence(const char* name) { return startSequence(name ? getSequenceByName(name) : nullptr); }

// A looping sequence counts as ended at once, so code that waits for the end does not wait
// forever. Other kinds need both the base class and the current sequence to report the end.
bool uAppGUI::isSequenceEnd() const {
  const s32 kind = getSequenceEndKind(-1);
  if (kind == 2 || kind == 3) return true;  // looping kinds
  return uGUI::isSequenceEnd(false) && isCurrentSequenceEnd();
}

// An instance with no animation root has current id -1, so asking for -1 is true for it. Check a
// result of getSequenceId() for -1 before passing it here.
bool uAppGUI::isCurrentSequence(cGUIInstance* instance, s32 id) {
  const cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(instance);
  const s32 current = a && a->getAnimationRoot() ? a->getSequenceId() : -1;
  return current == id;
}

s32 uAppGUI::getSequenceId(cGUIInstance* instance, const char* name) {
  const cGUIObjRoot* root = animationRoot(instance);
  return root && name ? root->getSequenceIdByName(name) : -1;
}

// ------------------------------------------------------------------ hits

s32 uAppGUI::getHitObjectId(const KxPoint& position) const {
  if (is3D()) return -1;
  return getHitInstanceId(toLocal(position));
}

s32 uAppGUI::getHitObjectId3D(const KxPoint& position) const {
  if (!is3D()) return -1;
  return getHitInstanceId3D(toVector(nGUI::toViewportPosition(position, GUI_VIEWPORT, 1)), GUI_VIEWPORT);
}

s32 uAppGUI::getHitObjectIdAuto(const KxPoint& position) const {
  return is3D() ? getHitObjectId3D(position) : getHitObjectId(position);
}

// The instance picks the 2D or 3D test, but each test returns -1 when the GUI itself is of the
// other sort, so an instance with an ordinary id is then not hit.
bool uAppGUI::isHitObject(cGUIInstance* instance, const KxPoint& position) const {
  if (!instance) return false;
  const s32 id = instance->is3D() ? getHitObjectId3D(position) : getHitObjectId(position);
  return id == instance->getId();
}

// Tests this one instance directly, without asking which instance the GUI reports at the point.
bool uAppGUI::checkHitObject(cGUIInstance* instance, const KxPoint& position) const {
  return isHitInstance(instance, toLocal(position));
}

bool uAppGUI::isHitInstanceObject(cGUIInstance* instance, s32 id, const KxPoint& position) const {
  cGUIObjRoot* root = animationRoot(instance);
  return root && checkHitInstanceObject(instance, root->getObject(id), position);
}

bool uAppGUI::isHitInstanceObject3D(cGUIInstance* instance, s32 id, const KxPoint& position) const {
  cGUIObjRoot* root = animationRoot(instance);
  return root && checkHitInstanceObject3D(instance, root->getObject(id), position);
}

bool uAppGUI::checkHitInstanceObject(cGUIInstance* instance, cGUIObject* object, const KxPoint& position) const {
  const cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(instance);
  return a && a->isHitInstance(object, toLocal(position), 1.0f);
}

bool uAppGUI::checkHitInstanceObject3D(cGUIInstance* instance, cGUIObject* object, const KxPoint& position) const {
  const cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(instance);
  return a && a->isHitInstance3D(object, toVector(nGUI::toViewportPosition(position, GUI_VIEWPORT, 1)), GUI_VIEWPORT,
                                 1.0f);
}

// ------------------------------------------------------------------ visibility and layout

bool uAppGUI::isVisibleInstance(const cGUIInstance* instance) {
  if (!instance) return false;
  for (const cGUIInstance* i = instance; i; i = i->getParent())
    if (!i->isVisible()) return false;
  return true;
}

bool uAppGUI::isPortraitLayout() {
  const sMain* m = sMain::get();
  if (!m) return false;
  const u32 kind = m->getDeviceOrientation();
  // Orientations 1 and 3 qualify whatever the screen size; 2 and 4 qualify only by the size test
  // below.
  if (kind == 1 || kind == 3) return true;
  if (kind != 2 && kind != 4) return false;
  s32 first = 0, second = 0;
  // For 766 by 1024, (766 + 2) * 4 = 3072 equals 1024 * 3 and passes; 765 gives 3068 and fails.
  // The 64-bit products cannot overflow.
  m->getScreenSize(&first, &second);
  // first >= 3/4 of second, less 2 pixels, in integers.
  return (s64(first) + 2) * 4 >= s64(second) * 3;
}

void uAppGUI::updateScreenLayout() {
  if (!isPortraitLayout()) {
    setDrawView(DRAW_VIEW_GUI);
    // Clears the shift left by an earlier overlay layout.
    mPos.y = 0.0f;
    return;
  }
  setDrawView(DRAW_VIEW_OVERLAY);
  const sMain* m = sMain::get();
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  const u32 kind = m ? m->getDeviceOrientation() : 0;
  // On this exit the overlay view is already set, while the vertical position keeps its last
  // value.
  if (!scene || kind < 1 || kind > 4) return;
  const s32 first = scene->getWidth(), second = scene->getHeight();
  // Integer quarters, rounded toward zero as C division does.
  const s32 d = (kind == 1 || kind == 3) ? first * 3 / 4 - second : second * 3 / 4 - first;
  // Only a negative difference moves the GUI. Orientation 1 with a scene of 1024 by 800 gives 768
  // - 800, so y is -32; with a height of 700 the difference is 68 and y is 0.
  mPos.y = f32(d < 0 ? d : 0);
}

// ------------------------------------------------------------------ input

bool uAppGUI::isDecide(u32 button, s32 instanceId, bool trigger) const {
  // Tried in order: the asked button itself, then for the decide button a touch anywhere, then for
  // other buttons a touch or the decide button while the touch position lies on the instance.
  sAppPad* pad = kxCast<sAppPad>(sPad::get());
  const sAppPad::cPad* record = pad ? &pad->getTable(0) : nullptr;
  // The trigger choice applies to pad and touch alike, so the two are never mixed within one call.
  auto held = [&](u32 b) { return record && (trigger ? record->isTrigger(b) : record->isOn(b)); };
  if (held(button)) return true;
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr;
  const bool touched = t && (trigger ? t->mTrigger : t->mOn) == 1;
  if (button == DECIDE_BUTTON) return touched;
  // The position comes from the touch buffer even when the pad's decide button is what was
  // pressed, so a missing buffer ends the check.
  if (!t || (!touched && !held(DECIDE_BUTTON))) return false;
  const KxPoint at{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  return getHitObjectId(at) == instanceId;
}

bool uAppGUI::isDecideInput(u32 button, s32 instanceId) const { return isDecide(button, instanceId, false); }

bool uAppGUI::isDecideTrigger(u32 button, s32 instanceId) const { return isDecide(button, instanceId, true); }

// ------------------------------------------------------------------ textures and text

void uAppGUI::changeTexture(rGUI* layout, u32 entry, rTexture* texture) {
  // Replaces only an entry that already has a texture; an empty one is left alone.
  if (!layout || !texture || !layout->getTexture(entry)) return;
  // The new reference first: an entry given its own texture keeps it.
  texture->addRef();
  // The reference added above stays with the layout, and the one the old texture had comes back to
  // be dropped here.
  if (rTexture* old = layout->replaceTexture(entry, texture)) old->release();
}

void uAppGUI::changeDrawTexture(rGUI* layout, u32 entry, nDraw::Texture* texture) {
  if (!layout || !texture || !layout->getTexture(entry)) return;
  // The layout drops its old GPU texture before it takes the new one; a hold
  // of ours over the swap keeps an entry's own texture alive.
  texture->addRef();
  rTexture* old = layout->replaceDrawTexture(entry, texture);
  texture->release();
  // The displaced texture resource is handed back to this function, which drops its reference.
  if (old) old->release();
}

void uAppGUI::copyUtf8Text(const char* text, char* buffer, s32 size) {
  if (!buffer || size <= 0) return;
  // Terminated before the later exits, so a null text yields an empty string.
  buffer[0] = '\0';
  if (!text) return;
  if (detectCharCode(text, -1) == KX_CHARCODE_SJIS) {
    // Stops at the last whole character that fits and terminates.
    sjisToUtf8(text, -1, buffer, size);
    return;
  }
  // Looks at most one byte past what fits, which is enough to tell a cut from an exact fit.
  const size_t room = size_t(size) - 1, n = strnlen(text, room + 1);
  // With size 6 and two three-byte characters, 5 bytes fit; bytes 5 and 4 are continuation bytes,
  // so the count steps back to 3 and one whole character is copied.
  size_t copied = n < room ? n : room;
  // A cut never ends on the first bytes of a character.
  if (copied < n)
    while (copied > 0 && (u8(text[copied]) & 0xc0) == 0x80) --copied;
  std::memcpy(buffer, text, copied);
  buffer[copied] = '\0';
}
