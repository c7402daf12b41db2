/*
 * Runs a text-entry strip whose requests may come from one thread while its widgets are touched on
 * another. show, hide, setText and removeKeyboard queue work items, with their arguments stored
 * under a mutex, and runMainThreadWork later carries the items out in order. Input ends through
 * clickEvent or textFieldShouldReturn, which hide the strip, keep or discard the text and then
 * tell the listener. Settings such as the colours, the height and the text limit are atomics, read
 * when they are needed. An atomic pointer holds the current console.
 */
#include "platform/ios/TextConsoleObject.h"

#include <algorithm>
#include <atomic>
#include <numbers>

#include "platform/ios/NativeBridge.h"

TextConsoleObject::TextConsoleObject(f64 viewWidth, f64 viewHeight)
    : mViewWidth(viewWidth), mViewHeight(viewHeight) {
  mField.returnKeyType = RETURN_KEY_DONE;
  mOk.title = "Ok";
  mCancel.title = "Cancel";
  pBackground.pTextField = &mField;
  pBackground.pOkButton = &mOk;
  pBackground.pCancelButton = &mCancel;
  pBackground.color[0] = mBackgroundRed;
  pBackground.color[1] = mBackgroundGreen;
  pBackground.color[2] = mBackgroundBlue;
  mBaseHidden = true;
}

TextConsoleObject::~TextConsoleObject() = default;

void TextConsoleObject::post(Work work) {
  std::lock_guard<std::mutex> lock(mMutex);
  mQueue.push_back(work);
}

TextConsoleListener* TextConsoleObject::listener() {
  std::lock_guard<std::mutex> lock(mMutex);
  return pNotification;
}

void TextConsoleObject::show(TextConsoleListener* notification, const char* xibFileName) {
  // Set on the calling thread, so the console counts as busy before the strip appears; executeHide
  // clears it.
  mBusy.store(true, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    pNotification = notification;
    mFileName.assign(xibFileName && *xibFileName ? xibFileName : "Default");
    if (mFileName.size() > FILE_NAME_MAX) mFileName.resize(FILE_NAME_MAX);
  }
  post(WORK_SHOW);
}

void TextConsoleObject::hide() { post(WORK_HIDE); }

void TextConsoleObject::setText(const char* text) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Only the latest message is stored: two calls before the queue runs put the second text in
    // twice. executeShow clears the field, so a text for a new strip has to be set after show.
    mSetMessage.assign(text ? text : "");
    if (mSetMessage.size() > MESSAGE_MAX) mSetMessage.resize(MESSAGE_MAX);
  }
  post(WORK_SET_TEXT);
}

void TextConsoleObject::removeKeyboard() { post(WORK_REMOVE_KEYBOARD); }

// The new colour reaches the strip at the next updateLayout, not at once.
void TextConsoleObject::setBackgroundColor(f32 red, f32 green, f32 blue) {
  mBackgroundRed.store(red, std::memory_order_release);
  mBackgroundGreen.store(green, std::memory_order_release);
  mBackgroundBlue.store(blue, std::memory_order_release);
}

void TextConsoleObject::runMainThreadWork() {
  std::vector<Work> work;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Taken out in one swap so that the work runs unlocked: setTextOnMainThread locks the same
    // mutex and would deadlock otherwise. Items posted meanwhile wait for the next call.
    work.swap(mQueue);
  }
  for (Work w : work) {
    switch (w) {
      case WORK_SHOW: executeShow(); break;
      case WORK_HIDE: executeHide(); break;
      case WORK_SET_TEXT: setTextOnMainThread(); break;
      case WORK_REMOVE_KEYBOARD: executeRemoveKeyboard(); break;
    }
  }
}

s32 TextConsoleObject::platformKeyboardType(s32 kind) {
  switch (kind) {
    case 1: return 1;  // ASCII capable
    case 2: return 4;  // number pad
    case 3: return 5;  // phone pad
    case 4: return 8;  // decimal pad
    default: return 0;
  }
}

u32 TextConsoleObject::textUnits(const std::string& text) {
  // Every byte that starts a character counts one unit; four-byte sequences
  // stand outside the basic plane and take a surrogate pair.
  u32 units = 0;
  // An "a", a two-byte letter and a four-byte emoji make 7 bytes but 1 + 1 + 2 = 4 units.
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

void TextConsoleObject::executeShow() {
  // No interface-builder strip can be loaded here: the built-in one shows.
  pBackgroundIB = nullptr;
  const s32 kind = mKeyboardType.load(std::memory_order_acquire);
  mField.text.clear();
  mField.keyboardType = platformKeyboardType(kind);
  mField.returnKeyType = mReturnKeyType.load(std::memory_order_acquire);
  // Kind 5 has no keyboard type of its own: it gets the default type 0 with secure entry on.
  mField.secureEntry = kind == 5;
  pBackground.hidden = false;
  if (mbTextOpen.load(std::memory_order_acquire)) mField.becomeFirstResponder();
  updateLayout();
  mBaseHidden = false;
  // The old setting is saved before it is turned off, so that executeHide can put it back.
  mbDeviceOrientationNotifier = native::isOrientationNotification();
  native::setOrientationNotification(false);
  mActive.store(true, std::memory_order_release);
}

// Leaves the text alone, because clickEvent and textFieldShouldReturn read it afterwards. The
// over-length flag and both keyboard settings are reset, so the settings have to be made again for
// the next show.
void TextConsoleObject::executeHide() {
  mBaseHidden = true;
  pBackground.hidden = true;
  if (pBackgroundIB) pBackgroundIB->hidden = true;
  native::setOrientationNotification(mbDeviceOrientationNotifier);
  mbOverLength.store(false, std::memory_order_release);
  mKeyboardType.store(0, std::memory_order_release);
  mReturnKeyType.store(0, std::memory_order_release);
  mBusy.store(false, std::memory_order_release);
  mActive.store(false, std::memory_order_release);
}

void TextConsoleObject::executeRemoveKeyboard() {
  if (ConsoleWidget* field = currentStrip()->pTextField) field->resignFirstResponder();
}

void TextConsoleObject::setTextOnMainThread() {
  std::string message;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    message = mSetMessage;
  }
  ConsoleView* strip = currentStrip();
  if (strip->pTextField) strip->pTextField->text = message;
  if (strip->pTextView) strip->pTextView->text = message;
}

void TextConsoleObject::checkOverLength(const std::string& text) {
  const s32 limit = mTextLimit.load(std::memory_order_acquire);
  // A limit below 1 means none. With a limit of 10, ten units pass and eleven set the flag, which
  // stays set until executeHide clears it.
  if (limit >= 1 && textUnits(text) > u32(limit)) mbOverLength.store(true, std::memory_order_release);
}

void TextConsoleObject::clickEvent(const ConsoleWidget* sender) {
  if (!sender) return;
  ConsoleView* strip = currentStrip();
  bool confirmed;
  if (sender->title == "Ok") {
    // Hiding comes first because it clears the over-length flag; after the check it would wipe the
    // result.
    executeHide();
    for (ConsoleWidget* w : {strip->pTextField, strip->pTextView}) {
      if (!w) continue;
      checkOverLength(w->text);
      pString = w->text;
      w->resignFirstResponder();
    }
    confirmed = true;
  } else if (sender->title == "Cancel") {
    executeHide();
    for (ConsoleWidget* w : {strip->pTextField, strip->pTextView}) {
      if (!w) continue;
      w->resignFirstResponder();
      w->text.clear();
    }
    confirmed = false;
  } else {
    return;
  }
  // Told last, when pString and the flag are final. The mutex is free again here, so the listener
  // may call show or setText.
  if (TextConsoleListener* l = listener()) l->textConsoleDidEnd(confirmed);
}

bool TextConsoleObject::textFieldShouldReturn(const ConsoleWidget*) {
  if (ConsoleWidget* field = currentStrip()->pTextField) {
    field->resignFirstResponder();
    executeHide();
    checkOverLength(field->text);
    pString = field->text;
    if (TextConsoleListener* l = listener()) l->textConsoleDidEnd(true);
  }
  return true;
}

void TextConsoleObject::updateLayout() {
  const s32 o = native::getDeviceOrientation();
  const f64 longer = std::max(mViewWidth, mViewHeight);
  const f64 shorter = std::min(mViewWidth, mViewHeight);
  f64 width, height, rotation = 0;
  if (o == 3 || o == 4) {
    width = longer;
    height = shorter;
    rotation = o == 3 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  } else {
    width = shorter;
    height = longer;
    if (o == 2) rotation = std::numbers::pi;
  }
  mBaseFrame = {0, 0, width, height};
  mBaseCenterX = shorter / 2;
  mBaseCenterY = longer / 2;
  mBaseRotation = rotation;

  const f64 h = mConsoleHeight.load(std::memory_order_acquire);
  pBackground.color[0] = mBackgroundRed.load(std::memory_order_acquire);
  pBackground.color[1] = mBackgroundGreen.load(std::memory_order_acquire);
  pBackground.color[2] = mBackgroundBlue.load(std::memory_order_acquire);
  pBackground.color[3] = 1.0f;
  pBackground.frame = {0, 0, width, h};
  mField.fontSize = h - 8;
  // For a width of 480 the field spans 2 to 314, Ok 316 to 396 and Cancel 398 to 478, which leaves
  // gaps of 2.
  mField.frame = {2, 2, width - 168, h - 4};
  mOk.frame = {width - 164, 2, 80, h - 4};
  mCancel.frame = {width - 82, 2, 80, h - 4};
}

void TextConsoleObject::keyboardWillShow(const ConsoleRect& keyboard) {
  if (!mbAutoFullScreen.load(std::memory_order_acquire)) return;
  // The strip takes the height that the keyboard leaves: an upright view 480 high with a keyboard
  // of 216 gives 264. Sideways, the view's width is the height to share.
  const s32 o = native::getDeviceOrientation();
  // The platform here reports the keyboard frame turned with the interface.
  const f64 height = (o == 3 || o == 4) ? mViewWidth - keyboard.height : mViewHeight - keyboard.height;
  mConsoleHeight.store(s32(height), std::memory_order_release);
  updateLayout();
}

namespace native {

namespace {
std::atomic<TextConsoleObject*> sTextConsole{nullptr};
}

void createTextConsole() {
  s32 width = 0, height = 0;
  getViewSize(&width, &height);
  const f32 scale = getContentScale();
  const f64 s = scale > 0 ? scale : 1.0;
  TextConsoleObject* console = new TextConsoleObject(width / s, height / s);
  // The new console is in place before the old one is deleted, so no reader finds null between
  // them. A pointer to the old one taken from getTextConsole must not be used after this.
  delete sTextConsole.exchange(console, std::memory_order_acq_rel);
}

void releaseTextConsole() { delete sTextConsole.exchange(nullptr, std::memory_order_acq_rel); }

void resetTextConsole() { sTextConsole.store(nullptr, std::memory_order_release); }

TextConsoleObject* getTextConsole() { return sTextConsole.load(std::memory_order_acquire); }

}  // namespace native
