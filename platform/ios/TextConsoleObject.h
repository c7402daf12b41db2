#pragma once
// The one-line text entry bar laid over the game view: a strip with a text
// field and the buttons "Ok" and "Cancel". The caller shows it with a
// listener; the player types and confirms or cancels; the console hides
// itself, keeps the confirmed text and tells the listener how the entry
// ended.
//
// Headless there is no widget toolkit: the strip's views are small records
// of our own that keep what the console told them (frames, texts, keyboard
// kinds, who holds the keyboard), and an event source (tests, tools) plays
// the player's part by typing into the field and touching the buttons on the
// main thread. No interface-builder files exist on this platform, so a show
// always uses the built-in strip.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct ConsoleRect {
  f64 x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ConsoleRect&) const = default;
};

// A stand-in for one of the strip's widgets.
struct ConsoleWidget {
  std::string title;  // buttons
  std::string text;   // text field and text view
  ConsoleRect frame;
  bool hidden = false;
  bool firstResponder = false;  // holds the keyboard
  s32 keyboardType = 0;         // the platform's keyboard type
  s32 returnKeyType = 0;
  bool secureEntry = false;
  f64 fontSize = 0;
  u32 becomeFirstResponderCalls = 0;
  u32 resignFirstResponderCalls = 0;

  void becomeFirstResponder() {
    ++becomeFirstResponderCalls;
    firstResponder = true;
  }
  void resignFirstResponder() {
    ++resignFirstResponderCalls;
    firstResponder = false;
  }
};

// A strip: an optional text view, a text field and the two buttons.
struct ConsoleView {
  ConsoleWidget* pTextView = nullptr;
  ConsoleWidget* pTextField = nullptr;
  ConsoleWidget* pOkButton = nullptr;
  ConsoleWidget* pCancelButton = nullptr;
  ConsoleRect frame;
  f32 color[4] = {0, 0, 0, 1};
  bool hidden = false;
};

// Told when an entry ends; the first operation after the destructor's two.
class TextConsoleListener {
 public:
  virtual ~TextConsoleListener() = default;
  virtual void textConsoleDidEnd(bool confirmed) = 0;
};

class TextConsoleObject {
 public:
  static constexpr u32 FILE_NAME_MAX = 255;
  static constexpr u32 MESSAGE_MAX = 1023;
  static constexpr s32 RETURN_KEY_DONE = 9;

  // The game view's size in points, portrait-shaped or not: the layout takes
  // its longer and shorter side.
  TextConsoleObject(f64 viewWidth, f64 viewHeight);
  ~TextConsoleObject();
  TextConsoleObject(const TextConsoleObject&) = delete;
  TextConsoleObject& operator=(const TextConsoleObject&) = delete;

  // ---- any thread: the view work is queued for the main thread ----
  void show(TextConsoleListener* listener, const char* xibFileName);
  void hide();
  void setText(const char* text);
  void removeKeyboard();

  // The last confirmed text, UTF-8. Main thread (it changes there).
  const char* getText() const { return pString.c_str(); }
  void clearText() { pString.clear(); }
  bool isOverLength() const { return mbOverLength.load(std::memory_order_acquire); }
  bool busy() const { return mBusy.load(std::memory_order_acquire); }
  bool active() const { return mActive.load(std::memory_order_acquire); }
  s32 getTextLimit() const { return mTextLimit.load(std::memory_order_acquire); }

  // Take effect at the next show or layout.
  void setBackgroundColor(f32 red, f32 green, f32 blue);
  void setConsoleHeight(s32 height) { mConsoleHeight.store(height, std::memory_order_release); }
  void setAutoOpenKeyboard(bool on) { mbTextOpen.store(on, std::memory_order_release); }
  void setAutoFullScreenMode(bool on) { mbAutoFullScreen.store(on, std::memory_order_release); }
  void setKeyboardType(s32 type) { mKeyboardType.store(type, std::memory_order_release); }
  void setReturnKeyType(s32 type) { mReturnKeyType.store(type, std::memory_order_release); }
  void setTextLimit(s32 limit) { mTextLimit.store(limit, std::memory_order_release); }
  s32 getConsoleHeight() const { return mConsoleHeight.load(std::memory_order_acquire); }

  // ---- main thread ----
  // Runs the view work queued by the calls above, in call order.
  void runMainThreadWork();
  void updateLayout();
  // A button touched up inside; any other sender does nothing.
  void clickEvent(const ConsoleWidget* sender);
  // The return key of a text field.
  bool textFieldShouldReturn(const ConsoleWidget* field);
  // The keyboard is about to come up with this final frame (points).
  void keyboardWillShow(const ConsoleRect& keyboard);

  // What the view shows, for the event source and tests.
  const ConsoleView& getBackground() const { return pBackground; }
  const ConsoleView* getCurrentStrip() const { return pBackgroundIB ? pBackgroundIB : &pBackground; }
  ConsoleWidget* getTextField() { return currentStrip()->pTextField; }
  bool isBaseHidden() const { return mBaseHidden; }
  const ConsoleRect& getBaseFrame() const { return mBaseFrame; }
  f64 getBaseCenterX() const { return mBaseCenterX; }
  f64 getBaseCenterY() const { return mBaseCenterY; }
  f64 getBaseRotation() const { return mBaseRotation; }
  const char* getFileName() const { return mFileName.c_str(); }

  // The platform's keyboard type for a keyboard kind (0-5).
  static s32 platformKeyboardType(s32 kind);
  // Length in the platform's text units (UTF-16 code units) of UTF-8 text.
  static u32 textUnits(const std::string& text);

 private:
  enum Work : u8 { WORK_SHOW, WORK_HIDE, WORK_SET_TEXT, WORK_REMOVE_KEYBOARD };

  void post(Work work);
  ConsoleView* currentStrip() { return pBackgroundIB ? pBackgroundIB : &pBackground; }
  void executeShow();
  void executeHide();
  void executeRemoveKeyboard();
  void setTextOnMainThread();
  void checkOverLength(const std::string& text);
  TextConsoleListener* listener();

  // The container over the game view.
  bool mBaseHidden = true;
  ConsoleRect mBaseFrame;
  f64 mBaseCenterX = 0, mBaseCenterY = 0, mBaseRotation = 0;
  f64 mViewWidth, mViewHeight;  // the container's superview, points

  ConsoleView pBackground;
  ConsoleView* pBackgroundIB = nullptr;
  ConsoleWidget mField, mOk, mCancel;

  std::atomic<f32> mBackgroundRed{0.7f}, mBackgroundGreen{0.7f}, mBackgroundBlue{0.7f};
  std::atomic<s32> mConsoleHeight{32};
  std::string pString;
  std::atomic<bool> mbTextOpen{false};
  std::atomic<bool> mbAutoFullScreen{false};
  bool mbDeviceOrientationNotifier = false;
  std::atomic<bool> mbOverLength{false};
  std::atomic<s32> mTextLimit{-1};
  std::atomic<s32> mKeyboardType{0};
  std::atomic<s32> mReturnKeyType{0};
  std::atomic<bool> mBusy{false};
  std::atomic<bool> mActive{false};

  // Written by any thread, read by the main thread's work: under the lock.
  std::mutex mMutex;
  TextConsoleListener* pNotification = nullptr;
  std::string mFileName;
  std::string mSetMessage;
  std::vector<Work> mQueue;
};

namespace native {
// The platform layer's one console: created on the game view when the main
// window is created, released at shutdown; reset forgets it without
// releasing. The main thread's tick runs its queued work.
void createTextConsole();
void releaseTextConsole();
void resetTextConsole();
TextConsoleObject* getTextConsole();
}  // namespace native
