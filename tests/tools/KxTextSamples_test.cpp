// The bundle's message files, style and localised string tables: every listed
// message is found in the built bundle by its label and index, every style by
// id and name, every string through the bridge's lookup in its language; bad
// source lines are refused with their number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/rGUIStyle.h"
#include "platform/ios/NativeBridge.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxLocalizedStringSample.h"
#include "tools/bundle/KxMessageSample.h"
#include "tools/bundle/KxStyleSample.h"

namespace {

// The lists come from the data folder and the resources from the built bundle, so a listed text
// that the bundle lacks shows up as a failure.
std::string readSource(const char* name) { return KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/" + name); }

// Gives each test a resource manager of its own over the built bundle. The root is set before the
// manager is made and cleared after it is deleted, so the manager never exists without it.
class TextSampleBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    resources = new sResource();
  }
  void TearDown() override {
    delete resources;
    nativeSetResourceRoot(nullptr);
  }
  // Owned by the fixture through a raw pointer: SetUp makes it and TearDown deletes it, so a test
  // releases what it requested before it ends.
  sResource* resources = nullptr;
};

}  // namespace

TEST_F(TextSampleBundle, EveryListedMessageIsInTheBundle) {
  std::vector<KxMessageSample> files;
  std::string error;
  ASSERT_TRUE(kxParseMessageList(readSource("messages.txt"), &files, &error)) << error;
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(files.empty());
  for (const KxMessageSample& want : files) {
    SCOPED_TRACE(want.path);
    // The result is used at once, with no wait for loading; the release() at the end of the pass
    // gives the reference back.
    cResource* r = resources->requestResource(&rGUIMessage::DTI, want.path.c_str(), sResource::REQUEST_NOW);
    ASSERT_NE(r, nullptr) << "not in the bundle";
    auto* m = kxCast<rGUIMessage>(r);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getName(), want.name.c_str());
    // Equal counts catch a message the bundle has beyond the list, and keep i in range for the
    // lookups below.
    ASSERT_EQ(m->getMessageNum(), want.messages.size());
    for (u32 i = 0; i < want.messages.size(); ++i) {
      EXPECT_EQ(m->getMessage(s32(i)), want.messages[i].text);
      // A message listed with "-" has an empty label and is reached by index alone. A labelled one
      // must lead back to this same i, so a label used twice in one file would fail here for one
      // of the two.
      if (!want.messages[i].label.empty()) {
        EXPECT_EQ(m->getIndex(want.messages[i].label.c_str()), s32(i));
      }
    }
    r->release();
  }
}

TEST_F(TextSampleBundle, EveryListedStyleIsInTheBundle) {
  KxStyleSample want;
  std::string error;
  ASSERT_TRUE(kxParseStyleList(readSource("styles.txt"), &want, &error)) << error;
  cResource* r = resources->requestResource(&rGUIStyle::DTI, want.path.c_str(), sResource::REQUEST_NOW);
  ASSERT_NE(r, nullptr) << want.path << " is not in the bundle";
  auto* s = kxCast<rGUIStyle>(r);
  ASSERT_NE(s, nullptr);
  // The loop below looks up listed styles, so a style that only the bundle has is caught by this
  // count.
  ASSERT_EQ(s->getStyleCount(), want.styles.size());
  for (const KxStyleSample::Style& w : want.styles) {
    SCOPED_TRACE(w.name);
    const rGUIStyle::STYLE* got = s->getStyleByName(w.name.c_str());
    ASSERT_NE(got, nullptr);
    // Pointers are compared: the id and the name must lead to the same STYLE object, not to two
    // with equal fields.
    EXPECT_EQ(s->getStyle(w.id), got);
    EXPECT_EQ(got->getColor(), KxColor(w.colour[0], w.colour[1], w.colour[2], w.colour[3]));
  }
  r->release();
}

TEST(KxTextSamples, MessageListLinesAreReadOrRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;  // null: the list is good
  };
  const Case cases[] = {
      {"# comment\n\nfile a\\b n\nL1   one  two \n-\tx\\ny\\\\z\n", nullptr},
      {"L1 text before any file", "line 1: a message before"},
      {"file a\\b", "line 1: a file line"},
      {"file a b c", "line 1: a file line"},
      {"file a b\n- bad \\t escape", "line 2: a text's"},
      {"file a b\n- ends in \\", "line 2: a text's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<KxMessageSample> files;
    std::string error;
    // The parser has to return true exactly for the cases without an error text.
    EXPECT_EQ(kxParseMessageList(c.text, &files, &error), c.error == nullptr);
    if (c.error) {
      // rfind from position 0 can match only at the start, so the case gives the beginning of the
      // message, line number included, and the rest may be reworded.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  std::vector<KxMessageSample> files;
  // A null error pointer is allowed for a list that is good.
  ASSERT_TRUE(kxParseMessageList(cases[0].text, &files, nullptr));
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files[0].messages.size(), 2u);
  EXPECT_EQ(files[0].messages[0].label, "L1");
  EXPECT_EQ(files[0].messages[0].text, "one  two");
  EXPECT_EQ(files[0].messages[1].label, "");
  EXPECT_EQ(files[0].messages[1].text, "x\ny\\z");
}

// Texts may hold '#' (only a line starting with one is a comment), and a
// source saved with CRLF ends reads as with LF ones, its numbers unchanged.
TEST(KxTextSamples, TextsKeepTheirHashAndCrlfSourcesReadAlike) {
  std::vector<KxMessageSample> files;
  std::string error;
  // The text of L1 ends in a space and a carriage return, and both have to go.
  ASSERT_TRUE(kxParseMessageList("file a b\r\n  # note\r\nL1 #1 of 2 \r\n- x # y\r\n", &files, &error)) << error;
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files[0].messages.size(), 2u);
  EXPECT_EQ(files[0].messages[0].text, "#1 of 2");
  EXPECT_EQ(files[0].messages[1].text, "x # y");
  std::vector<KxMessageSample> bad;
  EXPECT_FALSE(kxParseMessageList("file a b\r\n# c\r\n\r\n- bad \\t\r\n", &bad, &error));
  EXPECT_EQ(error.rfind("line 4: a text's", 0), 0u) << error;

  std::vector<KxLocalizedStringSample> tables;
  ASSERT_TRUE(kxParseLocalizedStrings("table en\r\n# c\r\nKey = #1 # two\r\n", &tables, &error)) << error;
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].entries.size(), 1u);
  EXPECT_EQ(tables[0].entries[0].text, "#1 # two");
  std::vector<KxLocalizedStringSample> badTables;
  // After "Key = " only the carriage return is left, and that must count as no text.
  EXPECT_FALSE(kxParseLocalizedStrings("table en\r\n\r\n# c\r\nKey = \r\n", &badTables, &error));
  EXPECT_EQ(error.rfind("line 4: neither key nor text", 0), 0u) << error;
}

TEST(KxTextSamples, StyleListLinesAreReadOrRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Both ends of the id range pass in the good list, 1 and 16777214, and the ids just outside, 0
  // and 16777215, are refused. A colour takes exactly four numbers, and 256 is too large for one.
  // Unlike a message list, this one has a single file line; when it is absent the error has no
  // line number.
  const Case cases[] = {
      {"# c\nfile s\n1 A 1 2 3 4\n16777214 B 0 0 0 0", nullptr},
      {"1 A 1 2 3 4", "line 1: a style before"},
      {"", "no \"file\" line"},
      {"file s\nfile t", "line 2: a second"},
      {"file s\n0 A 1 2 3 4", "line 2: the id"},
      {"file s\n16777215 A 1 2 3 4", "line 2: the id"},
      {"file s\n1 A 1 2 3 256", "line 2: the colour"},
      {"file s\n1 A 1 2 3", "line 2: the colour"},
      {"file s\n1 A 1 2 3 4 5", "line 2: more fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KxStyleSample sample;
    std::string error;
    EXPECT_EQ(kxParseStyleList(c.text, &sample, &error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

// The bridge keeps the first table it loads for the process: one child a language.
TEST(KxTextSamples, EveryLocalisedStringIsFoundInTheBundleInItsLanguage) {
  std::vector<KxLocalizedStringSample> tables;
  std::string error;
  ASSERT_TRUE(kxParseLocalizedStrings(readSource("strings.txt"), &tables, &error)) << error;
  ASSERT_FALSE(tables.empty());
  for (const KxLocalizedStringSample& t : tables) {
    SCOPED_TRACE(t.code);
    ASSERT_FALSE(t.entries.empty());
    // The environment is set before the first lookup, because that lookup fixes the table: for the
    // code ja the child runs with LC_ALL as ja.UTF-8. LANGUAGE is removed so that a value
    // inherited from the caller cannot choose another language. A key in no table comes back as
    // itself.
    KX_EXPECT_IN_CHILD({
      const std::string locale = t.code + ".UTF-8";
      setenv("LC_ALL", locale.c_str(), 1);
      unsetenv("LANGUAGE");
      nativeSetResourceRoot(KX_BUNDLE_FOLDER);
      for (const KxLocalizedStringSample::Entry& e : t.entries)
        EXPECT_STREQ(native::getLocalizedString(e.key.c_str()), e.text.c_str()) << e.key;
      EXPECT_STREQ(native::getLocalizedString("Not a key"), "Not a key");
      nativeSetResourceRoot(nullptr);
    });
  }
}

TEST(KxTextSamples, LocalisedStringLinesAreReadOrRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The divider is an equals sign with a space on both sides, so OK=OK is no entry. The codes en
  // and ja are taken and pt is refused, and a code may have one table in a list. An empty list is
  // refused without a line number.
  const Case cases[] = {
      {"# c\ntable en\nA & B = <x> = y\n\ntable ja\nOK = OK", nullptr},
      {"OK = OK", "line 1: an entry before"},
      {"", "no \"table\" line"},
      {"table pt", "line 1: the code"},
      {"table en extra", "line 1: the table line"},
      {"table en\ntable en", "line 2: a second table"},
      {"table en\nOK=OK", "line 2: an entry is"},
      {"table en\nOK = ", "line 2: neither key nor text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<KxLocalizedStringSample> tables;
    std::string error;
    EXPECT_EQ(kxParseLocalizedStrings(c.text, &tables, &error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // The first " = " divides; the text keeps the rest, escaped in the table.
  std::vector<KxLocalizedStringSample> tables;
  ASSERT_TRUE(kxParseLocalizedStrings(cases[0].text, &tables, nullptr));
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_EQ(tables[0].entries.size(), 1u);
  EXPECT_EQ(tables[0].entries[0].key, "A & B");
  EXPECT_EQ(tables[0].entries[0].text, "<x> = y");
  // An ampersand must be escaped in XML, so build() writes &amp; while the entry itself keeps the
  // plain character.
  EXPECT_NE(tables[0].build().find("<key>A &amp; B</key>"), std::string::npos);
  EXPECT_EQ(tables[1].getFileName(), "iOSLocalizedString-ja.plist");
}
