// The application settings table: each kind's validity check, the listing by
// section, the debug-menu entries, the value texts, the table's limit and the
// settings that the main system, the effect system and the render scene
// register. The framework object owns the memory root, so every case runs in
// a child process that starts as the program does.
#include "engine/framework/sApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/render/sScene.h"
#include "game/framework/sAppEffect.h"
#include "tests/support/KxAppScope.h"
#include "tests/support/KxChildProcess.h"

namespace {

// The framework object as the procedure makes it: outside the memory root it creates.
using kxtest::AppScope;

class tSettingOwner : public KxObject {
  KX_DECLARE_DTI(tSettingOwner)
 public:
  u32 allowed() { return mAllowed; }
  bool check(s32 value) { return value != 13; }
  bool checkFloat(f32 value) { return value != 0.25f; }

  s32 mChoice = 0;
  u32 mFlags = 0;
  f32 mReal = 0.0f;
  u8 mSmall = 0;
  s32 mCount = 0;
  bool mOn = false;
  u32 mAllowed = ~0u;
};
KX_DEFINE_DTI(tSettingOwner, KxObject, 0);

const sApp::Name kChoices[] = {{"LOW", 0}, {"MID", 1}, {"TOP", 5}, {nullptr, 0}};
const sApp::Name kBits[] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"CYAN", 6}, {nullptr, 0}};

// One entry of the owner's, named after the setting.
template <u16 Code, class F>
KxProperty* entryOf(KxPropertyList& list, const char* name, tSettingOwner* owner, F* field) {
  return list.addField<Code>(name, owner, field);
}

KxProperty* listed(KxPropertyList& list, const char* name) {
  KxProperty* p = list.findProperty(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

std::string textOf(sApp::Item* item) {
  char text[sApp::VALUE_TEXT_SIZE];
  item->formatValue(text);
  return text;
}

void namedChoices() {
  AppScope app;
  tSettingOwner owner;
  KxPropertyList source;
  ASSERT_TRUE(app->addItemEnum(sApp::SECTION_GAME, entryOf<KX_PROP_S32>(source, "Choice", &owner, &owner.mChoice),
                               kChoices, sApp::toMask(&tSettingOwner::allowed), sApp::toCheck(&tSettingOwner::check),
                               3));
  sApp::Item* item = app->findItem("Choice");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->mKind, sApp::KIND_ENUM);
  EXPECT_EQ(item->mOption, 3);

  KxPropertyList list;
  app->registerProperties(&list);
  KxProperty* p = listed(list, "Choice");
  EXPECT_EQ(p->getType(), KX_PROP_S32);
  EXPECT_EQ(p->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_SAVE);
  // In turn, from 0: the value written, the values allowed now, what the owner holds after.
  struct Case {
    s32 value;
    u32 allowed;
    s32 expect;
  };
  const Case cases[] = {
      {1, ~0u, 1},          // in the table
      {2, ~0u, 1},          // not in the table
      {5, ~0u, 5},          // in the table, allowed
      {0, ~1u, 5},          // bit 0 not allowed now
      {1, 0x2u, 1},         // bit 1 allowed
      {5, ~(1u << 5), 1},   // bit 5 not allowed now
      {0, 0x1u, 0},         // bit 0 allowed
      {13, ~0u, 0},         // refused by the owner's validator (and not in the table)
  };
  for (const Case& c : cases) {
    owner.mAllowed = c.allowed;
    p->setInteger(c.value);
    EXPECT_EQ(owner.mChoice, c.expect) << c.value;
  }
  EXPECT_EQ(p->getInteger(), 0);
  EXPECT_EQ(textOf(item), "LOW");
  owner.mChoice = 3;  // set behind the table's back
  EXPECT_EQ(textOf(item), "Unknown");
  EXPECT_STREQ(item->getEnumName(), "Unknown");

  // The debug menu: the current name, read-only, then one event per row.
  owner.mChoice = 1;
  owner.mAllowed = ~0u;
  KxPropertyList menu;
  app->addDebugMenu(&menu);
  ASSERT_EQ(menu.getCount(), 4u);
  const KxProperty* name = menu.getFirst();
  EXPECT_STREQ(name->getName(), "Choice");
  EXPECT_EQ(name->getType(), KX_PROP_CSTRING);
  EXPECT_EQ(name->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  EXPECT_STREQ(name->getString(), "MID");
  const_cast<KxProperty*>(name)->setString("TOP");  // read-only
  EXPECT_EQ(owner.mChoice, 1);
  KxProperty* top = menu.findProperty("TOP");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->getType(), KX_PROP_EVENT32);
  top->callEvent();
  EXPECT_EQ(owner.mChoice, 5);
  owner.mAllowed = ~(1u << 0);
  menu.findProperty("LOW")->callEvent();  // not allowed now
  EXPECT_EQ(owner.mChoice, 5);
}

void otherKinds() {
  AppScope app;
  tSettingOwner owner;
  KxPropertyList source;
  sApp::Setup flags;
  flags.sections = sApp::SECTION_DISPLAY;
  flags.kind = sApp::KIND_FLAGS;
  flags.property = entryOf<KX_PROP_U32>(source, "Bits", &owner, &owner.mFlags);
  flags.names = kBits;
  flags.mask = sApp::toMask(&tSettingOwner::allowed);
  ASSERT_TRUE(app->addItem(flags));
  sApp::Setup real;
  real.sections = sApp::SECTION_ETC;
  real.kind = sApp::KIND_FLOAT;
  real.property = entryOf<KX_PROP_F32>(source, "Real", &owner, &owner.mReal);
  real.minFloat = -1.0f;
  real.maxFloat = 2.0f;
  real.floatCheck = sApp::toCheck(&tSettingOwner::checkFloat);
  ASSERT_TRUE(app->addItem(real));
  sApp::Setup small = real;  // a float range over a property that is no f32
  small.property = entryOf<KX_PROP_U8>(source, "Small", &owner, &owner.mSmall);
  ASSERT_TRUE(app->addItem(small));
  ASSERT_TRUE(app->addItemInt(sApp::SECTION_SOUNDS, entryOf<KX_PROP_S32>(source, "Count", &owner, &owner.mCount), -2,
                              20, sApp::toCheck(&tSettingOwner::check)));
  sApp::Setup on;
  on.sections = sApp::SECTION_JOYPAD;
  on.kind = sApp::KIND_BOOL;
  on.property = entryOf<KX_PROP_BOOL>(source, "On", &owner, &owner.mOn);
  ASSERT_TRUE(app->addItem(on));

  KxPropertyList list;
  app->registerProperties(&list);
  KxProperty* bits = listed(list, "Bits");
  KxProperty* realValue = listed(list, "Real");
  KxProperty* smallValue = listed(list, "Small");
  KxProperty* count = listed(list, "Count");
  KxProperty* flag = listed(list, "On");
  EXPECT_EQ(bits->getType(), KX_PROP_S32);
  EXPECT_EQ(realValue->getType(), KX_PROP_F32);
  EXPECT_EQ(count->getType(), KX_PROP_S32);
  EXPECT_EQ(flag->getType(), KX_PROP_BOOL);

  // Bit flags: a row's value, sharing a bit with what is allowed now.
  bits->setInteger(3);  // no row has 3
  EXPECT_EQ(owner.mFlags, 0u);
  bits->setInteger(6);
  EXPECT_EQ(owner.mFlags, 6u);
  owner.mAllowed = 0x1;
  bits->setInteger(4);
  EXPECT_EQ(owner.mFlags, 6u);
  bits->setInteger(1);
  EXPECT_EQ(owner.mFlags, 1u);
  owner.mFlags = 7;
  EXPECT_EQ(textOf(app->findItem("Bits")), "RED | GREEN | BLUE | CYAN");

  // Float range, inclusive, and only over an f32 property.
  for (f32 v : {2.0f, -1.0f, 0.5f}) {
    realValue->setFloat(v);
    EXPECT_EQ(owner.mReal, v);
  }
  realValue->setFloat(2.5f);
  realValue->setFloat(0.25f);  // the validator refuses it
  EXPECT_EQ(owner.mReal, 0.5f);
  EXPECT_EQ(textOf(app->findItem("Real")), "0.500000");
  smallValue->setFloat(1.0f);
  EXPECT_EQ(owner.mSmall, 0u);

  // Integer range, inclusive.
  for (s32 v : {-2, 20, 7}) {
    count->setInteger(v);
    EXPECT_EQ(owner.mCount, v);
  }
  count->setInteger(21);
  count->setInteger(-3);
  count->setInteger(13);  // the validator refuses it
  EXPECT_EQ(owner.mCount, 7);
  EXPECT_EQ(textOf(app->findItem("Count")), "7");

  // On/off is always valid.
  flag->setBool(true);
  EXPECT_TRUE(owner.mOn);
  EXPECT_EQ(textOf(app->findItem("On")), "ON");
  flag->setBool(false);
  EXPECT_EQ(textOf(app->findItem("On")), "OFF");

  // Other kinds appear in the debug menu as in the listing.
  KxPropertyList menu;
  app->addDebugMenu(&menu);
  EXPECT_EQ(menu.getCount(), 5u);
  EXPECT_EQ(menu.findProperty("Count")->getType(), KX_PROP_S32);
}

void flagTextStaysWhole() {
  AppScope app;
  tSettingOwner owner;
  // 40 rows of 9-letter names: all set, they would need far more than 255 characters.
  static char names[40][16];
  static sApp::Name rows[41];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(names[i], sizeof names[i], "FLAGNAME%c", 'A' + (i % 26));
    rows[i] = {names[i], i < 31 ? s32(1u << i) : s32(1u << 30)};
  }
  rows[40] = {nullptr, 0};
  KxPropertyList source;
  sApp::Setup s;
  s.kind = sApp::KIND_FLAGS;
  s.sections = sApp::SECTION_GAME;
  s.property = entryOf<KX_PROP_U32>(source, "Many", &owner, &owner.mFlags);
  s.names = rows;
  ASSERT_TRUE(app->addItem(s));
  owner.mFlags = ~0u;
  const std::string text = textOf(app->findItem("Many"));
  EXPECT_LE(text.size(), 255u);
  // Whole names only: the text ends with a name, not inside one.
  EXPECT_EQ(text.substr(text.size() - 9, 8), "FLAGNAME");
  EXPECT_EQ(text.rfind(" | ") + 3 + 9, text.size());
}

void listingOrderAndLimit() {
  AppScope app;
  tSettingOwner owner;
  KxPropertyList source;
  // Registered against the listing order; "Both" is in two sections.
  app->addItemInt(sApp::SECTION_JOYPAD, entryOf<KX_PROP_S32>(source, "Joy", &owner, &owner.mCount), 0, 1, nullptr);
  app->addItemInt(sApp::SECTION_CPU, entryOf<KX_PROP_S32>(source, "Cpu", &owner, &owner.mCount), 0, 1, nullptr);
  app->addItemInt(sApp::SECTION_SOUNDS | sApp::SECTION_GAME, entryOf<KX_PROP_S32>(source, "Both", &owner, &owner.mCount),
                  0, 1, nullptr);
  app->addItemInt(sApp::SECTION_DEVELOP, entryOf<KX_PROP_S32>(source, "Dev", &owner, &owner.mCount), 0, 1, nullptr);
  app->addItemInt(sApp::SECTION_ETC, entryOf<KX_PROP_S32>(source, "Etc", &owner, &owner.mCount), 0, 1, nullptr);
  app->addItemInt(sApp::SECTION_DISPLAY, entryOf<KX_PROP_S32>(source, "Disp", &owner, &owner.mCount), 0, 1, nullptr);
  app->addItemInt(sApp::SECTION_GRAPHICS, entryOf<KX_PROP_S32>(source, "Gfx", &owner, &owner.mCount), 0, 1, nullptr);
  KxPropertyList list;
  app->registerProperties(&list);
  std::vector<std::string> names;
  for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"Both", "Gfx", "Disp", "Etc", "Dev", "Both", "Cpu", "Joy", "mLanguage"}));
  const KxProperty* language = list.findProperty("mLanguage");
  EXPECT_EQ(language->getType(), KX_PROP_S32);
  EXPECT_EQ(language->getFlags(), KX_PROP_NO_SAVE);

  // The table holds 256 settings; the next registration adds nothing.
  const u32 start = app->getItemCount();
  for (u32 i = start; i < sApp::ITEM_MAX; ++i)
    ASSERT_TRUE(app->addItemInt(sApp::SECTION_ETC, source.getFirst(), 0, 1, nullptr));
  EXPECT_EQ(app->getItemCount(), 256u);
  EXPECT_FALSE(app->addItemInt(sApp::SECTION_ETC, source.getFirst(), 0, 1, nullptr));
  EXPECT_FALSE(app->addItemEnum(sApp::SECTION_ETC, source.getFirst(), kChoices, nullptr, nullptr, 0));
  EXPECT_EQ(app->getItemCount(), 256u);
  EXPECT_FALSE(app->addItemInt(sApp::SECTION_ETC, nullptr, 0, 1, nullptr));
}

void systemSettings() {
  AppScope app;
  sMain* main = new sMain;
  app->setMainSystem(main);
  sApp::Item* job = app->findItem("JobThread");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->mSections, sApp::SECTION_CPU);
  EXPECT_EQ(job->mKind, sApp::KIND_INT);
  EXPECT_EQ(job->mMinInt, 1);
  EXPECT_EQ(job->mMaxInt, s32(main->getCPULogicalProcessorNum()));
  KxPropertyList list;
  app->registerProperties(&list);
  KxProperty* setting = listed(list, "JobThread");
  setting->setInteger(1);
  EXPECT_EQ(main->getNextJobThreadNum(), 1u);
  // 0 is refused by the setting, though the main system's own setter takes it as 1.
  main->setNextJobThreadNum(2);
  const u32 before = main->getNextJobThreadNum();
  setting->setInteger(0);
  EXPECT_EQ(main->getNextJobThreadNum(), before);

  sAppEffect* effect = new sAppEffect;
  sScene* scene = new sScene;
  sApp::Item* volume = app->findItem("EffectVolume");
  sApp::Item* detail = app->findItem("TextureDetail");
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(volume->mSections, sApp::SECTION_GRAPHICS);
  EXPECT_EQ(detail->mSections, sApp::SECTION_GRAPHICS);
  EXPECT_EQ(detail->mOption, 1);
  EXPECT_EQ(textOf(volume), "HIGH");
  EXPECT_EQ(textOf(detail), "HIGHEST");
  KxPropertyList graphics;
  app->registerProperties(&graphics);
  KxProperty* detailValue = listed(graphics, "TextureDetail");
  detailValue->setInteger(7);  // refused: the value stays
  EXPECT_EQ(scene->getTextureDetail(), 0u);
  detailValue->setInteger(3);
  EXPECT_EQ(scene->getTextureDetail(), 3u);
  EXPECT_EQ(textOf(detail), "LOW");
  listed(graphics, "EffectVolume")->setInteger(0);
  EXPECT_EQ(effect->getEffectVolume(), 0u);

  // An owner that goes takes its settings with it.
  delete scene;
  delete effect;
  EXPECT_EQ(app->findItem("TextureDetail"), nullptr);
  EXPECT_EQ(app->findItem("EffectVolume"), nullptr);
  EXPECT_NE(app->findItem("JobThread"), nullptr);
  // The framework object deletes the main system last.
}

void lifecycle() {
  {
    AppScope app;
    EXPECT_EQ(sApp::get(), app.get());
    EXPECT_NE(gKxMemoryRoot, nullptr);
    EXPECT_EQ(gKxDebugChannel.handler, &sApp::reportHandler);
    EXPECT_TRUE(nativeIsAppThreadRegistered());
    EXPECT_EQ(app->getItemCount(), 0u);
    app->setMainSystem(new sMain);
  }
  EXPECT_EQ(sApp::get(), nullptr);
  EXPECT_EQ(sMain::get(), nullptr);
  EXPECT_EQ(gKxMemoryRoot, nullptr);
  EXPECT_FALSE(nativeIsAppThreadRegistered());

  // A root made before it belongs to its maker and outlives it.
  createMemoryRoot();
  KxMemoryRoot* const before = gKxMemoryRoot;
  { AppScope app; }
  EXPECT_EQ(gKxMemoryRoot, before);
  destroyMemoryRoot();
}

}  // namespace

TEST(sApp, NamedChoicesAreCheckedAgainstTheirTableAndTheAllowedMask) { KX_EXPECT_IN_CHILD(namedChoices()); }
TEST(sApp, FlagsFloatIntegerAndOnOffSettings) { KX_EXPECT_IN_CHILD(otherKinds()); }
TEST(sApp, AFlagTextKeepsToWholeNamesWithin255Characters) { KX_EXPECT_IN_CHILD(flagTextStaysWhole()); }
TEST(sApp, ListsBySectionAndHoldsAtMost256Settings) { KX_EXPECT_IN_CHILD(listingOrderAndLimit()); }
TEST(sApp, TheSystemsSettings) { KX_EXPECT_IN_CHILD(systemSettings()); }
TEST(sApp, CreatesAndDestroysTheRunsFrame) { KX_EXPECT_IN_CHILD(lifecycle()); }
