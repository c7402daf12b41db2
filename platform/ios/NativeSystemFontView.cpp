/*
 * Carries view set-up and label styling to the main thread as jobs on the main queue. setUp makes
 * a shared block and posts the job that puts a platform view in it, applyLabel posts a copy of a
 * record to style that view, and release hands the block to a last job that takes the view down.
 * The jobs hold the block and not the View, so a View can go while its jobs still wait.
 * Orientation changes reach the platform views through a locked list of observers. Text bitmaps
 * sit in a linked list that the View owns.
 */
#include "platform/ios/NativeSystemFontView.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/core/KxObject.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMainQueue.h"

namespace {

constexpr const char* kViewIdentifier = "NativeSystemFontView";

// The main view's size in points, portrait-shaped.
void mainViewPoints(f64* width, f64* height) {
  s32 w = 0, h = 0;
  native::getViewSize(&w, &h);
  f64 scale = native::getContentScale();
  // Written as a negated comparison so that a NaN scale also falls back to 1. A view of 640 by 960
  // at scale 2 gives 320 by 480 points.
  if (!(scale > 0.0)) scale = 1.0;
  *width = w / scale;
  *height = h / scale;
}

f32 channel(u8 v) { return f32(v) / 255.0f; }

// The font views observing the orientation change (main thread; locked for
// the views that tests make on other threads). Never destroyed: a view may
// end in work that the main queue still holds at exit.
std::mutex& observerMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<NativeSystemFontView*>& observers() {
  static auto* v = new std::vector<NativeSystemFontView*>;
  return *v;
}
void stopObserving(NativeSystemFontView* view) {
  std::lock_guard<std::mutex> guard(observerMutex());
  // Erasing a view that is not listed does nothing, so the destructor may follow
  // removeFromSuperview.
  std::erase(observers(), view);
}

}  // namespace

NativeSystemFontView::NativeSystemFontView(f64 superWidth, f64 superHeight)
    : mSuperWidth(superWidth), mSuperHeight(superHeight) {
  mInSuperview = true;
  updateOrientation(native::getDeviceOrientation());
  std::lock_guard<std::mutex> guard(observerMutex());
  observers().push_back(this);
}

NativeSystemFontView::~NativeSystemFontView() { stopObserving(this); }

void NativeSystemFontView::removeFromSuperview() {
  mInSuperview = false;
  stopObserving(this);
}

void NativeSystemFontView::postOrientationChange() {
  // The lock is held through the whole walk, so nothing called from rotateNotification may add or
  // remove an observer: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(observerMutex());
  for (NativeSystemFontView* v : observers()) v->rotateNotification();
}

// Sideways orientations swap the sides but keep the centre, so the turned frame covers the
// superview. With a superview of 320 by 480, orientation 3 gives a frame of 480 by 320 centred at
// 160, 240 and turned by pi/2. A value other than 2, 3 or 4 is laid out upright.
void NativeSystemFontView::updateOrientation(s32 o) {
  const f64 a = mSuperWidth, b = mSuperHeight;
  f64 w = a, h = b, turn = 0.0;
  if (o == 2) {
    turn = std::numbers::pi;
  } else if (o == 3) {
    w = b, h = a, turn = std::numbers::pi / 2;
  } else if (o == 4) {
    w = b, h = a, turn = -std::numbers::pi / 2;
  }
  mWidth = f64(native::truncateToS32(w));
  mHeight = f64(native::truncateToS32(h));
  mCenterX = a / 2;
  mCenterY = b / 2;
  mRotation = turn;
}

void NativeSystemFontView::rotateNotification() { updateOrientation(native::getDeviceOrientation()); }

void NativeSystemFontView::styleLabel(const native::systemFont::Label& r) {
  if (r.labelTag == 0) return;
  native::systemFont::LabelStyle& s = mLabels[r.labelTag];
  s.fontSize = f32(r.fontSize);
  s.hidden = r.hidden;
  s.frame[0] = r.left, s.frame[1] = r.top, s.frame[2] = r.width, s.frame[3] = r.height;
  const native::systemFont::Color* colors[2] = {&r.textColor, &r.backColor};
  f32* out[2] = {s.textColor, s.backColor};
  for (int i = 0; i < 2; ++i) {
    out[i][0] = channel(colors[i]->r), out[i][1] = channel(colors[i]->g);
    out[i][2] = channel(colors[i]->b), out[i][3] = channel(colors[i]->a);
  }
  std::memcpy(s.text, r.text, sizeof s.text);
  s.text[sizeof s.text - 1] = '\0';
  switch (r.fitMode) {
    case 0:  // nothing measures text here: the frame stays as given
      s.shrinkToFit = false, s.minimumScale = 0.0f, s.lines = 1;
      break;
    case 1:
      s.shrinkToFit = true, s.minimumScale = 0.1f, s.lines = 0, s.sizedToFit = true;
      break;
    case 2:
      s.shrinkToFit = false, s.minimumScale = 0.0f, s.lines = 1;
      break;
    case 3:
      s.shrinkToFit = true, s.minimumScale = 0.1f, s.lines = 1;
      break;
    default:
      // An unknown mode keeps the fit settings of the previous styling, or the defaults for a new
      // label.
      break;
  }
  ++s.styled;
}

const native::systemFont::LabelStyle* NativeSystemFontView::findLabel(s32 tag) const {
  auto it = mLabels.find(tag);
  return it == mLabels.end() ? nullptr : &it->second;
}

namespace native::systemFont {

View::View() { setUp(this); }

View::~View() { release(this); }

bool View::isReady() const { return mpShared && mpShared->ready.load(std::memory_order_acquire); }

std::shared_ptr<NativeSystemFontView> View::getPlatformView() const { return mpShared ? mpShared->view : nullptr; }

s32 deviceKindFor(s32 deviceType) {
  switch (deviceType) {
    case 1: case 2: case 5: case 6: return 0;
    case 3: case 4: case 7: return 1;
    default: return 2;
  }
}

void setUp(View* view) {
  // A set-up again starts a new platform view; the old one's work still runs.
  if (view->mpShared) release(view);
  view->mpShared = std::make_shared<View::Shared>();
  // The mask clears the top bit, so the tag is never negative. The input is a constant, so every
  // view gets the same tag.
  view->tag = s32(calcCrc32(kViewIdentifier, 0xffffffffu) & 0x7fffffff);
  clearBitmaps(view);
  f64 w = 0, h = 0;
  mainViewPoints(&w, &h);
  view->screenWidth = native::truncateToS32(w);
  view->screenHeight = native::truncateToS32(h);
  view->deviceKind = deviceKindFor(native::getDeviceType());
  postMainQueue([shared = view->mpShared, tag = view->tag, screenWidth = view->screenWidth] {
    f64 sw = 0, sh = 0;
    mainViewPoints(&sw, &sh);
    auto platform = std::make_shared<NativeSystemFontView>(sw, sh);
    platform->mTag = tag;
    platform->mHidden = false;
    platform->mClearBackground = true;
    platform->mUserInteraction = false;
    // The width taken at set-up is divided by the frame width after the turn: 320 points against a
    // sideways frame of 480 give about 0.67. An empty frame leaves the scale at 1.
    if (platform->mWidth > 0) platform->mContentScale = f32(screenWidth / platform->mWidth);
    shared->view = std::move(platform);
    // Stored once the view is in place; the release order pairs with the acquire in isReady, so a
    // thread that sees true also sees the finished view.
    shared->ready.store(true, std::memory_order_release);
  });
}

void release(View* view) {
  if (view->mpShared) {
    // Behind every styling already queued.
    postMainQueue([shared = std::move(view->mpShared)] {
      if (shared->view) shared->view->removeFromSuperview();
      shared->view.reset();
    });
  }
  clearBitmaps(view);
}

void clearBitmaps(View* view) {
  for (Bitmap* b = view->first; b;) {
    // The next pointer is read before the node goes. Pixels come from malloc and nodes from new,
    // so each is freed in its own way.
    Bitmap* next = b->next;
    std::free(b->pixels);
    delete b;
    b = next;
  }
  view->first = view->last = nullptr;
  view->bitmapCount = 0;
}

u32 getBitmapCount(const View* view) { return view->bitmapCount; }

namespace {
const Bitmap* bitmapAt(const View* view, s32 index) {
  // Valid indices run from 0 to bitmapCount - 1, and each lookup walks the list from its head. A
  // null result makes the getters answer 0, which a stored value may be too.
  if (index < 0 || u32(index) >= view->bitmapCount) return nullptr;
  const Bitmap* b = view->first;
  for (s32 i = 0; b && i < index; ++i) b = b->next;
  return b;
}
}  // namespace

s32 getBitmapTag(const View* view, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  return b ? b->tag : 0;
}
s32 getBitmapWidth(const View* view, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  return b ? b->width : 0;
}
s32 getBitmapHeight(const View* view, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  return b ? b->height : 0;
}
s32 getBitmapX(const View* view, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  return b ? b->x : 0;
}
s32 getBitmapY(const View* view, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  return b ? b->y : 0;
}

void copyBitmap(const View* view, void* destination, s32 index) {
  const Bitmap* b = bitmapAt(view, index);
  if (!b || !destination || !b->pixels || b->width <= 0 || b->height <= 0) return;
  // Widening before the product keeps it from overflowing 32 bits. The destination must hold all
  // these bytes, as its size is not passed in.
  std::memcpy(destination, b->pixels, size_t(b->width) * size_t(b->height) * 4);
}

void applyLabel(View* view, const Label* record) {
  if (!view || !record || !view->mpShared) return;
  // The record is copied before the job is posted, so the caller may change or free its own at
  // once.
  postMainQueue([shared = view->mpShared, copy = std::make_shared<Label>(*record)] {
    if (shared->view) shared->view->styleLabel(*copy);
  });
}

void setRect(Label* l, s32 top, s32 left, s32 width, s32 height) {
  l->top = top, l->left = left, l->width = width, l->height = height;
}
void setTextColor(Label* l, Color c) { l->textColor = c; }
void setFontSize(Label* l, s32 size) { l->fontSize = size; }
void setBackColor(Label* l, Color c) { l->backColor = c; }
void setFitMode(Label* l, s32 mode) { l->fitMode = mode; }
void setFlag(Label* l, u8 flag) { l->flag = flag; }
void setHidden(Label* l, bool hidden) { l->hidden = hidden; }

void setText(Label* l, const char* text) { copyText(l->text, text); }

void copyText(char* destination, const char* text) {
  // strnlen looks at no more than 1,024 bytes, and a result of 1,024 means the text must be cut.
  // If a three-byte character fills bytes 1021 to 1023, n steps from 1023 back to 1021 and the
  // whole character is dropped.
  size_t n = text ? strnlen(text, Label::TEXT_SIZE) : 0;
  if (n > Label::TEXT_SIZE - 1) {
    n = Label::TEXT_SIZE - 1;
    // Never end on the first bytes of a character.
    while (n > 0 && (u8(text[n]) & 0xc0) == 0x80) --n;
  }
  if (n) std::memcpy(destination, text, n);
  destination[n] = '\0';
}

Color makeColor(u8 r, u8 g, u8 b, u8 a) { return Color{r, g, b, a}; }

void addBitmapForTest(View* view, s32 tag, s32 width, s32 height, const void* pixels) {
  Bitmap* b = new Bitmap;
  b->tag = tag, b->width = width, b->height = height;
  if (pixels && width > 0 && height > 0) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    b->pixels = static_cast<u8*>(std::malloc(bytes));
    if (b->pixels) std::memcpy(b->pixels, pixels, bytes);
  }
  if (view->last) view->last->next = b; else view->first = b;
  view->last = b;
  ++view->bitmapCount;
}

}  // namespace native::systemFont
