#include "engine/gui/cGUIObjMessage.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIMessageProperties.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIObjMessage, cGUIObj2D, 0);

cGUIObjMessage::cGUIObjMessage() { mFlags |= FLAG_UPDATE; }

cGUIObjMessage::~cGUIObjMessage() { clearMessage(); }

void cGUIObjMessage::registerProperties(KxPropertyList* list) {
  cGUIObj2D::registerProperties(list);
  using M = cGUIObjMessage;
  list->addAccessor<KX_PROP_U32>("ResolutionAdjust", this, &M::getOwnResolutionAdjust, &M::setOwnResolutionAdjust);
  nGUI::addMessageProperties(list, this);
}

u32 cGUIObjMessage::getResolutionAdjust() const {
  const u32 own = getOwnResolutionAdjust();
  return own ? own : cGUIObj2D::getResolutionAdjust();
}

void cGUIObjMessage::setOwnResolutionAdjust(u32 mode) {
  if ((mode & 0xf) == getOwnResolutionAdjust()) return;
  mSettings.setLayoutBits(20, 0xf, mode);
  mFlags |= FLAG_MATRIX_DIRTY;
}

void cGUIObjMessage::setColor(const KxColor& c) {
  if (c == mColor) return;
  mColor = c;
  invalidateDrawData();
}

void cGUIObjMessage::setAlpha(u8 a) {
  if (a == mColor.a) return;
  mColor.a = a;
  invalidateDrawData();
}

void cGUIObjMessage::setRGB(const KxColor& c) {
  if (c.r == mColor.r && c.g == mColor.g && c.b == mColor.b) return;
  mColor = KxColor(c.r, c.g, c.b, mColor.a);
  invalidateDrawData();
}

void cGUIObjMessage::setSamplerState(u32 v) {
  if ((v & 0xf) == getSamplerState()) return;
  mSettings.setLayoutBits(12, 0xf, v);
  invalidateDrawData();
}

void cGUIObjMessage::setFontSize(const KxSize& size) {
  if (size.width == mSettings.fontSize[0] && size.height == mSettings.fontSize[1]) return;
  mSettings.fontSize[0] = size.width;
  mSettings.fontSize[1] = size.height;
  mSettings.flags |= MESSAGE_RELAYOUT;
}

void cGUIObjMessage::setFontStyleId(u32 id) {
  if (id == mFontStyleId) return;
  mFontStyleId = id;
  if (id == 0 || id == 0xFFFFFFFFu) return;
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  if (const rGUIStyle::STYLE* style = styles ? styles->getStyle(id) : nullptr) setRGB(style->getColor());
}

void cGUIObjMessage::setFontFilter(u32 n, u32 id) {
  if (id == mFontFilter[n]) return;
  mFontFilter[n] = id;
  mDrawData.releaseRanges(nGUI::TextDrawData::PASS_FILTER0 + n);
  mDrawData.releaseList(nGUI::TextDrawData::PASS_FILTER0 + n);
  mSettings.flags = nGUI::filterFlags(mSettings.flags, getFilter(mFontFilter[0]), getFilter(mFontFilter[1]));
}

cGUIFontFilter* cGUIObjMessage::getFilter(u32 id) const { return nGUI::findFontFilter(getResource(), id); }

const rGUIStyle::STYLE* cGUIObjMessage::getStyle(const char* name) const {
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  return styles && name ? styles->getStyleByName(name) : nullptr;
}

void cGUIObjMessage::setMessageId(u32 id) {
  if (id == mMessageId) return;
  mMessageId = id;
  selectMessage("");
}

void cGUIObjMessage::selectMessage(const char* label) {
  const char *name = nullptr, *text = nullptr;
  if (!nGUI::chooseMessage(getResource(), mMessageId, label, mpMessageIndex, &name, &text)) return;
  mpMessageIndex = name;
  if (text)
    setMessagePage(text, u32(std::strlen(text)), 0xFFFFFFFFu);
  else
    clearMessage();
}

void cGUIObjMessage::releaseDrawData() {
  mDrawData.releaseAll();
  mSettings.flags &= ~MESSAGE_DRAW_LIST;
}

void cGUIObjMessage::invalidateDrawData() { mDrawData.markStale(); }

KxAABB cGUIObjMessage::getBounds() const {
  KxVector3 c[4];
  getCorners(c, mSettings.size[0], mSettings.size[1], 1.0f);
  KxAABB b{c[0], c[0]};
  for (u32 i = 1; i < 4; ++i) {
    b.minpos = {std::fmin(b.minpos.x, c[i].x), std::fmin(b.minpos.y, c[i].y), std::fmin(b.minpos.z, c[i].z)};
    b.maxpos = {std::fmax(b.maxpos.x, c[i].x), std::fmax(b.maxpos.y, c[i].y), std::fmax(b.maxpos.z, c[i].z)};
  }
  return b;
}

bool cGUIObjMessage::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  if (w == 0.0f && h == 0.0f) return false;
  if (!is3D()) {
    KxVector3 c[4];
    getCorners(c, w, h, scale);
    return isInsideQuad(c, 4, point);
  }
  if (!ray) return false;
  KxMatrix inv;
  inv.inverse(mWorldMatrix);
  const KxVector3 from = inv.transformCoord(ray->from);
  const KxVector3& d = ray->dir;
  KxVector3 dir(d.x * inv.m[0][0] + d.y * inv.m[1][0] + d.z * inv.m[2][0],
                d.x * inv.m[0][1] + d.y * inv.m[1][1] + d.z * inv.m[2][1],
                d.x * inv.m[0][2] + d.y * inv.m[1][2] + d.z * inv.m[2][2]);
  const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (len > 0.0f) dir = dir * (1.0f / len);
  constexpr f32 kTiny = 1.0f / 8388608.0f;
  if (dir.z > -kTiny && dir.z < kTiny) return false;
  const f32 t = -from.z / dir.z;
  const f32 x = from.x + t * dir.x, y = from.y + t * dir.y;
  KxRectF r = getAnchorRect(w, h);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  const f32 ex = r.right - r.left, ey = r.bottom - r.top;
  const f32 dx = (ex * scale - ex) / 2, dy = (ey * scale - ey) / 2;
  return x >= r.left - dx && x <= r.right + dx && y >= r.top - dy && y <= r.bottom + dy;
}

namespace {
struct Sites {};
void fillUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIObjMessage*>(owner)->fillUserElement(c, u);
}
void drawUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIObjMessage*>(owner)->drawUserElement(c, u);
}
}  // namespace

void cGUIObjMessage::draw(nGUI::Draw* draw) {
  if (!mpChain || !draw) return;
  draw->setBlendState(getBlendState());
  draw->setSamplerState(getSamplerState());
  draw->setTechnique(1);
  if (is3D()) {
    // As 3D polygons and instances: the unit's world matrix here, its view-projection in "fGUIViewProjL".
    const KxMatrix m = mWorldMatrix * draw->getWorldMatrix();
    const f32 info[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    sScene::writeConstants(draw->getDraw(), SHADER_HANDLE_HOLDER<Sites, 0>::get("CBGUIMatrix"),
                           {{SHADER_HANDLE_HOLDER<Sites, 1>::getMember("fGUIMatrix"), &m.m[0][0], 4},
                            {SHADER_HANDLE_HOLDER<Sites, 2>::getMember("fGUIScreenInfo"), info, 1}});
  } else {
    draw->setMatrix(mWorldMatrix);
  }
  nGUI::TextSource s;
  s.owner = this;
  s.settings = &mSettings;
  s.messageFlags = &mSettings.flags;
  s.color = mColor;
  s.filter[0] = getFilter(mFontFilter[0]);
  s.filter[1] = getFilter(mFontFilter[1]);
  s.start = getDrawStart();
  s.end = getDrawEnd();
  s.onePage = isDrawOnePage();
  s.is3D = is3D();
  s.data = &mDrawData;
  s.fillUser = &fillUser;
  s.drawUser = &drawUser;
  nGUI::drawText(draw, s);
}

void cGUIObjMessage::update(f32 delta) {
  (void)delta;
  if (mSettings.flags & MESSAGE_RELAYOUT) {
    relayout();
    mSettings.flags &= ~MESSAGE_RELAYOUT;
  }
}

rGUIFont* cGUIObjMessage::getFont(u32 id) const {
  sGUI* gui = sGUI::get();
  const rGUI* resource = getResource();
  if (!resource || (gui && gui->isUseSystemFont())) return gui ? gui->getFontSlot(id) : nullptr;
  const nGUI::FontInfo* info = resource->getFont(id);
  return info ? kxCast<rGUIFont>(info->mpResource) : nullptr;
}

namespace {
rGUIFont* lookupFont(KxObject* object, u32 id) { return static_cast<cGUIObjMessage*>(object)->getFont(id); }
}  // namespace

cGUIMessageAnalyzer::Owner cGUIObjMessage::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o;
  o.settings = &mSettings;
  o.object = const_cast<cGUIObjMessage*>(this);
  o.unit = getOwner();
  o.fontLookup = &lookupFont;
  // The box's top-left corner from the control point; vertical text starts at its right edge.
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  const KxRectF r = getAnchorRect(w, h);
  o.originX = mSettings.isVertical() ? r.right : r.left;
  // In 3D the rectangle's y runs up, and the text's y (negated when drawn) down.
  o.originY = is3D() ? -r.top : r.top;
  return o;
}

void cGUIObjMessage::analyzeText(const char* text, u32 length, s32 page, s32 speakerVariant, s32 listenerVariant) {
  clearMessage();
  if (!text) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(), cGUIMessageAnalyzer::OWNER_OBJECT, page);
  analyzer.setVariants(speakerVariant, listenerVariant);
  mpChain = analyzer.analyze(text, length);
  mTextWidth = analyzer.getTextWidth();
  mTextHeight = analyzer.getTextHeight();
  setDrawable(true);
}

void cGUIObjMessage::setMessagePage(const char* text, u32 length, u32 page) {
  analyzeText(text, length, page == 0xFFFFFFFFu ? -1 : s32(page & 0x7fffffff), 0, 0);
}

void cGUIObjMessage::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  analyzeText(text, length, -1, speakerVariant, listenerVariant);
}

void cGUIObjMessage::clearMessage() {
  if (mpChain)
    if (sGUI* gui = sGUI::get()) gui->freeElements(&mpChain);
  mpChain = nullptr;
  releaseDrawData();
  mTextWidth = mTextHeight = 0.0f;
  setDrawable(false);
}

void cGUIObjMessage::relayout() {
  if (!mpChain) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(), cGUIMessageAnalyzer::OWNER_OBJECT, -1);
  mpChain = analyzer.relayout(mpChain);
  mTextWidth = analyzer.getTextWidth();
  mTextHeight = analyzer.getTextHeight();
  invalidateDrawData();
}

void cGUIObjMessage::setCharsVisible(bool visible, s32 first, s32 last) {
  // The draw lists count only visible glyphs: a glyph shown later needs room
  // its batch never had, so the lists are built again.
  releaseDrawData();
  s32 n = 0;
  for (nGUI::MessageElement* e = getDrawStart(); e; e = e->next) {
    if (e->getKind() == nGUI::ELEMENT_PAGE && e != getDrawStart()) break;
    if (!e->isGlyph()) continue;
    if (first < last && n >= last) break;
    if (n >= first) {
      if (visible)
        e->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
      else
        e->clearFlag(nGUI::ELEMENT_FLAG_VISIBLE);
    }
    ++n;
  }
}

s32 cGUIObjMessage::countChars() const { return cGUIMessageAnalyzer::countChars(getDrawStart(), getDrawEnd(), true); }
