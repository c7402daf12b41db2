#pragma once
// A placed box of message text in a GUI unit's instance tree: the text is
// parsed and laid out by the message analyzer and drawn as glyph quads in
// the GUI system's shared buffers under up to two font-filter passes. The
// text is set by a call or chosen from the layout's message files by
// MessageId and label. cGUIInstText types it out.
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/nGUITextDrawContext.h"
#include "engine/gui/rGUIStyle.h"

class cGUIFontFilter;
class rGUIFont;

class cGUIInstMessage : public cGUIInstNull {
  KX_DECLARE_DTI(cGUIInstMessage)
 public:
  enum : u32 {
    MESSAGE_RELAYOUT = 1u << 16,
    MESSAGE_DRAW_LIST = nGUI::TEXT_FLAG_DRAW_LIST,
    MESSAGE_NO_MAIN_PASS = nGUI::TEXT_FLAG_NO_MAIN_PASS,
  };

  cGUIInstMessage();
  ~cGUIInstMessage() override;
  void registerProperties(KxPropertyList* list) override;

  void releaseDrawData() override;                     // slot 12
  void update(f32 delta) override;                     // slot 13
  void draw(nGUI::Draw* draw) override;                // slot 15
  bool hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) override;  // slot 18
  KxAABB getBounds() const override;                   // slot 20

  virtual void setMessagePage(const char* text, u32 length, u32 page);                                  // slot 26
  virtual void setMessageVariant(const char* text, s32 speakerVariant, s32 listenerVariant, u32 length);  // slot 27
  virtual void clearMessage();                                                                            // slot 28
  virtual void relayout();                                                                                // slot 29
  virtual void invalidateVertices();                                                                      // slot 30
  virtual nGUI::MessageElement* getDrawStart() const { return mpElement; }                               // slot 31
  virtual nGUI::MessageElement* getDrawEnd() const { return nullptr; }                                   // slot 32
  virtual bool isDrawOnePage() const { return false; }                                                    // slot 33
  virtual void fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) { (void)context, (void)user; }
  virtual void drawUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) { (void)context, (void)user; }
  // Billboard 1 or 2: the billboard matrix for the camera; 0: the instance's
  // matrix times the unit's world matrix; other values leave `out` as it was.
  virtual void getBillboardMatrix(KxMatrix* out, const KxMatrix* camera) const;  // slot 36
  using cGUIInstance::getBillboardMatrix;

  void setMessage(const char* text, u32 length) { setMessagePage(text, length, 0xFFFFFFFFu); }
  rGUIFont* getFont(u32 id) const;
  const rGUIStyle::STYLE* getStyle(const char* name) const;
  cGUIFontFilter* getFilter(u32 id) const;
  void selectMessage(const char* label);

  nGUI::MessageElement* getChain() const { return mpElement; }
  f32 getTextWidth() const { return mExtent[0]; }
  f32 getTextHeight() const { return mExtent[1]; }
  const nGUI::MessageSettings& getSettings() const { return mSettings; }
  u32 getMessageFlags() const { return mSettings.flags; }
  const nGUI::TextDrawData& getDrawData() const { return mDrawData; }

  // Properties.
  u32 getBillboard() const { return u32(mSettings.layoutWord >> 20) & 0xf; }
  void setBillboard(u32 v);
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
  virtual cGUIMessageAnalyzer::Owner getAnalyzerOwner() const;
  void setMatrixConstants(nGUI::Draw* draw) const;

  nGUI::MessageElement* mpElement = nullptr;
  f32 mExtent[2] = {0.0f, 0.0f};
  u32 mFontStyleId = 0xFFFFFFFFu;
  KxColor mColor = KxColor(255, 255, 255, 255);
  nGUI::MessageSettings mSettings;
  u32 mMessageId = 0xFFFFFFFFu;
  const char* mpMessageIndex = nullptr;  // in the message file
  u32 mFontFilter[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  nGUI::TextDrawData mDrawData;

 private:
  void setFontFilter(u32 n, u32 id);
  void analyzeText(const char* text, u32 length, s32 page, s32 speakerVariant, s32 listenerVariant);
};
