/*
 * Drives the icon table resource through the resource manager and straight from bytes, and asks
 * sGUI::getIconCode for the codes it holds. A KxGiiBuilder makes the file bytes, the fixture loads
 * or saves them, and the result is compared with expected codes or with the same bytes. The tests
 * share no table: threeIcons() gives a fresh builder per call, which a test may extend or damage.
 * A lookup that finds no name, or gets no table, answers 0xffffffff.
 */
#include "engine/gui/rGUIIconInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGiiBuilder.h"

namespace {

using Field = KxGiiBuilder::Field;

class IconTest : public kxtest::GUIResourceFixture {};

KxGiiBuilder threeIcons() { return KxGiiBuilder().add("heart", 0xe000).add("Heart", 0xe001).add("arrow_r", 0xe002); }

TEST_F(IconTest, NamesGiveTheirCodesExactlyAndTheFirstOfTwinsWins) {
  // The fourth icon repeats the name heart with 0xe0ff. Both twins stay in the table, so the count
  // is 4, but the lookup gives 0xe000.
  ASSERT_TRUE(writeNative("gui/icon.gii", threeIcons().add("heart", 0xe0ff).build()));
  auto* t = static_cast<rGUIIconInfo*>(mpManager->requestResource(&rGUIIconInfo::DTI, "gui\\icon", sResource::REQUEST_NOW));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->getExtension(), "gii");
  EXPECT_TRUE(t->getAttr() & cResource::ATTR_NATIVE);
  EXPECT_EQ(t->getVersion(), rGUIIconInfo::VERSION);
  EXPECT_EQ(t->getEntryNum(), 4u);
  struct Case {
    const char* name;
    u32 code;
  };
  // The misses differ from a stored name by case, by a missing end or by a trailing space, so
  // neither folding, prefix matching nor trimming may creep into the lookup.
  const Case cases[] = {{"heart", 0xe000},   {"Heart", 0xe001},     {"arrow_r", 0xe002}, {"HEART", 0xffffffff},
                        {"arrow", 0xffffffff}, {"arrow_r ", 0xffffffff}, {"", 0xffffffff}};
  for (const Case& c : cases) EXPECT_EQ(sGUI::getIconCode(c.name, t), c.code) << c.name;
  EXPECT_EQ(sGUI::getIconCode("heart", nullptr), 0xffffffffu);
  // The request handed out a reference. The manager's count falls to 0 only once it is given back.
  t->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(IconTest, AnEmptyTableHasOnlyItsTerminator) {
  rGUIIconInfo t;
  ASSERT_TRUE(loadBytes(t, KxGiiBuilder().build()));
  ASSERT_NE(t.getEntries(), nullptr);
  EXPECT_EQ(t.getEntries()[0].mpName, nullptr);
  EXPECT_EQ(t.getEntries()[0].mCode, 0u);
  EXPECT_EQ(t.getEntryNum(), 0u);
  EXPECT_EQ(sGUI::getIconCode("heart", &t), 0xffffffffu);
  EXPECT_EQ(saveBytes(t), KxGiiBuilder().build());
  // Without icons the file stops after three words. The size of the name block is written only
  // when there are names.
  EXPECT_EQ(KxGiiBuilder().build().size(), 12u);
}

TEST_F(IconTest, SavingALoadedTableWritesTheFileItRead) {
  const std::string file = threeIcons().build();
  rGUIIconInfo t;
  ASSERT_TRUE(loadBytes(t, file));
  bool ok = false;
  EXPECT_EQ(saveBytes(t, &ok), file);
  EXPECT_TRUE(ok);
  // The file takes 48 bytes, so a stream of 20 must make save() fail.
  char buffer[20];
  KxMemoryStream full(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  EXPECT_FALSE(t.save(&full));
}

TEST_F(IconTest, BadFilesFailAndKeepNoTable) {
  struct Case {
    const char* what;
    KxGiiBuilder file;
    size_t cut;  // bytes taken off the end
  };
  const KxGiiBuilder good = threeIcons();  // names: 6 + 6 + 8 = 20 bytes
  // Each row damages its own copy of good. A name block of 12 bytes holds heart and Heart with
  // their NULs but no third name, and 19 loses the last NUL. A count of 0x40000000 times 4 bytes
  // wraps to 0 in 32 bits.
  std::vector<Case> cases = {
      {"another magic", KxGiiBuilder(good).set(Field::Magic, 0x00494948), 0},
      {"version one above", KxGiiBuilder(good).set(Field::Version, 0x10001), 0},
      {"a count of gigabytes", KxGiiBuilder(good).set(Field::Count, 0x40000000), 0},
      {"a count of 0xFFFFFFFF", KxGiiBuilder(good).set(Field::Count, 0xffffffff), 0},
      {"a name block of 0 bytes", KxGiiBuilder(good).set(Field::NameSize, 0), 0},
      {"a name block longer than the file", KxGiiBuilder(good).set(Field::NameSize, 21), 0},
      {"a name block of 0xFFFFFFFF bytes", KxGiiBuilder(good).set(Field::NameSize, 0xffffffff), 0},
      {"the last name ending past the block", KxGiiBuilder(good).set(Field::NameSize, 19), 0},
      {"fewer names than icons", KxGiiBuilder(good).set(Field::NameSize, 12), 0},
      {"the last name cut short", good, 1},
      {"the codes cut short", good, 20 + 4 + 2},
      {"only the magic", good, 48 - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.file.build();
    ASSERT_FALSE(bytes.empty());
    bytes.resize(bytes.size() - c.cut);
    rGUIIconInfo t;
    EXPECT_FALSE(loadBytes(t, bytes));
    EXPECT_EQ(t.getEntries(), nullptr);
    EXPECT_EQ(sGUI::getIconCode("heart", &t), 0xffffffffu);
  }
  // The manager takes a failed table for failed.
  ASSERT_TRUE(writeNative("gui/bad.gii", KxGiiBuilder(good).set(Field::NameSize, 19).build()));
  EXPECT_EQ(mpManager->requestResource(&rGUIIconInfo::DTI, "gui\\bad", sResource::REQUEST_NOW), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
