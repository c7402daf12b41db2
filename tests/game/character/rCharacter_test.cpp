// The character file: defaults, the parts events, the engine's writer and
// reader through archives and the resource manager, and files that must
// not load.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/KxSerializer.h"
#include "tests/game/character/CharacterTestSupport.h"

namespace {

using namespace kxtest;

// A motion entry of a class derived from the entry class.
class cTestMotion : public rCharacter::Motion {
  KX_DECLARE_DTI(cTestMotion)
};
// Names the entry class as parent, which is the relation the derived entry case further down
// depends on.
KX_DEFINE_DTI(cTestMotion, rCharacter::Motion, 0);

// Refills the list from the object on every call, so a returned property belongs to the latest
// filling. The steps below finish with one property before they ask for the next.
KxProperty* property(KxPropertyList& list, KxObject* object, const char* name) {
  list.clear();
  object->registerProperties(&list);
  return list.findProperty(name);
}

// Asks for 200 numbers although the set holds 128, so a part wrongly reported as shown past the
// end appears as an extra entry.
std::vector<u32> shownParts(const rCharacter& c) {
  std::vector<u32> out;
  for (u32 n = 0; n < 200; ++n)
    if (c.isPartsDisp(n)) out.push_back(n);
  return out;
}

TEST(rCharacterTest, ANewResourceShowsEveryPartAndHasEightEmptyConstraints) {
  rCharacter c;
  EXPECT_EQ(shownParts(c).size(), 128u);
  EXPECT_EQ(c.getPartsDispCnt(), 128u);
  EXPECT_EQ(c.getMotionNum(), 0u);
  EXPECT_EQ(c.getMotion(0), nullptr);
  EXPECT_EQ(c.getExtension(), std::string("chr"));
  EXPECT_TRUE(c.getAttr() & 0x2);  // savable
  // An empty constraint is 255 in both number fields with a zero ratio; the round trip below
  // expects the same values in the seven slots it leaves untouched.
  for (u32 i = 0; i < rCharacter::ROT_CONSTRAINT_NUM; ++i) {
    const rCharacter::RotConstraint* r = c.getRotConstraint(i);
    EXPECT_EQ(r->mBaseNo, 255);
    EXPECT_EQ(r->mNo, 255);
    EXPECT_EQ(r->mRotRatio.x, 0.0f);
    EXPECT_EQ(r->mRotRatio.y, 0.0f);
    EXPECT_EQ(r->mRotRatio.z, 0.0f);
  }
  // Valid indices are 0 to 7, so 8 is the first one to give null.
  EXPECT_EQ(c.getRotConstraint(8), nullptr);
}

TEST(rCharacterTest, ThePartsEventsSetEveryPartToTheirArgument) {
  struct Case {
    const char* name;
    std::function<void(KxPropertyList&, rCharacter&)> steps;
    std::vector<u32> shown;
  };
  std::vector<u32> all;
  for (u32 n = 0; n < 128; ++n) all.push_back(n);
  const std::vector<Case> cases = {
      {"Off All, then part 5",
       [](KxPropertyList& l, rCharacter& c) {
         property(l, &c, "Off All")->callEvent();
         KxProperty* parts = property(l, &c, "PartsDisp");
         // The index chooses which part the following setBool writes, so it has to be set first.
         parts->setIndex(5);
         parts->setBool(true);
       },
       {5}},
      {"On All with argument 0",
       [](KxPropertyList& l, rCharacter& c) {
         KxProperty* on = property(l, &c, "On All");
         // The event takes its argument from the array count. With 0 even "On All" leaves no part
         // shown, while the row below leaves the count alone and gets all 128.
         on->setArrayCount(0);
         on->callEvent();
       },
       {}},
      {"Off All, then On All",
       [](KxPropertyList& l, rCharacter& c) {
         property(l, &c, "Off All")->callEvent();
         property(l, &c, "On All")->callEvent();
       },
       all},
      {"part 128 is past the set",
       [](KxPropertyList& l, rCharacter& c) {
         property(l, &c, "Off All")->callEvent();
         KxProperty* parts = property(l, &c, "PartsDisp");
         // One past the last part, 127. Everything was hidden just before, so a write that landed
         // on some other part would be seen.
         parts->setIndex(128);
         parts->setBool(true);
       },
       {}},
  };
  for (const Case& k : cases) {
    rCharacter c;
    KxPropertyList list;
    k.steps(list, c);
    EXPECT_EQ(shownParts(c), k.shown) << k.name;
  }
}

class rCharacterFileTest : public CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    // The tests fetch the model, the motion list and the timelines by path, so a failed load here
    // ends the test before its body runs.
    ASSERT_TRUE(loadData({actorTimeline(10, {}), actorTimeline(20, {}), actorTimeline(30, {})}));
  }
};

TEST_F(rCharacterFileTest, TheEnginesWriterAndReaderKeepEveryFieldThroughAnArchive) {
  rCharacter c;
  c.setModel(get<rModel>("model\\actor"));
  c.setMotionList(get<rMotionList>("motion\\actor"));
  // The paths are out of order and one entry has none, so the reader must keep both the order and
  // the entry without a timeline. The cast gives the null the same type as the strings, without
  // which the list's type could not be deduced.
  for (const char* path : {"sdl\\t2", static_cast<const char*>(nullptr), "sdl\\t0", "sdl\\t1"}) {
    auto* m = new rCharacter::Motion;
    if (path) m->setScheduler(get<rScheduler>(path));
    // Character 5 is the digit: "sdl\t2" has '2' there and loops, "sdl\t0" does not, and the entry
    // without a path is false as well. That gives the true, false, false, true expected after
    // loading.
    m->loop = path && path[5] != '0';
    c.addMotion(m);
  }
  // Hides everything first, so that only 5 and 127, the last part of the set, may come back.
  c.setPartsDispAll(0);
  c.setPartsDisp(true, 5);
  c.setPartsDisp(true, 127);
  c.getRotConstraint(3)->mBaseNo = 5;
  c.getRotConstraint(3)->mNo = 9;
  // These fractions are exact in binary, so the loaded value can be compared with plain equality.
  c.getRotConstraint(3)->mRotRatio = KxVector3(0.5f, 0.25f, -1.0f);
  KxMemoryStream out;
  ASSERT_TRUE(c.saveSecond(&out));  // the save request writes the file
  // The stream's position after writing is the length of the file.
  const std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());

  rCharacter* r = loadCharacter(bytes);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getModel(), get<rModel>("model\\actor"));
  EXPECT_EQ(r->getMotionList(), get<rMotionList>("motion\\actor"));
  ASSERT_EQ(r->getMotionNum(), 4u);
  const char* order[] = {"sdl\\t2", nullptr, "sdl\\t0", "sdl\\t1"};
  const bool loops[] = {true, false, false, true};
  for (u32 i = 0; i < 4; ++i) {
    ASSERT_NE(r->getMotion(s32(i)), nullptr) << i;
    EXPECT_EQ(r->getMotion(s32(i))->getScheduler(), order[i] ? get<rScheduler>(order[i]) : nullptr) << i;
    EXPECT_EQ(r->getMotion(s32(i))->loop, loops[i]) << i;
  }
  // The count itself and a negative index both give null instead of an entry.
  EXPECT_EQ(r->getMotion(4), nullptr);
  EXPECT_EQ(r->getMotion(-1), nullptr);
  EXPECT_EQ(shownParts(*r), (std::vector<u32>{5, 127}));
  for (u32 i = 0; i < 8; ++i) {
    const rCharacter::RotConstraint* k = r->getRotConstraint(i);
    EXPECT_EQ(k->mBaseNo, i == 3 ? 5 : 255) << i;
    EXPECT_EQ(k->mNo, i == 3 ? 9 : 255) << i;
    EXPECT_EQ(k->mRotRatio.y, i == 3 ? 0.25f : 0.0f) << i;
  }
}

TEST_F(rCharacterFileTest, MalformedTreesAreRefusedAndDerivedEntriesAccepted) {
  struct Case {
    const char* name;
    std::function<std::string(CharacterFixture&)> file;
    bool loads;
    // Compared only for files that load.
    u32 entries = 1;
  };
  // Builds a file whose motion list holds any object at all. It pushes into the array behind the
  // mMotion property instead of calling addMotion, which is how a constraint or a timeline gets
  // into the list.
  auto withEntry = [](CharacterFixture& f, KxObject* entry, u32 times = 1) {
    rCharacter c;
    c.setModel(f.get<rModel>("model\\actor"));
    c.setMotionList(f.get<rMotionList>("motion\\actor"));
    KxPropertyList list;
    KxArray* motions = kxCast<KxArray>(property(list, &c, "mMotion")->getClass());
    // The same pointer goes in each time, so two pushes make one object listed twice, not two
    // entries.
    for (u32 i = 0; i < times; ++i) motions->push(entry);
    KxMemoryStream out;
    EXPECT_TRUE(c.save(&out));
    return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
  };
  const std::vector<Case> cases = {
      {"the plain file", [](CharacterFixture& f) { return f.writeCharacter({"sdl\\t0"}); }, true},
      {"an entry of a derived class",
       [&](CharacterFixture& f) {
         auto* m = new cTestMotion;
         m->setScheduler(f.get<rScheduler>("sdl\\t1"));
         return withEntry(f, m);
       },
       true},
      {"one entry listed twice is kept once",
       [&](CharacterFixture& f) {
         auto* m = new rCharacter::Motion;
         m->setScheduler(f.get<rScheduler>("sdl\\t1"));
         // The loaded list still counts 2, but only slot 0 holds the entry; slot 1 reads as null.
         return withEntry(f, m, 2);
       },
       true, 2},
      {"a constraint in the motion list",
       [&](CharacterFixture& f) { return withEntry(f, new rCharacter::RotConstraint); }, false},
      {"a timeline in the motion list",
       [&](CharacterFixture& f) { return withEntry(f, new rScheduler); }, false},
      {"a fixed constraint of the entry class",
       [](CharacterFixture& f) {
         // Swaps the class id in the finished bytes, so a slot that must hold a constraint claims
         // to be a motion entry.
         return replaceBytes(f.writeCharacter({"sdl\\t0"}), u32Bytes(rCharacter::RotConstraint::DTI.getId()),
                             u32Bytes(rCharacter::Motion::DTI.getId()));
       },
       false},
      {"a missing model",
       [](CharacterFixture& f) { return replaceBytes(f.writeCharacter({"sdl\\t0"}), "model\\actor", "model\\absnt"); },
       false},
      {"a missing motion list",
       [](CharacterFixture& f) {
         return replaceBytes(f.writeCharacter({"sdl\\t0"}), "motion\\actor", "motion\\absnt");
       },
       false},
      {"a missing timeline leaves its entry empty",
       [](CharacterFixture& f) { return replaceBytes(f.writeCharacter({"sdl\\t0"}), "sdl\\t0", "sdl\\t9"); }, true},
      {"a truncated file",
       [](CharacterFixture& f) {
         const std::string b = f.writeCharacter({"sdl\\t0", "sdl\\t1"});
         // Cuts the file in half, so the reader runs out of data partway.
         return b.substr(0, b.size() / 2);
       },
       false},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string bytes = k.file(*this);
    // Separates a case that failed to produce a file from a file that was refused.
    ASSERT_FALSE(bytes.empty()) << k.name;
    // Each case loads under a name of its own, m0, m1 and so on.
    rCharacter* r = loadCharacter(bytes, ("m" + std::to_string(n++)).c_str());
    EXPECT_EQ(r != nullptr, k.loads) << k.name;
    if (!r) continue;
    EXPECT_EQ(r->getMotionNum(), k.entries) << k.name;
    EXPECT_NE(r->getMotion(0), nullptr) << k.name;
    // Null for two reasons: with one entry the index is past the end, and with the repeated entry
    // the second slot is empty.
    EXPECT_EQ(r->getMotion(1), nullptr) << k.name;
  }
}

TEST_F(rCharacterFileTest, AFileOfAnotherKindIsNotRead) {
  rCharacter c;
  c.setModel(get<rModel>("model\\actor"));
  c.setMotionList(get<rMotionList>("motion\\actor"));
  // Writes the same valid tree with the accepted kind, 2, and its neighbours on both sides, so the
  // kind alone decides the result.
  for (u16 kind : {u16(1), u16(2), u16(3)}) {
    KxMemoryStream out;
    KxSerializer writer(rCharacter::OBJECT_TABLE_SIZE);
    // Calls the serializer directly because the kind can be chosen here.
    ASSERT_TRUE(writer.saveXfs(&out, kind, &c, KxSerializer::MODE_NORMAL, &rCharacter::DTI));
    const std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
    rCharacter* r = loadCharacter(bytes, ("k" + std::to_string(kind)).c_str());
    EXPECT_EQ(r != nullptr, kind == 2) << kind;
  }
}

}  // namespace
