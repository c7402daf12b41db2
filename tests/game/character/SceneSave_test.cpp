// The scene's save block and its restore over frames: a stage with a layout,
// ornaments, characters in slots and an insight background saved, the scene
// killed and a new one restored from the block; layout 35 and a block
// without an insight background, and one restore per corrupt field, each of
// which finishes without the fatal report.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "game/character/rCharacter.h"
#include "game/character/uOrnament.h"
#include "game/character/uSceneCtrl.h"
#include "game/court/uGadgetGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/special/uInsightBgSdl.h"
#include "tests/game/character/SceneFixture.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using Block = std::vector<u8>;

// Round trips a stage through a fixed-size byte block and checks what a second scene makes of it.
// The fixture writes camera, model, motion and character files, fills a scene, saves it and kills
// it. It then hands the bytes to a new scene, where loadState is called once and isRestoring is
// polled once a frame until it answers false. Tests compare the restored scene with the values set
// before the save, or read and overwrite raw bytes at fixed offsets. A derived fixture runs the
// same trip through the scenario's larger record, in which the scene's block starts at its own
// offset.
class SceneSaveTest : public SceneTest {
 protected:
  static constexpr s32 kLayout = 2;
  // Byte offset of the first character record and the distance between records, so slot s starts
  // at 196 + 60 * s. Slot 3 starts at 376, and sixteen slots end at 1156, where the gadget state
  // is kept.
  static constexpr u32 kCharacters = 196, kRecord = 60;

  void SetUp() override {
    SceneTest::SetUp();
    mpUnits->createSlot(sAppUnit::SLOT_LoadingIconGUI);
    kxtest::LcmBuilder lcm;
    // Six cuts, numbered 0 to 5, so that cut 4 chosen in buildStage exists in the camera list.
    for (u32 i = 0; i < 6; ++i) lcm.cuts.push_back(stillCut(30));
    const std::vector<u8> bytes = lcm.build();
    ASSERT_TRUE(writeNative("camera/cam.lcm", std::string(bytes.begin(), bytes.end())));
    LayoutData d;
    // Resource paths use backslashes and carry no extension, while the file written above is named
    // with a slash and its extension.
    d.cameraList = "camera\\cam";
    ASSERT_TRUE(writeLayout(kLayout, d));
    // A character file per id naming a model of one joint and a list of one motion.
    kxtest::ModBuilder mod;
    mod.joints = {kxtest::ModJoint{}};
    kxtest::LmtBuilder lmt;
    kxtest::LmtMotion motion;
    motion.frameCount = 10;
    lmt.motions.push_back(motion);
    const std::vector<u8> modBytes = mod.build(), lmtBytes = lmt.build();
    ASSERT_TRUE(writeNative("model/actor.mod", std::string(modBytes.begin(), modBytes.end())));
    ASSERT_TRUE(writeNative("motion/actor.lmt", std::string(lmtBytes.begin(), lmtBytes.end())));
    sResource* manager = sResource::get();
    // Loaded at once because the pointers go into a character file a few lines below. The
    // references obtained here are held for the whole test and given back in TearDown.
    mpModel = kxCast<rModel>(manager->requestResource(&rModel::DTI, "model\\actor", sResource::REQUEST_NOW));
    mpList = kxCast<rMotionList>(manager->requestResource(&rMotionList::DTI, "motion\\actor", sResource::REQUEST_NOW));
    ASSERT_TRUE(mpModel && mpList);
    rCharacter character;
    character.setModel(mpModel);
    character.setMotionList(mpList);
    // One set of bytes serves every id, so the characters of a test differ by id, slot and state
    // but not by model or motions.
    const std::string chr = written(character);
    // Every row: an id at some positions stands for another.
    for (u32 id = 0; id < uScene::CHARACTER_ROW_NUM; ++id)
      ASSERT_TRUE(writeNative("chr/c" + std::to_string(id) + ".chr", chr));
  }

  // The stage: layout 2 at cut 4, ornament 3 hidden and base-coloured off,
  // three characters in slots 0-2 (the second hidden), insight mode 2.
  uScene* buildStage() {
    uScene* scene = makeScene();
    loadLayout(scene, kLayout);
    uAppLayout* layout = scene->getLayout();
    // A function that returns a value cannot use the ASSERT macros, so a failed layout load is
    // recorded here and the scene is returned without a layout. Callers that need the layout have
    // to check for it themselves.
    EXPECT_NE(layout, nullptr);
    if (!layout) return scene;
    layout->setCameraCut(4);
    uOrnament* o = layout->getOrnament(3);
    o->setShown(false);
    o->setDisableBaseColor(true);
    layout->getOrnament(5)->setShown(true);
    for (s32 id : {20, 21, 22}) {
      // Stage positions become 1, 2 and 3 for ids 20, 21 and 22. The order of adding decides the
      // slots, and the tests rely on id 20 + slot standing in slots 0 to 2.
      uCharacter* c = scene->addCharacter(id, id - 19, 0, 0, 0.0f);
      EXPECT_NE(c, nullptr) << id;
    }
    gameFrame();
    // A fade of length 0 takes the alpha down to 0, the value by which the restore later
    // recognises a hidden character.
    if (uCharacter* hidden = scene->getCharacter(21, 0)) hidden->setAlphaFadeOut(0.0f);
    scene->createInsightBg();
    scene->setInsightBgViewMode(2);
    // 0.25 has an exact binary form, so the restored rate can be compared with EXPECT_EQ. This
    // value and the ones below are set by hand so that a field left out of the save would show up
    // in the comparison.
    scene->mColorRate = 0.25f;
    scene->mColorUpdate = true;
    scene->mOrnamentFadeOff = true;
    scene->mBgNo = 7;
    gameFrame();
    return scene;
  }
  void TearDown() override {
    // Either pointer is still null when SetUp stopped before its request. The fixture's references
    // go back before the base tears down what it set up.
    if (mpModel) mpModel->release();
    if (mpList) mpList->release();
    SceneTest::TearDown();
  }
  rModel* mpModel = nullptr;
  rMotionList* mpList = nullptr;

  static Block save(const uScene* scene) {
    // Zero-filled, so bytes the save leaves alone read as 0. The check of the block's tail depends
    // on this.
    Block b(uScene::SAVE_SIZE, 0);
    cSaveBlock out(b.data(), u32(b.size()));
    scene->saveState(out);
    return b;
  }
  // A new scene restored from the block: the load, then one step a frame
  // until the restore ends (bounded by time: the archives load on the
  // loader thread). False when it did not end.
  bool restore(const Block& b, uScene** out) {
    uScene* scene = makeScene();
    *out = scene;
    // The same view is read by loadState and then again by every isRestoring call, so it and the
    // block must stay alive until the wait is over.
    const cSaveBlockView in(b.data(), u32(b.size()));
    if (!scene->loadState(in)) return false;
    // Starts as true so that the wait cannot count as finished before isRestoring has been asked
    // once.
    bool restoring = true;
    // The wait can also end by running out of time, so the flag and not the wait itself tells
    // whether the restore finished.
    framesUntil([&] { return !restoring; }, [&] { restoring = scene->isRestoring(in); });
    return !restoring;
  }
  // Copying the bytes avoids any alignment demand on the offset. There is no range check, so
  // offset + 4 must stay within the block.
  static void put32(Block& b, u32 offset, u32 v) { std::memcpy(&b[offset], &v, 4); }
  // The float's bit pattern is stored unchanged, which lets the cases below plant infinities and
  // values that are not numbers.
  static void putF(Block& b, u32 offset, f32 v) { std::memcpy(&b[offset], &v, 4); }
  static u32 get32(const Block& b, u32 offset) {
    u32 v;
    std::memcpy(&v, &b[offset], 4);
    return v;
  }
};

// Follows one populated stage through save, kill and restore. The comparison runs twice, first on
// the new scene's members and then on a second save taken from it, so a value that is restored but
// not saved again is noticed too.
TEST_F(SceneSaveTest, AStageSavedAndKilledComesBackOverFrames) {
  uScene* first = buildStage();
  ASSERT_NE(first->getLayout(), nullptr);
  const Block b = save(first);
  EXPECT_EQ(get32(b, 1180), u32(kLayout));
  for (u32 i = uScene::SAVE_USED; i < uScene::SAVE_SIZE; ++i) EXPECT_EQ(b[i], 0) << "the room's tail stays zero";
  // Slot 3's record starts at 196 + 3 * 60 = 376, and its word at 388 carries the in-use bit in
  // bit 0. The stage fills slots 0 to 2, so this is the first free one.
  EXPECT_EQ(get32(b, kCharacters + 3 * kRecord + 12) & 1, 0u) << "slot 3 is free";
  // The frames after the kill let the old scene's units leave before the new scene is made.
  first->kill();
  gameFrame();
  gameFrame();

  uScene* scene = nullptr;
  ASSERT_TRUE(restore(b, &scene));
  EXPECT_TRUE(scene->isLoadLayoutDone());
  uAppLayout* layout = scene->getLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(scene->mLayoutNo, kLayout);
  EXPECT_EQ(scene->mBgNo, 7);
  EXPECT_EQ(layout->getCameraCut(), 4);
  EXPECT_FALSE(layout->getOrnament(3)->isShown());
  EXPECT_TRUE(layout->getOrnament(3)->mDisableBaseColor);
  // Ornament 5 is the counterpart of ornament 3. A restore that applied one state to all ornaments
  // would pass the two checks above and fail here.
  EXPECT_TRUE(layout->getOrnament(5)->isShown());
  EXPECT_FALSE(layout->getOrnament(5)->mDisableBaseColor);
  ASSERT_NE(scene->getInsightBg(), nullptr);
  EXPECT_EQ(scene->getInsightBg()->mViewMode, 2);
  EXPECT_EQ(scene->mColorRate, 0.25f);
  EXPECT_TRUE(scene->mColorUpdate);
  EXPECT_TRUE(scene->mOrnamentFadeOff);
  for (s32 slot = 0; slot < 3; ++slot) {
    uCharacter* c = scene->getCharacterBySlot(slot);
    ASSERT_NE(c, nullptr) << slot;
    EXPECT_EQ(c->mId, 20 + slot);
    EXPECT_EQ(c->mStagePos, 1 + slot);
    // Comparing two truth values tests both directions: slot 1 must have alpha 0 and slots 0 and 2
    // must not.
    EXPECT_EQ(c->mAlphaFadeCtrl.getValue() == 0.0f, slot == 1) << "a saved alpha of 0 comes back hidden";
  }
  EXPECT_EQ(scene->getCharacterBySlot(3), nullptr);
  // A save of the restored stage gives the same characters and ornaments.
  const Block again = save(scene);
  // Slot 3 is included so that a slot that was free stays free. Of each record, the in-use bit at
  // +12 and the id at +0 are compared.
  for (u32 slot = 0; slot < 4; ++slot) {
    const u32 r = kCharacters + slot * kRecord;
    EXPECT_EQ(get32(again, r + 12) & 1, get32(b, r + 12) & 1) << slot;
    EXPECT_EQ(get32(again, r), get32(b, r)) << slot;
  }
  EXPECT_EQ(get32(again, 1188), get32(b, 1188));
  EXPECT_EQ(get32(again, 1204), get32(b, 1204));
}

// With slot 0 empty, a restore that filled slots in order would put 21 into slot 0 and 22 into
// slot 1. The saved slot has to decide instead.
TEST_F(SceneSaveTest, ACharacterSavedWithAGapComesBackInItsSavedSlotOnly) {
  uScene* first = buildStage();
  // A fade time of 0 removes the character within the call, which is what the true result reports.
  ASSERT_TRUE(first->deleteCharacter(20, 0, true, 0.0f));
  gameFrame();
  const Block b = save(first);
  first->kill();
  gameFrame();
  uScene* scene = nullptr;
  ASSERT_TRUE(restore(b, &scene));
  EXPECT_EQ(scene->getCharacterBySlot(0), nullptr);
  ASSERT_NE(scene->getCharacterBySlot(1), nullptr);
  EXPECT_EQ(scene->getCharacterBySlot(1)->mId, 21);
  ASSERT_NE(scene->getCharacterBySlot(2), nullptr);
  EXPECT_EQ(scene->getCharacterBySlot(2)->mId, 22);
}

TEST_F(SceneSaveTest, LayoutThirtyFiveRestoresNothingAndNoInsightBackgroundLeavesItAsItWas) {
  uScene* first = makeScene();
  const Block b = save(first);  // no layout, no insight background
  EXPECT_EQ(get32(b, 1180), u32(uScene::LAYOUT_NONE));
  EXPECT_EQ(b[1344], 0);
  uScene* scene = makeScene();
  scene->createInsightBg();
  // Mode 3 is set before the load, so the last check can tell an untouched background from one
  // that was made anew or given another mode.
  scene->setInsightBgViewMode(3);
  const cSaveBlockView in(b.data(), u32(b.size()));
  ASSERT_TRUE(scene->loadState(in));
  // Called directly instead of through restore(), because the first call must already answer false
  // with no frame run in between.
  EXPECT_FALSE(scene->isRestoring(in)) << "ends at once";
  EXPECT_EQ(scene->getLayout(), nullptr);
  ASSERT_NE(scene->getInsightBg(), nullptr);
  EXPECT_EQ(scene->getInsightBg()->mViewMode, 3);
}

// One block is saved from a full stage and each case changes a single field in its own copy.
// Whatever the value, the restore has to finish; only the two cases with a bad layout number end
// without a layout.
TEST_F(SceneSaveTest, EachCorruptFieldEndsTheRestoreWithoutTheFatalReport) {
  uScene* first = buildStage();
  const Block good = save(first);
  first->kill();
  gameFrame();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const u32 c0 = kCharacters;
  // Character offsets are relative to a record: id at +0, action at +16, alpha at +36, its rate at
  // +40, stage position at +48 and timeline frame at +52. The negative id goes into slot 1, at 196
  // + 60 = 256. Camera fields lie at the start of the block, with cut at 0, frame at 4, stage
  // point at 16 and index at 176.
  struct Case {
    const char* name;
    std::function<void(Block&)> damage;
    bool layout;  // the restore still has a layout
  } cases[] = {
      {"layout past the table", [](Block& b) { put32(b, 1180, 99); }, false},
      {"negative layout", [](Block& b) { put32(b, 1180, u32(-4)); }, false},
      {"character id past the table", [&](Block& b) { put32(b, c0, 500); }, true},
      {"negative character id", [&](Block& b) { put32(b, c0 + kRecord, u32(-2)); }, true},
      {"action", [&](Block& b) { put32(b, c0 + 16, u32(-9)); }, true},
      {"stage position", [&](Block& b) { put32(b, c0 + 48, 1u << 20); }, true},
      {"alpha not a number", [&](Block& b) { putF(b, c0 + 36, nan); }, true},
      {"alpha rate not a number", [&](Block& b) { putF(b, c0 + 40, nan); }, true},
      {"timeline frame", [&](Block& b) { putF(b, c0 + 52, std::numeric_limits<f32>::infinity()); }, true},
      {"camera index", [](Block& b) { put32(b, 176, u32(-3)); }, true},
      {"camera cut", [](Block& b) { put32(b, 0, 0x7fffffff); }, true},
      {"stage point", [](Block& b) { put32(b, 16, 77); }, true},
      {"camera frame", [](Block& b) { putF(b, 4, std::numeric_limits<f32>::quiet_NaN()); }, true},
      {"ornament motion", [](Block& b) { b[1212 + 2] = 0x85; }, true},
      {"archive bits past the table", [](Block& b) { put32(b, 1176, 0xffffffffu); }, true},
      {"insight mode", [](Block& b) { put32(b, 1340, 0x80000000u); }, true},
      {"gadget state without its carrier", [](Block& b) { put32(b, 1156, 1000000u); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy keeps the changes from adding up, so a failure points to the one field named in
    // the trace.
    Block b = good;
    c.damage(b);
    uScene* scene = nullptr;
    ASSERT_TRUE(restore(b, &scene));
    EXPECT_EQ(scene->getLayout() != nullptr, c.layout);
    for (s32 slot = 0; slot < 16; ++slot)
      if (uCharacter* ch = scene->getCharacterBySlot(slot)) {
        // The unsigned comparison catches both ends at once, since -2 becomes 4294967294. An empty
        // slot is accepted; a character with an id outside the table is not.
        EXPECT_LT(u32(ch->mId), uScene::CHARACTER_ROW_NUM);
      }
    // The scene is cleared away before the next case, so its layout and characters cannot be taken
    // for restored ones.
    scene->kill();
    gameFrame();
    gameFrame();
  }
}

// ---------------------------------------------------------------- the road

// The scenario's own save and restore: its record written by its save, given
// back to its store, and its unit restore asked once a frame as the continue
// step asks it. The stage: a hidden character, one in a one-shot action with
// its sound flags and fades set, one talking in a looping action with its
// patterns, and the gadget's carrier; an ornament playing a motion backwards,
// an insight background, and a layout whose timeline makes the scene control
// with a mouth motion.
class SceneSaveRoadTest : public SceneSaveTest {
 protected:
  static constexpr s32 kHidden = 20, kOnce = 21, kTalker = 22, kCarrier = 87;
  // Entry numbers follow the order in which SetUp adds the motions, the one-shot first. The motion
  // list holds a single motion, which makes 0 the one usable mouth motion.
  static constexpr s32 kOnceEntry = 0, kLoopEntry = 1, kMouth = 0;
  // Long enough that both actions are still in their first run when the state is saved after
  // twelve frames.
  static constexpr u32 kActionFrames = 30;
  static constexpr u32 kSceneBlock = 5776;  // within the scenario's record

  void SetUp() override {
    // The base writes a plain character file for every id and a plain layout 2. The files for the
    // four ids used here and that layout are then written again with actions and extra tracks.
    SceneSaveTest::SetUp();
    // Action entries 0 (one-shot) and 1 (looping), each running at speed 1.
    for (const char* name : {"once", "loop"})
      ASSERT_TRUE(writeNative(std::string("sdl/") + name + ".sdl", actionTimeline(kActionFrames)));
    sResource* manager = sResource::get();
    rCharacter character;
    character.setModel(mpModel);
    character.setMotionList(mpList);
    for (const char* path : {"sdl\\once", "sdl\\loop"}) {
      cResource* timeline = manager->requestResource(&rScheduler::DTI, path, sResource::REQUEST_NOW);
      ASSERT_NE(timeline, nullptr) << path;
      auto* m = new rCharacter::Motion;
      m->setScheduler(timeline);
      // True for the second path alone, which makes entry 0 one-shot and entry 1 looping.
      m->loop = std::string(path).ends_with("loop");
      character.addMotion(m);
      // The request's own reference is given back once the motion has been handed its timeline.
      timeline->release();
    }
    const std::string chr = written(character);
    for (s32 id : {kHidden, kOnce, kTalker, kCarrier})
      ASSERT_TRUE(writeNative("chr/c" + std::to_string(id) + ".chr", chr));
    LayoutData d;
    d.cameraList = "camera\\cam";
    d.ornamentModels = {"model\\actor"};  // ornament 0, with the motion list below
    // Adds tracks to the layout's timeline, with the layout's own track as parent of the ornament.
    // The motion list is keyed at frame 0, so ornament 0 can play a motion once the timeline has
    // run.
    d.extra = [](kxtest::SdlBuilder& b, u32 layout) {
      const u32 ornament = b.addTrack(rScheduler::TRACK_SUB_OBJECT, "mpOrnament", layout, 0);
      const u32 list = b.addTrack(rScheduler::TRACK_RESOURCE, "mpMotionList", ornament, 0);
      b.addResourceKey(list, 0, rMotionList::DTI.getId(), "motion\\actor");
      const u32 ctrl = b.addTrack(rScheduler::TRACK_UNIT, "SceneCtrl", sAppUnit::LINE_LAYOUT, uSceneCtrl::DTI.getId());
      const u32 mouth = b.addTrack(rScheduler::TRACK_S32, "mMouthBlendMotionNo", ctrl);
      b.addValueKey<s32>(mouth, 0, rScheduler::KEY_CONSTANT, kMouth);
    };
    ASSERT_TRUE(writeLayout(kLayout, d));
    const std::string native = mRoot.path() + "/nativeIOS";
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce00_a"}));
    mpGui = std::make_unique<sGUI>();
    mpScenario = std::make_unique<sScenario>();
    mpScenario->createUnits();
    gameFrame();
    mpPlayer = mpScenario->getScriptPlayer(0);
    ASSERT_NE(mpPlayer, nullptr);
    if (uMsgWndGUI* window = mpUnits->getMsgWndGUI().get()) window->open(true);
  }
  void TearDown() override {
    // Units go first and a frame lets them leave while the scenario and the GUI system still
    // exist. Those two are then destroyed in the reverse order of their creation.
    mpScenario->deleteUnits();
    gameFrame();
    mpScenario.reset();
    mpGui.reset();
    SceneSaveTest::TearDown();
  }

  static std::string actionTimeline(u32 frames) {
    using R = rScheduler;
    kxtest::SdlBuilder b;
    b.setFrameCount(frames);
    b.addTrack(R::TRACK_UNIT, "actor", uCharacter::DEFAULT_LINE, uCharacter::DTI.getId());
    // The parent index 0 is the actor track, the first one added to this builder.
    const u32 ctrl = b.addTrack(R::TRACK_SUB_OBJECT, "mActionCtrl", 0);
    const u32 speed = b.addTrack(R::TRACK_F32, "Speed", ctrl);
    // A constant speed of 1 moves the action one frame per game frame, so after about twelve
    // frames it stands well inside its thirty.
    b.addValueKey<f32>(speed, 0, R::KEY_CONSTANT, 1.0f);
    return b.build();
  }

  // The frame as the game runs it: the unit passes, then, while a restore is
  // under way, the scenario's unit restore. The action classes that start a
  // character's action entries are not in this build; the frame starts them
  // as they would, through the controller's "ActionNo".
  bool mRestoring = false;
  void frameOfTheGame() {
    gameFrame();
    afterUnits();
  }
  // Kept apart from the unit pass because framesUntil runs the frames itself; passing it
  // frameOfTheGame would run two frames per step. Once restoreUnit has answered false it is not
  // asked again. An action that the controller is already playing is left alone, since starting it
  // again each frame would hold it at its beginning.
  void afterUnits() {
    if (mRestoring) mRestoring = mpScenario->restoreUnit();
    if (uScene* scene = mpScenario->getScene())
      for (s32 slot = 0; slot < 16; ++slot)
        if (uCharacter* c = scene->getCharacterBySlot(slot); c && c->mAction >= 0 && c->mActionCtrl.getActionNo() != c->mAction)
          c->mActionCtrl.play(c->mAction);
  }
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frameOfTheGame();
  }
  // Puts the script player into the state of printing a line for the given character, or of having
  // nothing to draw. The old text is cleared first, so repeated calls do not pile up characters.
  void talk(s32 id, bool on) {
    mpPlayer->mTalkChrID = id;
    mpPlayer->storeFlag(uScriptPlayer::FLAG_RUN);
    mpPlayer->clearDrawChar();
    if (on) {
      mpPlayer->addDrawCharNum(1);
      mpPlayer->pushDrawChar('a');
    }
  }
  // Null when no such unit lives on the line. The cast relies on the search having been made by
  // that very type.
  uSceneCtrl* sceneCtrl() const {
    return static_cast<uSceneCtrl*>(mpUnits->findUnit(sAppUnit::LINE_LAYOUT, &uSceneCtrl::DTI, 0));
  }

  std::unique_ptr<sGUI> mpGui;
  std::unique_ptr<sScenario> mpScenario;
  // Borrowed from the scenario, so it must not be used after deleteUnits.
  uScriptPlayer* mpPlayer = nullptr;
};

TEST_F(SceneSaveRoadTest, TheScenariosRecordBringsBackActionsSoundFlagsPatternsTheGadgetAndTheMouth) {
  uScene* first = mpScenario->getScene();
  ASSERT_NE(first, nullptr);
  loadLayout(first, kLayout);
  uAppLayout* layout = first->getLayout();
  ASSERT_NE(layout, nullptr);
  layout->setCameraCut(4);
  layout->getOrnament(3)->setShown(false);
  layout->getOrnament(3)->setDisableBaseColor(true);
  // The motion list comes from the layout timeline's key, and the motion set on the next line
  // needs it.
  ASSERT_NE(layout->getOrnament(0)->getMotionListProp(0), nullptr);
  layout->getOrnament(0)->setMotion(0, 3);  // backwards from its start
  first->createInsightBg();
  first->setInsightBgViewMode(2);
  for (s32 id : {kHidden, kOnce, kTalker, kCarrier}) ASSERT_NE(first->addCharacter(id, 1, -1, 0, 0.0f), nullptr) << id;
  frameOfTheGame();
  first->getCharacter(kHidden, 0)->setAlphaFadeOut(0.0f);
  uCharacter* once = first->getCharacter(kOnce, 0);
  once->setAction(kOnceEntry);
  uCharacter* talker = first->getCharacter(kTalker, 0);
  talker->setAction(kLoopEntry);
  // The two pattern values differ, so a restore that swapped them would be noticed.
  talker->mPatternNo = 3;
  talker->mPatternReq = 2;
  talker->mFollowTalk = 1;
  frames(12);
  // The sound state after the action was set, as a timeline key leaves it.
  once->setSePlayFlag(false);
  once->mIsSeForceFadeOut = true;
  once->mMinSeVolRate = 0.4f;
  once->mSeForceFadeOutSpd = 0.05f;
  ASSERT_TRUE(mpUnits->isExistGadgetGUI());
  mpUnits->getGadgetGUI().get()->setSequence(1000004);  // passing: comes to rest shown
  const f32 onceFrame = once->mActionCtrl.getFrame(), loopFrame = talker->mActionCtrl.getFrame();
  // The saved frame lies strictly between 5 and 30. That separates a one-shot action set to its
  // end from one that merely continued, and leaves the looping one room to come back at a smaller
  // frame.
  ASSERT_GT(onceFrame, 5.0f);
  ASSERT_LT(onceFrame, f32(kActionFrames));
  ASSERT_GT(loopFrame, 5.0f);

  std::vector<u8> record(sScenario::RECORD_SIZE, 0);
  mpScenario->save(record.data());
  EXPECT_EQ(get32(record, kSceneBlock + 1156), 1000000u) << "the gadget's resting state";
  first->kill();
  gameFrame();
  gameFrame();
  EXPECT_FALSE(mpUnits->isExistGadgetGUI()) << "gone with its carrier";
  // The killed scene is replaced by hand, because the scenario's record is to be restored into a
  // new one.
  mpScenario->mScene = mpUnits->createScene(0);
  gameFrame();

  ASSERT_TRUE(mpScenario->store(record.data()));
  // Set after the record has been handed over and before the wait, since afterUnits asks for the
  // restore only while this is true.
  mRestoring = true;
  framesUntil([&] { return !mRestoring; }, [&] { afterUnits(); });
  ASSERT_FALSE(mRestoring);
  uScene* scene = mpScenario->getScene();
  ASSERT_TRUE(scene && scene->getLayout());
  EXPECT_EQ(scene->getLayout()->getCameraCut(), 4);
  EXPECT_FALSE(scene->getLayout()->getOrnament(3)->isShown());
  EXPECT_TRUE(scene->getLayout()->getOrnament(3)->mDisableBaseColor);
  const uModel::Motion* ornamentMotion = scene->getLayout()->getOrnament(0)->getMotion(0);
  ASSERT_NE(ornamentMotion, nullptr);
  EXPECT_EQ(ornamentMotion->mMotionNo, 0);
  EXPECT_LT(ornamentMotion->mSpeed, 0.0f) << "a negative saved speed plays it backwards";
  ASSERT_NE(scene->getInsightBg(), nullptr);
  EXPECT_EQ(scene->getInsightBg()->mViewMode, 2);
  const s32 ids[] = {kHidden, kOnce, kTalker, kCarrier};
  for (s32 slot = 0; slot < 4; ++slot) {
    const uCharacter* c = scene->getCharacterBySlot(slot);
    ASSERT_NE(c, nullptr) << slot;
    EXPECT_EQ(c->mId, ids[slot]);
    EXPECT_EQ(c->mAlphaFadeCtrl.getValue() == 0.0f, c->mId == kHidden) << c->mId;
  }
  // Both pointers are fetched again, because the earlier ones belonged to the killed scene's
  // characters.
  once = scene->getCharacter(kOnce, 0);
  talker = scene->getCharacter(kTalker, 0);
  EXPECT_EQ(once->mAction, kOnceEntry);
  EXPECT_EQ(once->mActionCtrl.getFrame(), f32(kActionFrames)) << "a one-shot action resumes at its end";
  EXPECT_EQ(once->mActionCtrl.mResumeFrame, -1.0f);
  EXPECT_FALSE(once->mFlags & uCharacter::FLAG_HOLD_BUSY);
  EXPECT_EQ(talker->mAction, kLoopEntry);
  EXPECT_LT(talker->mActionCtrl.getFrame(), loopFrame) << "a looping one starts again";
  EXPECT_FALSE(once->isPlayable());
  EXPECT_TRUE(once->mIsSeForceFadeOut);
  // Exact comparison works because the float is stored and read back without arithmetic.
  EXPECT_EQ(once->mMinSeVolRate, 0.4f);
  EXPECT_EQ(once->mSeForceFadeOutSpd, 0.05f);
  EXPECT_TRUE(talker->isPlayable());
  EXPECT_EQ(talker->mPatternNo, 3);
  EXPECT_EQ(talker->mPatternReq, 2);
  // The test did not set the current pattern; after the restore it has to equal the requested one,
  // 2.
  EXPECT_EQ(talker->mPatternCur, 2);
  EXPECT_EQ(talker->mFollowTalk, 1);
  ASSERT_TRUE(mpUnits->isExistGadgetGUI());
  EXPECT_EQ(mpUnits->getGadgetGUI().get()->getSaveSequence(), 1000000);

  // The layout's scene control moves the restored talker's mouth.
  uSceneCtrl* ctrl = sceneCtrl();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->mMouthBlendMotionNo, kMouth) << "keyed by the layout timeline";
  ctrl->mpMouthCtrlChar = talker;
  // Reads the layer anew at each call, so the checks below see the state after the latest frame.
  const auto mouth = [&] { return talker->getMotion(uSceneCtrl::MOUTH_LAYER)->mMotionNo; };
  talk(kTalker, true);
  frameOfTheGame();
  EXPECT_EQ(mouth(), kMouth);
  frameOfTheGame();
  EXPECT_EQ(mouth(), kMouth) << "keeps playing while the line prints";
  talk(kTalker, false);
  frameOfTheGame();
  EXPECT_EQ(mouth(), uModel::NO_MOTION) << "the stop number empties the layer";
}

}  // namespace
