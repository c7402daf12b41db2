/*
 * Keeps the running state of the story, from its position and flag words to the court record,
 * testimony, choices, topics and special modes, along with the units that present it. The
 * constructor resets the state before publishing the instance; createUnits() and deleteUnits()
 * build and take down the units. Conditions, answers and topics live in fixed-size tables where a
 * zero marker means a free entry: the add methods take the first free one and the queries skip the
 * rest. Conditions are judged against the global flags and the evidence and profile lists, so
 * their results can change without a call here.
 */
#include "game/script/sScenario.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/uScene.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sScenario, cSystem, 0);

std::atomic<sScenario*> sScenario::spInstance{nullptr};

namespace {

// Entry i is i * 0.5, so entry 3 is 1.5. reset() copies these into mTextSpeed, which is also a
// property, so edited values last until the next reset.
constexpr f32 kTextSpeed[11] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
const char kInsightArchive[] = "archive\\insight_jpn";
const char kPsychoArchive[] = "archive\\psycho_jpn";

// A missing flag system and a negative type or number all read as off. The sign test stands before
// the casts because -1 would turn into 4294967295.
bool isFlagOn(s32 type, s32 no) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && type >= 0 && no >= 0 && flags->isFlag(u32(type), u32(no));
}

// Assigning T{} gives each entry its member defaults, which zeroing the bytes would not do for a
// nonzero default. The length is taken from the array type, so a plain pointer does not compile.
template <class T, u32 N>
void clearAll(T (&table)[N]) {
  for (T& entry : table) entry = T{};
}

}  // namespace

// reset() does not touch mScreenQuake, mAnimeSubTitle, mIsConsult or mSkipMode. They get their
// first values here and keep what is set later through any further reset.
sScenario::sScenario() {
  reset();
  mScreenQuake = true;
  mAnimeSubTitle = true;
  mIsConsult = true;
  mSkipMode = 0;
  mIsRestore = 0;
  mJobThreadSave = 0;
  // Stored last and with release order, so a thread that loads the pointer with acquire order sees
  // the fields already set.
  spInstance.store(this, std::memory_order_release);
}

sScenario::~sScenario() {
  kxReleaseInstance(spInstance, this);
}

void sScenario::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mState", this, &mState, 1);
  list->addField<KX_PROP_S32>("mPostInit", this, &mPostInit, 1);
  list->addField<KX_PROP_S32>("mPostInitResult", this, &mPostInitResult, 1);
  list->addField<KX_PROP_S32>("mPostInitRno", this, &mPostInitRno, 1);
  list->addField<KX_PROP_S32>("mSkipMode", this, &mSkipMode);
  list->addField<KX_PROP_BOOL>("mScreenQuake", this, &mScreenQuake);
  list->addField<KX_PROP_BOOL>("mAnimeSubTitle", this, &mAnimeSubTitle);
  list->addField<KX_PROP_BOOL>("mIsConsult", this, &mIsConsult);
  list->addField<KX_PROP_U32>("mScenarioNo", this, &mScenarioNo, 1);
  list->addField<KX_PROP_U32>("mChapterNo", this, &mChapterNo, 1);
  list->addField<KX_PROP_U32>("mSceneNo", this, &mSceneNo, 1);
  list->addField<KX_PROP_S32>("mSceMode", this, &mSceMode, 1);
  list->addField<KX_PROP_S32>("mPlayer", this, &mPlayer, 1);
  list->addField<KX_PROP_S32>("mLife", this, &mLife);
  list->addArray<KX_PROP_U32>("mReg", this, mReg, 4);
  list->addArray<KX_PROP_F32>("mTextSpeed", this, mTextSpeed, 11);
  list->addField<KX_PROP_S32>("mNowMode", this, &mNowMode);
  list->addField<KX_PROP_S32>("mNowDay", this, &mNowDay);
  list->addField<KX_PROP_S32>("mNowPart", this, &mNowPart);
  list->addField<KX_PROP_BOOL>("mPsychoInfo.isLoadResource", this, &mPsychoInfo.isLoadResource);
  list->addField<KX_PROP_U32>("mSpiritHintFailureCount", this, &mSpiritHintFailureCount);
}

void sScenario::reset() {
  mState = 0;
  mScenarioNo = mChapterNo = mSceneNo = 0;
  mSceMode = 0;
  mSceFlag = mSceFlag2 = 0;
  clearAll(mReg);
  mPlayer = 0;
  mNowMode = mNowDay = mNowPart = 0;
  {
    // The lock covers just the statement table and its counters, the same data that
    // addStatement(), clearStatement() and setStatementByLabel() change under it.
    Lock lock(this);
    clearAll(mStatement);
    mStatementNum = mStatementNo = mStatementTitleNo = 0;
  }
  clearAll(mAnswer);
  mPresentKind = mPresentId = 0;
  mConsultLabelNo = mConsultFlagType = mConsultFlagNo = 0;
  clearAll(mConsultCarried);
  mMissCount = 0;
  mIsMissHint = mIsHintTarget = mIsConsulted = 0;
  mHintTargetKey = 0;
  mSpiritHintFailureCount = 0;
  clearChoice();
  mEvidenceList.clear();
  mProfileList.clear();
  clearAll(mEvidenceSnapshot);
  clearAll(mProfileSnapshot);
  mMemoOpenList.clear();
  mMemoDoneList.clear();
  mMemoDispList.clear();
  mMemoSummaryNo = mMemoSubNo = 0;
  mMemoSummaryKind = 0;
  mIsHintShown = 0;
  mShowKind = mShowId = 0;
  clearAll(mShowHold);
  // Not everything returns to zero: life goes to 100, the phase to 4, each selection to -1 and
  // mDetectiveSub to 5. A blanket clear of the object would lose these.
  mLife = 100;
  mDetectiveFlag = cDetectiveFlag{};
  mDetectivePhase = 4;
  for (s32& sel : mDetectiveSel) sel = -1;
  mDetectiveSub = 5;
  clearAll(mTopic);
  mTopicSel = 0;
  clearAll(mTopicReadBits);
  mTopicChanged = 0;
  clearAll(mTopicMark1);
  clearAll(mTopicMark2);
  mTopicMark2Extra = cTopicMark{};
  mTopicMark1Pending = mTopicMark2Pending = cTopicPending{};
  clearAll(mDetectivePresent);
  mDetectivePresentLabel = 0;
  mPresentSelect = 0;
  clearAll(mDetectiveValue);
  clearAll(mMoveBit);
  clearAll(mStoredScript);
  clearAll(mCarriedBlock);
  mCarriedWord = 0;
  mCourtInFlag = 0;
  mChoicePicked = 0;
  clearBranchFlag();
  clearBranchItem();
  clearDetectiveEnd();
  mInsightInfo = cInsightInfo{};
  mPsychoInfo = cPsychoInfo{};
  mKokoroSel = 0;
  mTalkSeVariant = 0;
  for (u32 i = 0; i < 11; ++i) mTextSpeed[i] = kTextSpeed[i];
  mIsRestore = 0;
  // The constructor comes through here as well, so the sound system is allowed to be missing.
  if (sAppSound* sound = sAppSound::get()) {
    sound->stopAllSe();
    sound->stopAllStream();
  }
}

// ---- units and players ----

void sScenario::createUnits() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createObjectionGUI();
  units->createMsgWndGUI();
  units->createSubPanelCtrlGUI();
  // Has to follow the controller's creation, since it looks the controller up and gives up when
  // there is none.
  givePanels(units);
  units->createBackLogGUI();
  units->createTestimonyGUI();
  units->createThumbnailGUI();
  units->createMentalGaugeGUI();
  units->createCourtFileGUI();
  units->createEventcutGUI();
  units->createTextcutGUI();
  units->createTopViewGUI();
  units->createBigFaceBgGUI();
  // The one unit in this list that is tested for first: an existing wallpaper is kept.
  if (!units->isExistIOSWallpaperGUI()) units->createIOSWallpaperGUI();
  mScene = units->createScene(0);
  // Installed before the players are created, so the commands are in place by the time a player
  // exists.
  uScriptPlayer::installCommands();
  // The array index is also the player's number, which getScriptPlayer() and
  // getActiveScriptPlayerNo() depend on.
  for (u32 n = 0; n < 2; ++n) mScriptPlayer[n] = units->createScriptPlayer(s32(n));
  mMsgInput = units->createMsgInput();
}

void sScenario::givePanels(sAppUnit* units) {
  uSubPanelCtrlGUI* ctrl = units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (!ctrl) return;
  // The page-clear panel is the controller's own, made at its set-up. The
  // controller keeps the panels it is handed on the lines it puts them on.
  if (!ctrl->getButtonGUI()) {
    auto* buttons = new uSubPanelButtonGUI;
    // The controller gets the panel only after the unit system has accepted it. Once it holds one,
    // a repeated call makes no second.
    if (units->addUnit(buttons, sAppUnit::LINE_GUI_00, sAppUnit::MASK_PAUSE)) ctrl->mpButtonGUI.setUnit(buttons);
  }
}

void sScenario::deleteUnits() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->deleteObjectionGUI();
  units->deleteMsgWndGUI();
  // The panels it was given end with the controller.
  if (uSubPanelCtrlGUI* ctrl = units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr) {
    // Both panels are reached through the controller, so they are killed before the controller
    // itself is deleted.
    if (uSubPanelPageClearGUI* panel = ctrl->getPageClearGUI()) panel->kill();
    if (uSubPanelButtonGUI* buttons = ctrl->getButtonGUI()) buttons->kill();
  }
  units->deleteSubPanelCtrlGUI();
  units->deleteBackLogGUI();
  units->deleteTestimonyGUI();
  units->deleteThumbnailGUI();
  units->deleteMentalGaugeGUI();
  units->deleteCourtFileGUI();
  units->deleteEventcutGUI();
  units->deleteTextcutGUI();
  units->deleteTopViewGUI();
  units->deleteBigFaceBgGUI();
  units->deleteIOSWallpaperGUI();
  units->deleteTestimonyDemoGUI();
  // Generic because the references have different unit types. Emptying the reference after the
  // kill makes the getters return null from here on.
  auto kill = [](auto& ref) {
    if (cUnit* unit = ref.get()) unit->kill();
    ref = nullptr;
  };
  kill(mScriptPlayer[0]);
  kill(mScriptPlayer[1]);
  kill(mMsgInput);
  kill(mScene);
  kill(mObjectionComboCtrl);
  // createUnits() makes none of the units below. They belong to modes such as the one
  // startKokoro() opens, which may still be running when the scenario's units go.
  units->deleteKokoroScope();
  units->deleteKokoroDemoGUI();
  units->deleteSpiritVision();
  units->deleteSpiritAssertionChangeGUI();
  units->deletePointOutMovie();
  units->deletePuzzleBox();
  units->deleteInsightGUI();
  units->deleteInsightDemoGUI();
  units->deletePsychoGUI();
}

uScene* sScenario::getScene() const { return mScene.get(); }

uMsgInput* sScenario::getMsgInput() const { return mMsgInput.get(); }

uScriptPlayer* sScenario::getScriptPlayer(u32 n) const { return n < 2 ? mScriptPlayer[n].get() : nullptr; }

uScriptPlayer* sScenario::getActiveScriptPlayer() const {
  for (const cUnitRef<uScriptPlayer>& ref : mScriptPlayer)
    if (uScriptPlayer* player = ref.get(); player && player->isRunning()) return player;
  return nullptr;
}

// With no player running the answer is 2, one past the last number, whereas
// nScriptScenario::getActivePlayerNo() gives -1. A caller cannot exchange one for the other
// without changing its test.
s32 sScenario::getActiveScriptPlayerNo() const {
  for (s32 n = 0; n < 2; ++n)
    if (const uScriptPlayer* player = mScriptPlayer[n].get(); player && player->isRunning()) return n;
  return 2;
}

// Only the first running player counts; when player 0 runs without the flag, player 1 is not
// asked.
bool sScenario::isScriptOperable() const {
  const uScriptPlayer* player = getActiveScriptPlayer();
  return player && (player->loadFlag() & uScriptPlayer::FLAG_OPERABLE);
}

// Made on first use and then reused. deleteUnits() empties the reference, so the next call builds
// a new controller; the result is null without a unit system.
uObjectionComboController* sScenario::getObjectionComboController() {
  if (uObjectionComboController* ctrl = mObjectionComboCtrl.get()) return ctrl;
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  mObjectionComboCtrl = static_cast<uObjectionComboController*>(
      units->createUnit(&uObjectionComboController::DTI, sAppUnit::LINE_ETC, 0));
  return mObjectionComboCtrl.get();
}

// The order decides the answer. A lock or a busy fade refuses input whatever else is set; then the
// screens that take input by themselves allow it; then an open mode's own unit decides; the script
// player is asked last.
bool sScenario::isOperable() const {
  const sAppFade* fade = sAppFade::get();
  if ((mSceFlag2 & SCE_FLAG2_LOCKED) || (fade && fade->isBusy())) return false;
  if (mSceFlag & (SCE_FLAG_DECISION | SCE_FLAG_PRESENT | SCE_FLAG_POINT_OUT | SCE_FLAG_PANEL_0 | SCE_FLAG_PANEL_1 |
                  SCE_FLAG_EXAMINE_CONTINUE))
    return true;
  if (sAppUnit* units = sAppUnit::get()) {
    // Only a slot that holds a unit: the hub's getter reports an empty one.
    auto slotUnit = [units](sAppUnit::Slot s) { return units->isExistSlot(s) ? units->getSlot(s) : nullptr; };
    // A mode bit whose slot is empty decides nothing: the test falls through to the next mode and
    // at the end to the script player. With several bits set, the first mode that has a unit
    // answers.
    if (mSceFlag & SCE_FLAG_KOKORO)
      if (const auto* scope = static_cast<const uKokoroScope*>(slotUnit(sAppUnit::SLOT_KokoroScope)))
        return scope->isOperable();
    if (const cUnit* u = (mSceFlag & SCE_FLAG_SPIRIT) ? slotUnit(sAppUnit::SLOT_SpiritVision) : nullptr)
      return static_cast<const uSpiritVision*>(u)->isOperable();
    if (const cUnit* u = (mSceFlag & SCE_FLAG_POINT_OUT_MOVIE) ? slotUnit(sAppUnit::SLOT_PointOutMovie) : nullptr)
      return static_cast<const uPointOutMovie*>(u)->isOperable();
    if (const cUnit* u = (mSceFlag & SCE_FLAG_PUZZLE_BOX) ? slotUnit(sAppUnit::SLOT_PuzzleBox) : nullptr)
      return static_cast<const uPuzzleBox*>(u)->isOperable();
  }
  return isScriptOperable();
}

void sScenario::startFlash(s32 count) {
  sAppEffect* effect = sAppEffect::get();
  // The flash is dropped quietly when the effect system or its first flash unit is missing.
  if (uFlashEffect* flash = effect ? effect->mpFlashEffect[0].get() : nullptr) flash->request(count, 4.0f, 0.0f);
}

bool sScenario::isMovieAnimePlaying() const {
  sAppUnit* units = sAppUnit::get();
  return units && units->isReadyMovieAnime();
}

bool sScenario::isListedBg() const {
  const uScene* scene = mScene.get();
  if (!scene) {
    // Before the scenario made its own scene, the layout line's one stands in.
    sAppUnit* units = sAppUnit::get();
    scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  }
  return scene && scene->isAlive() && isListedBgNo(scene->mLayoutNo);
}

// ---- court record ----

bool sScenario::isEvidenceId(u32 id) {
  // Accepts 0 up to EVIDENCE_ID_NUM - 1. Adding, replacing and rebuilding all pass through this
  // test, so an id from a script or a save is checked before it enters the list.
  if (id < EVIDENCE_ID_NUM) return true;
  nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario: evidence id %u is past the %u rows of its table; refused.\n", id,
                    EVIDENCE_ID_NUM);
  return false;
}

bool sScenario::isProfileId(u32 id) {
  if (id < PROFILE_ID_NUM) return true;
  nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario: person-file id %u is past the %u rows of its table; refused.\n", id,
                    PROFILE_ID_NUM);
  return false;
}

void sScenario::addEvidence(u32 id) {
  if (isEvidenceId(id)) mEvidenceList.pushUnique(id);
}

void sScenario::addProfile(u32 id) {
  if (isProfileId(id)) mProfileList.pushUnique(id);
}

void sScenario::replaceEvidence(u32 a, u32 b) {
  // The new id is tested before the search, so a refused one leaves the list as it is.
  if (!isEvidenceId(b)) return;
  const s32 at = mEvidenceList.find(a);
  if (at < 0) debugReport(&gKxDebugChannel, "置き換え先の証拠品を所持していません a=%d\n", s32(a));
  mEvidenceList.set(u32(at), b);
}

void sScenario::replaceProfile(u32 a, u32 b) {
  if (!isProfileId(b)) return;
  const s32 at = mProfileList.find(a);
  if (at < 0) debugReport(&gKxDebugChannel, "置き換え先の人物ファイルを所持していません a=%d\n", s32(a));
  mProfileList.set(u32(at), b);
}

void sScenario::copyProfiles(cIdList& list) const {
  // Adds to the caller's list without clearing it first, so entries already there stay in front.
  for (u32 i = 0; i < mProfileList.size(); ++i) list.push(mProfileList.get(i));
}

void sScenario::appendProfiles(const cIdList& list) {
  // Each id is tested because the list comes from the caller. This is a plain push, so unlike
  // addProfile() it does not ask for duplicates to be left out.
  for (u32 i = 0; i < list.size(); ++i)
    if (isProfileId(list.get(i))) mProfileList.push(list.get(i));
}

void sScenario::takeListSnapshot() {
  // The snapshots are cleared first because rebuildLists() takes 0 as an unused entry. Without
  // this, a list that shrank from five ids to three would bring back two old ones. Ids beyond
  // SNAPSHOT_NUM are not kept.
  clearAll(mEvidenceSnapshot);
  clearAll(mProfileSnapshot);
  for (u32 i = 0; i < mEvidenceList.size() && i < SNAPSHOT_NUM; ++i) mEvidenceSnapshot[i] = mEvidenceList.get(i);
  for (u32 i = 0; i < mProfileList.size() && i < SNAPSHOT_NUM; ++i) mProfileSnapshot[i] = mProfileList.get(i);
}

void sScenario::rebuildLists() {
  // The current lists are discarded, not merged: anything gained since the snapshot goes, and the
  // snapshot's order is restored.
  mEvidenceList.clear();
  mProfileList.clear();
  // A snapshot may come back from a save file: the row test applies here too.
  for (u32 id : mEvidenceSnapshot)
    if (id && isEvidenceId(id)) mEvidenceList.push(id);
  for (u32 id : mProfileSnapshot)
    if (id && isProfileId(id)) mProfileList.push(id);
}

// ---- detective memo ----

void sScenario::updateMemoDisp() {
  // Open memos come first, then finished ones, each from the latest entry back. Open {3, 5} and
  // finished {2, 5} display as 5, 3, 2, the second 5 being left out as already listed. The loops
  // decrement inside the test because an unsigned index cannot go below zero.
  mMemoDispList.clear();
  for (u32 i = mMemoOpenList.size(); i-- > 0;) mMemoDispList.pushUnique(mMemoOpenList.get(i));
  for (u32 i = mMemoDoneList.size(); i-- > 0;) mMemoDispList.pushUnique(mMemoDoneList.get(i));
}

// ---- testimony ----

bool sScenario::addStatement(s32 condFlagType, s32 condFlagNo, s32 labelNo, s32 key, s32 param) {
  cStatement statement;
  statement.condFlagType = condFlagType;
  statement.condFlagNo = condFlagNo;
  statement.labelNo = labelNo;
  statement.key = key;
  statement.param = param;
  // Statements built from separate values are of kind 1. A kind 2 statement, which the counts
  // below leave out, has to come through the other overload.
  statement.kind = 1;
  return addStatement(statement);
}

bool sScenario::addStatement(const cStatement& statement) {
  // Held across both the limit test and the increment, so two threads cannot be given the same
  // slot.
  Lock lock(this);
  if (mStatementNum < 0 || u32(mStatementNum) >= STATEMENT_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario::addStatement() the %u statements are used; label %d refused.\n",
                      STATEMENT_NUM, statement.labelNo);
    return false;
  }
  cStatement& slot = mStatement[mStatementNum++];
  slot = statement;
  // Set after the copy, which would otherwise bring in whatever enable value the caller's record
  // had.
  slot.enable = 1;
  return true;
}

void sScenario::clearStatement() {
  {
    Lock lock(this);
    clearAll(mStatement);
    mStatementNum = mStatementNo = mStatementTitleNo = 0;
  }
  // Answers refer to statements by key, so they go together; one left over could match a new
  // statement that reuses the key.
  clearAll(mAnswer);
}

// A condition of type 0 and number 0 means unconditional. With type 2 and number 15 the statement
// is enabled only while that flag is on, so a slot can appear or vanish as flags change and a
// stored number may stop being valid.
bool sScenario::isStatementEnable(s32 i) const {
  if (i < 0 || u32(i) >= STATEMENT_NUM) return false;
  const cStatement& s = mStatement[i];
  if (!s.enable) return false;
  return (s.condFlagType == 0 && s.condFlagNo == 0) || isFlagOn(s.condFlagType, s.condFlagNo);
}

// Kind 2 statements are left out here and in getStatementPos(), so the two agree.
// getFirstStatementNo(), getNextStatementNo() and getPrevStatementNo() still stop on them.
s32 sScenario::getStatementCount() const {
  s32 count = 0;
  for (s32 i = 0; i < s32(STATEMENT_NUM); ++i)
    if (isStatementEnable(i) && mStatement[i].kind != 2) ++count;
  return count;
}

// A zero-based place among the counted statements. With slot 0 of kind 2, slot 2 disabled and slot
// 3 current, only slot 1 is counted before it: the place is 1 of a count of 2. The enable test
// comes first because it also checks the range of the index.
s32 sScenario::getStatementPos() const {
  if (!isStatementEnable(mStatementNo) || mStatement[mStatementNo].kind == 2) return 0;
  s32 pos = 0;
  for (s32 i = 0; i < mStatementNo; ++i)
    if (isStatementEnable(i) && mStatement[i].kind != 2) ++pos;
  return pos;
}

// The 0 returned when nothing is enabled looks the same as a hit on slot 0; a caller that cares
// has to test the slot.
s32 sScenario::getFirstStatementNo() const {
  for (s32 i = 0; i < s32(STATEMENT_NUM); ++i)
    if (isStatementEnable(i)) return i;
  return 0;
}

s32 sScenario::getLastEnableStatementNo() const {
  for (s32 i = s32(STATEMENT_NUM) - 1; i >= 0; --i)
    if (isStatementEnable(i)) return i;
  return 0;
}

// Differs from getLastEnableStatementNo() in passing over kind 2, so the two can give different
// slots for the same table.
s32 sScenario::getLastStatementNo() const {
  for (s32 i = s32(STATEMENT_NUM) - 1; i >= 0; --i)
    if (isStatementEnable(i) && mStatement[i].kind != 2) return i;
  return 0;
}

// Past the last enabled statement the result is 0, which returns to the head of the table without
// checking that slot 0 is enabled.
s32 sScenario::getNextStatementNo() const {
  for (s32 i = mStatementNo + 1; i < s32(STATEMENT_NUM); ++i)
    if (isStatementEnable(i)) return i;
  return 0;
}

s32 sScenario::getPrevStatementNo() const {
  // The start is capped at the table size, so a current number beyond the table searches from the
  // last slot and not outside it. From 4 it tries 3, 2, 1, 0.
  for (s32 i = (mStatementNo < s32(STATEMENT_NUM) ? mStatementNo : s32(STATEMENT_NUM)) - 1; i >= 0; --i)
    if (isStatementEnable(i)) return i;
  return 0;
}

// The first enabled match wins. A label that is unknown, or whose condition is off, leaves the
// current statement unchanged.
void sScenario::setStatementByLabel(s32 label) {
  Lock lock(this);
  for (s32 i = 0; i < s32(STATEMENT_NUM); ++i)
    if (isStatementEnable(i) && mStatement[i].labelNo == label) {
      mStatementNo = i;
      return;
    }
}

// Only the range is tested, so the slot may be disabled. The pointer leads into the table itself
// and sees later changes, including a clear.
const sScenario::cStatement* sScenario::getCurrentStatement() const {
  return mStatementNo >= 0 && u32(mStatementNo) < STATEMENT_NUM ? &mStatement[mStatementNo] : nullptr;
}

// One key may have several answers, each in its own slot. When the table is full the answer is
// dropped without a report.
void sScenario::addAnswer(s32 key, s32 itemKind, s32 itemId) {
  for (cAnswer& answer : mAnswer)
    if (!answer.enable) {
      answer = cAnswer{key, itemKind, itemId, 1};
      return;
    }
}

// Key, kind and id must all agree. With key 7 current and the answer {7, 0, 12}, presenting kind 0
// id 12 succeeds while kind 1 id 12 does not.
bool sScenario::isAnswer() const {
  const cStatement* current = getCurrentStatement();
  if (!current) return false;
  for (const cAnswer& a : mAnswer)
    if (a.enable && a.key == current->key && a.itemKind == mPresentKind && a.itemId == mPresentId) return true;
  return false;
}

// Having no current statement counts as having no answer.
bool sScenario::isStatementWithoutAnswer() const {
  const cStatement* current = getCurrentStatement();
  if (!current) return true;
  for (const cAnswer& a : mAnswer)
    if (a.enable && a.key == current->key) return false;
  return true;
}

// Looks across all the answers whatever their key, so an item that answers a different statement
// still gives false.
bool sScenario::isItemWithoutAnswer() const {
  for (const cAnswer& a : mAnswer)
    if (a.enable && a.itemKind == mPresentKind && a.itemId == mPresentId) return false;
  return true;
}

// Needs a running player, testimony mode, a hint target, at least two misses and a consultation
// already made; otherwise 0. Then 2 means that no enabled statement has the target key, 1 that the
// current statement is the target, and 0 that the target is elsewhere in the testimony.
s32 sScenario::getConsultHintState() const {
  if (!mIsConsult || !getActiveScriptPlayer()) return 0;
  if (!(mSceFlag & SCE_FLAG_TESTIMONY) || !mIsHintTarget || mMissCount <= 1 || !mIsConsulted) return 0;
  bool targetShown = false;
  for (s32 i = 0; i < s32(STATEMENT_NUM); ++i)
    if (isStatementEnable(i) && mStatement[i].key == mHintTargetKey) targetShown = true;
  if (!targetShown) return 2;
  const cStatement* current = getCurrentStatement();
  return current && current->key == mHintTargetKey ? 1 : 0;
}

// ---- choices ----

void sScenario::clearChoice() {
  clearAll(mChoice);
  mChoiceNo = 0;
}

void sScenario::addChoice(s32 id, s32 label) {
  for (cChoice& choice : mChoice)
    if (!choice.enable) {
      choice = cChoice{id, label, 1};
      return;
    }
}

s32 sScenario::countEnabledSlots() const {
  s32 count = 0;
  for (const cChoice& choice : mChoice)
    if (choice.enable) ++count;
  return count;
}

// ---- conditions ----

void sScenario::addBranchFlag(s32 type, s32 no) {
  // The pair 0, 0 marks a free slot here, so it cannot serve as a condition.
  for (cFlagPair& f : mBranchFlag)
    if (f.type == 0 && f.no == 0) {
      f = cFlagPair{type, no};
      return;
    }
  debugReport(&gKxDebugChannel, "分岐の条件となるフラグの登録数がオーバーしました。最大%d個です。", s32(BRANCH_NUM));
}

void sScenario::addBranchItem(s32 kind, s32 id) {
  // For items the id alone marks a free slot, whatever the kind.
  for (cItem& item : mBranchItem)
    if (item.itemId == 0) {
      item = cItem{kind, id};
      return;
    }
  debugReport(&gKxDebugChannel, "分岐の条件となるアイテムの登録数がオーバーしました。最大%d個です。", s32(BRANCH_NUM));
}

// Every registered flag has to be in the wanted state, so with wantOn false a single flag that is
// on fails the test. An empty table passes either way.
bool sScenario::checkBranchFlag(bool wantOn) const {
  for (const cFlagPair& f : mBranchFlag)
    if ((f.type || f.no) && isFlagOn(f.type, f.no) != wantOn) return false;
  return true;
}

bool sScenario::checkBranchItem() const {
  for (const cItem& item : mBranchItem) {
    if (item.itemId == 0) continue;
    // Kind 0 is looked up among the evidence, any other kind among the profiles.
    const bool held = item.itemKind ? hasProfile(u32(item.itemId)) : hasEvidence(u32(item.itemId));
    if (!held) return false;
  }
  return true;
}

void sScenario::addDetectiveEndFlag(s32 type, s32 no) {
  // Unlike the branch conditions, a pair already registered is not added again, so repeated
  // registration does not use up the table.
  for (const cFlagPair& f : mDetectiveEndFlag)
    if (f.type == type && f.no == no && (type || no)) return;
  for (cFlagPair& f : mDetectiveEndFlag)
    if (f.type == 0 && f.no == 0) {
      f = cFlagPair{type, no};
      return;
    }
  debugReport(&gKxDebugChannel, "探偵パート終了判定フラグの登録数がオーバーしました。最大%d個です。",
              s32(DETECTIVE_END_NUM));
}

void sScenario::addDetectiveEndItem(s32 kind, s32 id) {
  for (const cItem& item : mDetectiveEndItem)
    if (item.itemKind == kind && item.itemId == id && id) return;
  for (cItem& item : mDetectiveEndItem)
    if (item.itemId == 0) {
      item = cItem{kind, id};
      return;
    }
  debugReport(&gKxDebugChannel, "探偵パート終了判定アイテムの登録数がオーバーしました。最大%d個です。",
              s32(DETECTIVE_END_NUM));
}

// All the flags must be on and all the items held. With nothing registered the result is true, so
// the conditions have to be in place before the answer means anything.
bool sScenario::isDetectiveEnd() const {
  for (const cFlagPair& f : mDetectiveEndFlag)
    if ((f.type || f.no) && !isFlagOn(f.type, f.no)) return false;
  for (const cItem& item : mDetectiveEndItem) {
    if (item.itemId == 0) continue;
    const bool held = item.itemKind ? hasProfile(u32(item.itemId)) : hasEvidence(u32(item.itemId));
    if (!held) return false;
  }
  return true;
}

void sScenario::clearBranchFlag() { clearAll(mBranchFlag); }

void sScenario::clearBranchItem() { clearAll(mBranchItem); }

void sScenario::clearDetectiveEnd() {
  clearAll(mDetectiveEndFlag);
  clearAll(mDetectiveEndItem);
}

// ---- topics ----

sScenario::cTopic::Entry* sScenario::findTopic(u32 place, s32 id) {
  // Id 0 finds the first free entry, which setTopic() uses on purpose; callers looking for a real
  // topic rule out 0 beforehand.
  if (place >= PLACE_NUM) return nullptr;
  for (cTopic::Entry& e : mTopic[place].mEntry)
    if (e.id == id) return &e;
  return nullptr;
}

const sScenario::cTopic::Entry* sScenario::findTopic(u32 place, s32 id) const {
  // Casting away const relies on the other overload only searching; it must not start to write.
  return const_cast<sScenario*>(this)->findTopic(place, id);
}

void sScenario::setTopic(u32 place, s32 id, s32 label) {
  if (place >= PLACE_NUM) return;
  // A topic already at the place changes only its label and keeps its follow-up. A new one takes a
  // free entry, and is dropped when the place is full.
  if (cTopic::Entry* e = id ? findTopic(place, id) : nullptr) {
    e->labelNo = label;
    return;
  }
  if (cTopic::Entry* e = findTopic(place, 0)) {
    e->id = id;
    e->labelNo = label;
  }
}

void sScenario::setTopicNext(u32 place, s32 id, s32 nextId, s32 nextLabel) {
  // Works only on a topic that setTopic() has already placed; for any other id nothing is stored.
  if (cTopic::Entry* e = id ? findTopic(place, id) : nullptr) {
    e->nextId = nextId;
    e->nextLabelNo = nextLabel;
  }
}

// Replaces a topic by its follow-up in the same entry: id 4, label 40, next 5, next label 50
// becomes id 5, label 50 with no follow-up. Without a follow-up the id becomes 0 and the entry is
// free again. An id not found returns the place's first entry unshifted; only a bad place returns
// null.
const sScenario::cTopic::Entry* sScenario::shiftTopic(u32 place, s32 id) {
  if (place >= PLACE_NUM) return nullptr;
  cTopic::Entry* e = id ? findTopic(place, id) : nullptr;
  if (!e) return &mTopic[place].mEntry[0];
  e->id = e->nextId;
  e->labelNo = e->nextLabelNo;
  e->nextId = e->nextLabelNo = 0;
  return e;
}

// Each place holds one mark, so a new one replaces the last even for a different id, and so does
// switching off.
void sScenario::setTopicMark1(bool on, u32 place, s32 id) {
  if (place < PLACE_NUM) mTopicMark1[place] = {u8(on), place, id};
}
void sScenario::setTopicMark2(bool on, u32 place, s32 id) {
  if (place < PLACE_NUM) mTopicMark2[place] = {u8(on), place, id};
}
// The place is stored and compared, not used as an index, so it needs no range test.
void sScenario::setTopicMark2Extra(bool on, u32 place, s32 id) { mTopicMark2Extra = {u8(on), place, id}; }

bool sScenario::isTopicMark1(u32 place, s32 id) const {
  return place < PLACE_NUM && mTopicMark1[place].enable && mTopicMark1[place].id == id;
}
bool sScenario::isTopicMark2(u32 place, s32 id) const {
  return place < PLACE_NUM && mTopicMark2[place].enable && mTopicMark2[place].id == id;
}
bool sScenario::isTopicMark2Extra(u32 place, s32 id) const {
  return mTopicMark2Extra.enable && mTopicMark2Extra.place == place && mTopicMark2Extra.id == id;
}

bool sScenario::isTopicRead(s32 id) const {
  if (id < 0 || u32(id) >= sizeof mTopicReadBits * 8) return false;
  // Id 70 is bit 6 of word 2. The test above measures the array in bits, so it follows if the
  // array grows.
  return mTopicReadBits[u32(id) / 32] & (1u << (u32(id) % 32));
}

bool sScenario::isTopicNext(u32 place, s32 id) const {
  const cTopic::Entry* e = id ? findTopic(place, id) : nullptr;
  return e && e->nextId != 0;
}

bool sScenario::hasTopicNextHere() const {
  const uScene* scene = getScene();
  // The sign is tested first because a negative background number would become a large unsigned
  // one; such a background has no topics.
  if (!scene || scene->mBgNo < 0 || u32(scene->mBgNo) >= PLACE_NUM) return false;
  for (const cTopic::Entry& e : mTopic[scene->mBgNo].mEntry)
    if (e.id != 0 && e.nextId != 0) return true;
  return false;
}

// ---- special modes ----

void sScenario::startKokoro(s32 kind) {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createKokoroScope();
  // The scope may be missing even after the create call, so it is looked for before it is given
  // its kind.
  if (units->isExistKokoroScope()) units->getKokoroScope()->setScope(kind);
  units->createKokoroDemoGUI();
  mSceFlag |= SCE_FLAG_KOKORO;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND_KOKORO);
}

void sScenario::endKokoro() {
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND_KOKORO);
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteKokoroScope();
    units->deleteKokoroDemoGUI();
  }
  // Cleared even without a unit system; while it is set, isOperable() looks to the scope for its
  // answer.
  mSceFlag &= ~u32(SCE_FLAG_KOKORO);
}

namespace {

// The mode's archive into list 1; the sound kind only with a load that waits.
template <class Flag>
void loadModeArchive(const char* path, s32 seKind, bool sync, Flag& isLoadResource) {
  sAppResource* resource = sAppResource::get();
  // An archive that is already loaded is not requested again and no sound is loaded for it, yet
  // the mark below is still set, so a later release goes ahead in that case too.
  if (resource && !resource->isLoadedArchive(path)) {
    resource->addArchive(sAppResource::LIST_MODE, path, !sync);
    if (sync)
      if (sAppSound* sound = sAppSound::get()) sound->loadSe(seKind);
  }
  isLoadResource = 1;
}

template <class Flag>
void releaseModeArchive(const char* path, s32 seKind, Flag& isLoadResource) {
  // The mark keeps a release without a matching load from touching the archive or sounds, and
  // makes a second release do nothing.
  if (isLoadResource) {
    if (sAppResource* resource = sAppResource::get()) resource->removeArchive(path);
    if (sAppSound* sound = sAppSound::get()) sound->releaseSe(seKind);
  }
  isLoadResource = 0;
}

}  // namespace

void sScenario::loadInsight(bool sync) {
  loadModeArchive(kInsightArchive, SE_KIND_INSIGHT, sync, mInsightInfo.isLoadResource);
}

void sScenario::releaseInsight() { releaseModeArchive(kInsightArchive, SE_KIND_INSIGHT, mInsightInfo.isLoadResource); }

void sScenario::loadPsycho(bool sync) { loadModeArchive(kPsychoArchive, SE_KIND_PSYCHO, sync, mPsychoInfo.isLoadResource); }

void sScenario::releasePsycho() { releaseModeArchive(kPsychoArchive, SE_KIND_PSYCHO, mPsychoInfo.isLoadResource); }

void sScenario::setPlace(u64& bits, s32* values, bool on, u32 place, s32 value) {
  // A place is a layout number of a script argument; the tables hold 35.
  if (place >= PLACE_NUM) return;
  // The constant is 64 bits wide because places reach past 31: place 33 needs bit 33. The value is
  // written when switching off as well, so only the bit tells whether it counts.
  bits = on ? (bits | 1ull << place) : (bits & ~(1ull << place));
  values[place] = value;
}

bool sScenario::isPlace(u64 bits, const s32* values, u32 place, s32 value) {
  return place < PLACE_NUM && (bits >> place & 1u) && values[place] == value;
}

bool sScenario::isPlaceAvailable(u64 bits, const s32* target) const {
  const uScene* scene = getScene();
  if (!scene || scene->mBgNo < 0 || u32(scene->mBgNo) >= PLACE_NUM) return false;
  // The current background must be a marked place, and a nonzero second target word rules the mode
  // out even there.
  return (bits >> scene->mBgNo & 1u) && target[1] == 0;
}

bool sScenario::isInsightAvailable() const {
  // The flag overrides both the place and the target test.
  return (mSceFlag & SCE_FLAG_INSIGHT_ANYWHERE) || isPlaceAvailable(mInsightInfo.mPlaceBit, mInsightInfo.mTarget);
}

bool sScenario::isPsychoAvailable() const { return isPlaceAvailable(mPsychoInfo.mPlaceBit, mPsychoInfo.mTarget); }

void sScenario::addInsightHistory(s32 value) {
  // Values fill the first unused entry in order; once all are used, further ones are dropped.
  for (cInsightInfo::History& h : mInsightInfo.mHistory)
    if (!h.used) {
      h.value = value;
      h.used = 1;
      return;
    }
}

void sScenario::clearInsightHistory() {
  clearAll(mInsightInfo.mHistory);
  // The read index goes back with the entries, or the next read would start partway into the new
  // history.
  mInsightInfo.mHistoryIndex = 0;
}

s32 sScenario::getInsightHistory() const {
  const s32 i = mInsightInfo.mHistoryIndex;
  // An index outside the table or on an unused entry gives -1, so a stored -1 could not be told
  // apart from the end.
  if (i < 0 || u32(i) >= INSIGHT_HISTORY_NUM || !mInsightInfo.mHistory[i].used) return -1;
  return mInsightInfo.mHistory[i].value;
}

void sScenario::clearInsight() {
  // The three words are carried across the full reset. isLoadResource is among the fields that are
  // reset, and releaseInsight() depends on it, so the order of the two calls matters.
  s32 kept[3];
  for (u32 i = 0; i < 3; ++i) kept[i] = mInsightInfo.mWord[i];
  mInsightInfo = cInsightInfo{};
  for (u32 i = 0; i < 3; ++i) mInsightInfo.mWord[i] = kept[i];
}

// Narrower than clearInsight(): the place marks, targets and load mark stay, so the mode can be
// used again at the same places.
void sScenario::resetInsight() {
  clearAll(mInsightInfo.mCommandValue);
  mInsightInfo.mSelectValue = 0;
  clearAll(mInsightInfo.mStartValue);
  clearInsightHistory();
  mInsightInfo.mFlag = 0;
}

void sScenario::clearPsycho() {
  const s32 value = mPsychoInfo.mValue;
  mPsychoInfo = cPsychoInfo{};
  mPsychoInfo.mValue = value;
  // The bit lives in mSceFlag and not in mPsychoInfo, so the assignment above does not reach it.
  mSceFlag &= ~u32(SCE_FLAG_PSYCHO_SWITCH);
}

// Keeps the places, targets, load mark and mValue, and drops only the pairs, the lock and the
// switch bit.
void sScenario::resetPsycho() {
  clearAll(mPsychoInfo.mPair);
  mPsychoInfo.mLock = 0;
  clearAll(mPsychoInfo.mLockPair);
  mSceFlag &= ~u32(SCE_FLAG_PSYCHO_SWITCH);
}
