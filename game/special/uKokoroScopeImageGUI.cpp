/*
 * Holds the pictures of one emotion scope and moves them as pages change. The owner has to be set
 * before setup, because its scope number selects both the layout and the table rows that become
 * pictures. Page changes then arrive through turn and reveal with the scope's page manager, while
 * moveSecond advances the animations. A statement names its picture by position in mImages, so the
 * order of that list matters.
 */
#include "game/special/uKokoroScopeImageGUI.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUIMessage.h"
#include "game/script/sScenario.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uKokoroScopeImageGUI, uAppGUI, 0);

namespace {
constexpr u32 GUI_VIEWPORT = 2;
}  // namespace

uKokoroScopeImageGUI::uKokoroScopeImageGUI() {
  mImages.setAutoDelete(true);
  mImages.reserve(IMAGE_CAPACITY);
}

// The pictures go before the name message, since their pieces point into its text.
uKokoroScopeImageGUI::~uKokoroScopeImageGUI() {
  mImages.deleteAll();
  releaseMessage(mpNames);
}

void uKokoroScopeImageGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addAccessor<KX_PROP_COLOR>("mSelectImageColor", this, &uKokoroScopeImageGUI::getSelectImageColor,
                                   &uKokoroScopeImageGUI::setSelectImageColor);
}

void uKokoroScopeImageGUI::setOwner(uKokoroScope* scope) { mpOwner = scope; }

uKokoroScope* uKokoroScopeImageGUI::getOwner() const { return mpOwner.get(); }

void uKokoroScopeImageGUI::setup() {
  const uKokoroScope* owner = mpOwner.get();
  mScope = owner ? owner->mScope : 0;
  const nKokoroScopeTable::KOKORO_FILE* file = nKokoroScopeTable::getFile(s32(mScope));
  // The layout path has to be in place before the base setup; instances can be looked up only
  // after it.
  if (file && file->imageGUI && file->imageGUI[0]) setGUIPath(file->imageGUI);
  uAppGUI::setup();
  setDrawView(DRAW_VIEW);
  mpInstNull = getInstance<cGUIInstNull>("Null");
  if (mpInstNull) mpInstNull->setPositionX(0.0f);
  // Earlier pictures and names are dropped first, so a repeated setup does not pile up duplicates.
  mImages.deleteAll(false);
  releaseMessage(mpNames);
  mpNames = requestMessage(NAME_MESSAGE_PATH);
  // Without an owner mScope is 0 and the loop makes no pictures.
  for (u32 i = 0; i < nKokoroScopeTable::IMAGE_NUM && mScope != 0; ++i) {
    const nKokoroScopeTable::KOKORO_IMAGE* row = nKokoroScopeTable::getImage(s32(i));
    if (!row || row->scope != mScope) continue;
    auto* image = new cKokoroScopeImage;
    if (!image) continue;
    image->initialize(this, *row, mpNames);
    // A picture the array does not take has no owner, so it is freed here.
    if (!mImages.push(image)) delete image;
  }
}

void uKokoroScopeImageGUI::kill() {
  mImages.deleteAll();
  releaseMessage(mpNames);
  // Once cleared, setVisible does nothing and save writes 0.
  mpInstNull = nullptr;
  uAppGUI::kill();
}

void uKokoroScopeImageGUI::moveSecond() {
  uAppGUI::moveSecond();
  const f32 delta = getDeltaTime();
  // Keeps the blink clock within one period: 39.5 plus a delta of 1 becomes 0.5. A negative delta
  // could leave a negative remainder, which restarts the clock at 0.
  mBlinkTime = std::fmod(mBlinkTime + delta, BLINK_FRAMES);
  if (mBlinkTime < 0.0f) mBlinkTime = 0.0f;
  for (u32 i = 0; i < mImages.length(); ++i)
    if (cKokoroScopeImage* image = getImage(i)) image->update(delta);
  const sScenario* s = sScenario::get();
  // Only drawing stops during a movie animation; the pictures above have already been updated, so
  // their slides go on.
  setDraw(!(s && s->isMovieAnimePlaying()));
}

// ------------------------------------------------------------------ pages

bool uKokoroScopeImageGUI::getScene(const cKokoroScopePageMgr& pages, u32 page, s32* scene, u32* visits) {
  // On failure neither output is written, so callers keep the zeros they started with.
  if (pages.getCount() == 0 || page >= pages.getCount()) return false;
  const cKokoroScopePageMgr::Page* p = pages.getPage(page);
  if (!p || !p->statement) return false;
  *scene = p->statement->sceneNo;
  *visits = pages.getVisitCount(page);
  return true;
}

// Null is a normal result here, as a negative imageNo means a statement without a picture. The
// callers in this class all test for it.
cKokoroScopeImage* uKokoroScopeImageGUI::getPageImage(const cKokoroScopePageMgr& pages, u32 page) const {
  if (pages.getCount() == 0 || page >= pages.getCount()) return nullptr;
  const cKokoroScopePageMgr::Page* p = pages.getPage(page);
  // An index past the scope's pictures puts nothing up.
  if (!p || !p->statement || p->statement->imageNo < 0) return nullptr;
  return getImage(u32(p->statement->imageNo));
}

void uKokoroScopeImageGUI::turn(u32 kind, bool instant, const cKokoroScopePageMgr& pages) {
  const u32 current = pages.getCurrent();
  cKokoroScopeImage* now = getPageImage(pages, current);
  s32 scene = 0;
  u32 visits = 0;
  // When the current page has no picture nothing moves, and the previous page's picture is not
  // slid out either.
  if (!now || !getScene(pages, current, &scene, &visits)) return;
  if (kind == cKokoroScopeImage::KIND_NEXT || kind == cKokoroScopeImage::KIND_PREV) {
    const u32 previous = pages.getPrevious();
    cKokoroScopeImage* before = getPageImage(pages, previous);
    // Both pages share one picture, so sliding it out and in would make it fight itself. Scene and
    // visit count are folded into one number for the comparison: the same scene with 0 and then 1
    // visits differs by VISIT_STEP and changes the scene, while equal numbers leave the picture
    // untouched.
    if (before == now) {
      s32 beforeScene = 0;
      u32 beforeVisits = 0;
      const bool had = getScene(pages, previous, &beforeScene, &beforeVisits);
      const s32 a = beforeScene + cKokoroScopeImage::VISIT_STEP * s32(beforeVisits);
      const s32 b = scene + cKokoroScopeImage::VISIT_STEP * s32(visits);
      if (!had || a != b) now->setScene(kind, scene, visits);
      return;
    }
    // The previous page may have had no picture; the new one still slides in.
    if (before) before->slideOut(kind, instant);
    now->slideIn(kind, scene, visits, instant);
    return;
  }
  // For any other kind the remaining pictures leave at once, whatever the caller asked; the
  // instant flag affects just the incoming picture.
  for (u32 i = 0; i < mImages.length(); ++i) {
    cKokoroScopeImage* image = getImage(i);
    if (image && image != now) image->slideOut(kind, true);
  }
  now->slideIn(cKokoroScopeImage::KIND_PUT, scene, visits, instant);
}

void uKokoroScopeImageGUI::reveal(const cKokoroScopePageMgr& pages) {
  s32 scene = 0;
  u32 visits = 0;
  cKokoroScopeImage* now = getPageImage(pages, pages.getCurrent());
  if (now && getScene(pages, pages.getCurrent(), &scene, &visits)) now->reveal(scene, visits);
}

bool uKokoroScopeImageGUI::isRevealHalfDone(const cKokoroScopePageMgr& pages) const {
  const cKokoroScopeImage* now = getPageImage(pages, pages.getCurrent());
  return !now || now->isRevealHalfDone();
}

void uKokoroScopeImageGUI::resetAll() {
  for (u32 i = 0; i < mImages.length(); ++i)
    if (cKokoroScopeImage* image = getImage(i)) {
      image->hide();
      image->hideScene();
    }
}

void uKokoroScopeImageGUI::setVisible(bool visible) {
  // Acts on the shared parent instance, apart from the draw switch in moveSecond. This visibility
  // is what save stores.
  if (mpInstNull) mpInstNull->setVisible(visible);
}

bool uKokoroScopeImageGUI::isBusy() const {
  for (u32 i = 0; i < mImages.length(); ++i) {
    const cKokoroScopeImage* image = getImage(i);
    if (image && !image->isIdle()) return true;
  }
  return false;
}

// ------------------------------------------------------------------ picking

cKokoroScopePiece* uKokoroScopeImageGUI::pick(const KxPoint& position) const {
  if (mImages.length() == 0 || !hasHitScale()) return nullptr;
  // Flat objects test the point in the unit's space, 3D ones the ray
  // through the GUI's camera brought into the unit's space.
  const KxPoint local = nGUI::toViewportPosition(position, GUI_VIEWPORT, 0);
  const KxVector2 point = toUnitPoint(KxVector2(f32(local.x), f32(local.y)));
  KxRay ray{};
  // If no ray can be made a zeroed one is passed on, so the flat objects can still be tested with
  // the point.
  if (!calcLocalRay(this, &ray, KxVector2(f32(position.x), f32(position.y)), GUI_VIEWPORT)) ray = KxRay{};
  // The first picture in list order that reports a piece wins, even if a later one also lies under
  // the point.
  for (u32 i = 0; i < mImages.length(); ++i) {
    const cKokoroScopeImage* image = getImage(i);
    if (cKokoroScopePiece* piece = image ? image->pick(point, ray) : nullptr) return piece;
  }
  return nullptr;
}

// ------------------------------------------------------------------ save

void uKokoroScopeImageGUI::save(cSaveBlock& out) const { out.putU8(0, mpInstNull && mpInstNull->isVisible() ? 1 : 0); }

void uKokoroScopeImageGUI::load(const cSaveBlockView& in) {
  setVisible(in.getU8(0) != 0);
  // Makes the next restoreStep call report busy once more.
  mRestoreStep = 0;
}

bool uKokoroScopeImageGUI::restoreStep(const cSaveBlockView&) {
  if (mRestoreStep != 0) return false;
  mRestoreStep = 1;
  return true;
}
