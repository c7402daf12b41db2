// An effect list on the real road: an archive made by the archive builder
// holds textures, a render target, an animation, a model, two child lists,
// a linked list and the list that names them all; the archive is requested
// in the background, so the list's nested loads run on the loader thread and
// find the members loaded before it. Releasing everything leaves nothing.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/rArchive.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/model/rModel.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/effect/EffectFileTestSupport.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KeyTrackWriter.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using namespace nEffectList;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflEntry;
using L = rEffectList;

// The builders give byte vectors, while the archive builder's add calls here take their member
// data as strings.
std::string bytes(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }

using EffectListArchiveTest = kxtest::EffectFileFixture;

// The builders make every member in memory first. The archive is then written, requested in the
// background and run to the end of its load, and the list is looked up and checked entry by entry.
// The entries differ on purpose: a render target in texture slot 1, a model, child lists, and a
// billboard that lacks its animation.
TEST_F(EffectListArchiveTest, AListInAnArchiveLoadsOnTheLoaderThreadWithAllItNames) {
  KxTexBuilder tex;
  tex.width = tex.height = 2;
  // 2 x 2 texels of four bytes each make the 16 bytes.
  tex.data.assign(16, 0x80);
  kxtest::EanBuilder anim;
  anim.animations = {kxtest::EanBuilder::sheet(2, 2, 2, 2)};

  EflBuilder child;
  child.entries = {EflEntry{}};
  child.entries[0].type = 2;
  child.entries[0].draw = EflBlock::draw("", "fx\\arc\\tex");
  // This list has no entries; its base frame rate is the mark by which it is recognised after
  // loading.
  EflBuilder linked;
  linked.baseFps = 30.0f;

  EflBuilder main;
  EflEntry billboard;
  billboard.type = 0;
  billboard.draw = EflBlock::draw("fx\\arc\\anim", "fx\\arc\\tex", "fx\\arc\\target");
  // A float track in the life block, as the generators read theirs.
  EflBlock life(16);
  // append gives the track's offset inside the block. It is kept because the loaded block is asked
  // for the track by the same offset, and the append has to come before the block is copied into
  // the entry.
  const u32 trackAt = life.append(kxtest::KeyTrackWriter(kxtest::KeyTrackWriter::FLOAT)
                                      .floatKey(0, 2.0f)
                                      .floatKey(10, 12.0f)
                                      .build());
  billboard.lifeBlock = life;
  EflEntry model;
  model.type = 5;
  model.draw = EflBlock(DRAW_BLOCK_SIZE).path(DRAW_MODEL_PATH, "fx\\arc\\model");
  EflEntry polygon;
  polygon.type = 2;
  polygon.draw = EflBlock::draw("", "fx\\arc\\tex");
  // The linked list is named here as the second child and again in the main list's linked record,
  // so that the two loads can be compared by pointer.
  polygon.motion = EflBlock::motion("", "fx\\arc\\child", "fx\\arc\\linked");
  // A billboard with a texture but no animation path. The polygon above lacks one too, yet only
  // the billboard is expected to be flagged for it.
  EflEntry unready;
  unready.type = 0;
  unready.draw = EflBlock::draw("", "fx\\arc\\tex");
  main.entries = {billboard, model, polygon, unready};
  main.joints = {EflBlock(112)};
  main.linkedRecord = EflBlock::linked("fx\\arc\\linked");

  KxArchiveBuilder arc;
  // Members come before the list that takes them from the manager.
  arc.add("fx\\arc\\tex", rTexture::DTI.getId(), tex.build());
  // The same bytes as the plain texture; the type id alone makes this member a render target.
  arc.add("fx\\arc\\target", rRenderTargetTexture::DTI.getId(), tex.build());
  arc.add("fx\\arc\\anim", rEffectAnim::DTI.getId(), bytes(anim.build()));
  arc.add("fx\\arc\\model", rModel::DTI.getId(), bytes(kxtest::ModBuilder::triangle({"m"}).build()));
  arc.add("fx\\arc\\linked", rEffectList::DTI.getId(), bytes(linked.build()));
  arc.add("fx\\arc\\child", rEffectList::DTI.getId(), bytes(child.build()));
  arc.add("fx\\arc\\main", rEffectList::DTI.getId(), bytes(main.build()));
  ASSERT_TRUE(writeNative("fx/effects.arc", arc.build()));

  std::atomic<cResource*> archive{nullptr};
  // A failed load counts as settled too, so the wait ends at once and the isLoaded check below
  // reports the failure.
  auto settled = [&] {
    cResource* a = archive.load();
    return a && (a->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED));
  };
  runFrames(0, settled, 5000, [&] {
    archive.store(mpManager->requestResource(&rArchive::DTI, "fx\\effects", sResource::REQUEST_BACKGROUND));
  });
  runFrames(2);
  ASSERT_NE(archive.load(), nullptr);
  ASSERT_TRUE(archive.load()->isLoaded());

  // The request adds a reference of the test's own, given back at the end along with the
  // archive's.
  auto* list = static_cast<rEffectList*>(
      mpManager->requestResource(&rEffectList::DTI, "fx\\arc\\main", sResource::REQUEST_FIND));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getListNum(), 4u);
  const L::cEntryResource* b = list->getEntryResource(0);
  // The flag for slot 0 shifted by one stands for slot 1, where the draw block names the render
  // target.
  EXPECT_EQ(b->mLoadFlags, u32(L::FLAG_RENDER_TARGET0 << 1));
  EXPECT_TRUE(L::isEntryReady(b));
  ASSERT_NE(b->mpAnim, nullptr);
  // The sheet of 2 by 2 cells gives four frames.
  EXPECT_EQ(b->mpAnim->getFrameNum(0), 4u);
  ASSERT_NE(b->mpTexture[0], nullptr);
  EXPECT_STREQ(b->mpTexture[0]->getPath(), "fx\\arc\\tex");
  EXPECT_NE(kxCast<rRenderTargetTexture>(b->mpTexture[1]), nullptr);
  EXPECT_EQ(b->mpTexture[2], nullptr);

  const L::cEntryResource* m = list->getEntryResource(1);
  EXPECT_EQ(m->mLoadFlags, 0u);
  ASSERT_NE(m->mpModel, nullptr);
  EXPECT_STREQ(m->mpModel->getPath(), "fx\\arc\\model");

  const L::cEntryResource* p = list->getEntryResource(2);
  EXPECT_EQ(p->mLoadFlags, 0u);
  EXPECT_EQ(p->mTraits, u32(L::TRAIT_CHILD_LISTS));
  ASSERT_NE(p->mpChildList[0], nullptr);
  EXPECT_TRUE(L::isEntryReady(p->mpChildList[0]->getEntryResource(0)));
  ASSERT_NE(p->mpChildList[1], nullptr);
  // Both names lead to one shared resource, not to two copies.
  EXPECT_EQ(p->mpChildList[1], list->getLinkedList());
  EXPECT_EQ(list->getLinkedList()->getBaseFps(), 30.0f);

  EXPECT_EQ(list->getEntryResource(3)->mLoadFlags, u32(L::FLAG_NO_ANIM_PATH));
  EXPECT_FALSE(L::isEntryReady(list->getEntryResource(3)));

  // The track evaluates through the block's bounded view.
  const cEffectPayload::Track t = list->getLifeBlock(0).track(trackAt);
  // Time 5 lies halfway between the keys 0 and 10, so the value is 2 + 0.5 * (12 - 2) = 7.
  EXPECT_FLOAT_EQ(nEffectTrack::evalKeyTrackFloat(t.data, t.size, 5, 0.0f), 7.0f);
  // An offset past the block's end must evaluate just as a null track of size 0 does.
  const cEffectPayload::Track outside = list->getLifeBlock(0).track(0x10000);
  EXPECT_EQ(nEffectTrack::evalKeyTrackFloat(outside.data, outside.size, 5, 0.0f),
            nEffectTrack::evalKeyTrackFloat(nullptr, 0, 5, 0.0f));

  list->release();
  archive.load()->release();
  runFrames(3);
  // A count above zero would mean that some list, child or member still holds a reference after
  // both releases.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
