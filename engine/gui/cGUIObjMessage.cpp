#include "engine/gui/cGUIObjMessage.h"

#include "engine/core/KxPropertyList.h"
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
  list->addAccessor<KX_PROP_COLOR>("Color", this, &M::getColor, &M::setColor);
  list->addAccessor<KX_PROP_U8>("Alpha", this, &M::getAlpha, &M::setAlpha);
  list->addAccessor<KX_PROP_COLOR>("RGB", this, &M::getRGB, &M::setRGB);
  list->addAccessor<KX_PROP_U32>("BlendState", this, &M::getBlendState, &M::setBlendState);
  list->addAccessor<KX_PROP_U32>("Font", this, &M::getFontSlot, &M::setFontSlot);
  list->addAccessor<KX_PROP_U32>("SamplerState", this, &M::getSamplerState, &M::setSamplerState);
  list->addAccessor<KX_PROP_U32>("AutoWrap", this, &M::getAutoWrap, &M::setAutoWrap);
  list->addAccessor<KX_PROP_BOOL>("AutoScale", this, &M::isAutoScale, &M::setAutoScale);
  list->addAccessor<KX_PROP_BOOL>("Monospace", this, &M::isMonospace, &M::setMonospace);
  list->addAccessor<KX_PROP_BOOL>("UseRuby", this, &M::isUseRuby, &M::setUseRuby);
  list->addAccessor<KX_PROP_S32>("LineSpace", this, &M::getLineSpace, &M::setLineSpace);
  list->addAccessor<KX_PROP_S32>("LetterSpace", this, &M::getLetterSpace, &M::setLetterSpace);
  list->addAccessor<KX_PROP_U32>("TextDirection", this, &M::getTextDirection, &M::setTextDirection);
  list->addAccessor<KX_PROP_U32>("Layout", this, &M::getLayout, &M::setLayout);
  list->addAccessor<KX_PROP_U32>("LetterHAlign", this, &M::getLetterHAlign, &M::setLetterHAlign);
  list->addAccessor<KX_PROP_U32>("LetterVAlign", this, &M::getLetterVAlign, &M::setLetterVAlign);
  list->addAccessor<KX_PROP_U32>("IconColorType", this, &M::getIconColorType, &M::setIconColorType);
  list->addAccessor<KX_PROP_SIZE>("FontSize", this, &M::getFontSize, &M::setFontSize);
  list->addAccessor<KX_PROP_FLOAT2>("Size", this, &M::getSize, &M::setSize);
}

u32 cGUIObjMessage::getResolutionAdjust() const {
  const u32 own = getOwnResolutionAdjust();
  return own ? own : cGUIObj2D::getResolutionAdjust();
}

void cGUIObjMessage::setOwnResolutionAdjust(u32 mode) {
  if ((mode & 0xf) == getOwnResolutionAdjust()) return;
  setLayoutBits(20, 0xf, mode);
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
  setLayoutBits(12, 0xf, v);
  invalidateDrawData();
}

void cGUIObjMessage::setFontSize(const KxSize& size) {
  if (size.width == mSettings.fontSize[0] && size.height == mSettings.fontSize[1]) return;
  mSettings.fontSize[0] = size.width;
  mSettings.fontSize[1] = size.height;
  mSettings.flags |= MESSAGE_RELAYOUT;
}

void cGUIObjMessage::releaseDrawData() { mSettings.flags &= ~MESSAGE_DRAW_LIST; }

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
  o.originY = r.top;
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
  invalidateDrawData();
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
