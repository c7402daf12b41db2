// Spirit vision, the dance movie, the point-out movie and the puzzle box
// from one script in the scenario harness: each mode loads its archive in
// the background, the script waits for the player's part (given here as
// the pointing and the box would give it) and branches by the results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/movie/uMovie.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uSkipGUI.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "game/special/uSpiritVision.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/Mp4Builder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::Mp4Builder;
using kxtest::ScenarioHarness;

template <class T>
T* slot(sAppUnit::Slot s) {
  return sAppUnit::findSlot<T>(s);
}
uSpiritVision* vision() { return slot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
uPointOutMovie* pom() { return slot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }
uPuzzleBox* box() { return slot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
// The dance's movie unit on its move line.
uMovie* dance() { return static_cast<uMovie*>(sAppUnit::get()->findUnit(22, &uMovie::DTI, 0)); }

TEST(SpiritCommandsRoad, TheModesOfOneScriptAndTheirBranches) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  for (const char* name : {"spirit", "pointoutmovie", "puzzlebox"}) {
    KxArchiveBuilder archive = AppParamTables::encipheredArchive();
    ASSERT_TRUE(AppParamTables::addTo(archive, "APP_PARAM_ID_NAMETAG", {{{"seType", "2"}}}));
    const std::string bytes = archive.build();
    ASSERT_TRUE(h.writeUserFile(std::string("nativeIOS/archive/") + name + "_eng.arc", bytes));
  }
  // A dance of 98 s, two pictures a second: only a skip ends it in time.
  Mp4Builder b;
  b.width = 64;
  b.height = 48;
  b.frameRate = 2;
  b.frames = 196;
  b.keyInterval = 24;
  b.sound = false;
  const std::vector<u8> movie = b.build();
  ASSERT_FALSE(movie.empty());
  ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/dance00.mp4", std::string(movie.begin(), movie.end())));

  ScriptFixture s("sce00");
  s.text("A").command(528, {0}).command(530, {1}).command(529, {1}).command(533, {4, 1, -1, 2, 0, 1}).text("X").page();
  s.label("touched").text("C").command(536, {-1, 9, 0}).command(535, {2}).command(537).text("D").command(547).text("E");
  s.command(562, {0}).command(565, {3}).command(565, {5}).command(563, {0}).command(567, {2}).command(568, {-1, 2}).text("Y").page();
  s.label("pointed").text("F").command(570).command(571).command(571).command(575).text("G").command(572).command(564).command(531).text("H").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  auto label = [&] { return h.onGameValue([&] { return h.getPlayer()->mLabelNo; }); };

  // Spirit vision once its archive is in; the pointing ends the play with
  // a touch and an assertion that 533 tests.
  ASSERT_TRUE(h.waitUntil([] { return vision() && vision()->isExecute(); }, 120));
  EXPECT_TRUE(h.onGameValue([] { return sAppResource::get()->isLoadedArchive("archive\\spirit_jpn"); }));
  EXPECT_EQ(h.pages().back().text, "A") << "the play holds the text";
  h.onGame([] {
    uSpiritVision* v = vision();
    v->mSenseTag.mData = cSenseTag::Data{4, 1, uSpiritVision::SPECIAL_OBJECT, 0};
    v->mAssertionTag.mData = cAssertionTag::Data{2, 0};
    v->finishPlay();
  });
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == 1; }, 30)) << "533 jumps";

  // The new assertion and the changed one in the panel's rows.
  ASSERT_TRUE(h.runUntil([] { return slot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI); }, 60));
  const std::vector<std::string> rows = h.onGameValue([] {
    std::vector<std::string> out;
    const uSpiritAssertionChangeGUI* p = slot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI);
    for (u32 i = 0; i < p->getRowNum(); ++i) out.push_back(std::string(p->getRow(i).mLabel) + ">" + p->getRow(i).mNewLabel);
    return out;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"AST_1_1_0>", "AST_1_2_0>AST_1_2_1", "AST_1_3_0>", "AST_1_9_0>"}));

  // The dance: a skip decided early seeks to its last part, which ends it.
  ASSERT_TRUE(h.waitUntil([] { return native::movie::getState() == 5; }, 200)) << "the dance plays";
  const s32 before = h.onGameValue([] {
    const uMovie* m = dance();
    return m ? m->getTime() : -1;
  });
  EXPECT_GE(before, 0);
  EXPECT_LT(before, 90000);
  h.onGame([] {
    if (auto* skip = slot<uSkipGUI>(sAppUnit::SLOT_SkipGUI)) skip->mDecided = true;
  });
  // The movie's clock follows the frames: without the seek it would take
  // some 2,800 frames to get there.
  s32 latest = 0;
  u32 frames = 0;
  EXPECT_TRUE(h.waitUntil([&] {
    ++frames;
    const uMovie* m = dance();
    if (m) latest = m->getTime();
    return !m || latest >= 96000;
  }, 100)) << "the skip seeks to its last part";
  EXPECT_GE(latest, 96000);
  EXPECT_LT(before + s32(frames) * 100, 96000) << "it got there by the seek, in " << frames << " frames";
  ASSERT_TRUE(h.waitUntil([] { return uScriptPlayer::isDanceSeen() && !sAppFlag::isSystemFlag(2); }, 300))
      << "ended long before its 98 s";

  // The point-out movie with two answers: this bundle has no movie for it,
  // so the play ends as a point-out without a hit; 567 goes on, 568 jumps.
  ASSERT_TRUE(h.waitUntil([] { return pom() && pom()->isExecute(); }, 120));
  EXPECT_TRUE(h.onGameValue([] { return sAppFlag::isSystemFlag(40); }));
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == 2; }, 400)) << "568 jumps";
  EXPECT_EQ(h.onGameValue([] { return pom()->mHitID; }), -1);
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::isSystemFlag(40); }));

  // The puzzle box: this archive holds no camera list, so the box has no
  // camera and both plays and the opening end at once; the text goes on.
  bool seen = false, withoutCamera = false;
  ASSERT_TRUE(h.waitUntil([&] {
    if (const uPuzzleBox* b = box()) {
      seen = true;
      withoutCamera |= b->getBox() && !b->getCamera();
    }
    return seen && !box();
  }, 200)) << "572 deletes it";
  EXPECT_TRUE(withoutCamera);
  h.frames(20);
  EXPECT_EQ(label(), 2u);
  EXPECT_EQ(h.pages().back().text.substr(h.pages().back().text.size() - 2), "GH") << "the box has opened";
  // The three releases leave no archive of the modes.
  EXPECT_EQ(h.onGameValue([] { return sAppResource::get()->getArchiveCount(sAppResource::LIST_MODE); }), 0u);
  EXPECT_FALSE(h.onGameValue([] { return sAppUnit::get()->isExistSpiritVision() || pom() || box(); }));
}

}  // namespace
