#pragma once
// Turns one UTF-8 text with tags into a chain of message elements and lays
// the chain out in its owner's box. An analyzer lives for one text setter
// call: the owner makes it on its stack, takes the chain and the extent, and
// drops it. Elements come from the GUI system's pool; the analyzer takes them
// 16 at a time, so a pool that cannot serve a refill stops everything and the
// owner gets no text rather than part of one.
#include "engine/core/KxObject.h"
#include "engine/gui/nGUIMessageElement.h"

class rGUIFont;
class sGUI;

namespace nGUI {

// The settings a message object and a message instance share and the
// analyzer reads.
struct MessageSettings {
  enum : u32 {
    FLAG_AUTO_SCALE = 0x1,
    FLAG_MONOSPACE = 0x2,
    FLAG_USE_RUBY = 0x4,
    FLAG_TAGS = 0x8,
  };
  u32 flags = FLAG_TAGS;
  u64 layoutWord = 0x1020C00;
  u8 direction = 0;  // bit 0: vertical text
  s32 fontSize[2] = {16, 16};
  f32 size[2] = {0.0f, 0.0f};
  u32 font = 0;
  f32 typingSpeed = 1.0f;  // frames per character, typed owners only

  u32 getLayout() const { return u32(layoutWord & 0xff); }
  u32 getLetterHAlign() const { return u32(layoutWord >> 8) & 3; }
  u32 getLetterVAlign() const { return u32(layoutWord >> 10) & 3; }
  u32 getAutoWrap() const { return u32(layoutWord >> 18) & 3; }
  s32 getLineSpace() const { return s16(u16(layoutWord >> 32)); }
  s32 getLetterSpace() const { return s16(u16(layoutWord >> 48)); }
  void setLayout(u32 v) { layoutWord = (layoutWord & ~0xffull) | (v & 0xff); }
  void setLetterHAlign(u32 v) { layoutWord = (layoutWord & ~(3ull << 8)) | u64(v & 3) << 8; }
  void setLetterVAlign(u32 v) { layoutWord = (layoutWord & ~(3ull << 10)) | u64(v & 3) << 10; }
  void setAutoWrap(u32 v) { layoutWord = (layoutWord & ~(3ull << 18)) | u64(v & 3) << 18; }
  void setLineSpace(s32 v) { layoutWord = (layoutWord & ~(0xffffull << 32)) | u64(u16(v)) << 32; }
  void setLetterSpace(s32 v) { layoutWord = (layoutWord & ~(0xffffull << 48)) | u64(u16(v)) << 48; }
  bool isAutoScale() const { return flags & FLAG_AUTO_SCALE; }
  bool isMonospace() const { return flags & FLAG_MONOSPACE; }
  bool isUseRuby() const { return flags & FLAG_USE_RUBY; }
  bool isTags() const { return flags & FLAG_TAGS; }
  bool isVertical() const { return direction & 1; }
  // The draw bits of the layout word that the message object and instance share.
  u32 getBlendState() const { return u32(layoutWord >> 24) & 0xff; }
  void setBlendState(u32 v) { setLayoutBits(24, 0xff, v); }
  u32 getSamplerState() const { return u32(layoutWord >> 12) & 0xf; }
  u32 getIconColorType() const { return u32(layoutWord >> 16) & 3; }
  void setIconColorType(u32 v) { setLayoutBits(16, 3, v); }
  void setFlag(u32 bit, bool on) { flags = on ? flags | bit : flags & ~bit; }
  void setLayoutBits(u32 shift, u64 mask, u32 v) { layoutWord = (layoutWord & ~(mask << shift)) | (u64(v) & mask) << shift; }
};

}  // namespace nGUI

class cGUIMessageAnalyzer : public KxObject {
  KX_DECLARE_DTI(cGUIMessageAnalyzer)
 public:
  enum : u32 {
    STATUS_OVER_WIDTH = 0x1,
    STATUS_OVER_HEIGHT = 0x2,
    STATUS_OUT_OF_ELEMENTS = 0x10,
  };
  enum : u32 { OWNER_INSTANCE = 0, OWNER_OBJECT = 1 };
  enum : u32 { MODE_TYPED = 0x1, MODE_PAGE = 0x2, MODE_SWALLOW_LF = 0x4 };
  static constexpr u32 REFILL = 16;
  static constexpr u32 ARGUMENT_SIZE = 256;
  // A tag hook that parses text holding its own tag would recurse for ever.
  static constexpr u32 MAX_PARSE_DEPTH = 4;

  // What the analyzer needs of the object or instance whose text it reads.
  struct Owner {
    const nGUI::MessageSettings* settings = nullptr;
    KxObject* object = nullptr;  // the message object or instance
    KxObject* unit = nullptr;    // its GUI unit, handed to the tag hook
    bool typed = false;          // the owner types its text
    // The owner's font for a font number; without one, the GUI system's font slot.
    rGUIFont* (*fontLookup)(KxObject* object, u32 number) = nullptr;
    // Text-space origin of the box (the object's control point); 0, 0 for an instance.
    f32 originX = 0.0f, originY = 0.0f;
  };

  cGUIMessageAnalyzer(const Owner& owner, u32 ownerKind, s32 page);
  ~cGUIMessageAnalyzer() override;

  virtual void* allocate(u32 size);
  virtual bool analyzeUserTag(u32 tag, const char* argument, bool closing);

  nGUI::MessageElement* analyze(const char* text, u32 byteLength);
  void parse(const char* text, u32 byteLength);
  nGUI::MessageElement* relayout(nGUI::MessageElement* chain);
  nGUI::MessageElement* addElement(u32 kind, u32 flags);
  nGUI::MessageElement* addUserElement(void* userData, f32 width, f32 height);
  void addChar(u32 code, u32 kind);

  static nGUI::MessageElement* findPage(nGUI::MessageElement* chain, s32 n);
  static nGUI::MessageElement* findChar(nGUI::MessageElement* page, s32 n, bool withIcons);
  static s32 countChars(const nGUI::MessageElement* from, const nGUI::MessageElement* to, bool withIcons);

  // The glyph of a code in a font as the layout may use it: a dynamic font's
  // glyph only once it is resident.
  static const rGUIFont::GLYPH* findGlyph(const rGUIFont* font, u32 code);

  u32 getStatus() const { return mStatus; }
  u32 getMode() const { return mMode; }
  f32 getTextWidth() const { return mTextWidth; }
  f32 getTextHeight() const { return mTextHeight; }
  nGUI::MessageElement* getHead() const { return mpHead; }
  void setVariants(s32 speaker, s32 listener) {
    speakerVariant = speaker;
    listenerVariant = listener;
  }

  s32 speakerVariant = 0;
  s32 listenerVariant = 0;

  // The layout passes, run in this order by `layout`.
  void layout();
  void measure();
  void wrapLines();
  void autoScale();
  void placeElements();

  static constexpr u32 tagCode(const char* name) {
    u32 code = 0;
    for (u32 i = 0; i < 4 && name[i]; ++i) code |= u32(u8(name[i])) << (8 * i);
    return code;
  }

 private:
  nGUI::MessageElement* take(u32 kind);
  void append(nGUI::MessageElement* e);
  void push(nGUI::MessageElement** stack, nGUI::MessageElement* entry);
  void pushFont(const rGUIFont* font);
  void popFont();
  void pushSize(u8 useOwnerSize, f32 x, f32 y);
  void popSize();
  void pushSpeed(f32 speed);
  void popSpeed();
  void pushColor(u32 kind, nGUI::MessageElement** stack, u8 r, u8 g, u8 b, u8 a);
  void popColor(u32 kind, nGUI::MessageElement** stack);
  void analyzeTag(u32 tag, const char* argument, bool closing);
  void newPage();
  void addAlignment(u32 kind);
  void addVariant(const char* argument, s32 variant);
  void addIcon(const char* name);
  const rGUIFont* lookupFont(s32 number) const;
  void releaseStack(nGUI::MessageElement** stack);

  // Layout helpers.
  void setScales();
  void lineMetrics(nGUI::MessageElement* line);
  void advance(nGUI::MessageElement* e);
  void endLine();
  bool breakLine(nGUI::MessageElement* line);
  void scaleElements(nGUI::MessageElement* first, nGUI::MessageElement* end, f32 f);
  void measureExtent();
  template <class Direction>
  void placeAlong();
  void placeRuby();
  bool rubyEnabled() const;
  f32 lineLength(const nGUI::MessageElement* line) const;

  sGUI* mpGUI;
  const nGUI::MessageSettings* mpSettings;
  Owner mOwner;
  nGUI::MessageElement* mpTail = nullptr;
  u32 mStatus = 0;
  s32 mPageCounter = 0;
  f32 mTextWidth = 0.0f, mTextHeight = 0.0f;
  u32 mOwnerKind;
  u32 mMode = 0;
  s32 mRequestedPage = 0;
  s32 mLineCount = 0;
  s32 mRubyState = 0;
  f32 mBoxWidth = 0.0f, mBoxHeight = 0.0f;
  f32 mLetterSpacing = 0.0f;
  f32 mRubyExtent = 0.0f;
  bool mMonospace = false;
  u32 mDirection = 0;
  nGUI::MessageElement* mpHead = nullptr;
  nGUI::MessageElement* mpPage = nullptr;
  nGUI::MessageElement* mpLine = nullptr;
  nGUI::MessageElement* mpSpare = nullptr;
  nGUI::MessageElement* mpRubyGroup = nullptr;
  nGUI::MessageElement* mpRubyBase = nullptr;
  nGUI::MessageElement* mpRubyText = nullptr;
  nGUI::MessageElement* mpFontStack = nullptr;
  nGUI::MessageElement* mpSizeStack = nullptr;
  nGUI::MessageElement* mpColorStack = nullptr;
  nGUI::MessageElement* mpRGBStack = nullptr;
  nGUI::MessageElement* mpStyleStack = nullptr;
  nGUI::MessageElement* mpSpeedStack = nullptr;
  // Parse state.
  u32 mParseDepth = 0;
  bool mEmitting = true;
  bool mParseEnded = false;
  // Layout state.
  const rGUIFont* mpFont = nullptr;
  f32 mSizeX = 0.0f, mSizeY = 0.0f;
  bool mHaveSize = false;
  f32 mScaleX = 1.0f, mScaleY = 1.0f;
};
