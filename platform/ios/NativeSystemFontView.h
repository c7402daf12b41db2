#pragma once
// The system-font bridge. The engine's system-font view owns one native
// view object; label records are filled on the game thread and styled on
// the main thread. This platform has no text view and no text rasteriser:
// the main thread keeps, per label tag, the style it was last asked to
// apply, and the font view's frame and turn, and draws nothing. No bitmap
// is ever listed outside tests.
#include <atomic>
#include <map>
#include <memory>

#include "engine/core/KxTypes.h"

namespace native::systemFont {

struct Color {
  u8 r = 0, g = 0, b = 0, a = 0;
};

// One label, filled by the engine through the setters below.
struct Label {
  static constexpr u32 TEXT_SIZE = 1024;  // with the terminator
  s32 top = 0, left = 0, width = 0, height = 0;
  Color textColor;
  s32 fontSize = 0;
  Color backColor;
  s32 fitMode = 0;
  u8 flag = 0;  // the engine's; never read here
  bool hidden = false;
  char text[TEXT_SIZE] = {};
  s32 labelTag = 0;  // 0 drives no platform label
};

// What one platform label was last styled with (main thread).
struct LabelStyle {
  f32 fontSize = 0.0f;
  bool hidden = false;
  s32 frame[4] = {};  // x, y, width, height
  f32 textColor[4] = {};
  f32 backColor[4] = {};
  char text[Label::TEXT_SIZE] = {};
  // Set by the fit mode only.
  bool shrinkToFit = false;
  f32 minimumScale = 0.0f;
  s32 lines = 0;  // 0 any number
  bool sizedToFit = false;
  u32 styled = 0;  // how often
};

// A rendered text bitmap (RGBA, width x height x 4 bytes).
struct Bitmap {
  u8* pixels = nullptr;
  s32 width = 0, height = 0, x = 0, y = 0;
  s32 tag = 0;
  Bitmap* next = nullptr;
};

}  // namespace native::systemFont

// The font view laid over the main view, turned to the game orientation.
// Main thread only.
class NativeSystemFontView {
 public:
  // Takes the superview's size (points) and turns to the current orientation.
  // Observes orientation changes until it leaves the superview.
  NativeSystemFontView(f64 superWidth, f64 superHeight);
  ~NativeSystemFontView();
  NativeSystemFontView(const NativeSystemFontView&) = delete;
  NativeSystemFontView& operator=(const NativeSystemFontView&) = delete;
  void updateOrientation(s32 orientation);
  void rotateNotification();
  void removeFromSuperview();
  // The interface turned: every observing font view turns with it.
  static void postOrientationChange();
  // Styles every label of the tag; a tag of 0 styles nothing.
  void styleLabel(const native::systemFont::Label& record);

  const native::systemFont::LabelStyle* findLabel(s32 tag) const;
  u32 getLabelCount() const { return u32(mLabels.size()); }

  s32 mTag = 0;
  bool mHidden = true;
  bool mClearBackground = false;
  bool mUserInteraction = true;
  f32 mContentScale = 1.0f;
  bool mInSuperview = false;
  f64 mSuperWidth, mSuperHeight;
  f64 mWidth = 0, mHeight = 0;     // frame and bounds size
  f64 mCenterX = 0, mCenterY = 0;
  f64 mRotation = 0;              // radians

 private:
  std::map<s32, native::systemFont::LabelStyle> mLabels;
};

namespace native::systemFont {

// The native system-font view object. The engine makes and deletes it on the
// game thread; the work it queues keeps what it needs alive, so the main
// thread never reads a record or an object that the game thread freed.
class View {
 public:
  View();   // set-up
  ~View();  // release
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  s32 tag = 0;
  s32 screenWidth = 0, screenHeight = 0;  // points
  Bitmap* first = nullptr;
  Bitmap* last = nullptr;
  u32 bitmapCount = 0;
  s32 deviceKind = 0;  // 0 phone, 1 tablet, 2 other

  bool isReady() const;
  // Main thread, once ready: the font view (null before and after its life).
  std::shared_ptr<NativeSystemFontView> getPlatformView() const;

  struct Shared {
    std::atomic<bool> ready{false};
    std::shared_ptr<NativeSystemFontView> view;  // main thread only
  };
  std::shared_ptr<Shared> mpShared;
};

// The device kind for a device type of the bridge (1-7).
s32 deviceKindFor(s32 deviceType);

void setUp(View* view);
void release(View* view);
void clearBitmaps(View* view);
u32 getBitmapCount(const View* view);
s32 getBitmapTag(const View* view, s32 index);
s32 getBitmapWidth(const View* view, s32 index);
s32 getBitmapHeight(const View* view, s32 index);
s32 getBitmapX(const View* view, s32 index);
s32 getBitmapY(const View* view, s32 index);
// Copies width x height x 4 bytes; nothing for an index out of range or a
// node without pixels or size.
void copyBitmap(const View* view, void* destination, s32 index);
// Queues the styling of a copy of the record on the main thread.
void applyLabel(View* view, const Label* record);

void setRect(Label* label, s32 top, s32 left, s32 width, s32 height);
void setTextColor(Label* label, Color color);
void setFontSize(Label* label, s32 size);
void setBackColor(Label* label, Color color);
void setFitMode(Label* label, s32 mode);
void setFlag(Label* label, u8 flag);
void setHidden(Label* label, bool hidden);
// At most 1,023 bytes and the terminator, cut before a split UTF-8 character.
void setText(Label* label, const char* text);
// The same copy into any buffer of Label::TEXT_SIZE bytes.
void copyText(char* destination, const char* text);
Color makeColor(u8 r, u8 g, u8 b, u8 a);

// Tests only: lists one node, the pixels copied (null for none).
void addBitmapForTest(View* view, s32 tag, s32 width, s32 height, const void* pixels);

}  // namespace native::systemFont
