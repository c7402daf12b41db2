/*
 * Shows the alerts picked by tag and publishes which button was pressed. Each call marks the alert
 * active, hands its texts to present and ends in setAlertViewButtonDone, which stores the button
 * index and clears the active flag. With a host window the answer comes later, from a message box
 * run on the main queue; without one it is there before the call returns, taken from a scripted
 * queue or defaulting to the cancel button. The active flag, tag and index are atomics, while a
 * mutex guards the scripted answers and the record of shown alerts.
 */
#include "platform/ios/NativeAppCloudStorage.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxTime.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSWindow.h"

// Indexed directly by tag, so the order of the rows is part of the interface. A row holds title,
// message, cancel button and two further buttons; a blank further button is not shown.
const NativeAppCloudStorage::Row NativeAppCloudStorage::kRows[TAG_COUNT] = {
    {"initWithTitle", "message", "cancelButton", "otherButtonA", "otherButtonB"},
    {"", "iCloud may be disabled or iCloud Documents & Data is turned off.", "OK", "", ""},
    {"Synchronize Data", "Save data will be synchronized with iCloud while online.", "Cancel", "Send data",
     "Receive data"},
    {"Confirm", "Save data will be sent to iCloud. Continue?", "No", "Yes", ""},
    {"Confirm", "The save data on your device will be overwritten. Continue?", "No", "Yes", ""},
    {"", "Save data has been sent.", "OK", "", ""},
    {"", "Save data has been received.", "OK", "", ""},
    {"", "Failed to send save data.", "OK", "", ""},
    {"", "Save data does not exist.", "OK", "", ""},
    {"", "Failed to receive save data.", "OK", "", ""},
    {"", "Save Data Conflict\r\nPlease choose the save data you want to keep.", "Ignore and Cancel", "", ""},
    {"More Drovin Games",
     " The Ostrova series is just one\nof the many exciting Drovin series\navailable right now!\n\nCheck out our "
     "full lineup on the App Store?",
     "No", "Yes", ""},
};

// The one instance lives until the process ends, which lets a queued alert keep a plain pointer to
// it.
NativeAppCloudStorage* NativeAppCloudStorage::getInstance() {
  static NativeAppCloudStorage instance;
  return &instance;
}

// The old answer is cleared before the alert is marked active, so a caller never takes the
// previous alert's button for this one's.
void NativeAppCloudStorage::callAlertView(s32 tag) {
  mSelectButtonIndex.store(NO_BUTTON, std::memory_order_release);
  mAlertViewTag.store(tag, std::memory_order_release);
  mIsViewActive.store(true, std::memory_order_release);
  if (tag < 0 || u32(tag) >= TAG_COUNT) {
    // No row to show: answered at once, or the caller would wait for ever.
    std::printf("[alert] no alert for tag %d\n", tag);
    setAlertViewButtonDone(0);
    return;
  }
  const Row& row = kRows[tag];
  // A button's place in this list is its answer: cancel is 0. For tag 2, Send data answers 1 and
  // Receive data 2.
  std::vector<std::string> buttons{row.cancel};
  if (*row.other1) buttons.emplace_back(row.other1);
  if (*row.other2) buttons.emplace_back(row.other2);
  present(tag, row.title, row.message, std::move(buttons));
}

// Cancel is answer 0 and labels[i] is answer i + 1; labels beyond CONFLICT_VERSIONS get no button.
void NativeAppCloudStorage::callAlertViewConflict(const std::vector<std::string>& labels) {
  mSelectButtonIndex.store(NO_BUTTON, std::memory_order_release);
  mAlertViewTag.store(TAG_CONFLICT, std::memory_order_release);
  mIsViewActive.store(true, std::memory_order_release);
  std::vector<std::string> buttons{kRows[TAG_CONFLICT].cancel};
  for (size_t i = 0; i < labels.size() && i < CONFLICT_VERSIONS; ++i) buttons.push_back(labels[i]);
  present(TAG_CONFLICT, kRows[TAG_CONFLICT].title, kRows[TAG_CONFLICT].message, std::move(buttons));
}

// The index is stored before the flag is cleared: whoever reads the flag as false with acquire
// order also sees this alert's index. Swapped, a waiter could wake and still read NO_BUTTON.
void NativeAppCloudStorage::setAlertViewButtonDone(s32 index) {
  mSelectButtonIndex.store(index, std::memory_order_release);
  mIsViewActive.store(false, std::memory_order_release);
}

// buttons must hold at least the cancel button, since both paths rely on entry 0.
void NativeAppCloudStorage::present(s32 tag, const char* title, const char* message,
                                    std::vector<std::string> buttons) {
  {
    // The lock covers the record alone and is released before the alert is posted or answered.
    std::lock_guard<std::mutex> lock(mMutex);
    // What was shown is kept for the tests to take; a long run keeps the latest.
    if (mShown.size() >= 64) mShown.erase(mShown.begin());
    mShown.push_back({tag, message, buttons});
  }
  iOSAppDelegate* delegate = iOSAppDelegate::getFrameworkAppDelegate();
  iOSWindow* window = delegate ? delegate->getMainWindow() : nullptr;
  if (window && window->getHost() == iOSWindow::HOST_WINDOW) {
    // The texts are copied into the closure because it may run after this call has returned. The
    // alert stays active until then.
    native::postMainQueue([this, title = std::string(title), message = std::string(message),
                           buttons = std::move(buttons)] {
      std::vector<SDL_MessageBoxButtonData> data(buttons.size());
      for (size_t i = 0; i < buttons.size(); ++i) {
        data[i].buttonid = int(i);
        // SDL gets bare pointers, which stay valid because the closure owns the strings for as
        // long as the box is up.
        data[i].text = buttons[i].c_str();
      }
      // Escape presses button 0, the cancel button.
      data[0].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      SDL_MessageBoxData box{};
      box.flags = SDL_MESSAGEBOX_INFORMATION;
      box.title = title.c_str();
      box.message = message.c_str();
      box.numbuttons = int(data.size());
      box.buttons = data.data();
      int pressed = -1;
      // Blocks the main thread until the box is closed.
      if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // The window is there but the box cannot show (an X server without
        // fonts, say): say why, and answer the cancel button so no caller waits.
        std::fprintf(stderr, "kw2: cannot show the alert \"%s\": %s\n", title.c_str(), SDL_GetError());
        pressed = 0;
      } else if (pressed < 0 || size_t(pressed) >= buttons.size()) {
        pressed = 0;  // closed without a button: the cancel button's answer
      }
      setAlertViewButtonDone(pressed);
    });
    return;
  }
  // No window to show a box in: one scripted answer is used for each alert, oldest first, and with
  // none left the cancel button is taken.
  s32 answer = 0;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mAnswers.empty()) {
      answer = mAnswers.front();
      mAnswers.pop_front();
      scripted = true;
    }
  }
  if (!scripted) std::printf("[alert] %s %s\n", title, message);
  // A scripted answer the alert has no button for counts as cancel: 2 on an alert with two buttons
  // becomes 0.
  if (answer < 0 || size_t(answer) >= buttons.size()) answer = 0;
  setAlertViewButtonDone(answer);
}

// Makes a button label from a save file's header: the name from bytes 96 to 223 and the local time
// of the 64-bit value at byte 16. A null header or fewer than 256 bytes gives an empty label,
// which keeps both reads in range.
std::string NativeAppCloudStorage::getFileLabel(const u8* header, u32 length) {
  if (!header || length < 256) return std::string();
  // One byte more than is copied, so a name that fills all 128 bytes still ends in a zero.
  char name[129] = {};
  std::memcpy(name, header + 96, 128);
  NativeLocalTime t{};
  KxTime::getLocal(KxTime(s64(kxRead64(header + 16))), &t);
  char text[200];
  // Numbers are not padded: hour 9, minute 7 and second 3 print as 9:7:3. snprintf cuts what would
  // not fit.
  std::snprintf(text, sizeof text, "%s %d-%d-%d %d:%d:%d", name, t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// Queues an answer for a later alert shown without a window; alerts in a message box leave the
// queue alone.
void NativeAppCloudStorage::pushAnswer(s32 button) {
  std::lock_guard<std::mutex> lock(mMutex);
  mAnswers.push_back(button);
}

// Also forgets the alerts recorded so far, not just the answers.
void NativeAppCloudStorage::clearAnswers() {
  std::lock_guard<std::mutex> lock(mMutex);
  mAnswers.clear();
  mShown.clear();
}

std::vector<NativeAppCloudStorage::Shown> NativeAppCloudStorage::takeShown() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<Shown> shown;
  // Swapping hands over the whole record and leaves it empty, so each alert is returned once.
  shown.swap(mShown);
  return shown;
}
