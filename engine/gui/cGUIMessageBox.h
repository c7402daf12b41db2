#pragma once
// What a message object and a message instance both are: a box of message
// text laid out by the message analyzer into an element chain it keeps, and
// drawn as glyph quads in the GUI system's shared buffers under up to two
// font-filter passes. The text is set by a call or chosen from the layout's
// message files by MessageId and label. Base is the tree the box lives in
// (cGUIObj2D for objects, cGUIInstNull for instances); each class adds its
// own placement, matrices and hit test.
#include <type_traits>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/nGUITextDrawContext.h"
#include "engine/gui/rGUIStyle.h"

class cDraw;
class cGUIFontFilter;
class rGUIFont;

template <class Base>
class cGUIMessageBox : public Base {
 public:
  enum : u32 {
    MESSAGE_RELAYOUT = 1u << 16,  // FontSize changed: lay out again at the next update
    MESSAGE_DRAW_LIST = nGUI::TEXT_FLAG_DRAW_LIST,
    MESSAGE_NO_MAIN_PASS = nGUI::TEXT_FLAG_NO_MAIN_PASS,
  };

  cGUIMessageBox() { this->mFlags |= Base::FLAG_UPDATE; }
  ~cGUIMessageBox() override { clearMessage(); }

  void releaseDrawData() override;
  void update(f32 delta) override;

  virtual void setMessagePage(const char* text, u32 length, u32 page);
  virtual void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length);
  virtual void clearMessage();
  virtual void relayout();
  // The laid-out chain is kept; only its vertices are filled again.
  virtual void invalidateVertices() { mDrawData.markStale(); }
  virtual nGUI::MessageElement* getDrawStart() const { return mpChain; }
  virtual nGUI::MessageElement* getDrawEnd() const { return nullptr; }
  virtual bool isDrawOnePage() const { return false; }
  // A visible USER element while the vertices are filled and while drawing.
  virtual void fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) { (void)context, (void)user; }
  virtual void drawUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) { (void)context, (void)user; }

  void setMessage(const char* text, u32 length) { setMessagePage(text, length, 0xFFFFFFFFu); }
  rGUIFont* getFont(u32 id) const;
  const rGUIStyle::STYLE* getStyle(const char* name) const;
  cGUIFontFilter* getFilter(u32 id) const;
  void selectMessage(const char* label);

  nGUI::MessageElement* getChain() const { return mpChain; }
  f32 getTextWidth() const { return mTextWidth; }
  f32 getTextHeight() const { return mTextHeight; }
  const nGUI::MessageSettings& getSettings() const { return mSettings; }
  u32 getMessageFlags() const { return mSettings.flags; }
  const nGUI::TextDrawData& getDrawData() const { return mDrawData; }

  // Properties.
  KxColor getColor() const { return mColor; }
  void setColor(const KxColor& c);
  u8 getAlpha() const { return mColor.a; }
  void setAlpha(u8 a);
  KxColor getRGB() const { return mColor; }
  void setRGB(const KxColor& c);
  u32 getFontStyleId() const { return mFontStyleId; }
  void setFontStyleId(u32 id);
  u32 getBlendState() const { return mSettings.getBlendState(); }
  void setBlendState(u32 v) { mSettings.setBlendState(v); }
  u32 getFontSlot() const { return mSettings.font; }
  void setFontSlot(u32 v) { mSettings.font = v; }
  u32 getFontFilter0() const { return mFontFilter[0]; }
  void setFontFilter0(u32 id) { setFontFilter(0, id); }
  u32 getFontFilter1() const { return mFontFilter[1]; }
  void setFontFilter1(u32 id) { setFontFilter(1, id); }
  u32 getSamplerState() const { return mSettings.getSamplerState(); }
  void setSamplerState(u32 v);
  u32 getAutoWrap() const { return mSettings.getAutoWrap(); }
  void setAutoWrap(u32 v) { mSettings.setAutoWrap(v); }
  bool isAutoScale() const { return mSettings.isAutoScale(); }
  void setAutoScale(bool on) { mSettings.setFlag(nGUI::MessageSettings::FLAG_AUTO_SCALE, on); }
  bool isMonospace() const { return mSettings.isMonospace(); }
  void setMonospace(bool on) { mSettings.setFlag(nGUI::MessageSettings::FLAG_MONOSPACE, on); }
  bool isUseRuby() const { return mSettings.isUseRuby(); }
  void setUseRuby(bool on) { mSettings.setFlag(nGUI::MessageSettings::FLAG_USE_RUBY, on); }
  s32 getLineSpace() const { return mSettings.getLineSpace(); }
  void setLineSpace(s32 v) { mSettings.setLineSpace(v); }
  s32 getLetterSpace() const { return mSettings.getLetterSpace(); }
  void setLetterSpace(s32 v) { mSettings.setLetterSpace(v); }
  u32 getTextDirection() const { return mSettings.direction & 1; }
  void setTextDirection(u32 v) { mSettings.direction = u8(v & 1); }
  u32 getLayout() const { return mSettings.getLayout(); }
  void setLayout(u32 v) { mSettings.setLayout(v); }
  u32 getLetterHAlign() const { return mSettings.getLetterHAlign(); }
  void setLetterHAlign(u32 v) { mSettings.setLetterHAlign(v); }
  u32 getLetterVAlign() const { return mSettings.getLetterVAlign(); }
  void setLetterVAlign(u32 v) { mSettings.setLetterVAlign(v); }
  u32 getIconColorType() const { return mSettings.getIconColorType(); }
  void setIconColorType(u32 v) { mSettings.setIconColorType(v); }
  KxSize getFontSize() const { return KxSize{mSettings.fontSize[0], mSettings.fontSize[1]}; }
  void setFontSize(const KxSize& size);
  KxFloat2 getSize() const { return KxFloat2{{mSettings.size[0], mSettings.size[1]}}; }
  void setSize(const KxFloat2& size) {
    mSettings.size[0] = size.v[0];
    mSettings.size[1] = size.v[1];
  }
  u32 getMessageId() const { return mMessageId; }
  void setMessageId(u32 id);
  const char* getMessageIndexName() const { return mpMessageIndex; }
  void setMessageIndexName(const char* label) { selectMessage(label); }

 protected:
  // What the analyzer is told about this box; each class adds its origin.
  virtual cGUIMessageAnalyzer::Owner getAnalyzerOwner() const;

  // Drawing, around the class's own matrices: the box's draw states first,
  // then the text.
  void setTextStates(nGUI::Draw* draw) const;
  void drawChain(nGUI::Draw* draw);
  // A 3D text's matrix and a zero screen info into "CBGUIMatrix".
  static void writeMatrix(cDraw* d, const KxMatrix& m);
  // Where a ray meets the z = 0 plane of `space`, in that space; false when it
  // runs along the plane.
  static bool rayOnPlane(const KxMatrix& space, const KxRay& ray, f32* x, f32* y);
  static KxAABB boundsOf(const KxVector3 (&corners)[4]);

  nGUI::MessageElement* mpChain = nullptr;
  f32 mTextWidth = 0.0f, mTextHeight = 0.0f;
  KxColor mColor = KxColor(255, 255, 255, 255);
  nGUI::MessageSettings mSettings;
  u32 mFontStyleId = 0xFFFFFFFFu;
  u32 mMessageId = 0xFFFFFFFFu;
  const char* mpMessageIndex = nullptr;  // in the message file
  u32 mFontFilter[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  nGUI::TextDrawData mDrawData;

 private:
  // Objects are drawable only while they hold a text.
  static constexpr bool kObject = std::is_base_of_v<cGUIObject, Base>;

  void setFontFilter(u32 n, u32 id);
  void analyzeText(const char* text, u32 length, s32 page, s32 speakerVariant, s32 listenerVariant);
};

extern template class cGUIMessageBox<cGUIInstNull>;
extern template class cGUIMessageBox<cGUIObj2D>;
