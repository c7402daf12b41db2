// The text console: show and hide through the main thread's work, the
// entry's end by Ok, Cancel and the return key, the length limit, the
// layout arithmetic and the keyboard kinds.
#include "platform/ios/TextConsoleObject.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <thread>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"

namespace {

// Counts the calls besides keeping the last answer, so that a test can tell a second call with the
// same answer from no call at all.
struct RecordingListener : TextConsoleListener {
  void textConsoleDidEnd(bool confirmed) override {
    ++calls;
    last = confirmed;
  }
  int calls = 0;
  bool last = false;
};

class TextConsoleObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delegate is registered process-wide by pointer, so TearDown has to take it out before
    // this fixture and its mDelegate are destroyed.
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mDelegate.setDeviceOrientation(3);
  }
  void TearDown() override { iOSAppDelegate::setFrameworkAppDelegate(nullptr); }

  // Shows the console and runs the main thread's half.
  void showConsole(const char* name = "") {
    // show only queues its work; without the second call the console would stay busy but never
    // become active.
    mConsole.show(&mListener, name);
    mConsole.runMainThreadWork();
  }
  const ConsoleWidget& ok() const { return *mConsole.getBackground().pOkButton; }
  const ConsoleWidget& cancel() const { return *mConsole.getBackground().pCancelButton; }

  iOSAppDelegate mDelegate;
  // The size is that of the upright screen. In orientations 3 and 4 the layout swaps it to 1136 by
  // 640.
  TextConsoleObject mConsole{640, 1136};
  RecordingListener mListener;
};

TEST_F(TextConsoleObjectTest, ShowIsBusyAtOnceAndActiveOnlyAfterTheMainThreadRuns) {
  EXPECT_TRUE(mConsole.isBaseHidden());
  mConsole.show(&mListener, "");
  EXPECT_TRUE(mConsole.busy());
  EXPECT_FALSE(mConsole.active());
  // An empty name is replaced by "Default".
  EXPECT_STREQ(mConsole.getFileName(), "Default");
  mConsole.runMainThreadWork();
  EXPECT_TRUE(mConsole.active());
  EXPECT_FALSE(mConsole.isBaseHidden());
  // No interface-builder file here: the built-in strip shows.
  EXPECT_EQ(mConsole.getCurrentStrip(), &mConsole.getBackground());
  EXPECT_FALSE(mConsole.getBackground().hidden);
}

TEST_F(TextConsoleObjectTest, OkKeepsTheWholeTextAndFlagsOverLengthUntilTheNextHide) {
  mConsole.setTextLimit(8);
  showConsole();
  // Ten characters against a limit of 8: the limit only raises the flag and does not cut the text.
  mConsole.getTextField()->text = "0123456789";
  mConsole.clickEvent(&ok());
  EXPECT_TRUE(mConsole.isOverLength());
  EXPECT_STREQ(mConsole.getText(), "0123456789");
  EXPECT_EQ(mListener.calls, 1);
  EXPECT_TRUE(mListener.last);
  // The click already runs on the main thread, so the console is closed at once, without another
  // runMainThreadWork.
  EXPECT_FALSE(mConsole.busy());
  EXPECT_FALSE(mConsole.active());
  EXPECT_TRUE(mConsole.isBaseHidden());
  mConsole.hide();
  mConsole.runMainThreadWork();
  EXPECT_FALSE(mConsole.isOverLength());
  EXPECT_EQ(mListener.calls, 1);  // hide tells nobody
}

TEST_F(TextConsoleObjectTest, TheLimitCountsCharactersNotBytes) {
  mConsole.setTextLimit(3);
  showConsole();
  mConsole.getTextField()->text = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";  // three kana, nine bytes
  mConsole.clickEvent(&ok());
  EXPECT_FALSE(mConsole.isOverLength());
  // This character takes four bytes in UTF-8 and a surrogate pair in UTF-16. textUnits thus counts
  // UTF-16 units, neither bytes nor whole characters.
  EXPECT_EQ(TextConsoleObject::textUnits("\xF0\x9F\x98\x80"), 2u);  // outside the basic plane
}

TEST_F(TextConsoleObjectTest, CancelKeepsTheOldTextEmptiesTheFieldAndTellsFalse) {
  showConsole();
  mConsole.getTextField()->text = "first";
  mConsole.clickEvent(&ok());
  showConsole();
  mConsole.getTextField()->text = "second";
  mConsole.clickEvent(&cancel());
  // The text confirmed in the first round survives; what was typed before Cancel is thrown away.
  EXPECT_STREQ(mConsole.getText(), "first");
  EXPECT_EQ(mConsole.getTextField()->text, "");
  EXPECT_EQ(mListener.calls, 2);
  EXPECT_FALSE(mListener.last);
  // Another sender changes nothing.
  ConsoleWidget other;
  other.title = "Other";
  mConsole.clickEvent(&other);
  EXPECT_EQ(mListener.calls, 2);
}

TEST_F(TextConsoleObjectTest, TheReturnKeyConfirms) {
  mConsole.setAutoOpenKeyboard(true);
  showConsole();
  ConsoleWidget* field = mConsole.getTextField();
  // With automatic opening on, the show itself gives the field the keyboard. The return key then
  // has to take it away again as well as confirm.
  EXPECT_TRUE(field->firstResponder);
  field->text = "abc";
  EXPECT_TRUE(mConsole.textFieldShouldReturn(field));
  EXPECT_FALSE(field->firstResponder);
  EXPECT_STREQ(mConsole.getText(), "abc");
  EXPECT_EQ(mListener.calls, 1);
  EXPECT_TRUE(mListener.last);
  mConsole.clearText();
  EXPECT_STREQ(mConsole.getText(), "");
}

TEST_F(TextConsoleObjectTest, SideWaysLayoutOfA1136By640Screen) {
  showConsole();
  EXPECT_EQ(mConsole.getBaseFrame(), (ConsoleRect{0, 0, 1136, 640}));
  EXPECT_DOUBLE_EQ(mConsole.getBaseRotation(), std::numbers::pi / 2);
  // The centre is given in upright screen coordinates, 640 / 2 and 1136 / 2, although the frame
  // above is already the sideways one.
  EXPECT_DOUBLE_EQ(mConsole.getBaseCenterX(), 320);
  EXPECT_DOUBLE_EQ(mConsole.getBaseCenterY(), 568);
  const ConsoleView& strip = mConsole.getBackground();
  EXPECT_EQ(strip.frame, (ConsoleRect{0, 0, 1136, 32}));
  // Gaps of 2 surround everything: 2 + 968 + 2 + 80 + 2 + 80 + 2 = 1136 across, and 2 + 28 + 2 =
  // 32 down. The two buttons have a fixed width and the field takes the rest.
  EXPECT_EQ(strip.pTextField->frame, (ConsoleRect{2, 2, 968, 28}));
  EXPECT_EQ(strip.pOkButton->frame, (ConsoleRect{972, 2, 80, 28}));
  EXPECT_EQ(strip.pCancelButton->frame, (ConsoleRect{1054, 2, 80, 28}));
  EXPECT_DOUBLE_EQ(strip.pTextField->fontSize, 24);
  EXPECT_FLOAT_EQ(strip.color[0], 0.7f);
}

TEST_F(TextConsoleObjectTest, RotationByOrientation) {
  const struct { s32 orientation; f64 width, rotation; } cases[] = {
      {1, 640, 0}, {2, 640, std::numbers::pi}, {3, 1136, std::numbers::pi / 2}, {4, 1136, 3 * std::numbers::pi / 2}};
  for (const auto& c : cases) {
    mDelegate.setDeviceOrientation(c.orientation);
    // The layout reads the orientation from the delegate and needs no show before it.
    mConsole.updateLayout();
    EXPECT_DOUBLE_EQ(mConsole.getBaseFrame().width, c.width) << c.orientation;
    EXPECT_DOUBLE_EQ(mConsole.getBaseRotation(), c.rotation) << c.orientation;
  }
}

TEST_F(TextConsoleObjectTest, KeyboardKindsAndTheirResetOnHide) {
  // Each row gives the console's kind, the platform's keyboard number and whether entry is hidden.
  // Kind 5 uses the same keyboard as kind 0 and differs only in the hidden entry.
  const struct { s32 kind, platform; bool secure; } cases[] = {
      {0, 0, false}, {1, 1, false}, {2, 4, false}, {3, 5, false}, {4, 8, false}, {5, 0, true}};
  for (const auto& c : cases) {
    // Both kinds are set anew in each round and before the show, since the hide at the end of the
    // round puts them back to 0.
    mConsole.setKeyboardType(c.kind);
    mConsole.setReturnKeyType(4);
    showConsole();
    EXPECT_EQ(mConsole.getTextField()->keyboardType, c.platform) << c.kind;
    EXPECT_EQ(mConsole.getTextField()->secureEntry, c.secure) << c.kind;
    EXPECT_EQ(mConsole.getTextField()->returnKeyType, 4);
    mConsole.hide();
    mConsole.runMainThreadWork();
  }
  showConsole();  // hiding reset the kinds
  EXPECT_EQ(mConsole.getTextField()->keyboardType, 0);
  EXPECT_EQ(mConsole.getTextField()->returnKeyType, 0);
}

TEST_F(TextConsoleObjectTest, ShowStopsRotationAndHideRestoresIt) {
  // Notification has to be on beforehand, or the final check could not tell a restored setting
  // from one that was never on.
  mDelegate.activateOrientationNotification(true);
  showConsole();
  EXPECT_FALSE(mDelegate.isOrientationNotification());
  mConsole.hide();
  mConsole.runMainThreadWork();
  EXPECT_TRUE(mDelegate.isOrientationNotification());
}

TEST_F(TextConsoleObjectTest, SetTextKeepsTheFirst1023Characters) {
  showConsole();
  const std::string text(2000, 'x');
  mConsole.setText(text.c_str());
  EXPECT_EQ(mConsole.getTextField()->text, "");  // not before the main thread runs
  mConsole.runMainThreadWork();
  EXPECT_EQ(mConsole.getTextField()->text, std::string(1023, 'x'));
}

TEST_F(TextConsoleObjectTest, RemoveKeyboardAndAutoFullScreen) {
  mConsole.setAutoOpenKeyboard(true);
  showConsole();
  mConsole.removeKeyboard();
  mConsole.runMainThreadWork();
  EXPECT_FALSE(mConsole.getTextField()->firstResponder);
  mConsole.keyboardWillShow({0, 0, 1136, 162});
  EXPECT_EQ(mConsole.getConsoleHeight(), 32);  // off by default
  mConsole.setAutoFullScreenMode(true);
  mConsole.keyboardWillShow({0, 0, 1136, 162});
  // The console fills what the keyboard leaves free: 640 is the height of the sideways base, so
  // 640 - 162 = 478.
  EXPECT_EQ(mConsole.getConsoleHeight(), 640 - 162);
  EXPECT_DOUBLE_EQ(mConsole.getBackground().frame.height, 640 - 162);
}

TEST_F(TextConsoleObjectTest, CallsFromAnotherThreadRunInOrderOnTheMainThread) {
  std::thread other([&] {
    mConsole.show(&mListener, "name");
    mConsole.setText("typed");
  });
  // The thread has ended before the queue is run, so both calls are waiting by then and only their
  // order in the queue can decide the result.
  other.join();
  EXPECT_TRUE(mConsole.busy());
  mConsole.runMainThreadWork();
  EXPECT_TRUE(mConsole.active());
  EXPECT_EQ(mConsole.getTextField()->text, "typed");  // the show emptied it first
}

TEST(TextConsoleNative, CreateReleaseAndReset) {
  native::createTextConsole();
  TextConsoleObject* console = native::getTextConsole();
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->active());
  native::releaseTextConsole();
  EXPECT_EQ(native::getTextConsole(), nullptr);
  native::createTextConsole();
  console = native::getTextConsole();
  native::resetTextConsole();
  EXPECT_EQ(native::getTextConsole(), nullptr);
  // Reset only forgets the console and does not delete it, so the test has to do so. After
  // releaseTextConsole above, no delete is needed.
  delete console;
}

}  // namespace
