// The effect list on the resource manager's roads: entries resolve the
// textures, animations, models, strips and child lists their blocks name,
// with the flags of what could not be had; corrupt files are refused before
// anything is kept; lists that name themselves or each other are refused as
// children, loaded now and on the loader thread.
#include "engine/effect/rEffectList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/sEffect.h"
#include "engine/model/rModel.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/effect/EffectFileTestSupport.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/EfsBuilder.h"
#include "tools/builders/KeyTrackWriter.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/NlsBuilder.h"
#include "tools/builders/VtsBuilder.h"

namespace {

using namespace nEffectList;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflEntry;
using L = rEffectList;

// A texel takes four bytes, so the default 2 x 2 needs 2 * 2 * 4 = 16 bytes and the 4 x 8 texture
// 128. The builder returns a string, which is copied into the byte vector that the other file
// makers here return as well.
std::vector<u8> texFile(u32 w = 2, u32 h = 2) {
  KxTexBuilder t;
  t.width = w;
  t.height = h;
  t.data.assign(w * h * 4, 0x80);
  const std::string s = t.build();
  return std::vector<u8>(s.begin(), s.end());
}

// One sheet is enough, because the tests ask whether an entry got its animation and do not look at
// its frames.
std::vector<u8> animFile() {
  kxtest::EanBuilder b;
  b.animations = {kxtest::EanBuilder::sheet(2, 2, 2, 2)};
  return b.build();
}

std::vector<u8> modelFile() { return kxtest::ModBuilder::triangle({"m"}).build(); }

// Passing std::nullopt leaves the entry without a draw block. Tests pair that with type 4 when
// they want an entry that asks for nothing itself, so that a flag must come from the block they
// add.
EflEntry entry(u8 type, std::optional<EflBlock> draw) {
  EflEntry e;
  e.type = type;
  e.draw = std::move(draw);
  return e;
}

// Four resources are put under known paths before each test. The names fx\\none, fx\\strip and
// fx\\missing are not put by any test, so a block that names one of them must end in a failure
// flag or a null pointer.
class EffectListTest : public kxtest::EffectFileFixture {
 protected:
  void SetUp() override {
    EffectFileFixture::SetUp();
    // A fatal assertion in the base's SetUp returns from that function alone and this one would go
    // on, so nothing is put when there is no renderer.
    if (!render) return;
    // The sides differ, 4 by 8, so that a swap of width and height shows when the inverse sizes
    // are checked.
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\t0", texFile(4, 8)));
    ASSERT_TRUE(put(&rTexture::DTI, "fx\\t1", texFile()));
    ASSERT_TRUE(put(&rEffectAnim::DTI, "fx\\anim", animFile()));
    ASSERT_TRUE(put(&rModel::DTI, "fx\\model", modelFile()));
  }
  bool putList(const char* path, EflBuilder& b) { return put(&rEffectList::DTI, path, b.build()); }
  // The cast is unchecked and relies on the type asked for being rEffectList. The caller gets a
  // reference and has to give it back through releaseAll; a failed load with the default flags
  // gives null.
  rEffectList* request(const char* path, u32 flags = sResource::REQUEST_NOW) {
    return static_cast<rEffectList*>(mpManager->requestResource(&rEffectList::DTI, path, flags));
  }
  // A list loaded in the background: the loader thread runs its load.
  rEffectList* requestInBackground(const char* path) {
    // The pointer passes from the callback that makes the request to the condition that polls it.
    // Being atomic, it is sound whichever threads runFrames uses for the two.
    std::atomic<cResource*> got{nullptr};
    // The condition is false until the request is stored, then waits for either end state. Waiting
    // for STATE_LOADED alone would not end for a list that fails.
    runFrames(0, [&] {
      cResource* r = got.load();
      return r && (r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED));
    }, 5000, [&] { got.store(mpManager->requestResource(&rEffectList::DTI, path, sResource::REQUEST_BACKGROUND)); });
    cResource* r = got.load();
    // A background request hands out the resource before its load has run, so a failed list can
    // come back non-null. Its reference is released and null returned, which makes both roads
    // report failure to the tests in the same way.
    if (r && !r->isLoaded()) {
      r->release();
      return nullptr;
    }
    return static_cast<rEffectList*>(r);
  }
  // Null pointers are skipped, so a test can pass whatever its requests gave. The ring is drained
  // after the releases and before the caller counts resources; keep that order, since the tests
  // expect a count of exactly 0.
  void releaseAll(std::initializer_list<cResource*> held) {
    for (cResource* r : held)
      if (r) r->release();
    render->getRing().drain();
  }
};

TEST_F(EffectListTest, SavingALoadedListGivesItBackByteForByte) {
  EflBuilder b;
  b.baseFps = 30.0f;
  b.unitGeneratorType = 3;
  b.unitMoveType = 2;
  // This is the opposite of what clear() restores, so the two checks of isJointShare() show the
  // load and the reset apart.
  b.jointShare = 0;
  b.entries = {entry(4, EflBlock(64)), entry(22, std::nullopt)};
  b.entries[1].lifeBlock = EflBlock(40);
  // The second joint has no record. Its offset must read 0, the same answer as for index 2, which
  // is past the two joints.
  b.joints = {EflBlock(112), std::nullopt};
  b.unitJoint = EflBlock(112);
  b.linkedRecord = EflBlock::linked("fx\\missing");
  // These extra bytes belong to no block set above. The comparison of the saved file holds only if
  // they too are kept and written back.
  b.tailBytes = 7;
  const std::vector<u8> file = b.build();
  rEffectList l;
  ASSERT_TRUE(loadVector(l, file));
  EXPECT_EQ(l.getBaseFps(), 30.0f);
  EXPECT_EQ(l.getListNum(), 2u);
  EXPECT_EQ(l.getJointNum(), 2u);
  EXPECT_EQ(l.getUnitGeneratorType(), 3u);
  EXPECT_EQ(l.getUnitMoveType(), 2u);
  EXPECT_FALSE(l.isJointShare());
  EXPECT_EQ(l.getLinkedList(), nullptr);  // a linked list that is missing is no flag
  EXPECT_EQ(l.getJointRecordOffset(0), b.jointRecordOffset(0));
  EXPECT_EQ(l.getJointRecordOffset(1), 0u);
  EXPECT_EQ(l.getJointRecordOffset(2), 0u);
  bool ok = false;
  EXPECT_EQ(saveVector(l, &ok), file);
  EXPECT_TRUE(ok);
  l.clear();
  EXPECT_TRUE(l.isJointShare());
  EXPECT_EQ(l.getListNum(), 0u);
  // After clear() index 0 is already past the end, and the answer is null instead of a stale
  // record.
  EXPECT_EQ(l.getEntryResource(0), nullptr);
  // A cleared list has nothing to write, and the save must report that. ok is still true from the
  // first save, so the false seen below comes from this one.
  saveVector(l, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(EffectListTest, TheUnitGeneratorAddsARecordAndItsSize) {
  // Type 0 stands for no unit generator, while 1 and 15 each bring one. The unit blocks are in the
  // file in all three rounds, so the type alone decides whether they are used.
  for (u32 type : {0u, 1u, 15u}) {
    SCOPED_TRACE(type);
    EflBuilder b;
    b.unitGeneratorType = type;
    b.entries = {entry(4, std::nullopt), entry(4, std::nullopt)};
    b.unitEmitter = EflBlock::emitter(~0u, ~0u, "fx\\strip");
    b.unitMotion = EflBlock::motion("", "fx\\none");
    const std::vector<u8> file = b.build();
    rEffectList l;
    ASSERT_TRUE(loadVector(l, file));
    // The unit generator's record comes after those of the entries: with two entries it is index
    // 2, and the count goes from 2 to 3.
    const u32 records = type ? 3 : 2;
    EXPECT_EQ(l.getRecordNum(), records);
    // Every record adds 96 bytes to the payload and the list itself 168. Type 0 gives the payload
    // plus 2 * 96 + 168 = 360, the other two types the payload plus 3 * 96 + 168 = 456.
    EXPECT_EQ(l.getResourceSize(), l.getPayloadSize() + 96 * records + 168);
    KxPropertyList list;
    l.registerProperties(&list);
    EXPECT_EQ(list.findProperty("mResourceSize")->getInteger(), s64(l.getResourceSize()));
    EXPECT_EQ(list.findProperty("mListNum")->getInteger(), 2);
    if (!type) {
      EXPECT_EQ(l.getEntryResource(2), nullptr);
      continue;
    }
    const L::cEntryResource* unit = l.getEntryResource(2);
    ASSERT_NE(unit, nullptr);
    // The emitter names a strip and the motion block a child list, neither of which exists. The
    // record is filled by the same rules as an entry's, so it carries one flag for each.
    EXPECT_EQ(unit->mLoadFlags, u32(L::FLAG_EMITTER_STRIP | L::FLAG_CHILD_LIST0));
    EXPECT_EQ(unit->mTraits, u32(L::TRAIT_CHILD_LISTS));
  }
}

TEST_F(EffectListTest, EntriesGetTheResourcesAndFlagsOfTheirType) {
  // Each row describes one entry and the exact flags, traits and pointers it must end with.
  // Comparing the whole flag word, not single bits, also catches a flag that should not be there.
  // Many rows come in pairs that differ in one thing, such as type 9 switched off and on.
  struct Row {
    const char* name;
    // The entry is made by a function because some rows need several statements to assemble
    // theirs.
    std::function<EflEntry()> make;
    // FLAG_NO_... bits tell that a path or texture is absent, the others that a named resource
    // could not be had. A named but missing texture 0 sets both kinds, whereas an empty slot 2
    // sets neither.
    u32 flags, traits;
    bool anim, model;
  } rows[] = {
      {"billboard without an animation path", [] { return entry(0, EflBlock::draw("", "fx\\t0")); },
       L::FLAG_NO_ANIM_PATH, 0, false, false},
      {"billboard", [] { return entry(0, EflBlock::draw("fx\\anim", "fx\\t0")); }, 0, 0, true, false},
      {"polygon without an animation path", [] { return entry(2, EflBlock::draw("", "fx\\t0")); }, 0, 0, false,
       false},
      {"a missing animation", [] { return entry(0, EflBlock::draw("fx\\none", "fx\\t0")); }, L::FLAG_ANIM, 0,
       false, false},
      {"no texture 0 and a missing texture 2", [] { return entry(1, EflBlock::draw("", "", "", "fx\\none")); },
       L::FLAG_NO_TEXTURE0 | (L::FLAG_TEXTURE0 << 2), 0, false, false},
      {"a missing texture 0", [] { return entry(13, EflBlock::draw("fx\\anim", "fx\\none")); },
       L::FLAG_NO_TEXTURE0 | L::FLAG_TEXTURE0, 0, true, false},
      {"type 16 takes only the textures it names", [] { return entry(16, EflBlock::draw("", "", "fx\\t1")); }, 0,
       0, false, false},
      {"a model entry without its path", [] { return entry(5, EflBlock(DRAW_BLOCK_SIZE)); }, L::FLAG_NO_MODEL_PATH,
       0, false, false},
      {"a missing model", [] { return entry(5, EflBlock(DRAW_BLOCK_SIZE).path(DRAW_MODEL_PATH, "fx\\none")); },
       L::FLAG_MODEL, 0, false, false},
      {"a model and its animation",
       [] {
         EflBlock d(DRAW_BLOCK_SIZE);
         // The model path has a fixed place in the draw block. The animation path is appended to
         // the block instead and found through a 16-bit offset, which is what appendPath returns
         // here. The row for a missing model leaves that offset unset, and the absent animation
         // raises no flag there.
         d.path(DRAW_MODEL_PATH, "fx\\model").u16at(DRAW_MODEL_ANIM_OFFSET, u16(d.appendPath("fx\\anim")));
         return entry(5, d);
       },
       0, 0, true, true},
      {"type 7 without its animation",
       [] { return entry(7, EflBlock(DRAW_BLOCK_SIZE).path(DRAW_T7_TEXTURE_PATH, "fx\\t0")); },
       L::FLAG_NO_ANIM_PATH, 0, false, false},
      {"type 8",
       [] {
         // Type 8 keeps its paths at places of its own. Type 25 reads its texture from the same
         // place, as the next row shows, and goes without an animation unflagged.
         return entry(8, EflBlock(DRAW_BLOCK_SIZE).path(DRAW_T8_ANIM_PATH, "fx\\anim").path(DRAW_T8_TEXTURE_PATH,
                                                                                                "fx\\t0"));
       },
       0, 0, true, false},
      {"type 25 without an animation",
       [] { return entry(25, EflBlock(DRAW_BLOCK_SIZE).path(DRAW_T8_TEXTURE_PATH, "fx\\t0")); }, 0, 0, false, false},
      {"type 9 switched off",
       [] {
         // With the switch at 1 the entry asks for nothing, so the missing texture is not even
         // noticed. The next row has the same path without the switch and gets both texture flags.
         return entry(9, EflBlock(DRAW_BLOCK_SIZE).u8at(DRAW_T9_SWITCH, 1).path(DRAW_T9_TEXTURE_PATH, "fx\\none"));
       },
       0, 0, false, false},
      {"type 9", [] { return entry(9, EflBlock(DRAW_BLOCK_SIZE).path(DRAW_T9_TEXTURE_PATH, "fx\\none")); },
       L::FLAG_NO_TEXTURE0 | L::FLAG_TEXTURE0, 0, false, false},
      {"type 10", [] { return entry(10, EflBlock(DRAW_BLOCK_SIZE)); }, 0, L::TRAIT_TYPE10, false, false},
      {"type 18", [] { return entry(18, EflBlock::draw("", "fx\\t0")); }, 0, L::TRAIT_TYPE18, false, false},
      {"type 6 of a kind that loads nothing",
       [] { return entry(6, EflBlock::draw("", "fx\\none").u32at(DRAW_T6_KIND, 0x12)); }, 0, 0, false, false},
      {"type 6 of kind 3", [] { return entry(6, EflBlock::draw("", "fx\\none").u32at(DRAW_T6_KIND, 3)); },
       L::FLAG_NO_TEXTURE0 | L::FLAG_TEXTURE0, 0, false, false},
      {"a type past 26", [] { return entry(27, EflBlock::draw("", "fx\\none")); }, 0, 0, false, false},
      {"no draw block whatever the type", [] { return entry(0, std::nullopt); }, 0, 0, false, false},
      {"an emitter strip",
       [] {
         EflEntry e = entry(4, std::nullopt);
         // With no draw block and no motion block, the flag can come from the emitter's strip path
         // alone.
         e.emitter = EflBlock::emitter(1, 1, "fx\\strip");
         return e;
       },
       L::FLAG_EMITTER_STRIP, 0, false, false},
      {"update mode 3 without its strip",
       [] {
         EflEntry e = entry(4, std::nullopt);
         // Update mode 3 calls for a strip. A motion block without the path gets
         // FLAG_NO_MOTION_STRIP_PATH; the next row names a strip that does not exist and gets
         // FLAG_MOTION_STRIP instead.
         e.updateMode = 3;
         e.motion = EflBlock::motion();
         return e;
       },
       L::FLAG_NO_MOTION_STRIP_PATH, 0, false, false},
      {"update mode 3",
       [] {
         EflEntry e = entry(4, std::nullopt);
         e.updateMode = 3;
         e.motion = EflBlock::motion("fx\\strip");
         return e;
       },
       L::FLAG_MOTION_STRIP, 0, false, false},
      {"child lists",
       [] {
         EflEntry e = entry(4, std::nullopt);
         // The path is in child slot 1, so the flag is FLAG_CHILD_LIST0 shifted left by one. The
         // empty slot 0 raises nothing.
         e.motion = EflBlock::motion("", "", "fx\\none");
         return e;
       },
       L::FLAG_CHILD_LIST0 << 1, L::TRAIT_CHILD_LISTS, false, false},
      {"child lists of type 11",
       [] {
         EflEntry e = entry(11, EflBlock(DRAW_BLOCK_SIZE));
         // Type 11 still looks for its child list and flags the missing one, but does not get
         // TRAIT_CHILD_LISTS as type 4 does.
         e.motion = EflBlock::motion("", "fx\\none");
         return e;
       },
       L::FLAG_CHILD_LIST0, 0, false, false},
      {"update mode 7 loads nothing",
       [] {
         EflEntry e = entry(4, std::nullopt);
         e.updateMode = 7;
         // Both paths name missing files, so loading either one would leave a flag. A result of 0
         // proves that this mode skips the strip and the child lists alike.
         e.motion = EflBlock::motion("fx\\strip", "fx\\none");
         return e;
       },
       0, 0, false, false},
      {"an update mode above 8",
       [] {
         EflEntry e = entry(4, std::nullopt);
         // Mode 9 is the first value above 8. The list still loads, and the motion block's paths
         // are not followed.
         e.updateMode = 9;
         e.motion = EflBlock::motion("fx\\strip", "fx\\none");
         return e;
       },
       0, 0, false, false},
      {"a texture path without its NUL",
       [] {
         EflBlock d = EflBlock::draw("", "");
         // Filling 64 bytes from the start of the path leaves no terminator in them. The reader
         // has to stop by itself, and what it makes of the letters must count as a missing
         // texture, not as a failed list.
         for (u32 i = 0; i < 64; ++i) d.u8at(DRAW_TEXTURE_PATH[0] + i, 'a');
         return entry(2, d);
       },
       L::FLAG_NO_TEXTURE0 | L::FLAG_TEXTURE0, 0, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b;
    b.entries = {r.make()};
    // Every row reuses the same path. The list of the row before has to be gone by now, which the
    // release and the count at the end of the loop make sure of.
    ASSERT_TRUE(putList("fx\\list", b));
    rEffectList* l = request("fx\\list");
    ASSERT_NE(l, nullptr);
    const L::cEntryResource* e = l->getEntryResource(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mLoadFlags, r.flags);
    EXPECT_EQ(e->mTraits, r.traits);
    EXPECT_EQ(e->mpAnim != nullptr, r.anim);
    EXPECT_EQ(e->mpModel != nullptr, r.model);
    // The low 20 bits of the load flags decide whether an entry is ready. Bits above them are mere
    // information, which is why an entry that took a render target still counts as ready in a
    // later test.
    EXPECT_EQ(L::isEntryReady(e), (r.flags & 0xfffff) == 0);
    releaseAll({l});
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

TEST_F(EffectListTest, DrawValuesAndTheirTrait) {
  EflBuilder b;
  EflBlock d = EflBlock::draw("fx\\anim", "fx\\t0", "fx\\t1");
  // Values 1 and 2 are stored in thousandths: 1500 becomes 1.5 and 250 becomes 0.25. Value 3 is
  // kept as its raw 32 bits. Draw flag 4 is bit 2, the source of the trait checked below.
  d.u8at(DRAW_FLAGS, 4).u16at(DRAW_VALUE1, 1500).u16at(DRAW_VALUE2, 250).u32at(DRAW_VALUE3, 0x12345678);
  b.entries = {entry(0, d), entry(4, EflBlock(DRAW_BLOCK_SIZE))};
  ASSERT_TRUE(putList("fx\\list", b));
  rEffectList* l = request("fx\\list");
  ASSERT_NE(l, nullptr);
  const L::cEntryResource* e = l->getEntryResource(0);
  EXPECT_EQ(e->mTraits, u32(L::TRAIT_DRAW_BIT2));
  EXPECT_FLOAT_EQ(e->mValue1, 1.5f);
  EXPECT_FLOAT_EQ(e->mValue2, 0.25f);
  EXPECT_EQ(e->mValue3, 0x12345678u);
  // The first present texture gives the pixel scale: texture 0 is 4 x 8.
  EXPECT_FLOAT_EQ(L::getTextureInvWidth(e), 0.25f);
  // The scale is the inverse of a side: width 4 gives 1 / 4 = 0.25 and height 8 gives 1 / 8 =
  // 0.125.
  EXPECT_FLOAT_EQ(L::getTextureInvHeight(e), 0.125f);
  const L::cEntryResource* plain = l->getEntryResource(1);
  // This entry's block sets no value 3, and getValue3() answers with 5.0 in its place.
  EXPECT_EQ(plain->getValue3(), 5.0f);
  // An entry without a texture, and likewise a null entry, gives 0 instead of a division by zero,
  // so callers need no test of their own.
  EXPECT_EQ(L::getTextureInvWidth(plain), 0.0f);
  EXPECT_EQ(L::getTextureInvHeight(nullptr), 0.0f);
  releaseAll({l});
}

TEST_F(EffectListTest, TexturesAreFoundBeforeEitherKindIsLoaded) {
  // A render target made elsewhere under the path of slot 1, and a plain
  // texture and a render target both under the path of slot 2.
  ASSERT_TRUE(put(&rTexture::DTI, "fx\\rt", texFile()));
  auto* target = static_cast<rTexture*>(
      mpManager->requestResource(&rRenderTargetTexture::DTI, "fx\\rt", sResource::REQUEST_NOW));
  ASSERT_NE(target, nullptr);
  // The render target is requested before the plain texture of the same path. The two live side by
  // side as separate resources, since class and path together identify one.
  auto* both = static_cast<rTexture*>(
      mpManager->requestResource(&rRenderTargetTexture::DTI, "fx\\t1", sResource::REQUEST_NOW));
  auto* plain = static_cast<rTexture*>(mpManager->requestResource(&rTexture::DTI, "fx\\t1", sResource::REQUEST_NOW));
  ASSERT_NE(both, nullptr);
  ASSERT_NE(plain, nullptr);
  // The three textures made above are counted here, so the check after the load sees what the list
  // alone has added.
  const u32 before = mpManager->getResourceCount();
  EflBuilder b;
  b.entries = {entry(2, EflBlock::draw("", "fx\\t0", "fx\\rt", "fx\\t1"))};
  ASSERT_TRUE(putList("fx\\list", b));
  rEffectList* l = request("fx\\list");
  ASSERT_NE(l, nullptr);
  const L::cEntryResource* e = l->getEntryResource(0);
  // The target sits in slot 1, hence the shift by one. Slot 2 sets no such bit, because the plain
  // texture wins when both kinds exist under one path.
  EXPECT_EQ(e->mLoadFlags, u32(L::FLAG_RENDER_TARGET0 << 1));
  EXPECT_TRUE(L::isEntryReady(e));
  // A plain texture file exists under this path too. Had the list loaded before looking for a
  // resource of either kind, it would have made a second resource and not found the target.
  EXPECT_EQ(e->mpTexture[1], target);
  EXPECT_EQ(e->mpTexture[2], plain);
  ASSERT_NE(e->mpTexture[0], nullptr);  // loaded now, as a plain texture
  EXPECT_EQ(e->mpTexture[0]->getDTI(), &rTexture::DTI);
  EXPECT_EQ(mpManager->getResourceCount(), before + 2);  // the list and texture 0
  releaseAll({l, target, both, plain});
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(EffectListTest, CorruptListsAreRefusedBeforeAnythingIsKept) {
  // A list with every kind of block and record, so that each row has something to break. It is
  // built anew for each row, which keeps one row's edit out of the next.
  auto good = [] {
    EflBuilder b;
    b.unitGeneratorType = 1;
    EflEntry e = entry(0, EflBlock::draw("fx\\anim", "fx\\t0"));
    e.emitter = EflBlock::emitter();
    e.lifeBlock = EflBlock(32);
    e.motion = EflBlock::motion("", "fx\\none");
    b.entries = {e};
    b.joints = {EflBlock(112)};
    b.unitEmitter = EflBlock::emitter();
    b.unitMotion = EflBlock::motion("", "fx\\none");
    b.unitJoint = EflBlock(112);
    b.linkedRecord = EflBlock::linked("fx\\none");
    return b;
  };
  using Edit = std::function<void(EflBuilder&, std::vector<u8>&)>;
  // Entry 0 is two 64-bit words. The rows below write offsets into them at bit 8 or bit 40: the
  // emitter and draw offsets go into the first word, the life and motion offsets into the second.
  // Overwriting the whole word sets its other fields to 0.
  const u64 w0 = EflBuilder::fileOffset(0), w1 = w0 + 8;
  // The payload size is also the first offset past the payload, the smallest one that must be
  // refused. The entry-table row divides it by ENTRY_SIZE and adds one: a payload of 1600 bytes
  // holds 1600 / 16 = 100 entries, so it would claim 101.
  auto size = [](const std::vector<u8>& f) { return u32(f.size() - HEADER_SIZE); };
  struct Row {
    const char* name;
    Edit edit;
  } rows[] = {
      {"an earlier version", [](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_VERSION, 0x20120813); }},
      {"a wrong magic", [](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_MAGIC, 0x004C4646); }},
      {"payload size 0", [](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_PAYLOAD_SIZE, 0); }},
      {"a payload past the file's end",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_PAYLOAD_SIZE, size(f) + 1); }},
      {"a cut file", [](EflBuilder&, std::vector<u8>& f) { f.resize(f.size() - 1); }},
      {"a cut header", [](EflBuilder&, std::vector<u8>& f) { f.resize(HEADER_SIZE - 1); }},
      {"an entry table past the payload",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put16(f, H_LIST_NUM, u16(size(f) / ENTRY_SIZE + 1)); }},
      {"a joint table past the payload",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put16(f, H_JOINT_NUM, 0xffff); }},
      {"an emitter block outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put64(f, w0, u64(size(f)) << 8); }},
      {"a draw block outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put64(f, w0, u64(size(f)) << 40); }},
      {"a life block outside", [&](EflBuilder&, std::vector<u8>& f) { kxtest::put64(f, w1, u64(size(f)) << 8); }},
      {"a motion block outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put64(f, w1, u64(0xffffff) << 40); }},
      {"a child-list record outside",
       [&](EflBuilder& b, std::vector<u8>& f) {
         // The record's offset is the 16-bit value two bytes into the child word. The motion block
         // itself stays in range, so the check has to follow the block's contents too.
         kxtest::put16(f, EflBuilder::fileOffset(b.blockOffset(0, EflBuilder::MOTION) + MOTION_CHILD_WORD + 2),
                       0xffff);
       }},
      {"a joint record outside",
       [&](EflBuilder& b, std::vector<u8>& f) {
         // The joint table holds 32-bit offsets. The first is set to the payload's size, so the
         // table is in range while the record it names is not.
         kxtest::put32(f, EflBuilder::fileOffset(b.jointTableOffset()), size(f));
       }},
      {"a unit emitter block outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_UNIT_EMITTER, size(f)); }},
      {"a unit motion block outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_UNIT_MOTION, 0x7fffffff); }},
      {"the unit motion's child-list record outside",
       [&](EflBuilder& b, std::vector<u8>& f) {
         // The same damage as in the entry's motion block, but this block is reached through the
         // header and has to be checked on that path as well.
         kxtest::put16(f, EflBuilder::fileOffset(b.unitMotionOffset() + MOTION_CHILD_WORD + 2), 0xffff);
       }},
      {"a unit joint record outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_UNIT_JOINT, size(f) + 100); }},
      {"a linked-list record outside",
       [&](EflBuilder&, std::vector<u8>& f) { kxtest::put32(f, H_LINKED, 0xffffffff); }},
      {"a child record outside",
       [&](EflBuilder& b, std::vector<u8>& f) {
         // The linked record is in range, but the child offset stored inside it points out of the
         // payload.
         kxtest::put16(f, EflBuilder::fileOffset(b.linkedOffset() + LINKED_CHILD_OFFSET), 0xfff0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflBuilder b = good();
    std::vector<u8> file = b.build();
    {
      // The unedited file must load, or the refusal below would prove nothing. This list has a
      // scope of its own so that the texture and animation it loaded are released before the
      // resources are counted.
      rEffectList check;
      ASSERT_TRUE(loadVector(check, file));
    }
    r.edit(b, file);
    rEffectList l;
    // A refused load leaves the list empty: no payload, no entries and no records.
    EXPECT_FALSE(loadVector(l, file));
    EXPECT_EQ(l.getPayload(), nullptr);
    EXPECT_EQ(l.getListNum(), 0u);
    EXPECT_EQ(l.getRecordNum(), 0u);
    EXPECT_EQ(mpManager->getResourceCount(), 0u);  // nothing was requested
  }
  // The same file through the manager is dropped.
  EflBuilder b = good();
  std::vector<u8> file = b.build();
  // The version is replaced and the rest is good, so it is the version check that refuses the
  // file. The manager then returns null and keeps no resource for the path.
  kxtest::put32(file, H_VERSION, 0x20120815);
  ASSERT_TRUE(put(&rEffectList::DTI, "fx\\bad", file));
  EXPECT_EQ(request("fx\\bad"), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(EffectListTest, TheJointTableFollowsEveryEntryOfALongList) {
  EflBuilder b;
  // 4097 entries of 16 bytes make 65552 bytes, past the 65535 that 16 bits can hold. A table
  // offset cut to 16 bits would come out as 16 and land among the entries.
  b.entries.assign(4097, entry(4, std::nullopt));
  // 0x3f800000 is the bit pattern of 1.0f. Reading it back at byte 8 shows that the record is
  // really reached, beyond the offset being right.
  b.joints = {EflBlock(112).u32at(8, 0x3f800000)};
  const std::vector<u8> file = b.build();
  rEffectList l;
  ASSERT_TRUE(loadVector(l, file));
  EXPECT_EQ(l.getJointTableOffset(), 4097u * 16);
  EXPECT_EQ(l.getJointRecordOffset(0), b.jointRecordOffset(0));
  EXPECT_EQ(l.getJointRecord(0).readF32(8), 1.0f);
  EXPECT_EQ(l.getEntryResource(4096)->mLoadFlags, 0u);
}

TEST_F(EffectListTest, AListNamingItselfIsRefusedAsItsOwnChildAndLinkedList) {
  // The refusal depends on which lists are loading at that moment, so it is tried on the calling
  // thread and on the loader thread.
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "on the loader thread" : "loaded now");
    EflBuilder self;
    EflEntry e = entry(4, std::nullopt);
    // The two child names differ in case and the linked name below uses a forward slash. All three
    // spellings must be recognised as the list that is being loaded.
    e.motion = EflBlock::motion("", "fx\\self", "fx\\SELF");
    self.entries = {e};
    self.linkedRecord = EflBlock::linked("fx/self");
    ASSERT_TRUE(putList("fx\\self", self));
    rEffectList* l = background ? requestInBackground("fx\\self") : request("fx\\self");
    ASSERT_NE(l, nullptr);
    const L::cEntryResource* r = l->getEntryResource(0);
    // Both refused children are flagged like missing ones. The refused linked list shows as a null
    // pointer and has no flag.
    EXPECT_EQ(r->mLoadFlags, u32(L::FLAG_CHILD_LIST0 | L::FLAG_CHILD_LIST0 << 1));
    EXPECT_EQ(r->mpChildList[0], nullptr);
    EXPECT_EQ(r->mpChildList[1], nullptr);
    EXPECT_EQ(l->getLinkedList(), nullptr);
    // The one reference is the test's own. A list that held itself would not reach 0 on release
    // and would stay in the manager.
    EXPECT_EQ(l->getRefCount(), 1);
    releaseAll({l});
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

TEST_F(EffectListTest, ACycleOfListsIsCutWhereItCloses) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "on the loader thread" : "loaded now");
    // a names b as its child and c as its linked list; b names a; c names b.
    EflBuilder a, b, c;
    EflEntry ea = entry(4, std::nullopt);
    ea.motion = EflBlock::motion("", "fx\\b");
    a.entries = {ea};
    a.linkedRecord = EflBlock::linked("fx\\c");
    EflEntry eb = entry(4, std::nullopt);
    eb.motion = EflBlock::motion("", "fx\\a");
    b.entries = {eb};
    c.linkedRecord = EflBlock::linked("fx\\b");
    // All three files are put before anything is requested, since a is the one list asked for and
    // the loads of b and c follow from it.
    ASSERT_TRUE(putList("fx\\a", a));
    ASSERT_TRUE(putList("fx\\b", b));
    ASSERT_TRUE(putList("fx\\c", c));
    rEffectList* la = background ? requestInBackground("fx\\a") : request("fx\\a");
    ASSERT_NE(la, nullptr);
    const L::cEntryResource* ra = la->getEntryResource(0);
    EXPECT_EQ(ra->mLoadFlags, 0u);
    rEffectList* lb = ra->mpChildList[0];
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->getEntryResource(0)->mLoadFlags, u32(L::FLAG_CHILD_LIST0));  // a is still loading
    EXPECT_EQ(lb->getEntryResource(0)->mpChildList[0], nullptr);
    rEffectList* lc = la->getLinkedList();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->getLinkedList(), lb);  // b is loaded by then: the chain is only the lists still loading
    // Releasing a has to free all three. The refused link from b back to a is what allows it, as
    // the lists would otherwise hold each other for good.
    releaseAll({la});
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
  }
}

// The effect files lie under the native folder, where the manager looks for
// them by class; each is found there by its extension and loads when asked.
TEST_F(EffectListTest, EveryEffectFileIsReadFromTheNativeFolder) {
  kxtest::VtsBuilder points;
  points.vertices = {KxVector3(1, 2, 3)};
  kxtest::NlsBuilder nulls;
  nulls.records = {kxtest::NlsBuilder::pattern(1)};
  kxtest::EfsBuilder strip;
  strip.parts = {kxtest::EfsBuilder::line(KxVector3(), KxVector3(1, 0, 0), 3)};
  EflBuilder list;
  list.entries = {entry(4, std::nullopt)};
  const struct Row {
    const KxDTI* type;
    const char* ext;
    std::vector<u8> bytes;
  } rows[] = {
      {&rEffectList::DTI, "efl", list.build()}, {&rEffectAnim::DTI, "ean", animFile()},
      {&rVertices::DTI, "vts", points.build()}, {&rNulls::DTI, "nls", nulls.build()},
      {&rEffectStrip::DTI, "efs", strip.build()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ext);
    // The second argument chooses the native folder's types. With false the same extension must
    // find nothing, as the check below shows.
    const sResource::TypeInfo* info = mpManager->findType(r.ext, true, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mpType, r.type);
    EXPECT_EQ(mpManager->findType(r.ext, false, nullptr), nullptr);
    // All files share one base name and differ in extension. The request gives no extension, so it
    // is the class asked for that picks the file.
    ASSERT_TRUE(writeNative(std::string("fx/native/file.") + r.ext, std::string(r.bytes.begin(), r.bytes.end())));
    cResource* got = mpManager->requestResource(r.type, "fx\\native\\file", sResource::REQUEST_NOW);
    ASSERT_NE(got, nullptr);
    releaseAll({got});
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  // Constructing the object makes it the one that sEffect::get() returns.
  sEffect effects;  // its constructor touches the classes
  EXPECT_EQ(sEffect::get(), &effects);
}

// An entry's animation and strips placed in the native folder beside its
// list are found: the entry is ready.
TEST_F(EffectListTest, AnEntrysAnimationAndStripsComeFromTheNativeFolder) {
  kxtest::EfsBuilder strip;
  strip.parts = {kxtest::EfsBuilder::line(KxVector3(), KxVector3(1, 0, 0), 3)};
  const std::vector<u8> s = strip.build(), a = animFile();
  ASSERT_TRUE(writeNative("fx/beside/strip.efs", std::string(s.begin(), s.end())));
  ASSERT_TRUE(writeNative("fx/beside/anim.ean", std::string(a.begin(), a.end())));
  EflEntry e = entry(0, EflBlock::draw("fx\\beside\\anim", "fx\\t0"));
  e.emitter = EflBlock::emitter(1, 1, "fx\\beside\\strip");
  // Mode 3 makes the motion block's strip count. It names the same file as the emitter does.
  e.updateMode = 3;
  e.motion = EflBlock::motion("fx\\beside\\strip");
  EflBuilder b;
  b.entries = {e};
  const std::vector<u8> file = b.build();
  ASSERT_TRUE(writeNative("fx/beside/list.efl", std::string(file.begin(), file.end())));
  rEffectList* l = request("fx\\beside\\list");
  ASSERT_NE(l, nullptr);
  const L::cEntryResource* r = l->getEntryResource(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mLoadFlags, 0u);
  EXPECT_NE(r->mpAnim, nullptr);
  EXPECT_NE(r->mpEmitterStrip, nullptr);
  // Two requests for one path give one resource, so both pointers must be equal, and the strip is
  // not loaded twice.
  EXPECT_EQ(r->mpMotionStrip, r->mpEmitterStrip);
  EXPECT_TRUE(L::isEntryReady(r));
  releaseAll({l});
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST(EffectListTypes, ParticleWorkTypes) {
  // The index is the entry type. Types 7, 10, 11 and 24 are false, and so is 27, the first value
  // past the last type.
  const bool want[28] = {true, true, true,  true,  true, true, true, false, true, true,  false, false, true, true,
                         true, true, true,  true,  true, true, true, true,  true, true, false, true,  true, false};
  for (u32 t = 0; t < 28; ++t) EXPECT_EQ(L::isParticleWorkType(t), want[t]) << t;
  // The largest u32 stands for any type far out of range; it must be turned away before it is used
  // as an index or a shift count.
  EXPECT_FALSE(L::isParticleWorkType(0xffffffffu));
}

}  // namespace
