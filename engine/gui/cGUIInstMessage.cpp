#include "engine/gui/cGUIInstMessage.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIMessageProperties.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(cGUIInstMessage, cGUIInstNull, 0);

namespace {

struct Sites {};
constexpr f32 kTiny = 1.1920929e-7f;

rGUIFont* lookupFont(KxObject* object, u32 id) { return static_cast<cGUIInstMessage*>(object)->getFont(id); }
void fillUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIInstMessage*>(owner)->fillUserElement(c, u);
}
void drawUser(KxObject* owner, nGUI::TextDrawContext* c, nGUI::MessageElement* u) {
  static_cast<cGUIInstMessage*>(owner)->drawUserElement(c, u);
}

void writeMatrix(cDraw* d, const KxMatrix& m) {
  const f32 info[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  sScene::writeConstants(d, SHADER_HANDLE_HOLDER<Sites, 0>::get("CBGUIMatrix"),
                         {{SHADER_HANDLE_HOLDER<Sites, 1>::getMember("fGUIMatrix"), &m.m[0][0], 4},
                          {SHADER_HANDLE_HOLDER<Sites, 2>::getMember("fGUIScreenInfo"), info, 1}});
}

// A direction through a matrix, without its translation.
KxVector3 turn(const KxMatrix& m, const KxVector3& d) {
  return KxVector3(d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
                   d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                   d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]);
}

}  // namespace

cGUIInstMessage::cGUIInstMessage() { mFlags |= FLAG_UPDATE; }

cGUIInstMessage::~cGUIInstMessage() { clearMessage(); }

void cGUIInstMessage::registerProperties(KxPropertyList* list) {
  // The inherited entries are copied in their order: the scales are kept out
  // of property tables, and "ResolutionAdjust" (which the base registers only
  // with its pass entries) follows "Alignment".
  KxPropertyList base;
  cGUIInstNull::registerProperties(&base);
  for (const KxProperty* p = base.getFirst(); p; p = p->getNewer()) {
    const std::string_view name = p->getName() ? p->getName() : "";
    if (name == "SclX")
      list->addAccessor<KX_PROP_F32>("SclX", this, &cGUIInstNull::getScaleX, &cGUIInstNull::setScaleX,
                                     KX_PROP_NO_TABLE);
    else if (name == "SclY")
      list->addAccessor<KX_PROP_F32>("SclY", this, &cGUIInstNull::getScaleY, &cGUIInstNull::setScaleY,
                                     KX_PROP_NO_TABLE);
    else if (name == "SclZ")
      list->addAccessor<KX_PROP_F32>("SclZ", this, &cGUIInstNull::getScaleZ, &cGUIInstNull::setScaleZ,
                                     KX_PROP_NO_TABLE);
    else if (name != "ResolutionAdjust")
      list->copyProperty(p, list->getNewest());
    if (name == "Alignment")
      list->addAccessor<KX_PROP_U32>("ResolutionAdjust", this, &cGUIInstNull::getResolutionAdjust,
                                     &cGUIInstNull::setResolutionAdjust);
  }
  using M = cGUIInstMessage;
  list->addAccessor<KX_PROP_U32>("Billboard", this, &M::getBillboard, &M::setBillboard);
  nGUI::addMessageProperties(list, this);
}

// ------------------------------------------------------------------ properties

void cGUIInstMessage::setBillboard(u32 v) {
  if ((v & 0xf) == getBillboard()) return;
  mSettings.setLayoutBits(20, 0xf, v);
  mFlags |= FLAG_CHANGED;
}

void cGUIInstMessage::setColor(const KxColor& c) {
  if (c == mColor) return;
  mColor = c;
  invalidateVertices();
}

void cGUIInstMessage::setAlpha(u8 a) {
  if (a == mColor.a) return;
  mColor.a = a;
  invalidateVertices();
}

void cGUIInstMessage::setRGB(const KxColor& c) {
  if (c.r == mColor.r && c.g == mColor.g && c.b == mColor.b) return;
  mColor = KxColor(c.r, c.g, c.b, mColor.a);
  invalidateVertices();
}

void cGUIInstMessage::setFontStyleId(u32 id) {
  if (id == mFontStyleId) return;
  mFontStyleId = id;
  if (id == 0 || id == 0xFFFFFFFFu) return;
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  if (const rGUIStyle::STYLE* style = styles ? styles->getStyle(id) : nullptr) setRGB(style->getColor());
}

void cGUIInstMessage::setSamplerState(u32 v) {
  if ((v & 0xf) == getSamplerState()) return;
  mSettings.setLayoutBits(12, 0xf, v);
  invalidateVertices();
}

void cGUIInstMessage::setFontSize(const KxSize& size) {
  if (size.width == mSettings.fontSize[0] && size.height == mSettings.fontSize[1]) return;
  mSettings.fontSize[0] = size.width;
  mSettings.fontSize[1] = size.height;
  mSettings.flags |= MESSAGE_RELAYOUT;
}

void cGUIInstMessage::setFontFilter(u32 n, u32 id) {
  if (id == mFontFilter[n]) return;
  mFontFilter[n] = id;
  mDrawData.releaseRanges(nGUI::TextDrawData::PASS_FILTER0 + n);
  mDrawData.releaseList(nGUI::TextDrawData::PASS_FILTER0 + n);
  mSettings.flags = nGUI::filterFlags(mSettings.flags, getFilter(mFontFilter[0]), getFilter(mFontFilter[1]));
}

void cGUIInstMessage::setMessageId(u32 id) {
  if (id == mMessageId) return;
  mMessageId = id;
  selectMessage("");
}

void cGUIInstMessage::selectMessage(const char* label) {
  const char *name = nullptr, *text = nullptr;
  if (!nGUI::chooseMessage(getResource(), mMessageId, label, mpMessageIndex, &name, &text)) return;
  mpMessageIndex = name;
  if (text)
    setMessagePage(text, u32(std::strlen(text)), 0xFFFFFFFFu);
  else
    clearMessage();
}

// ------------------------------------------------------------------ look-ups

rGUIFont* cGUIInstMessage::getFont(u32 id) const {
  sGUI* gui = sGUI::get();
  const rGUI* resource = getResource();
  if (!resource || (gui && gui->isUseSystemFont())) return gui ? gui->getFontSlot(id) : nullptr;
  const nGUI::FontInfo* info = resource->getFont(id);
  return info ? kxCast<rGUIFont>(info->mpResource) : nullptr;
}

const rGUIStyle::STYLE* cGUIInstMessage::getStyle(const char* name) const {
  const sGUI* gui = sGUI::get();
  const rGUIStyle* styles = gui ? gui->getStyle() : nullptr;
  return styles && name ? styles->getStyleByName(name) : nullptr;
}

cGUIFontFilter* cGUIInstMessage::getFilter(u32 id) const { return nGUI::findFontFilter(getResource(), id); }

// ------------------------------------------------------------------ text

cGUIMessageAnalyzer::Owner cGUIInstMessage::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o;
  o.settings = &mSettings;
  o.object = const_cast<cGUIInstMessage*>(this);
  o.unit = getOwner();
  o.fontLookup = &lookupFont;
  // An instance's box starts at its origin; vertical text at the box's right edge.
  o.originX = mSettings.isVertical() ? mSettings.size[0] : 0.0f;
  return o;
}

void cGUIInstMessage::analyzeText(const char* text, u32 length, s32 page, s32 speakerVariant, s32 listenerVariant) {
  clearMessage();
  if (!text) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(), cGUIMessageAnalyzer::OWNER_INSTANCE, page);
  analyzer.setVariants(speakerVariant, listenerVariant);
  mpElement = analyzer.analyze(text, length);
  mExtent[0] = analyzer.getTextWidth();
  mExtent[1] = analyzer.getTextHeight();
}

void cGUIInstMessage::setMessagePage(const char* text, u32 length, u32 page) {
  analyzeText(text, length, page == 0xFFFFFFFFu ? -1 : s32(page & 0x7fffffff), 0, 0);
}

void cGUIInstMessage::setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length) {
  analyzeText(text, length, -1, speakerVariant, listenerVariant);
}

void cGUIInstMessage::clearMessage() {
  if (mpElement)
    if (sGUI* gui = sGUI::get()) gui->freeElements(&mpElement);
  mpElement = nullptr;
  releaseDrawData();
  mExtent[0] = mExtent[1] = 0.0f;
}

void cGUIInstMessage::relayout() {
  if (!mpElement) return;
  cGUIMessageAnalyzer analyzer(getAnalyzerOwner(), cGUIMessageAnalyzer::OWNER_INSTANCE, -1);
  mpElement = analyzer.relayout(mpElement);
  mExtent[0] = analyzer.getTextWidth();
  mExtent[1] = analyzer.getTextHeight();
  invalidateVertices();
}

void cGUIInstMessage::invalidateVertices() { mDrawData.markStale(); }

void cGUIInstMessage::releaseDrawData() {
  mDrawData.releaseAll();
  mSettings.flags &= ~MESSAGE_DRAW_LIST;
}

void cGUIInstMessage::update(f32 delta) {
  (void)delta;
  if (mSettings.flags & MESSAGE_RELAYOUT) {
    relayout();
    mSettings.flags &= ~MESSAGE_RELAYOUT;
  }
}

// ------------------------------------------------------------------ drawing

void cGUIInstMessage::getBillboardMatrix(KxMatrix* out, const KxMatrix* camera) const {
  if (!out) return;
  const u32 mode = getBillboard();
  if (mode == 1 || mode == 2) {
    cGUIInstance::getBillboardMatrix(out, mode, camera);
  } else if (mode == 0) {
    *out = mWorldMatrix * (mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY);
  }
}

void cGUIInstMessage::setMatrixConstants(nGUI::Draw* draw) const {
  if (!is3D()) return draw->setMatrix(mWorldMatrix);
  cDraw* d = draw->getDraw();
  const u32 mode = getBillboard();
  if (mode == 1 || mode == 2) {
    if (!d) return;
    KxMatrix camera = d->getViewInverseMatrix();
    camera.m[3][0] = camera.m[3][1] = camera.m[3][2] = 0.0f;
    KxMatrix m = KxMatrix::IDENTITY;
    cGUIInstance::getBillboardMatrix(&m, mode, &camera);
    draw->setWorldMatrix(m);
    writeMatrix(d, m);
  } else if (mode == 0) {
    // As 3D polygons: the unit's world matrix here, its view-projection in "fGUIViewProjL".
    writeMatrix(d, mWorldMatrix * draw->getWorldMatrix());
  }
}

void cGUIInstMessage::draw(nGUI::Draw* draw) {
  cGUIInstNull::draw(draw);
  if (!mpElement || !draw) return;
  draw->setBlendState(getBlendState());
  draw->setSamplerState(getSamplerState());
  draw->setTechnique(1);
  setMatrixConstants(draw);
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

// ------------------------------------------------------------------ hits and bounds

bool cGUIInstMessage::hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) {
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  if (w == 0.0f && h == 0.0f) return false;
  if (!is3D()) {
    const f32 dx = (w * scale - w) / 2, dy = (h * scale - h) / 2;
    const f32 l = -dx, t = -dy, r = w + dx, b = h + dy;
    const KxVector3 c[4] = {mWorldMatrix.transformCoord({l, t, 0.0f}), mWorldMatrix.transformCoord({l, b, 0.0f}),
                            mWorldMatrix.transformCoord({r, b, 0.0f}), mWorldMatrix.transformCoord({r, t, 0.0f})};
    return cGUIObj2D::isInsideQuad(c, 4, point);
  }
  if (!ray) return false;
  const u32 mode = getBillboard();
  KxMatrix space;
  if (mode == 0) {
    space = mWorldMatrix;
  } else if (mode == 1 || mode == 2) {
    space = KxMatrix::IDENTITY;
    cGUIInstance::getBillboardMatrix(&space, mode, camera);
  } else {
    return false;  // no hit for the other billboard kinds
  }
  KxMatrix inv;
  inv.inverse(space);
  const KxVector3 from = inv.transformCoord(ray->from);
  KxVector3 dir = turn(inv, ray->dir);
  const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (len > 0.0f) dir = dir * (1.0f / len);
  if (dir.z > -kTiny && dir.z < kTiny) return false;
  const f32 t = -from.z / dir.z;
  const f32 x = from.x + t * dir.x, y = from.y + t * dir.y;
  const f32 a = (std::fabs(w) * scale - std::fabs(w)) / 2, b = (std::fabs(h) * scale - std::fabs(h)) / 2;
  return x >= std::fmin(0.0f, w) - a && x <= std::fmax(0.0f, w) + a && y >= std::fmin(0.0f, -h) - b &&
         y <= std::fmax(0.0f, -h) + b;
}

KxAABB cGUIInstMessage::getBounds() const {
  const f32 w = mSettings.size[0];
  f32 h = mSettings.size[1];
  KxMatrix m = mWorldMatrix;
  if (is3D()) {
    getBillboardMatrix(&m, nullptr);
    h = -h;
  }
  const KxVector3 c[4] = {m.transformCoord({0, 0, 0}), m.transformCoord({0, h, 0}), m.transformCoord({w, h, 0}),
                          m.transformCoord({w, 0, 0})};
  KxAABB box{c[0], c[0]};
  for (u32 i = 1; i < 4; ++i) {
    box.minpos = {std::fmin(box.minpos.x, c[i].x), std::fmin(box.minpos.y, c[i].y), std::fmin(box.minpos.z, c[i].z)};
    box.maxpos = {std::fmax(box.maxpos.x, c[i].x), std::fmax(box.maxpos.y, c[i].y), std::fmax(box.maxpos.z, c[i].z)};
  }
  return box;
}
