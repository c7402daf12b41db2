#pragma once
// The alerts of the cloud save synchronisation, by tag, and the button the
// player pressed. The game thread asks for one, then polls until it is no
// longer shown and reads the button (0 the cancel button, 1 and 2 the
// others; 9999 none yet). With a desktop window the alert is a message box on
// the main thread; headless the answer comes from a queue tests fill, else 0
// at once.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class NativeAppCloudStorage {
 public:
  static constexpr s32 NO_BUTTON = 9999;
  static constexpr s32 TAG_CONFLICT = 10;
  static constexpr u32 TAG_COUNT = 12;
  // The current version and the first conflict version.
  static constexpr u32 CONFLICT_VERSIONS = 2;

  struct Row {
    const char* title;
    const char* message;
    const char* cancel;
    const char* other1;
    const char* other2;
  };
  static const Row kRows[TAG_COUNT];

  static NativeAppCloudStorage* getInstance();

  void callAlertView(s32 tag);
  // "Ignore and Cancel" (0), then one button per version (1, 2); labels past
  // the second are not shown.
  void callAlertViewConflict(const std::vector<std::string>& labels);
  void setAlertViewButtonDone(s32 index);
  void resetSelectButtonIndex() { mSelectButtonIndex.store(NO_BUTTON, std::memory_order_release); }
  void resetAlertViewTag() { mAlertViewTag.store(0, std::memory_order_release); }

  s32 getSelectButtonIndex() const { return mSelectButtonIndex.load(std::memory_order_acquire); }
  s32 getAlertViewTag() const { return mAlertViewTag.load(std::memory_order_acquire); }
  bool isViewActive() const { return mIsViewActive.load(std::memory_order_acquire); }

  // A version's label: the device name kept in its header and its save time,
  // "name y-m-d h:m:s" in local time.
  static std::string getFileLabel(const u8* header, u32 length);

  // Headless answers, oldest first; also what the tests read back.
  void pushAnswer(s32 button);
  void clearAnswers();
  struct Shown {
    s32 tag;
    std::string message;
    std::vector<std::string> buttons;
  };
  std::vector<Shown> takeShown();

 private:
  NativeAppCloudStorage() = default;
  void present(s32 tag, const char* title, const char* message, std::vector<std::string> buttons);

  std::atomic<bool> mIsViewActive{false};
  std::atomic<s32> mSelectButtonIndex{0};
  std::atomic<s32> mAlertViewTag{0};

  std::mutex mMutex;
  std::deque<s32> mAnswers;
  std::vector<Shown> mShown;
};
