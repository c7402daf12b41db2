/*
 * Turns message text into a chain of laid-out elements, keeps that chain, and hands it with the
 * box's settings to the GUI text drawer. Text arrives directly or through selectMessage, goes
 * through the analyzer in analyzeText, and leaves mpChain with its measured width and height.
 * Colour and sampler changes only mark the vertices stale, while a new font size raises a flag
 * that update() answers with a relayout. clearMessage drops the chain and its draw data and runs
 * before each new analysis. The matrix, ray and bounds helpers are for derived classes that place
 * the text themselves.
 */
#include "engine/gui/cGUIMessageBox.h"

#include <cmath>
#include <cstring>

#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

namespace {

// Empty tag type: together with an index it makes each shader handle holder in writeMatrix its own
// template instantiation.
struct Sites {};

// Plain function with the signature the analyzer's callback needs. The downcast is valid only
// because getAnalyzerOwner stores this same box type as the object.
template <class Base>
rGUIFont* lookupFont(KxObject* object, u32 id) {
  return static_cast<cGUIMessageBox<Base>*>(object)->getFont(id);
}
template <class Base>
void fillUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIMessageBox<Base>*>(owner)->fillUserElement(c, u);
}
template <class Base>
void drawUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIMessageBox<Base>*>(owner)->drawUserElement(c, u);
}

}  // namespace

// ------------------------------------------------------------------ properties

template <class Base>
void cGUIMessageBox<Base>::setColor(const KxColor& c) {
  if (c == mColor) return;
  mColor = c;
  invalidateVertices();
}

template <class Base>
void cGUIMessageBox<Base>::setAlpha(u8 a) {
  if (a == mColor.a) return;
  mColor.a = a;
  invalidateVertices();
}

template <class Base>
void cGUIMessageBox<Base>::setRGB(const KxColor& c) {
  // The alpha in c is ignored and the box keeps its own, so a style's colour cannot undo a fade
  // set through setAlpha.
  if (c.r == mColor.r && c.g == mColor.g && c.b == mColor.b) return;
  mColor = KxColor(c.r, c.g, c.b, mColor.a);
  invalidateVertices();
}

template <class Base>
void cGUIMessageBox<Base>::setFontStyleId(u32 id) {
  if (id == mFontStyleId) return;
  mFontStyleId = id;
  // These two ids are stored but look up no style, so the present colour stays. For other ids the
  // style's colour is copied once, here; setting the same id again does not restore it after a
  // later setColor.
  if (id == 0 || id == 0xFFFFFFFFu) return;
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  if (const rGUIStyle::STYLE* style = styles ? styles->getStyle(id) : nullptr) setRGB(style->getColor());
}

template <class Base>
void cGUIMessageBox<Base>::setSamplerState(u32 v) {
  // Only the low four bits count: with state 3 set, 0x13 is no change and returns here.
  if ((v & 0xf) == getSamplerState()) return;
  mSettings.setLayoutBits(12, 0xf, v);
  invalidateVertices();
}

template <class Base>
void cGUIMessageBox<Base>::setFontSize(const KxSize& size) {
  if (size.width == mSettings.fontSize[0] && size.height == mSettings.fontSize[1]) return;
  mSettings.fontSize[0] = size.width;
  mSettings.fontSize[1] = size.height;
  // Glyph positions depend on the font size, so new vertices alone would not do. The flag defers
  // the work to update(), and several size changes before it cost one relayout.
  mSettings.flags |= MESSAGE_RELAYOUT;
}

template <class Base>
void cGUIMessageBox<Base>::setFontFilter(u32 n, u32 id) {
  if (id == mFontFilter[n]) return;
  mFontFilter[n] = id;
  // Whatever pass n holds was made for the previous filter and must go before the next draw. The
  // flags are then worked out from both filters, since they describe the pair and not only the one
  // that changed.
  mDrawData.releaseRanges(nGUI::TextDrawData::PASS_FILTER0 + n);
  mDrawData.releaseList(nGUI::TextDrawData::PASS_FILTER0 + n);
  mSettings.flags = nGUI::filterFlags(mSettings.flags, getFilter(mFontFilter[0]), getFilter(mFontFilter[1]));
}

template <class Base>
void cGUIMessageBox<Base>::setMessageId(u32 id) {
  if (id == mMessageId) return;
  mMessageId = id;
  selectMessage("");
}

template <class Base>
void cGUIMessageBox<Base>::selectMessage(const char* label) {
  const char *name = nullptr, *text = nullptr;
  // When nothing can be chosen, the current text and label both stay. A successful choice without
  // text still takes the new label and empties the box.
  if (!nGUI::chooseMessage(this->getResource(), mMessageId, label, mpMessageIndex, &name, &text)) return;
  mpMessageIndex = name;
  if (text)
    setMessagePage(text, u32(std::strlen(text)), 0xFFFFFFFFu);
  else
    clearMessage();
}

// ------------------------------------------------------------------ look-ups

template <class Base>
rGUIFont* cGUIMessageBox<Base>::getFont(u32 id) const {
  sGUI* gui = sGUI::get();
  const rGUI* resource = this->getResource();
  // The GUI system's font slots serve a box without a layout resource, and every box while the
  // system font is switched on. With neither resource nor GUI system the result is null.
  if (!resource || (gui && gui->isUseSystemFont())) return gui ? gui->getFontSlot(id) : nullptr;
  const nGUI::FontInfo* info = resource->getFont(id);
  return info ? kxCast<rGUIFont>(info->mpResource) : nullptr;
}

template <class Base>
const rGUIStyle::STYLE* cGUIMessageBox<Base>::getStyle(const char* name) const {
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  return styles && name ? styles->getStyleByName(name) : nullptr;
}

template <class Base>
cGUIFontFilter* cGUIMessageBox<Base>::getFilter(u32 id) const {
  return nGUI::findFontFilter(this->getResource(), id);
}

// ------------------------------------------------------------------ text

template <class Base>
cGUIMessageAnalyzer::Owner cGUIMessageBox<Base>::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o;
  o.settings = &mSettings;
  // The analyzer's owner takes a non-const object, though this getter is const.
  o.object = const_cast<cGUIMessageBox*>(this);
  o.unit = this->getOwner();
  o.fontLookup = &lookupFont<Base>;
  return o;
}

template <class Base>
void cGUIMessageBox<Base>::analyzeText(const char* text, u32 length, s32 page, s32 speakerVariant,
                                       s32 listenerVariant) {
  // Clearing comes before the null test, so null text leaves an empty box, and the old chain is
  // given back before mpChain is overwritten.
  clearMessage();
  if (!text) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(),
                               kObject ? cGUIMessageAnalyzer::OWNER_OBJECT : cGUIMessageAnalyzer::OWNER_INSTANCE, page);
  analyzer.setVariants(speakerVariant, listenerVariant);
  mpChain = analyzer.analyze(text, length);
  mTextWidth = analyzer.getTextWidth();
  mTextHeight = analyzer.getTextHeight();
  if constexpr (kObject) this->setDrawable(true);
}

template <class Base>
void cGUIMessageBox<Base>::setMessagePage(const char* text, u32 length, u32 page) {
  // 0xFFFFFFFF becomes -1, the value also used when no page is asked for. Otherwise the top bit is
  // dropped, so a page never turns negative: 0x80000002 gives page 2.
  analyzeText(text, length, page == 0xFFFFFFFFu ? -1 : s32(page & 0x7fffffff), 0, 0);
}

template <class Base>
void cGUIMessageBox<Base>::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant,
                                             u32 length) {
  analyzeText(text, length, -1, speakerVariant, listenerVariant);
}

template <class Base>
void cGUIMessageBox<Base>::clearMessage() {
  // Elements belong to the GUI system and go back through it while it exists; the pointer is reset
  // either way. The destructor also comes here, and there the virtual calls reach this class's
  // versions, not those of a derived class.
  if (mpChain)
    if (sGUI* gui = sGUI::get()) gui->freeElements(&mpChain);
  mpChain = nullptr;
  releaseDrawData();
  mTextWidth = mTextHeight = 0.0f;
  if constexpr (kObject) this->setDrawable(false);
}

template <class Base>
void cGUIMessageBox<Base>::relayout() {
  if (!mpChain) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(),
                               kObject ? cGUIMessageAnalyzer::OWNER_OBJECT : cGUIMessageAnalyzer::OWNER_INSTANCE, -1);
  // Works from the existing elements, so the source text is not needed again. The head of the
  // chain may differ afterwards, which is why the result is stored back.
  mpChain = analyzer.relayout(mpChain);
  mTextWidth = analyzer.getTextWidth();
  mTextHeight = analyzer.getTextHeight();
  invalidateVertices();
}

template <class Base>
void cGUIMessageBox<Base>::releaseDrawData() {
  mDrawData.releaseAll();
  // The flag must not outlive the draw data released above.
  mSettings.flags &= ~MESSAGE_DRAW_LIST;
}

template <class Base>
void cGUIMessageBox<Base>::update(f32 delta) {
  (void)delta;
  if (mSettings.flags & MESSAGE_RELAYOUT) {
    relayout();
    // Cleared even if there was no chain to lay out: the next text is analyzed with the current
    // settings anyway.
    mSettings.flags &= ~MESSAGE_RELAYOUT;
  }
}

// ------------------------------------------------------------------ drawing

template <class Base>
void cGUIMessageBox<Base>::setTextStates(nGUI::Draw* draw) const {
  draw->setBlendState(getBlendState());
  draw->setSamplerState(getSamplerState());
  draw->setTechnique(1);
}

template <class Base>
void cGUIMessageBox<Base>::drawChain(nGUI::Draw* draw) {
  nGUI::TextSource s;
  s.owner = this;
  s.settings = &mSettings;
  s.messageFlags = &mSettings.flags;
  s.color = mColor;
  // Filters are looked up by id on every draw, so no filter pointer is held between draws.
  s.filter[0] = getFilter(mFontFilter[0]);
  s.filter[1] = getFilter(mFontFilter[1]);
  // Both ends come from virtual getters, so a derived class can draw part of the chain. By default
  // it runs from mpChain to null, the whole text.
  s.start = getDrawStart();
  s.end = getDrawEnd();
  s.onePage = isDrawOnePage();
  s.is3D = this->is3D();
  s.data = &mDrawData;
  s.fillUser = &fillUser<Base>;
  s.drawUser = &drawUser<Base>;
  nGUI::drawText(draw, s);
}

template <class Base>
void cGUIMessageBox<Base>::writeMatrix(cDraw* d, const KxMatrix& m) {
  const f32 info[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The last number of each entry counts rows of four floats: 4 for the matrix, 1 for the screen
  // info.
  sScene::writeConstants(d, SHADER_HANDLE_HOLDER<Sites, 0>::get("CBGUIMatrix"),
                         {{SHADER_HANDLE_HOLDER<Sites, 1>::getMember("fGUIMatrix"), &m.m[0][0], 4},
                          {SHADER_HANDLE_HOLDER<Sites, 2>::getMember("fGUIScreenInfo"), info, 1}});
}

// ------------------------------------------------------------------ hits and bounds

template <class Base>
bool cGUIMessageBox<Base>::rayOnPlane(const KxMatrix& space, const KxRay& ray, f32* x, f32* y) {
  KxMatrix inv;
  // In the space's own coordinates the plane is simply z = 0, so the ray is moved there instead of
  // the plane being moved out.
  inv.inverse(space);
  const KxVector3 from = inv.transformCoord(ray.from);
  // The direction turns without the translation.
  const KxVector3& d = ray.dir;
  KxVector3 dir(d.x * inv.m[0][0] + d.y * inv.m[1][0] + d.z * inv.m[2][0],
                d.x * inv.m[0][1] + d.y * inv.m[1][1] + d.z * inv.m[2][1],
                d.x * inv.m[0][2] + d.y * inv.m[1][2] + d.z * inv.m[2][2]);
  const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // Unit length makes the parallel test below independent of the ray's length and the space's
  // scale. A zero direction stays zero and fails that test.
  if (len > 0.0f) dir = dir * (1.0f / len);
  constexpr f32 kTiny = 1.0f / 8388608.0f;
  if (dir.z > -kTiny && dir.z < kTiny) return false;
  // Solves from.z + t * dir.z = 0: from.z = 10 and dir.z = -1 give t = 10. The sign of t is not
  // tested, so a plane behind the ray's start also yields a point.
  const f32 t = -from.z / dir.z;
  *x = from.x + t * dir.x;
  *y = from.y + t * dir.y;
  return true;
}

template <class Base>
KxAABB cGUIMessageBox<Base>::boundsOf(const KxVector3 (&c)[4]) {
  KxAABB box{c[0], c[0]};
  for (u32 i = 1; i < 4; ++i) {
    box.minpos = {std::fmin(box.minpos.x, c[i].x), std::fmin(box.minpos.y, c[i].y), std::fmin(box.minpos.z, c[i].z)};
    box.maxpos = {std::fmax(box.maxpos.x, c[i].x), std::fmax(box.maxpos.y, c[i].y), std::fmax(box.maxpos.z, c[i].z)};
  }
  return box;
}

// The member templates are defined only in this source file, so a further Base needs a line here
// and a matching extern declaration in the header.
template class cGUIMessageBox<cGUIInstNull>;
template class cGUIMessageBox<cGUIObj2D>;
