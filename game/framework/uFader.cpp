/*
 * Computes fade levels and hands them to whatever shows them: recorded rectangles, post filters,
 * the layout's fog, picture GUIs or a GUI polygon. A request calls start, move then steps the
 * level, and the derived class passes mValue on in its own move, apply or draw. A request of zero
 * or fewer frames jumps to its end inside start, while a longer one leaves mValue as it was until
 * the next move. Filters sit behind unit references that are tested at each use, so a fader goes
 * on counting without one. The save and load pairs share fixed byte offsets and have to change
 * together.
 */
#include "game/framework/uFader.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uTopViewGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uTextcutGUI.h"

KX_DEFINE_DTI(uFader, uAppUnit, 0);
KX_DEFINE_DTI(uMasterFader, uFader, 0);
KX_DEFINE_DTI(uScrnFader, uFader, 0);
KX_DEFINE_DTI(uColorEffectFader, uFader, 0);
KX_DEFINE_DTI(uBgFader, uFader, 0);
KX_DEFINE_DTI(uBokehFader, uFader, 0);
KX_DEFINE_DTI(uColorFader, uFader, 0);
KX_DEFINE_DTI(uPrimFader, uColorFader, 0);
KX_DEFINE_DTI(uGUIObjPolygonFader, uColorFader, 0);
// Registered for the data that names them; none of the three runs a routine.
KX_DEFINE_ROUTINE_CTRL(uColorFader);
KX_DEFINE_ROUTINE_CTRL(uPrimFader);
KX_DEFINE_ROUTINE_CTRL(uGUIObjPolygonFader);

namespace {

// Copies the float's bits unconverted, so the stored word reads back as the same number.
void writeF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}
void writeVector(u8* p, const KxVector4& v) {
  writeF32(p, v.x);
  writeF32(p + 4, v.y);
  writeF32(p + 8, v.z);
  writeF32(p + 12, v.w);
}
KxVector4 readVector(const u8* p) {
  return {kxReadF32(p), kxReadF32(p + 4), kxReadF32(p + 8), kxReadF32(p + 12)};
}
// Red sits in the lowest byte and alpha in the highest: r 0x11, g 0x22, b 0x33, a 0x44 pack to
// 0x44332211. unpackColor relies on that order.
u32 packColor(const KxColor& c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24; }
KxColor unpackColor(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }

// The screen kind of primitive: a strip in viewport pixels from the top left.
constexpr u32 PRIM_TYPE_SCREEN_STRIP = 11;
// Alpha blending, and no fog on a screen cover.
constexpr u64 PRIM_STATE_COVER = (1ull << 5) | (1ull << 3);

// The rectangle as one primitive quad. The vertex holds its colour at half
// scale and its alpha as (alpha argument - 128) with the argument running
// 128 to 255, so both bytes are the 8-bit values halved.
u32 recordRect(cPrim* prim, const FadeRect& r) {
  struct Vertex {
    f32 x, y, z;
    u8 shown[4];
    u16 uv[4];
    u8 colour[4];
    u8 colour1[4];
  };
  // The vertices go to addPacket as raw bytes, so their size has to match the recorder's sprite
  // vertex.
  static_assert(sizeof(Vertex) == cPrim::SPRITE_VERTEX_SIZE);
  // Rounds up, so 255 gives 128 and 1 gives 1 instead of vanishing; 0 stays 0.
  auto half = [](u8 c) { return u8((u32(c) + 1) / 2); };
  Vertex v[4] = {};
  // Strip order: top left, top right, bottom left, bottom right, so the two triangles share the
  // middle two corners.
  const f32 corner[4][2] = {{0, 0}, {f32(r.w), 0}, {0, f32(r.h)}, {f32(r.w), f32(r.h)}};
  for (u32 i = 0; i < 4; ++i) {
    v[i].x = corner[i][0];
    v[i].y = corner[i][1];
    v[i].shown[3] = 1;
    v[i].colour[0] = half(r.color.r);
    v[i].colour[1] = half(r.color.g);
    v[i].colour[2] = half(r.color.b);
    v[i].colour1[3] = half(r.color.a);
  }
  // 0x7fff asks for the automatic priority; anything above 32766 draws at 32766.
  const u32 key = r.priority == cPrim::SORT_KEY_COMPUTE ? nPrim::getAutoPriority()
                  : r.priority > cPrim::MAX_SORT_KEY    ? cPrim::MAX_SORT_KEY
                                                        : r.priority;
  return prim->addPacket(v, sizeof v, PRIM_STATE_COVER, PRIM_TYPE_SCREEN_STRIP, s32(key), 4, 0);
}

// The game camera system's portrait flag; without one, the device's upright
// orientation kinds 1 and 3 (the rule its orientation update follows).
bool isPortrait() {
  if (const sAppCamera* camera = sAppCamera::get()) return camera->mPortrait;
  const sMain* main = sMain::get();
  const u32 kind = main ? main->getDeviceOrientation() : 0;
  return kind == 1 || kind == 3;
}

}  // namespace

// ------------------------------------------------------------------ uFader

uFader::uFader(s32 disp) : mDisp(disp) { setDrawMode(1); }

void uFader::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mDisp", this, &mDisp);
  list->addField<KX_PROP_VECTOR4>("mStart", this, &mStart);
  list->addField<KX_PROP_VECTOR4>("mEnd", this, &mEnd);
  list->addField<KX_PROP_F32>("mFrame", this, &mFrame);
  list->addField<KX_PROP_F32>("mFrameMax", this, &mFrameMax);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_VECTOR4>("mValue", this, &mValue);
  uAppUnit::registerProperties(list);
}

// Resets the speed to 1, dropping one set for an earlier fade. With no frames to run, both
// counters become 0, isRunning is false and onFadeEnd runs before start returns, so a caller has
// to prepare whatever onFadeEnd touches beforehand.
void uFader::start(const KxVector4& from, const KxVector4& to, f32 frames) {
  mStart = from;
  mEnd = to;
  mSpeed = 1.0f;
  if (frames > 0.0f) {
    mFrame = 0.0f;
    mFrameMax = frames;
    return;
  }
  mValue = to;
  mFrame = mFrameMax = 0.0f;
  onFadeEnd();
}

void uFader::move() {
  // Without a length the value rests on the end. This also keeps the divisions below from dividing
  // by zero, and the negated test catches a NaN length too.
  if (!(mFrameMax > 0.0f)) {
    mValue = mEnd;
    return;
  }
  // The value comes from the frame count before this frame's step, so it
  // lags one step behind.
  const KxVector4 d = mEnd - mStart;
  // From 0 to 1 over 4 frames, with delta and speed 1, successive moves give 0, 0.25, 0.5, 0.75
  // and then 1.
  mValue = {mStart.x + d.x / mFrameMax * mFrame, mStart.y + d.y / mFrameMax * mFrame,
            mStart.z + d.z / mFrameMax * mFrame, mStart.w + d.w / mFrameMax * mFrame};
  // Taken before the step, so the frame that reaches the end can be told from the later ones,
  // which also find the fade not running; onFadeEnd must not repeat on those.
  const bool wasRunning = isRunning();
  mFrame += getDeltaTime() * mSpeed;
  // Holding mFrame at the maximum keeps it within the upper bound that checkState demands of a
  // saved state.
  if (mFrame > mFrameMax) {
    mFrame = mFrameMax;
    mValue = mEnd;
  }
  if (wasRunning && !isRunning()) onFadeEnd();
}

// Byte offsets: value 0, start 16, end 32, frame count 48, length 52, speed 56, display 60.
void uFader::saveState(u8* out) const {
  writeVector(out, mValue);
  writeVector(out + 16, mStart);
  writeVector(out + 32, mEnd);
  writeF32(out + 48, mFrame);
  writeF32(out + 52, mFrameMax);
  writeF32(out + 56, mSpeed);
  kxWrite32(out + 60, u32(mDisp));
}

bool uFader::checkState(const u8* in) const {
  // Bytes 0 to 59 are fifteen floats; the word at 60 is the integer display, which is compared
  // instead.
  for (u32 i = 0; i < 60; i += 4)
    if (!std::isfinite(kxReadF32(in + i))) return false;
  const f32 frame = kxReadF32(in + 48), frameMax = kxReadF32(in + 52);
  return s32(kxRead32(in + 60)) == mDisp && frame >= 0.0f && frame <= frameMax;
}

// Takes the bytes as they are, so checkState has to come first. Nothing is applied and onFadeEnd
// isn't run: the loaded level reaches its target when the derived class next passes it on.
void uFader::loadState(const u8* in) {
  mValue = readVector(in);
  mStart = readVector(in + 16);
  mEnd = readVector(in + 32);
  mFrame = kxReadF32(in + 48);
  mFrameMax = kxReadF32(in + 52);
  mSpeed = kxReadF32(in + 56);
  mDisp = s32(kxRead32(in + 60));
}

// ------------------------------------------------------------------ uMasterFader

void uMasterFader::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_COLOR>("mColor", this, &uMasterFader::getColor, &uMasterFader::setColor);
  uFader::registerProperties(list);
}

void uMasterFader::setup() {
  uFader::setup();
  // The view is given as a bit: view 3 is 1 << 3.
  setDrawView(8);
}

void uMasterFader::request(const KxColor& color, f32 from, f32 to, f32 frames) {
  if (mDisp == APP_DISP_S) return;
  start(level(from), level(to), frames);
  mColor = color;
}

// Stays true after a fade that ended on a visible level, so a cover that is merely held still
// counts as busy.
bool uMasterFader::isBusy() const { return mDisp != APP_DISP_S && (isRunning() || mValue.x > 0.0f); }

// While a fade runs its target decides: one from 1 to 0 is no cover from its first frame, one from
// 0 to 1 is a cover at once.
bool uMasterFader::isCover() const { return (isRunning() ? mEnd.x : mValue.x) > 0.0f; }

// For a 720 x 1280 scene and a pad of 8, landscape gives 1288 x 728. Portrait gives a width of 728
// and a height of 728 * 3 / 5 = 436, the division dropping the remainder. Without a scene neither
// output is written.
bool uMasterFader::getScreenSize(s32 pad, s32* w, s32* h) {
  const sRender* render = sRender::get();
  const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
  if (!scene) return false;
  // The scene's size is its own, upright.
  const s32 sceneW = scene->getWidth(), sceneH = scene->getHeight();
  if (isPortrait()) {
    *w = sceneW + pad;
    *h = *w * 3 / 5;
  } else {
    // The game picture stands upright on a landscape screen.
    *w = sceneH + pad;
    *h = sceneW + pad;
  }
  return true;
}

bool uMasterFader::getRect(FadeRect* out) const {
  if (mDisp == APP_DISP_S) return false;
  // The product is truncated: a level of 0.5 gives 127, and one below 1/255 draws nothing. The
  // alpha in mColor plays no part.
  const u32 alpha = u32(mValue.x * 255.0f);
  if (alpha == 0 || !getScreenSize(8, &out->w, &out->h)) return false;
  out->color = KxColor(mColor.r, mColor.g, mColor.b, u8(alpha > 255 ? 255 : alpha));
  // The larger value isn't a usable key itself; recordRect brings it down to MAX_SORT_KEY.
  out->priority = mBackPriority ? 256u : 0x7fffffffu;
  return true;
}

void uMasterFader::draw(cDraw* draw) {
  FadeRect r;
  sPrimitive* primitives = sPrimitive::get();
  if (!draw || !primitives || !getRect(&r)) return;
  if (cPrim* prim = primitives->getPrimByType(draw, 2, 0)) recordRect(prim, r);
}

// ------------------------------------------------------------------ uScrnFader

void uScrnFader::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_CLASSREF>("mpImagePlaneFilter", this, &uScrnFader::getFilterObject,
                                      &uScrnFader::setFilterObject, KX_PROP_REFERENCE);
  uFader::registerProperties(list);
}

void uScrnFader::setup() {
  uFader::setup();
  if (sAppFilter* filters = sAppFilter::get()) mpImagePlaneFilter = filters->getImagePlaneFilter(u32(mDisp));
  // The fader takes over its filter's view; without a filter it keeps the one it had.
  if (uImagePlaneFilter* f = getFilter()) setDrawView(f->getDrawView());
}

void uScrnFader::move() {
  uFader::move();
  // Only the alpha follows the level; the other three components stay as request set them.
  if (uImagePlaneFilter* f = getFilter()) f->mColor.w = mValue.x;
}

void uScrnFader::request(const KxColor& color, f32 from, f32 to, f32 frames) {
  if (mDisp == APP_DISP_S) return;
  start(level(from), level(to), frames);
  // If the fade has frames to run, mValue.x is still the level from before this request, and the
  // next move puts in the first new one.
  if (uImagePlaneFilter* f = getFilter())
    f->mColor = KxVector4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, mValue.x);
}

// Components above 1 are capped before the cast because they would not fit a byte; 0.5 becomes
// 127.
KxColor uScrnFader::toColor(const KxVector4& v) {
  auto byte = [](f32 c) -> u8 { return c > 1.0f ? 255 : u8(c * 255.0f); };
  return {byte(v.x), byte(v.y), byte(v.z), byte(v.w)};
}

// After the state come the packed filter colour at 64, opaque black when there is no filter, and
// mKeep at 68, low half first so that one 64-bit read restores it. Bytes 76 to 79 are not written.
void uScrnFader::saveRecord(u8* out) const {
  saveState(out);
  const uImagePlaneFilter* f = getFilter();
  kxWrite32(out + 64, packColor(f ? toColor(f->mColor) : KxColor(0, 0, 0, 255)));
  kxWrite32(out + 68, u32(mKeep));
  kxWrite32(out + 72, u32(mKeep >> 32));
}

void uScrnFader::loadRecord(const u8* in) {
  loadState(in);
  mKeep = kxRead64(in + 68);
  // Restores the filter's whole colour, alpha included, without waiting for the next move.
  if (uImagePlaneFilter* f = getFilter()) {
    const KxColor c = unpackColor(kxRead32(in + 64));
    f->mColor = KxVector4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  }
}

// ------------------------------------------------------------------ uColorEffectFader

void uColorEffectFader::setup() {
  uFader::setup();
  if (sAppFilter* filters = sAppFilter::get()) mpFilter = filters->getColorCorrectFilter(u32(mDisp));
  if (uAppColorCorrectFilter* f = getFilter()) setDrawView(f->getDrawView());
}

void uColorEffectFader::move() {
  uFader::move();
  if (uAppColorCorrectFilter* f = getFilter()) f->setSepiaProgress(mValue.x);
}

void uColorEffectFader::onFadeEnd() {
  // A level above 0 at this point leaves the kind set, so the effect can be held after its fade.
  if (mValue.x <= 0.0f)
    if (uAppColorCorrectFilter* f = getFilter()) f->setType(uAppColorCorrectFilter::PRESET_NONE);
}

void uColorEffectFader::request(u32 kind, f32 from, f32 to, f32 frames) {
  if (mDisp == APP_DISP_S) return;
  // Has to precede start: a request of 0 frames to level 0 runs onFadeEnd inside start, which
  // clears the kind, and setting it afterwards would bring it back.
  if (uAppColorCorrectFilter* f = getFilter()) f->setType(kind);
  start(level(from), level(to), frames);
}

void uColorEffectFader::loadRecord(const u8* in) {
  loadState(in);
  // The filter keeps its kind in the filter system's own block; give it the
  // loaded strength.
  if (uAppColorCorrectFilter* f = getFilter()) f->setSepiaProgress(mValue.x);
}

// ------------------------------------------------------------------ uBgFader

uBgFader::uBgFader(s32 type) : uFader(APP_DISP_M), mType(type) { start(KxVector4::ONE, KxVector4::ONE, 0.0f); }

void uBgFader::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mType", this, &mType);
  // Exposes mValue under a second name. Each move recalculates it, so an edit lasts only until
  // then.
  list->addField<KX_PROP_VECTOR4>("mColor", this, &mValue);
  uFader::registerProperties(list);
}

namespace {
// The live scene's live layout; null while either is missing or dying.
uAppLayout* liveLayout() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  auto* scene = static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0));
  if (!scene || !scene->isAlive()) return nullptr;
  uAppLayout* layout = scene->getLayout();
  return layout && layout->isAlive() ? layout : nullptr;
}
uColorFog* liveFog() {
  uAppLayout* layout = liveLayout();
  return layout ? layout->mpColorFog.get() : nullptr;
}
}  // namespace

// start goes first because isReturn looks at the new mEnd. A target of (1, 1, 1, 1) brings the fog
// back; any other takes it away.
void uBgFader::request(const KxVector4& from, const KxVector4& to, f32 frames) {
  start(from, to, frames);
  if (mType == 0) {
    uColorFog* fog = liveFog();
    if (isReturn()) {
      if (frames <= 0.0f && mSavedDensity >= 0.0f && fog) fog->mDensity = mSavedDensity;
    } else if (liveLayout()) {
      // Saved only when none is held. If a fog of 0.8 has faded to 0.4 when a second request
      // comes, 0.8 must be kept, or the return would end at 0.4.
      if (mSavedDensity < 0.0f) mSavedDensity = fog ? fog->mDensity : -1.0f;
      if (frames <= 0.0f && fog) fog->mDensity = 0.0f;
    }
  }
  apply();
}

void uBgFader::move() {
  uFader::move();
  apply();
}

void uBgFader::apply() {
  if (mType == 1) {
    sAppUnit* units = sAppUnit::get();
    if (!units) return;
    // Repeated on every call, so a GUI that comes into being during a fade picks up the tint at
    // the next move.
    if (units->isExistEventcutGUI()) units->getEventcutGUI()->setColor(mValue);
    if (units->isExistTopViewGUI()) units->getTopViewGUI()->setColor(mValue, 0);
    if (units->isExistTextcutGUI()) units->getTextcutGUI()->setColor(mValue);
    return;
  }
  const bool running = isRunning();
  // Without a saved density the fog is not under this fader's control and is left alone.
  if (!running && mSavedDensity < 0.0f) return;
  f32 density;
  if (running) {
    if (mSavedDensity < 0.0f) return;
    // In a move mFrame has already been stepped, so the fog runs one step ahead of mValue. With
    // 0.8 saved and mFrame at 1 of 4, it is 0.6 on the way out and 0.2 on the return.
    const f32 t = mFrame / mFrameMax;
    density = isReturn() ? mSavedDensity * t : mSavedDensity * (1.0f - t);
  } else if (isReturn()) {
    density = mSavedDensity;
    // Ends the hold on the fog: the restored density is still written below, then later calls
    // return early until a new fade saves one.
    mSavedDensity = -1.0f;
  } else {
    density = 0.0f;
  }
  if (uColorFog* fog = liveFog()) fog->mDensity = density;
}

// Kind at 0, saved density at 4, state at 16; bytes 8 to 15 are not written.
void uBgFader::saveRecord(u8* out) const {
  kxWrite32(out, u32(mType));
  writeF32(out + 4, mSavedDensity);
  saveState(out + 16);
}

bool uBgFader::checkRecord(const u8* in) const {
  return s32(kxRead32(in)) == mType && std::isfinite(kxReadF32(in + 4)) && checkState(in + 16);
}

// The kind isn't read back, since checkRecord accepts only a record of this fader's own kind.
void uBgFader::loadRecord(const u8* in) {
  mSavedDensity = kxReadF32(in + 4);
  loadState(in + 16);
}

// ------------------------------------------------------------------ uBokehFader

uBokehFader::uBokehFader() : uFader(APP_DISP_M) {
  auto* filter = new uBokehFilter;
  filter->setDrawView(1);
  filter->setPriority(0);
  sAppUnit* units = sAppUnit::get();
  // Once added, the filter belongs to the unit line and the fader only refers to it; if it could
  // not be added, it is still ours to delete.
  if (units && units->addUnit(filter, sAppUnit::LINE_FILTER, sAppUnit::MASK_STATIC)) {
    mpBokehFilter = filter;
    setDrawView(filter->getDrawView());
  } else {
    delete filter;
  }
  apply();
}

void uBokehFader::registerProperties(KxPropertyList* list) {
  // The filter is the fader's own for its whole life: read only.
  list->addAccessor<KX_PROP_CLASSREF>("mpBokehFilter", this, &uBokehFader::getFilterObject, nullptr,
                                      KX_PROP_REFERENCE);
  uFader::registerProperties(list);
}

void uBokehFader::setup() { uFader::setup(); }

void uBokehFader::move() {
  uFader::move();
  apply();
}

// The filter serves this fader alone, so it goes too; otherwise it would stay on the filter line
// with nobody driving it.
void uBokehFader::kill() {
  if (uBokehFilter* f = getFilter()) f->kill();
  mpBokehFilter = nullptr;
  uFader::kill();
}

void uBokehFader::request(f32 from, f32 to, f32 frames) {
  start(level(from), level(to), frames);
  // Lets an instant request reach the filter now instead of at the next move.
  apply();
}

void uBokehFader::apply() {
  if (uBokehFilter* f = getFilter()) {
    f->mColor.w = mValue.x;
    // At level 0 the filter is switched off altogether, not just drawn with zero strength.
    f->setDraw(mValue.x > 0.0f);
  }
}

// ------------------------------------------------------------------ colour faders

void uColorFader::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_COLOR>("mTargetColor", this, &mTargetColor);
  list->addEvent32("FadeIn", this, &uColorFader::fadeIn, 30);
  list->addEvent32("FadeOut", this, &uColorFader::fadeOut, 30);
  uFader::registerProperties(list);
}

void uColorFader::request(const KxColor& color, f32 from, f32 to, f32 frames) {
  start(level(from), level(to), frames);
  mTargetColor = color;
}

void uPrimFader::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mDrawPass", this, &mDrawPass);
  list->addField<KX_PROP_U32>("mPriority", this, &mPriority);
  list->addField<KX_PROP_U32>("mDepth", this, &mDepth);
  uColorFader::registerProperties(list);
}

void uPrimFader::setup() {
  uColorFader::setup();
  setDrawView(4);
}

bool uPrimFader::getRect(FadeRect* out) const {
  if (mDisp == APP_DISP_S) return false;
  // The level scales the target colour's own alpha: 0.5 with an alpha of 200 gives 100.
  const u32 alpha = u32(mValue.x * f32(mTargetColor.a));
  if (alpha == 0 || !uMasterFader::getScreenSize(0, &out->w, &out->h)) return false;
  out->color = KxColor(mTargetColor.r, mTargetColor.g, mTargetColor.b, u8(alpha > 255 ? 255 : alpha));
  out->priority = mDepth;
  return true;
}

void uPrimFader::draw(cDraw* draw) {
  FadeRect r;
  sPrimitive* primitives = sPrimitive::get();
  if (!draw || !primitives || !getRect(&r)) return;
  // mPriority goes to the draw and the primitive lookup, whereas the rectangle's sort key is
  // mDepth, set by getRect.
  draw->setPriority(mPriority);
  if (cPrim* prim = primitives->getPrim(draw, u32(mDrawPass), mPriority)) recordRect(prim, r);
}

// Records nothing itself; it uses the draw call to recolour the object. Alpha comes from mValue.w,
// which equals x in fades built with level(), and the target colour's alpha is not used.
void uGUIObjPolygonFader::draw(cDraw* draw) {
  (void)draw;
  if (!mpObject) return;
  const u32 a = u32(mValue.w * 255.0f);
  mpObject->setVertexColor(KxColor(mTargetColor.r, mTargetColor.g, mTargetColor.b, u8(a > 255 ? 255 : a)));
}
