#pragma once
// One text label shown in the platform's system font. Whoever edits a label
// sets its changed mark; the system font pushes it to the platform and
// clears the mark.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cSystemFontLabel : public KxObject {
  KX_DECLARE_DTI(cSystemFontLabel)
 public:
  static constexpr u32 TEXT_SIZE = 1024;  // with the terminator

  // 0 the platform label is sized to its text (one line); 1 the font shrinks
  // to the width on any number of lines; 2 as laid out; 3 the font shrinks to
  // the width on one line. Values above 3 are not passed on.
  u32 getFitMode() const { return mFitMode; }
  void setFitMode(u32 mode) { mFitMode = mode; }
  // 0 the rectangle is in the view's virtual coordinates, 1 in render-scene pixels.
  u32 getCoordinateMode() const { return mCoordinateMode; }
  void setCoordinateMode(u32 mode) { mCoordinateMode = mode; }
  const KxRect& getRect() const { return mRect; }
  void setRect(const KxRect& rect) { mRect = rect; }
  u32 getFontSize() const { return mFontSize; }
  void setFontSize(u32 size) { mFontSize = size; }
  KxColor getTextColor() const { return mTextColor; }
  void setTextColor(KxColor color) { mTextColor = color; }
  KxColor getBackColor() const { return mBackColor; }
  void setBackColor(KxColor color) { mBackColor = color; }
  u8 getFlag() const { return mFlag; }
  void setFlag(u8 flag) { mFlag = flag; }
  bool isChanged() const { return mChanged != 0; }
  void setChanged(bool changed) { mChanged = changed; }
  bool isHidden() const { return mHidden != 0; }
  void setHidden(bool hidden) { mHidden = hidden; }
  const char* getText() const { return mText; }
  // At most 1,023 bytes and the terminator, never ending inside a character.
  void setText(const char* text);

 private:
  u32 mFitMode = 0;
  u32 mCoordinateMode = 0;
  KxRect mRect;
  u32 mFontSize = 10;
  KxColor mTextColor{255, 255, 255, 255};
  KxColor mBackColor;
  u8 mFlag = 0;
  u8 mChanged = 0;
  u8 mHidden = 0;
  char mText[TEXT_SIZE] = {};
};
