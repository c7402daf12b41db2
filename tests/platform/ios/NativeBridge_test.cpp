// The native bridge's own answers: the preferred language from the locale
// settings, localised string tables, the pasteboard's hold, the alert-result
// hook, the processor clock, the bundle version, gesture sets, the view's
// size and scale and the orientation passed on, the host's facts, and the
// native start-up and shut-down.
#include "platform/ios/NativeBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSLocalizedStringTable.h"
#include "platform/ios/iOSView.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

// The locale settings of one case; the test's own are restored afterwards.
class LocaleScope {
 public:
  // Saves all four variables before it changes the first. The texts are copied because the pointer
  // from getenv may not survive a later setenv, and mHad keeps an unset variable apart from one
  // set to an empty text. A null argument unsets its variable.
  LocaleScope(const char* language, const char* all, const char* messages, const char* lang) {
    for (u32 i = 0; i < 4; ++i) {
      const char* v = std::getenv(kNames[i]);
      mSaved[i] = v ? v : "";
      mHad[i] = v != nullptr;
    }
    set(0, language);
    set(1, all);
    set(2, messages);
    set(3, lang);
  }
  // Variables that were not there before are removed again and not left behind empty.
  ~LocaleScope() {
    for (u32 i = 0; i < 4; ++i) set(i, mHad[i] ? mSaved[i].c_str() : nullptr);
  }

 private:
  // Null and the empty text are different cases here: null removes the variable, while "" leaves
  // it set with nothing in it.
  static void set(u32 i, const char* v) {
    if (v)
      setenv(kNames[i], v, 1);
    else
      unsetenv(kNames[i]);
  }
  // The order matches the constructor's arguments and the indices given to set().
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::string mSaved[4];
  bool mHad[4];
};

TEST(NativeBridge, PreferredLanguageIsTheFirstOfTheLocaleSettings) {
  struct Case {
    const char *language, *all, *messages, *lang;
    s32 index;
  };
  // The expected index is 0 for English, 1 Japanese, 2 French, 3 Italian, 4 German, 5 Spanish and
  // 6 for everything else. Region, encoding, modifier and letter case do not matter. For
  // "::es_ES:en" the two empty entries are skipped and es gives 5, although LANG alone would give
  // 2.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "pt_BR.UTF-8", 6},  // Portuguese (Brazil): no table of its own
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", 0},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 1},
      {nullptr, nullptr, nullptr, "fr_CA", 2},
      {nullptr, nullptr, nullptr, "it", 3},
      {nullptr, nullptr, nullptr, "de_DE@euro", 4},
      {nullptr, nullptr, nullptr, "ES_es", 5},
      {nullptr, "it_IT.UTF-8", "de_DE", "es_ES", 3},  // LC_ALL first
      {nullptr, nullptr, "de_DE", "es_ES", 4},         // then LC_MESSAGES
      {"de:fr", nullptr, nullptr, "fr_FR.UTF-8", 4},   // LANGUAGE's first entry
      {"::es_ES:en", nullptr, nullptr, "fr_FR", 5},    // empty entries are passed over
      {"", nullptr, nullptr, "fr_FR", 2},
      {"ja", nullptr, nullptr, "C", 6},  // the C locale ignores LANGUAGE
      {"ja", nullptr, nullptr, "C.UTF-8", 6},
      {"ja", nullptr, nullptr, "POSIX", 6},
      {"ja", nullptr, nullptr, nullptr, 6},
      {nullptr, nullptr, nullptr, nullptr, 6},
      {nullptr, nullptr, nullptr, "frr_DE", 6},  // North Frisian is not French
      {nullptr, nullptr, nullptr, "jav", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LANGUAGE=" << (c.language ? c.language : "-") << " LC_ALL="
                                    << (c.all ? c.all : "-") << " LC_MESSAGES=" << (c.messages ? c.messages : "-")
                                    << " LANG=" << (c.lang ? c.lang : "-"));
    // Lives for one turn of the loop, so each case starts from the test's own settings.
    LocaleScope scope(c.language, c.all, c.messages, c.lang);
    EXPECT_EQ(native::getPreferredLanguage(), c.index);
  }
}

// ---- string tables ----

std::string plist(const std::string& body) {
  // Wraps the body in the frame of a property list. The body goes in as it is, so callers write
  // the escapes themselves; the text ends with a line end, on which the test of cut documents
  // relies.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" +
         body + "</dict>\n</plist>\n";
}

TEST(iOSLocalizedStringTable, ReadsTheTextsOfADictionary) {
  const std::string doc = plist(
      "  <!-- alerts -->\n"
      "  <key>Cancel</key>\n  <string>&#x30AD;&#12515;&#x30f3;&#x30BB;&#x30EB;</string>\n"
      "  <key>Documents &amp; Data</key><string>&lt;1&gt; &quot;2&quot; &apos;3&apos;</string>\n"
      "  <key>Spaces</key><string>  two\n lines  </string>\n"
      "  <key>Empty</key><string/>\n"
      "  <key>Number</key><integer>3</integer>\n"
      "  <key>Flag</key><true/>\n"
      "  <key>List</key><array><string>a</string><dict><key>b</key><string>c</string></dict></array>\n"
      "  <key>Twice</key><string>first</string>\n"
      "  <key>Twice</key><string>second</string>\n"
      "  <key>\xF0\x9F\x98\x80</key><string>&#x1F600;</string>\n");
  iOSLocalizedStringTable t;
  ASSERT_TRUE(t.parse(doc.data(), doc.size()));
  // The references mix decimal with hexadecimal in both letter cases: 12515 is 0x30E3, the second
  // character of the word.
  EXPECT_STREQ(t.find("Cancel"), "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB");
  EXPECT_STREQ(t.find("Documents & Data"), "<1> \"2\" '3'");
  // Blanks and line ends inside a string belong to the text and are not trimmed.
  EXPECT_STREQ(t.find("Spaces"), "  two\n lines  ");
  EXPECT_STREQ(t.find("Empty"), "");
  EXPECT_STREQ(t.find("Twice"), "second") << "a later entry replaces an earlier one";
  EXPECT_STREQ(t.find("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // Values other than strings are skipped whole; the key "b" sits in a dictionary inside the array
  // and must not surface as an entry of the outer one.
  for (const char* skipped : {"Number", "Flag", "List", "b", "Missing"}) EXPECT_EQ(t.find(skipped), nullptr) << skipped;
  // Six keys have a text: Cancel, Documents & Data, Spaces, Empty, Twice counted once, and the
  // emoji.
  EXPECT_EQ(t.getCount(), 6u);

  // The table object is used again: a successful parse replaces the earlier entries, so the count
  // falls from 6 to 0. Neither the XML declaration nor the DOCTYPE is required.
  const std::string empty = "<plist version=\"1.0\"><dict/></plist>";
  ASSERT_TRUE(t.parse(empty.data(), empty.size()));
  EXPECT_EQ(t.getCount(), 0u);
  // A UTF-8 byte order mark in front of the document is passed over.
  const std::string bom = "\xEF\xBB\xBF" + plist("<key>a</key><string>b</string>");
  ASSERT_TRUE(t.parse(bom.data(), bom.size()));
  EXPECT_STREQ(t.find("a"), "b");
}

TEST(iOSLocalizedStringTable, RefusesWhatIsNotAWholeDictionaryOfTexts) {
  const std::string good = plist("<key>Yes</key><string>Oui</string>\n<key>No</key><string>Non</string>\n");
  // Every cut short of the end is refused (the last byte is a line end).
  iOSLocalizedStringTable t;
  // Without its last byte the document is still complete, so the longest cut tried drops two bytes
  // and ends in "</plist".
  for (size_t n = 0; n + 1 < good.size(); ++n) {
    const std::string cut = good.substr(0, n);
    EXPECT_FALSE(t.parse(cut.data(), cut.size())) << "cut at " << n;
    // Many of the cuts come after the first pair was read in full; even then no entry may remain.
    EXPECT_EQ(t.getCount(), 0u);
  }
  // Among these are an entity that XML does not predefine, a lone surrogate, the character 0 and a
  // number above 0x10FFFF, besides tags that are misplaced, mismatched or left open and content
  // after the end.
  const char* const bad[] = {
      "<array><string>a</string></array>",
      "<plist><array/></plist>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>a</string><key>b</key></dict></plist>",
      "<plist><dict><key>a</key><string>x &nbsp; y</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#xD800;</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#0;</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#x110000;</string></dict></plist>",
      "<plist><dict><key>a</key><string>b</key></dict></plist>",
      "<plist><dict><key>a</key><array><string>b</string></dict></plist>",
      "<plist><dict></array></plist>",
      "<plist><dict/></plist><plist><dict/></plist>",
      "<plist><dict/></plist> trailing",
      "<plist><dict/></plist><!-- open",
      "<plist><dict/>",
      "",
  };
  for (const char* doc : bad) {
    EXPECT_FALSE(t.parse(doc, std::strlen(doc))) << doc;
    EXPECT_EQ(t.find("a"), nullptr) << doc;
  }
  // The pointer is tested before the length is believed.
  EXPECT_FALSE(t.parse(nullptr, 10));
}

// Each case runs in a child: the table is loaded once and kept for the process.
class NativeLocalizedString : public ::testing::Test {
 protected:
  // Writes only the English and the Japanese table, so that French is a known language whose table
  // is absent.
  void writeTables() {
    ASSERT_TRUE(mRoot.write("iOSLocalizedString-en.plist",
                            plist("<key>Cancel</key><string>Cancel (en)</string>\n")));
    ASSERT_TRUE(mRoot.write("iOSLocalizedString-ja.plist",
                            plist("<key>Cancel</key><string>&#x30AD;&#x30E3;&#x30F3;&#x30BB;&#x30EB;</string>\n")));
  }
  KxTestFileRoot mRoot;
};

TEST_F(NativeLocalizedString, ComesFromThePreferredLanguagesTable) {
  writeTables();
  struct Case {
    const char* lang;
    const char* cancel;
  };
  // Portuguese has index 6 and gets the English table, whereas French has an index of its own but
  // no file, and so the key comes back.
  for (const Case& c : {Case{"ja_JP.UTF-8", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"},
                        Case{"en_GB.UTF-8", "Cancel (en)"}, Case{"pt_BR.UTF-8", "Cancel (en)"},
                        Case{"fr_FR.UTF-8", "Cancel"}}) {  // no French table: the key itself
    SCOPED_TRACE(c.lang);
    // A child for each language, since the first table loaded would otherwise answer for the
    // following ones too. A key that is not found returns the very pointer passed in, so its
    // storage must live as long as the result is used.
    KX_EXPECT_IN_CHILD({
      LocaleScope scope(nullptr, nullptr, nullptr, c.lang);
      nativeSetResourceRoot(mRoot.path().c_str());
      EXPECT_STREQ(native::getLocalizedString("Cancel"), c.cancel);
      const char* key = "Not in any table";
      EXPECT_EQ(native::getLocalizedString(key), key) << "a missing key comes back unchanged";
      EXPECT_EQ(native::getLocalizedString(nullptr), nullptr);
    });
  }
}

TEST_F(NativeLocalizedString, AMissingOrBrokenTableIsTriedAgainAtTheNextCall) {
  // The steps build on each other in one process: no root, no file, half a file, the whole file
  // and at last an emptied one. Failures must not be remembered, but the first success is. The
  // printed text is static because the output hook is a lambda without captures, which can reach
  // no local variable.
  KX_EXPECT_IN_CHILD({
    LocaleScope scope(nullptr, nullptr, nullptr, "en_US.UTF-8");
    nativeSetResourceRoot(nullptr);
    EXPECT_STREQ(native::getLocalizedString("Cancel"), "Cancel") << "no resource root";
    nativeSetResourceRoot(mRoot.path().c_str());
    static std::string printed;
    nativeSetDebugOutput([](int, const char* text) { printed += text; });
    EXPECT_STREQ(native::getLocalizedString("Cancel"), "Cancel") << "no table";
    nativeSetDebugOutput(nullptr);
    EXPECT_NE(printed.find("iOSLocalizedString-en.plist is missing"), std::string::npos) << printed;
    const std::string whole = plist("<key>Cancel</key><string>Cancel (en)</string>\n");
    ASSERT_TRUE(mRoot.write("iOSLocalizedString-en.plist", whole.substr(0, whole.size() / 2)));
    EXPECT_STREQ(native::getLocalizedString("Cancel"), "Cancel") << "a table cut short";
    ASSERT_TRUE(mRoot.write("iOSLocalizedString-en.plist", whole));
    EXPECT_STREQ(native::getLocalizedString("Cancel"), "Cancel (en)");
    // Once loaded it is kept.
    ASSERT_TRUE(mRoot.write("iOSLocalizedString-en.plist", plist("")));
    EXPECT_STREQ(native::getLocalizedString("Cancel"), "Cancel (en)");
  });
}

// ---- the rest ----

TEST(NativeBridge, ClipboardTakesTextOnlyWhileThePasteboardIsHeld) {
  char text[16];
  // Starts from a released pasteboard, whatever ran earlier in this process.
  native::clipboard::term();
  native::clipboard::setText("before");
  EXPECT_EQ(native::clipboard::getText(text, sizeof text), 0u) << "before the start-up";
  native::clipboard::init();
  native::clipboard::setText("held");
  // The length returned leaves out the terminating zero: "held" gives 4.
  EXPECT_EQ(native::clipboard::getText(text, sizeof text), 4u);
  EXPECT_STREQ(text, "held");
  native::clipboard::term();
  // The text is lost with the hold itself, and setting one afterwards does not bring the
  // pasteboard back.
  EXPECT_EQ(native::clipboard::getText(text, sizeof text), 0u) << "the shut-down forgets it";
  native::clipboard::setText("after");
  EXPECT_EQ(native::clipboard::getText(text, sizeof text), 0u);
}

TEST(NativeBridge, AlertResultsPassThroughTheHook) {
  EXPECT_EQ(native::dispatchAlertResult(2), 2) << "no hook: the code itself";
  // The hook's return value replaces the code, so 2 comes out as 12.
  native::setAlertResultHook([](s32 code) { return code + 10; });
  EXPECT_EQ(native::dispatchAlertResult(2), 12);
  // The hook is shared by the whole process; null restores the plain pass-through for whatever
  // runs next.
  native::setAlertResultHook(nullptr);
  EXPECT_EQ(native::dispatchAlertResult(3), 3);
}

std::string gPrinted;
// Starts at a level the test does not expect, so a call that prints nothing fails.
s32 gPrintLevel = -1;

TEST(NativeBridge, CpuClockIsNotMeasured) {
  // The lambda has no captures and therefore writes to the globals above.
  nativeSetDebugOutput([](int level, const char* text) {
    gPrintLevel = level;
    gPrinted = text;
  });
  EXPECT_EQ(native::getCpuClock(), 0);
  // Taken off before the checks, so that later output cannot overwrite what was recorded.
  nativeSetDebugOutput(nullptr);
  EXPECT_EQ(gPrintLevel, 2);
  EXPECT_EQ(gPrinted, "We do not get cpu clock frequency on iOS6.\n");
}

// The launched delegate's text is the project's version (the delegate's tests).
TEST(NativeBridge, VersionIsTheDelegatesText) {
  EXPECT_STREQ(native::getVersion(), "") << "no delegate";
  iOSAppDelegate delegate;
  // The bridge finds the delegate through this registration. The delegate is a local object, so
  // the registration is withdrawn before it is destroyed.
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  EXPECT_EQ(native::getVersion(), delegate.getVersion());
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST(NativeBridge, EveryGestureSetReachesTheView) {
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  {
    // The view is not handed over anywhere here: constructing it while a delegate is registered is
    // enough for the bridge to reach it. The inner block destroys it while the delegate still
    // stands.
    iOSView view;
    for (u32 set : {0u, 4u, 2u, 1u}) {
      native::setGestureSet(set);
      EXPECT_EQ(native::getGestureSet(), set);
      EXPECT_EQ(u32(view.getGestureSet()), set);
    }
    // Outside the three sets a touch changes only the debug state.
    native::setGestureSet(0);
    const iOSTouch t{1, 100, 100, 0};
    view.touchesBegan(&t, 1);
    EXPECT_EQ(native::getTapState(), 4);
    // Leaves set 1 selected, and not the 0 used for the touch.
    native::setGestureSet(1);
  }
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST(NativeBridge, ViewSizeAndScaleComeFromTheViewOrTheHeadlessSize) {
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  s32 w = 0, h = 0;
  // The size reported as long as no view exists; it comes back below, once the view is gone.
  native::setDefaultViewSize(640, 960);
  native::getViewSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 960) << "no view: the headless size";
  {
    // Landscape bounds are taken portrait-shaped; pixels truncate.
    iOSView view(667, 375, 2.0f);
    native::getViewSize(&w, &h);
    EXPECT_EQ(w, 750);
    EXPECT_EQ(h, 1334);
    EXPECT_EQ(native::getContentScale(), 2.0f);
    native::setContentScale(1.5f);
    EXPECT_EQ(view.getContentScale(), 1.5f);
    native::getViewSize(&w, &h);
    EXPECT_EQ(w, 562);
    EXPECT_EQ(h, 1000);
    native::getViewSize(nullptr, &h);  // either half may be left out
    EXPECT_EQ(h, 1000);
  }
  native::getViewSize(&w, &h);
  EXPECT_EQ(w, 640) << "the view gone";
  // The headless size outlives this test, so the one set above is replaced.
  native::setDefaultViewSize(320, 480);
  native::setContentScale(1.0f);
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST(NativeBridge, OrientationCallsReachTheDelegate) {
  EXPECT_EQ(native::getDeviceOrientation(), 1) << "no delegate: upright";
  EXPECT_FALSE(native::isOrientationNotification());
  native::setGameOrientation(0);  // nobody to tell: nothing happens
  iOSAppDelegate delegate;
  iOSAppDelegate::setFrameworkAppDelegate(&delegate);
  // Begins with 3 because 1 is also the answer without a delegate and could not show where the
  // value came from.
  for (s32 o : {3, 4, 2, 1}) {
    delegate.setDeviceOrientation(o);
    EXPECT_EQ(native::getDeviceOrientation(), o);
  }
  for (s32 o : {0, 1, 2}) {
    native::setGameOrientation(o);
    EXPECT_EQ(delegate.getGameOrientation(), o);
  }
  // Ends with false, so the notification is switched off when the delegate goes.
  for (bool on : {true, false}) {
    native::setOrientationNotification(on);
    EXPECT_EQ(native::isOrientationNotification(), on);
    EXPECT_EQ(delegate.isOrientationNotification(), on);
  }
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

TEST(NativeBridge, HostFacts) {
  // The idle timer is the delegate's.
  native::setIdleTimerEnabled(false);
  EXPECT_TRUE(native::isIdleTimerEnabled()) << "no delegate: nothing keeps the screen on";
  {
    iOSAppDelegate delegate;
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    EXPECT_TRUE(native::isIdleTimerEnabled()) << "the screen may dim until the game says otherwise";
    native::setIdleTimerEnabled(false);
    // The two sides use opposite senses: the delegate holds "disabled" while the bridge speaks of
    // "enabled", so the value is inverted on the way in both directions.
    EXPECT_TRUE(delegate.isIdleTimerDisabled());
    EXPECT_FALSE(native::isIdleTimerEnabled());
    native::setIdleTimerEnabled(true);
    EXPECT_FALSE(delegate.isIdleTimerDisabled());
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }

  // Read first as the upper limit, since a machine cannot have more physical processors than
  // logical ones.
  const s32 logical = native::getLogicalCpuCount();
  EXPECT_GE(logical, 1);
  EXPECT_GE(native::getPhysicalCpuCount(), 1);
  EXPECT_LE(native::getPhysicalCpuCount(), logical);
  for (const char* text : {native::getCpuName(), native::getDeviceName(), native::getDeviceModel()}) {
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
  }
  EXPECT_FALSE(native::isSecondaryAudioSilenced()) << "nothing else plays through the game";
}

TEST(NativeBridge, StartUpHoldsThePasteboardAndShutDownLetsItGo) {
  // Runs in a child because native::term() also takes down the engine's half, which the other
  // tests in this process rely on. The two rounds show that the shut-down leaves a state from
  // which init() can start again; the lengths 6 and 5 are those of "copied" and "again".
  KX_EXPECT_IN_CHILD({
    // The test start-up ran the engine's half already: the platform's half
    // still starts.
    ASSERT_TRUE(nativeIsInitialized());
    ASSERT_TRUE(native::init());
    EXPECT_TRUE(nativeIsInitialized());
    native::clipboard::setText("copied");
    char text[16];
    EXPECT_EQ(native::clipboard::getText(text, sizeof text), 6u);
    native::term();
    EXPECT_FALSE(nativeIsInitialized());
    EXPECT_EQ(native::clipboard::getText(text, sizeof text), 0u);
    // And again from nothing, as a second run of the program's start would.
    ASSERT_TRUE(native::init());
    EXPECT_TRUE(nativeIsInitialized());
    native::clipboard::setText("again");
    EXPECT_EQ(native::clipboard::getText(text, sizeof text), 5u);
    native::term();
  });
}

}  // namespace
