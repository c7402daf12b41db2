// The scenario's save record: the scenario's fields at their offsets, field
// by field and little-endian, and the fixed blocks of the units and systems
// that keep state across a save. The store checks the whole record, every
// owner's block by its owner, before anything changes.
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "game/character/uScene.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uTopViewGUI.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uTextcutGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uPsychoGUI.h"
#include "game/special/uSpiritVision.h"

namespace {

using namespace ScenarioRecord;

// The save data module reserves GAME_RECORD_SIZE bytes for a game. Both constants must change
// together, because save() and store() work over the full RECORD_SIZE without being told a length.
static_assert(sScenario::RECORD_SIZE == sAppSaveData::GAME_RECORD_SIZE);

// Every owner fits its room.
static_assert(sAppFlag::GAME_RECORD_SIZE == FLAGS_SIZE);
// Smaller than its room is fine for an owner: the rest of the block stays cleared. An owner that
// outgrows its room would write into the next block, so the build stops here instead.
static_assert(sAppFade::STATE_SIZE <= FADE.room);
static_assert(sAppFilter::STATE_SIZE <= FILTER.room);
static_assert(uScene::SAVE_SIZE <= SCENE.room);
static_assert(uScriptPlayer::STATE_SIZE <= PLAYER_BLOCK[0].room && uScriptPlayer::STATE_SIZE <= PLAYER_BLOCK[1].room);
static_assert(uMsgWndGUI::STATE_SIZE <= MSG_WND.room);
static_assert(uSubPanelCtrlGUI::SAVE_SIZE <= SUB_PANEL.room);
static_assert(uBackLogGUI::SAVE_SIZE <= BACKLOG.room);
static_assert(uTestimonyGUI::SAVE_SIZE <= TESTIMONY.room);
static_assert(uThumbnailGUI::SAVE_SIZE <= THUMBNAIL.room);
static_assert(uMentalGaugeGUI::SAVE_SIZE <= LIFE_GAUGE.room);
static_assert(uKokoroScope::SAVE_SIZE <= KOKORO.room);
static_assert(uKokoroDemoGUI::SAVE_SIZE <= KOKORO_DEMO.room);
static_assert(uSpiritVision::SAVE_SIZE <= SPIRIT.room);
static_assert(uPointOutMovie::SAVE_SIZE <= POINT_OUT.room);
static_assert(uPuzzleBox::SAVE_SIZE <= PUZZLE.room);
static_assert(uEventcutGUI::SAVE_SIZE <= EVENTCUT.room);
static_assert(uTextcutGUI::SAVE_SIZE <= TEXTCUT.room);
static_assert(uTopViewGUI::SAVE_SIZE <= TOP_VIEW.room);
static_assert(uPsychoGUI::SAVE_SIZE <= PSYCHO_GUI.room);
static_assert(sAppSound::SAVE_SIZE <= SOUND.room);
static_assert(uObjectionComboController::SAVE_SIZE <= COMBO.room);
// The effect block holds two quake states one after the other, and saveQuake() and checkQuake()
// get the whole room rather than a single state's size.
static_assert(2 * sAppEffect::QUAKE_STATE_SIZE <= EFFECT.room);
// keepRetryData() hands the retry buffer to the backlog's save() without a length, so the buffer
// must be exactly as large as what the backlog writes.
static_assert(uBackLogGUI::SAVE_SIZE == sAppSaveData::BACKLOG_RETRY_SIZE);
// areIds() takes its array by reference with ID_NUM entries in the type, and the retry copies use
// memcpy, so the retry snapshots must have the same 30 entries as the scenario's.
static_assert(sAppSaveData::RETRY_SNAPSHOT_NUM == ID_NUM);

// Archives that store() adds again to the mode list when the record says their mode was running.
// The emotion scope may add one more, chosen by its kind.
const char kKokoroCommonArchive[] = "archive\\kokoro_cmn_jpn";
const char kKokoroSeArchive[] = "archive\\snd_se_kokoro_jpn";
const char kSpiritArchive[] = "archive\\spirit_jpn";
const char kPointOutArchive[] = "archive\\pointoutmovie_jpn";
const char kPuzzleBoxArchive[] = "archive\\puzzlebox_jpn";
const char kComboArchive[] = "archive\\kangaeroot";

// ---- the scenario's fields, one list for both directions ----
struct Writer {
  // The overload is picked by the member's C++ type, so that type sets the width in the record: a
  // bool or u8 takes one byte, a u32 or s32 four, a u64 eight. Changing a member's type therefore
  // changes the save format even if the offset table stays the same.
  cSaveBlock& out;
  void operator()(u32 offset, const u32& v) { out.putU32(offset, v); }
  void operator()(u32 offset, const s32& v) { out.putS32(offset, v); }
  void operator()(u32 offset, const u8& v) { out.putU8(offset, v); }
  void operator()(u32 offset, const bool& v) { out.putU8(offset, v ? 1 : 0); }
  void operator()(u32 offset, const u64& v) { out.putU64(offset, v); }
  void bytes(u32 offset, const u8* v, u32 n) { out.putBytes(offset, v, n); }
};
// The counterpart of Writer, with the same overloads on non-const references. Such a reference
// binds just to its exact type, so a member of another integer type fails to compile here instead
// of being read with the wrong width.
struct Reader {
  const cSaveBlockView& in;
  void operator()(u32 offset, u32& v) { v = in.getU32(offset); }
  void operator()(u32 offset, s32& v) { v = in.getS32(offset); }
  void operator()(u32 offset, u8& v) { v = in.getU8(offset); }
  // Writer stores 0 or 1, but a nonzero byte of another value also reads as true.
  void operator()(u32 offset, bool& v) { v = in.getU8(offset) != 0; }
  void operator()(u32 offset, u64& v) { v = in.getU64(offset); }
  void bytes(u32 offset, u8* v, u32 n) { in.getBytes(offset, v, n); }
};

// Moves an array of 32-bit values, with the length taken from the member itself. The step is fixed
// at 4 bytes, so byte arrays need their own loop or bytes(). mReg, for example, has four entries
// at 344, 348, 352 and 356 and ends where PLAYER begins at 360.
template <class Io, class T, u32 N>
void words(Io& io, u32 offset, T (&array)[N]) {
  for (u32 i = 0; i < N; ++i) io(offset + 4 * i, array[i]);
}

// S is sScenario for the store and const sScenario for the save. The id
// lists are not here: they are written as fixed arrays on their own.
template <class Io, class S>
void transferFields(Io& io, S& s) {
  // Every call names an absolute offset, so the order of these lines does not affect the record. A
  // new field needs one line here, which serves save and store alike, and an entry in the offset
  // table with its assert.
  io(SCENARIO_NO, s.mScenarioNo);
  io(CHAPTER_NO, s.mChapterNo);
  io(SCENE_NO, s.mSceneNo);
  io(SCE_MODE, s.mSceMode);
  io(SCE_FLAG, s.mSceFlag);
  io(SCE_FLAG2, s.mSceFlag2);
  words(io, REG, s.mReg);
  io(PLAYER, s.mPlayer);
  io(NOW_MODE, s.mNowMode);
  io(NOW_DAY, s.mNowDay);
  io(NOW_PART, s.mNowPart);
  // All slots are moved, used or not, whatever mStatementNum says. The table has room for (820 -
  // 380) / 44 = 10 statements; statement 3 starts at 380 + 3 * 44 = 512 and its key lies at 512 +
  // 16 = 528.
  for (u32 i = 0; i < sScenario::STATEMENT_NUM; ++i) {
    auto& st = s.mStatement[i];
    const u32 o = STATEMENT + STATEMENT_STRIDE * i;
    io(o + ST_COND_FLAG_TYPE, st.condFlagType);
    io(o + ST_COND_FLAG_NO, st.condFlagNo);
    io(o + ST_LABEL_NO, st.labelNo);
    io(o + ST_PRESS_LABEL_NO, st.pressLabelNo);
    io(o + ST_KEY, st.key);
    io(o + ST_PARAM, st.param);
    io(o + ST_KIND, st.kind);
    io(o + ST_ENABLE, st.enable);
  }
  io(STATEMENT_COUNT, s.mStatementNum);
  io(STATEMENT_NO, s.mStatementNo);
  io(STATEMENT_TITLE_NO, s.mStatementTitleNo);
  for (u32 i = 0; i < sScenario::ANSWER_NUM; ++i) {
    auto& a = s.mAnswer[i];
    const u32 o = ANSWER + ANSWER_STRIDE * i;
    io(o + AN_KEY, a.key);
    io(o + AN_ITEM_KIND, a.itemKind);
    io(o + AN_ITEM_ID, a.itemId);
    io(o + AN_ENABLE, a.enable);
  }
  io(PRESENT_KIND, s.mPresentKind);
  io(PRESENT_ID, s.mPresentId);
  io(CONSULT_LABEL_NO, s.mConsultLabelNo);
  io(CONSULT_FLAG_TYPE, s.mConsultFlagType);
  io(CONSULT_FLAG_NO, s.mConsultFlagNo);
  words(io, CONSULT_CARRIED, s.mConsultCarried);
  io(MISS_COUNT, s.mMissCount);
  io(IS_MISS_HINT, s.mIsMissHint);
  io(IS_HINT_TARGET, s.mIsHintTarget);
  io(IS_CONSULTED, s.mIsConsulted);
  io(HINT_TARGET_KEY, s.mHintTargetKey);
  io(SPIRIT_HINT_FAILURE_COUNT, s.mSpiritHintFailureCount);
  // Three choices of 12 bytes: choice 2 starts at 940 + 2 * 12 = 964, and its enable field lies at
  // 972, before CHOICE_NO at 976.
  for (u32 i = 0; i < sScenario::CHOICE_NUM; ++i) {
    auto& c = s.mChoice[i];
    const u32 o = CHOICE + CHOICE_STRIDE * i;
    io(o + CH_ID, c.id);
    io(o + CH_LABEL_NO, c.labelNo);
    io(o + CH_ENABLE, c.enable);
  }
  io(CHOICE_NO, s.mChoiceNo);
  io(MEMO_SUMMARY_NO, s.mMemoSummaryNo);
  io(MEMO_SUB_NO, s.mMemoSubNo);
  io(MEMO_SUMMARY_KIND, s.mMemoSummaryKind);
  io(SHOW_KIND, s.mShowKind);
  io(SHOW_ID, s.mShowId);
  words(io, SHOW_HOLD, s.mShowHold);
  io(LIFE, s.mLife);
  // The switches lie on neighbouring bytes, 1492 to 1495, so words() with its step of 4 would put
  // them in the wrong places. The labels start at 1500.
  for (u32 i = 0; i < 4; ++i) io(DETECTIVE_BUTTON + i, s.mDetectiveFlag.button[i]);
  words(io, DETECTIVE_LABEL, s.mDetectiveFlag.label);
  io(DETECTIVE_PHASE, s.mDetectivePhase);
  words(io, DETECTIVE_SEL, s.mDetectiveSel);
  io(DETECTIVE_SUB, s.mDetectiveSub);
  // A place takes 68 bytes: four entries of 16 and then its flag word. Entry 2 of place 1 starts
  // at 1532 + 68 + 2 * 16 = 1632, so its labelNo is at 1636.
  for (u32 p = 0; p < sScenario::PLACE_NUM; ++p) {
    auto& t = s.mTopic[p];
    const u32 o = TOPIC + TOPIC_STRIDE * p;
    for (u32 e = 0; e < sScenario::TOPIC_ENTRY_NUM; ++e) {
      const u32 oe = o + TOPIC_ENTRY_STRIDE * e;
      io(oe + TO_ID, t.mEntry[e].id);
      io(oe + TO_LABEL_NO, t.mEntry[e].labelNo);
      io(oe + TO_NEXT_ID, t.mEntry[e].nextId);
      io(oe + TO_NEXT_LABEL_NO, t.mEntry[e].nextLabelNo);
    }
    io(o + TO_FLAG, t.mFlag);
  }
  io(TOPIC_SEL, s.mTopicSel);
  words(io, TOPIC_READ_BITS, s.mTopicReadBits);
  io(TOPIC_CHANGED, s.mTopicChanged);
  words(io, DETECTIVE_PRESENT, s.mDetectivePresent);
  io(DETECTIVE_PRESENT_LABEL, s.mDetectivePresentLabel);
  // The bound comes from the record's table and not from the member array. Making the array longer
  // would not save the new entries until the table makes room for them.
  for (u32 i = 0; i < DETECTIVE_VALUE_NUM; ++i) {
    auto& v = s.mDetectiveValue[i];
    const u32 o = DETECTIVE_VALUE + DETECTIVE_VALUE_STRIDE * i;
    io(o + DV_USED, v.used);
    io(o + DV_ID, v.id);
    io(o + DV_VALUE, v.value);
  }
  words(io, MOVE_BIT, s.mMoveBit);
  words(io, STORED_SCRIPT, s.mStoredScript);
  // The length is the member's own size. The table keeps 24 bytes for it, from 4124 up to
  // CARRIED_WORD at 4148, so a larger member would run over the word that follows.
  io.bytes(CARRIED_BLOCK, s.mCarriedBlock, sizeof s.mCarriedBlock);
  io(CARRIED_WORD, s.mCarriedWord);
  // Each pair is two words, with the second at +4. Flag pair 2 has its type at 4280 + 2 * 8 = 4296
  // and its number at 4300. Items and flags are separate arrays, so one index reaches both.
  for (u32 i = 0; i < sScenario::DETECTIVE_END_NUM; ++i) {
    io(DETECTIVE_END_ITEM + PAIR_STRIDE * i, s.mDetectiveEndItem[i].itemKind);
    io(DETECTIVE_END_ITEM + PAIR_STRIDE * i + 4, s.mDetectiveEndItem[i].itemId);
    io(DETECTIVE_END_FLAG + PAIR_STRIDE * i, s.mDetectiveEndFlag[i].type);
    io(DETECTIVE_END_FLAG + PAIR_STRIDE * i + 4, s.mDetectiveEndFlag[i].no);
  }
  for (u32 i = 0; i < sScenario::BRANCH_NUM; ++i) {
    io(BRANCH_FLAG + PAIR_STRIDE * i, s.mBranchFlag[i].type);
    io(BRANCH_FLAG + PAIR_STRIDE * i + 4, s.mBranchFlag[i].no);
    io(BRANCH_ITEM + PAIR_STRIDE * i, s.mBranchItem[i].itemKind);
    io(BRANCH_ITEM + PAIR_STRIDE * i + 4, s.mBranchItem[i].itemId);
  }
  auto& in = s.mInsightInfo;
  words(io, INSIGHT_PLACE_VALUE, in.mPlaceValue);
  io(INSIGHT_PLACE_BIT, in.mPlaceBit);
  words(io, INSIGHT_COMMAND_VALUE, in.mCommandValue);
  io(INSIGHT_SELECT_VALUE, in.mSelectValue);
  // A history entry is 8 bytes, the value first and the used mark at +4. The four entries end at
  // 4704 + 4 * 8 = 4736, where the history index lies.
  for (u32 i = 0; i < sScenario::INSIGHT_HISTORY_NUM; ++i) {
    io(INSIGHT_HISTORY + INSIGHT_HISTORY_STRIDE * i + IH_VALUE, in.mHistory[i].value);
    io(INSIGHT_HISTORY + INSIGHT_HISTORY_STRIDE * i + IH_USED, in.mHistory[i].used);
  }
  io(INSIGHT_HISTORY_INDEX, in.mHistoryIndex);
  words(io, INSIGHT_START_VALUE, in.mStartValue);
  io(INSIGHT_CARRIED, in.mCarried);
  io(INSIGHT_FLAG, in.mFlag);
  io(INSIGHT_LOAD_RESOURCE, in.isLoadResource);
  words(io, INSIGHT_WORD, in.mWord);
  auto& ps = s.mPsychoInfo;
  words(io, PSYCHO_PLACE_VALUE, ps.mPlaceValue);
  io(PSYCHO_PLACE_BIT, ps.mPlaceBit);
  words(io, PSYCHO_PAIR, ps.mPair);
  io(PSYCHO_LOAD_RESOURCE, ps.isLoadResource);
  io(PSYCHO_LOCK, ps.mLock);
  words(io, PSYCHO_LOCK_PAIR, ps.mLockPair);
  io(PSYCHO_VALUE, ps.mValue);
  words(io, PSYCHO_TARGET, ps.mTarget);
  // The snapshots are plain arrays and are copied entry by entry, zeros and positions included.
  // The live evidence and profile lists go through putIds() and getIds(), which close up gaps.
  words(io, EVIDENCE_SNAPSHOT, s.mEvidenceSnapshot);
  words(io, PROFILE_SNAPSHOT, s.mProfileSnapshot);
  io(TALK_SE_VARIANT, s.mTalkSeVariant);
}

// Fills the whole array with the empty marker first, so a short list leaves no old ids behind it.
// Ids beyond count are dropped. The memo list {5, 9} becomes 5, 9 and then eighteen times 84.
void putIds(cSaveBlock& out, u32 offset, u32 count, u32 empty, const cIdList& list) {
  for (u32 i = 0; i < count; ++i) out.putU32(offset + 4 * i, empty);
  const u32 n = list.size() < count ? list.size() : count;
  for (u32 i = 0; i < n; ++i) out.putU32(offset + 4 * i, list.get(i));
}

// The reverse of putIds(): empties the list, then pushes the ids in array order and skips markers
// wherever they stand, so 5, 84, 9 gives {5, 9}. An id equal to the marker cannot survive a save,
// so the marker must be the one putIds() was given.
void getIds(const cSaveBlockView& in, u32 offset, u32 count, u32 empty, cIdList& list) {
  list.clear();
  for (u32 i = 0; i < count; ++i) {
    const u32 id = in.getU32(offset + 4 * i);
    if (id != empty) list.push(id);
  }
}


// The view starts at the block and ends with its room, so owners count their offsets from 0 and
// need not know where in the record they lie.
cSaveBlockView viewOf(const u8* record, const Block& b) { return cSaveBlockView(record + b.offset, b.room); }
cSaveBlock blockOf(u8* record, const Block& b) { return cSaveBlock(record + b.offset, b.room); }

// The block cleared, then written by its owner when there is one.
template <class T>
void saveUnit(u8* record, const Block& b, const T* unit) {
  // Clearing comes first so that a missing owner leaves an empty block rather than whatever the
  // buffer held. For blocks that findRecordFault() checks without regard to the unit, the owner's
  // check has to accept such a cleared block, or a game saved without that unit could not be
  // loaded.
  cSaveBlock out = blockOf(record, b);
  out.clear();
  if (unit) unit->saveState(out);
}

template <class T>
void loadUnit(const u8* record, const Block& b, T* unit) {
  // A unit that does not exist is passed over without an error, and its part of the record is not
  // used.
  if (unit) unit->loadState(viewOf(record, b));
}

bool isFlagPair(s32 type, s32 no) {
  // The pair {0, 0} passes even without the flag system, since that is what an unset pair holds.
  // Any other pair needs the flag system to be judged.
  if (type == 0 && no == 0) return true;
  const sAppFlag* flags = sAppFlag::get();
  // The signs are tested before the casts to u32, and the type before it is used to ask for that
  // type's flag count. {0, -1} fails on its sign; a number equal to the flag count fails too, as
  // the last valid one is the count less 1.
  return flags && type >= 0 && no >= 0 && u32(type) < sAppFlag::FLAG_TYPE_NUM && u32(no) < flags->getFlagBitNum(u32(type));
}

// Held ids of a fixed array: 0 marks an empty entry, the rest must be rows of
// the court record's table.
bool areIds(const cSaveBlockView& in, u32 offset, u32 limit) {
  // With a limit of 10, the ids 0 and 9 pass and 10 fails. Gaps between ids and repeated ids are
  // accepted.
  for (u32 i = 0; i < ID_NUM; ++i) {
    const u32 id = in.getU32(offset + 4 * i);
    if (id != 0 && id >= limit) return false;
  }
  return true;
}

// The same test for snapshots held in memory as u32 arrays, used for the retry data, which is not
// in the record's byte format.
bool areIds(const u32 (&ids)[ID_NUM], u32 limit) {
  for (u32 id : ids)
    if (id != 0 && id >= limit) return false;
  return true;
}

}  // namespace

void sScenario::save(u8* record) {
  // There is no result to report through, so a null buffer simply leaves nothing saved.
  if (!record) return;
  // The buffer must hold RECORD_SIZE bytes. It is not cleared as a whole: the fields and the
  // blocks written below replace their own bytes and the rest keeps what the caller put there.
  cSaveBlock out(record, RECORD_SIZE);
  if (sAppFlag* flags = sAppFlag::get()) flags->saveGameRecord(record + FLAGS, sAppFlag::GAME_RECORD_SIZE);

  // 1. The scenario's fields; the id lists as fixed arrays.
  Writer writer{out};
  transferFields(writer, *this);
  putIds(out, EVIDENCE, ID_NUM, 0, mEvidenceList);
  putIds(out, PROFILE, ID_NUM, 0, mProfileList);
  // Memo id 0 is a valid row for findRecordFault(), so 0 cannot stand for an empty entry as it
  // does in the held lists; 84 does. The markers here, in store() and in the check must stay the
  // same.
  putIds(out, MEMO_OPEN, MEMO_NUM, MEMO_EMPTY, mMemoOpenList);
  putIds(out, MEMO_DONE, MEMO_NUM, MEMO_EMPTY, mMemoDoneList);
  putIds(out, MEMO_DISP, MEMO_NUM, MEMO_EMPTY, mMemoDispList);

  // 2. The owners' blocks.
  {
    // The fade writes into a bare byte pointer instead of a cSaveBlock, so saveUnit() does not fit
    // and its steps, clear and then write if present, are spelled out. The other blocks written
    // this way follow the same order.
    cSaveBlock b = blockOf(record, FADE);
    b.clear();
    if (const sAppFade* fade = sAppFade::get()) fade->saveState(b.raw(sAppFade::STATE_SIZE));
  }
  {
    cSaveBlock b = blockOf(record, FILTER);
    b.clear();
    if (const sAppFilter* filter = sAppFilter::get()) filter->saveState(b.raw(sAppFilter::STATE_SIZE));
  }
  saveUnit(record, SCENE, getScene());
  for (u32 n = 0; n < 2; ++n) {
    // The block is cleared for both players before the lookup, so a player that does not exist
    // leaves an empty block at its own place and never shifts the other one.
    cSaveBlock b = blockOf(record, PLAYER_BLOCK[n]);
    b.clear();
    if (const uScriptPlayer* player = getScriptPlayer(n)) player->saveState(b.raw(uScriptPlayer::STATE_SIZE));
  }
  {
    cSaveBlock b = blockOf(record, MSG_WND);
    b.clear();
    if (const uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI)) wnd->saveState(b.raw(uMsgWndGUI::STATE_SIZE));
  }
  saveUnit(record, SUB_PANEL, sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI));
  {
    cSaveBlock b = blockOf(record, BACKLOG);
    b.clear();
    if (const uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)) log->save(b.raw(uBackLogGUI::SAVE_SIZE));
  }
  saveUnit(record, TESTIMONY, sAppUnit::findSlot<uTestimonyGUI>(sAppUnit::SLOT_TestimonyGUI));
  saveUnit(record, THUMBNAIL, sAppUnit::findSlot<uThumbnailGUI>(sAppUnit::SLOT_ThumbnailGUI));
  saveUnit(record, LIFE_GAUGE, sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI));
  saveUnit(record, EVENTCUT, sAppUnit::findSlot<uEventcutGUI>(sAppUnit::SLOT_EventcutGUI));
  saveUnit(record, TEXTCUT, sAppUnit::findSlot<uTextcutGUI>(sAppUnit::SLOT_TextcutGUI));
  // The mode blocks only while their mode runs and their unit exists.
  if (mSceFlag & SCE_FLAG_PSYCHO) {
    if (const uPsychoGUI* psycho = sAppUnit::findSlot<uPsychoGUI>(sAppUnit::SLOT_PsychoGUI)) saveUnit(record, PSYCHO_GUI, psycho);
  }
  if (mSceFlag & SCE_FLAG_KOKORO) {
    // The block of a mode that is not running is neither written nor cleared. findRecordFault()
    // and store() look at it just when the same bit is set in the record's SCE_FLAG.
    if (const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope)) {
      cSaveBlock b = blockOf(record, KOKORO);
      b.clear();
      scope->save(b);
    }
    if (const uKokoroDemoGUI* demo = sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI)) saveUnit(record, KOKORO_DEMO, demo);
  }
  if (mSceFlag & SCE_FLAG_SPIRIT) {
    if (const uSpiritVision* spirit = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision)) saveUnit(record, SPIRIT, spirit);
  }
  if (mSceFlag & SCE_FLAG_POINT_OUT_MOVIE) {
    if (const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie)) saveUnit(record, POINT_OUT, movie);
  }
  if (mSceFlag & SCE_FLAG_PUZZLE_BOX) {
    if (const uPuzzleBox* box = sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox)) saveUnit(record, PUZZLE, box);
  }
  // Saving can create the top view, so this method changes the running game and cannot be const.
  // It has to happen before the lookup below, which would otherwise find no unit and leave the
  // block cleared.
  if (sAppUnit* units = sAppUnit::get())
    if (!units->isExistTopViewGUI()) units->createTopViewGUI();
  saveUnit(record, TOP_VIEW, sAppUnit::findSlot<uTopViewGUI>(sAppUnit::SLOT_TopViewGUI));
  {
    cSaveBlock b = blockOf(record, SOUND);
    b.clear();
    if (const sAppSound* sound = sAppSound::get()) sound->save(b.raw(sAppSound::SAVE_SIZE), sAppSound::SAVE_SIZE);
  }
  // A controller never created leaves a 0 first byte.
  saveUnit(record, COMBO, mObjectionComboCtrl.get());
  // This byte is not part of transferFields() because store() sets mFrameKeep near its end, after
  // the owners' blocks and the modes are back.
  out.putU8(FRAME_KEEP, mFrameKeep);
  {
    cSaveBlock b = blockOf(record, EFFECT);
    b.clear();
    if (const sAppEffect* effect = sAppEffect::get()) effect->saveQuake(b.raw(EFFECT.room));
  }
}

// Returns a short name of the first fault for the log, or nullptr when the record is accepted. It
// reads the record and leaves the scenario as it is, so store() can refuse a record while the
// current game stays whole.
const char* sScenario::findRecordFault(const u8* record) const {
  if (!record) return "no record";
  const cSaveBlockView in(record, RECORD_SIZE);

  // The story position: the main script's table and row.
  const u32 scenarioNo = in.getU32(SCENARIO_NO);
  // The number must be known to be valid before the next line uses it to pick a script table.
  if (!isValidScenarioNo(scenarioNo)) return "scenario";
  // The scene is a row index, so it must be below the row count. A table with no readable rows
  // refuses every scene.
  if (in.getU32(SCENE_NO) >= mParam.getReadableRowNum(scenarioNo)) return "scene";

  // Testimony and choices: counts and indexes of the fixed tables.
  const s32 statementNum = in.getS32(STATEMENT_COUNT);
  // A count may equal the table's size while an index may not: 10 statements are allowed, but the
  // highest statement number is 9. The fields are signed, so negative values are refused
  // separately.
  if (statementNum < 0 || statementNum > s32(STATEMENT_NUM)) return "statement count";
  const s32 statementNo = in.getS32(STATEMENT_NO), titleNo = in.getS32(STATEMENT_TITLE_NO);
  // The number is held to the size of the table and not to the count saved beside it, so it has to
  // name an existing slot but not one in use.
  if (statementNo < 0 || statementNo >= s32(STATEMENT_NUM)) return "statement";
  if (titleNo < 0 || titleNo >= s32(STATEMENT_NUM)) return "title statement";
  const s32 choiceNo = in.getS32(CHOICE_NO);
  if (choiceNo < 0 || choiceNo >= s32(CHOICE_NUM)) return "choice";
  // The detective panel's remembered button: 0-3, or 5 for none.
  const s32 sub = in.getS32(DETECTIVE_SUB);
  if (!((sub >= 0 && sub <= 3) || sub == 5)) return "detective button";

  // Held items and their snapshots are rows of the court record's tables.
  if (!areIds(in, EVIDENCE, EVIDENCE_ID_NUM) || !areIds(in, EVIDENCE_SNAPSHOT, EVIDENCE_ID_NUM))
    return "evidence";
  if (!areIds(in, PROFILE, PROFILE_ID_NUM) || !areIds(in, PROFILE_SNAPSHOT, PROFILE_ID_NUM))
    return "person file";
  // Memo ids are rows of the memo-task table.
  {
    // The table is loaded at the first entry that is not empty, and at most once for the three
    // lists. A record without memos never needs it.
    cAppParamHolder<APP_PARAM_ID_MEMOTASK> tasks;
    bool loaded = false;
    for (u32 list : {MEMO_OPEN, MEMO_DONE, MEMO_DISP})
      for (u32 i = 0; i < MEMO_NUM; ++i) {
        const u32 id = in.getU32(list + 4 * i);
        // The marker must be skipped before the row test, since 84 need not be a row of the table.
        if (id == MEMO_EMPTY) continue;
        if (!loaded) {
          tasks.load();
          loaded = true;
        }
        if (id >= tasks.rowCount()) return "memo";
      }
  }

  // Story-flag pairs that the scenario tests later.
  for (u32 i = 0; i < STATEMENT_NUM; ++i) {
    // Every slot is checked, also those past the statement count, because transferFields() loads
    // them all. An unused slot passes with {0, 0}.
    const u32 o = STATEMENT + STATEMENT_STRIDE * i;
    if (!isFlagPair(in.getS32(o + ST_COND_FLAG_TYPE), in.getS32(o + ST_COND_FLAG_NO))) return "statement flag";
  }
  if (!isFlagPair(in.getS32(CONSULT_FLAG_TYPE), in.getS32(CONSULT_FLAG_NO))) return "consult flag";
  for (u32 i = 0; i < DETECTIVE_END_NUM; ++i)
    if (!isFlagPair(in.getS32(DETECTIVE_END_FLAG + PAIR_STRIDE * i), in.getS32(DETECTIVE_END_FLAG + PAIR_STRIDE * i + 4)))
      return "detective end flag";
  for (u32 i = 0; i < BRANCH_NUM; ++i)
    if (!isFlagPair(in.getS32(BRANCH_FLAG + PAIR_STRIDE * i), in.getS32(BRANCH_FLAG + PAIR_STRIDE * i + 4)))
      return "branch flag";

  // The stored script: a type and a row of its table, unless nothing is stored.
  {
    const u32 type = in.getU32(STORED_SCRIPT), index = in.getU32(STORED_SCRIPT + 4);
    // Three zero words mean that nothing is stored. Type 0, index 0 with a label other than 0 is a
    // real entry, and its row is then checked like any other.
    const bool none = type == 0 && index == 0 && in.getU32(STORED_SCRIPT + 8) == 0;
    // The type is compared first because it also selects the table whose rows are counted; the ||
    // keeps an out-of-range type from reaching getReadableRowNum().
    if (!none && (type >= cScenarioParam::SCRIPT_TYPE_NUM || index >= mParam.getReadableRowNum(type))) return "stored script";
  }

  // The owners' blocks.
  if (const sAppFade* fade = sAppFade::get())
    if (!fade->checkState(viewOf(record, FADE).raw(sAppFade::STATE_SIZE))) return "fade block";
  // From here on the checks are static: they judge the bytes and need no unit, so a record can be
  // examined before its units are created.
  if (!uScene::checkState(viewOf(record, SCENE))) return "scene block";
  // The player number goes along with the block, so the check knows which of the two players the
  // state is meant for.
  for (u32 n = 0; n < 2; ++n)
    if (!uScriptPlayer::checkState(viewOf(record, PLAYER_BLOCK[n]).raw(uScriptPlayer::STATE_SIZE), s32(n))) return "player block";
  if (!uMsgWndGUI::checkState(viewOf(record, MSG_WND).raw(uMsgWndGUI::STATE_SIZE))) return "message window block";
  if (!uSubPanelCtrlGUI::checkState(viewOf(record, SUB_PANEL))) return "sub panel block";
  if (!uBackLogGUI::check(viewOf(record, BACKLOG).raw(uBackLogGUI::SAVE_SIZE))) return "backlog block";
  if (!uTestimonyGUI::checkState(viewOf(record, TESTIMONY))) return "testimony block";
  if (!uThumbnailGUI::checkState(viewOf(record, THUMBNAIL))) return "thumbnail block";
  if (!uMentalGaugeGUI::checkState(viewOf(record, LIFE_GAUGE))) return "life gauge block";
  if (!uEventcutGUI::checkState(viewOf(record, EVENTCUT))) return "event cut block";
  if (!uTextcutGUI::checkState(viewOf(record, TEXTCUT))) return "text cut block";
  if (!uTopViewGUI::checkState(viewOf(record, TOP_VIEW))) return "top view block";
  if (!sAppSound::check(viewOf(record, SOUND).raw(sAppSound::SAVE_SIZE), sAppSound::SAVE_SIZE)) return "sound block";
  if (!sAppEffect::checkQuake(viewOf(record, EFFECT).raw(EFFECT.room))) return "effect block";
  // A first byte of 0 means that no combo controller was saved, and the rest of the block is then
  // not examined.
  if (in.getU8(COMBO.offset) != 0 && !uObjectionComboController::checkState(viewOf(record, COMBO)))
    return "objection combo block";

  // The modes that the record says run, with their kinds.
  const u32 sceFlag = in.getU32(SCE_FLAG);
  if (sceFlag & SCE_FLAG_KOKORO) {
    if (!uKokoroScope::checkState(viewOf(record, KOKORO))) return "emotion scope block";
    if (!uKokoroDemoGUI::checkState(viewOf(record, KOKORO_DEMO))) return "emotion scope demo block";
  }
  if ((sceFlag & SCE_FLAG_SPIRIT) && !uSpiritVision::checkState(viewOf(record, SPIRIT))) return "spirit vision block";
  if ((sceFlag & SCE_FLAG_POINT_OUT_MOVIE) && !uPointOutMovie::checkState(viewOf(record, POINT_OUT)))
    return "point-out movie block";
  if ((sceFlag & SCE_FLAG_PUZZLE_BOX) && !uPuzzleBox::checkState(viewOf(record, PUZZLE))) return "puzzle box block";
  if ((sceFlag & SCE_FLAG_PSYCHO) && !uPsychoGUI::checkState(viewOf(record, PSYCHO_GUI))) return "psycho block";
  return nullptr;
}

// False means that the record was refused and the running game is unchanged. True means that the
// restore has begun, not that it is done: restoreUnit() must then be called until it returns
// false.
bool sScenario::store(const u8* record) {
  if (const char* fault = findRecordFault(record)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario::store() refused the save record: %s\n", fault);
    return false;
  }
  const cSaveBlockView in(record, RECORD_SIZE);
  // restoreUnit() reads the record again over later frames, when the caller's buffer may be gone,
  // so the scenario keeps its own copy. This comes after the check, so a refused record does not
  // replace the copy of a restore still under way.
  mpRestoreRecord.reset(new u8[RECORD_SIZE]);
  std::memcpy(mpRestoreRecord.get(), record, RECORD_SIZE);

  // 1-2. The marker, then the scenario's fields.
  mIsRestore = 1;
  if (sAppFlag* flags = sAppFlag::get()) flags->loadGameRecord(record + FLAGS, sAppFlag::GAME_RECORD_SIZE);
  {
    // The braces limit the lock to the copying of the fields; it ends before the lists, the
    // loaders and the owners are touched.
    Lock lock(this);
    Reader reader{in};
    // This replaces mSceFlag, mSceMode, mPlayer and the resource marks with the saved values. The
    // steps below decide by those members, so they must come after it.
    transferFields(reader, *this);
  }
  getIds(in, EVIDENCE, ID_NUM, 0, mEvidenceList);
  getIds(in, PROFILE, ID_NUM, 0, mProfileList);
  getIds(in, MEMO_OPEN, MEMO_NUM, MEMO_EMPTY, mMemoOpenList);
  getIds(in, MEMO_DONE, MEMO_NUM, MEMO_EMPTY, mMemoDoneList);
  getIds(in, MEMO_DISP, MEMO_NUM, MEMO_EMPTY, mMemoDispList);

  // 3. The owners' blocks, in their order.
  if (sAppFade* fade = sAppFade::get()) fade->loadState(viewOf(record, FADE).raw(sAppFade::STATE_SIZE));
  if (sAppFilter* filter = sAppFilter::get()) filter->restoreState(viewOf(record, FILTER).raw(sAppFilter::STATE_SIZE));
  // The mark has just come from the record and says that the resources were loaded when the game
  // was saved.
  if (mInsightInfo.isLoadResource) loadInsight(true);
  if (mPsychoInfo.isLoadResource) loadPsycho(true);
  if (uScene* scene = getScene()) scene->setRestoreSoundRecord(viewOf(record, SOUND).raw(SOUND.room), SOUND.room);
  loadUnit(record, SCENE, getScene());
  for (u32 n = 0; n < 2; ++n)
    if (uScriptPlayer* player = getScriptPlayer(n)) player->restoreState(viewOf(record, PLAYER_BLOCK[n]).raw(uScriptPlayer::STATE_SIZE));
  if (uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI)) wnd->restoreState(viewOf(record, MSG_WND).raw(uMsgWndGUI::STATE_SIZE));
  loadUnit(record, SUB_PANEL, sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI));
  if (uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)) log->restore(viewOf(record, BACKLOG).raw(uBackLogGUI::SAVE_SIZE));
  loadUnit(record, TESTIMONY, sAppUnit::findSlot<uTestimonyGUI>(sAppUnit::SLOT_TestimonyGUI));
  loadUnit(record, THUMBNAIL, sAppUnit::findSlot<uThumbnailGUI>(sAppUnit::SLOT_ThumbnailGUI));
  loadUnit(record, LIFE_GAUGE, sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI));
  loadUnit(record, EVENTCUT, sAppUnit::findSlot<uEventcutGUI>(sAppUnit::SLOT_EventcutGUI));
  loadUnit(record, TEXTCUT, sAppUnit::findSlot<uTextcutGUI>(sAppUnit::SLOT_TextcutGUI));

  // 4. The wallpaper: by the player character in a scene mode, else by the
  // story flag.
  if (uIOSWallpaperGUI* wallpaper = sAppUnit::findSlot<uIOSWallpaperGUI>(sAppUnit::SLOT_IOSWallpaperGUI)) {
    // Without the flag system the story flag counts as not set. The choice uses the mode and
    // player restored with the fields and the flags restored from the record, so it cannot move
    // above those steps.
    const sAppFlag* flags = sAppFlag::get();
    wallpaper->setWallpaper(uIOSWallpaperGUI::selectStoryWallpaper(
        mSceMode, mPlayer, flags && flags->isFlag(0, uIOSWallpaperGUI::SYS_FLAG_WALLPAPER)));
  }

  // 5-9. The modes, each by its own bit; their archives go to list 1.
  sAppUnit* units = sAppUnit::get();
  // The lambda keeps this pointer, so without a resource system each addArchive() call does
  // nothing and the rest of the restore goes on.
  sAppResource* resource = sAppResource::get();
  auto addArchive = [resource](const char* path) {
    if (resource) resource->addArchive(sAppResource::LIST_MODE, path, false);
  };
  // The psycho display is just created here. Its block is first read in restoreUnit(), through
  // isRestoring().
  if ((mSceFlag & SCE_FLAG_PSYCHO) && units) units->createPsychoGUI();
  if (mSceFlag & SCE_FLAG_KOKORO) {
    // The kind is read straight from the block, at byte 4 or record byte 12192 + 4 = 12196,
    // because it decides which archive to add before the scope itself exists.
    const s32 kind = in.sub(KOKORO.offset, KOKORO.room).getS32(4);
    addArchive(kKokoroCommonArchive);
    addArchive(kKokoroSeArchive);
    // An empty path means that this kind has no archive of its own, so nothing is added.
    if (*uKokoroScope::getArchivePath(kind)) addArchive(uKokoroScope::getArchivePath(kind));
    if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND_KOKORO);
    if (units) {
      units->createKokoroScope();
      units->createKokoroDemoGUI();
    }
    // The lookup must follow the creation above. If the scope could not be created, its state is
    // skipped.
    if (uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope)) scope->load(viewOf(record, KOKORO));
    loadUnit(record, KOKORO_DEMO, sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI));
  }
  if (mSceFlag & SCE_FLAG_SPIRIT) {
    addArchive(kSpiritArchive);
    // Starting needs the kind, taken from byte 4 of the block, before the state can be loaded. The
    // unit is looked up afterwards because it is expected to exist only once this call has run.
    uSpiritVision::startSpiritVision(in.sub(SPIRIT.offset, SPIRIT.room).getS32(4));
    uSpiritVision* spirit = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
    // A missing unit is reported but does not stop the restore: loadUnit() skips the null pointer
    // and store() still returns true. The point-out movie and the puzzle box are treated the same
    // way.
    if (!spirit) debugReport(&gKxDebugChannel, "sScenario::store() pSpirit is nullptr.\n");
    loadUnit(record, SPIRIT, spirit);
  }
  if (mSceFlag & SCE_FLAG_POINT_OUT_MOVIE) {
    addArchive(kPointOutArchive);
    uPointOutMovie::startPointOutMovie(in.sub(POINT_OUT.offset, POINT_OUT.room).getS32(4));
    uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie);
    if (!movie) debugReport(&gKxDebugChannel, "sScenario::store() uPointOutMovie is nullptr.\n");
    loadUnit(record, POINT_OUT, movie);
  }
  if (mSceFlag & SCE_FLAG_PUZZLE_BOX) {
    addArchive(kPuzzleBoxArchive);
    // Unlike the two modes above, the puzzle box starts without a kind, so nothing is read from
    // its block until loadUnit().
    uPuzzleBox::startPuzzleBox();
    uPuzzleBox* box = sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox);
    if (!box) debugReport(&gKxDebugChannel, "sScenario::store() uPuzzleBox is nullptr.\n");
    loadUnit(record, PUZZLE, box);
  }
  // 10. The thinking route's archive for a combo that was running.
  if (in.getU8(COMBO.offset) != 0) addArchive(kComboArchive);

  // 11. The top view, the sound, the frame byte and the effects.
  if (units && !units->isExistTopViewGUI()) units->createTopViewGUI();
  loadUnit(record, TOP_VIEW, sAppUnit::findSlot<uTopViewGUI>(sAppUnit::SLOT_TopViewGUI));
  if (sAppSound* sound = sAppSound::get()) sound->load(viewOf(record, SOUND).raw(sAppSound::SAVE_SIZE), sAppSound::SAVE_SIZE);
  mFrameKeep = in.getU8(FRAME_KEEP);
  if (sAppEffect* effect = sAppEffect::get()) effect->loadQuake(viewOf(record, EFFECT).raw(EFFECT.room));
  // mIsRestore stays 1 and the copy of the record stays alive until restoreUnit() has finished.
  return true;
}

// One step of the restore that store() began. True asks for another call; false means that it is
// finished or that there was none. The scene, the modes and the combo come back in that order,
// each stage waiting for the one before.
bool sScenario::restoreUnit() {
  const u8* record = mpRestoreRecord.get();
  if (!record) {
    // Without a kept record there is nothing to wait for, so the marker is cleared here too.
    mIsRestore = 0;
    return false;
  }
  // 1. The scene first: nothing else restores while it loads.
  if (uScene* scene = getScene())
    if (scene->isRestoring(viewOf(record, SCENE))) return true;
  // 2. The running modes; every one is asked each frame.
  bool busy = false;
  // The result is joined with |=, which always makes the call, so a busy scope does not keep the
  // other modes from advancing in the same frame. A mode whose unit is missing counts as ready.
  if (mSceFlag & SCE_FLAG_KOKORO)
    if (uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope))
      busy |= scope->restoreStep(viewOf(record, KOKORO));
  if (mSceFlag & SCE_FLAG_SPIRIT)
    if (uSpiritVision* spirit = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision))
      busy |= spirit->isRestoring(viewOf(record, SPIRIT));
  if (mSceFlag & SCE_FLAG_POINT_OUT_MOVIE)
    if (const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie))
      busy |= movie->isRestoring(viewOf(record, POINT_OUT));
  if (mSceFlag & SCE_FLAG_PUZZLE_BOX)
    if (uPuzzleBox* box = sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox)) busy |= box->restoreUnit(viewOf(record, PUZZLE));
  if (mSceFlag & SCE_FLAG_PSYCHO)
    if (uPsychoGUI* psycho = sAppUnit::findSlot<uPsychoGUI>(sAppUnit::SLOT_PsychoGUI))
      busy |= psycho->isRestoring(viewOf(record, PSYCHO_GUI));
  // The combo waits until no running mode is busy. Until then the kept record must stay, as the
  // next call reads the same blocks again.
  if (busy) return true;
  // 3. The objection combo, with the sound held back while it comes back.
  if (record[COMBO.offset] != 0) {
    sAppSound* sound = sAppSound::get();
    if (sound) sound->setSaveDataRestore(true);
    // The sound's restore mark is set just around this call and taken back at once, so the
    // controller has to do its loading inside it and not in a later frame.
    loadUnit(record, COMBO, getObjectionComboController());
    if (sound) sound->setSaveDataRestore(false);
  }
  // 4. Done.
  mpRestoreRecord.reset();
  // From here on record points to freed memory and must not be read. A further call finds no copy
  // and returns false.
  mIsRestore = 0;
  return false;
}

// Keeps in the save data what a retry needs: the two snapshots (not the live lists), the backlog
// and the two failure counts. restoreRetryData() takes them back. Without the save data system
// nothing is kept.
void sScenario::keepRetryData() {
  sAppSaveData* data = sAppSaveData::get();
  if (!data) return;
  sAppSaveData::RetryData& retry = data->mRetry;
  std::memset(retry.mEvidenceSnapshot, 0, sizeof retry.mEvidenceSnapshot);
  std::memset(retry.mProfileSnapshot, 0, sizeof retry.mProfileSnapshot);
  // The length is the target's size, so the source must be at least as long. Both have 30 u32
  // entries, or 120 bytes, which the static asserts hold in place.
  std::memcpy(retry.mEvidenceSnapshot, mEvidenceSnapshot, sizeof retry.mEvidenceSnapshot);
  std::memcpy(retry.mProfileSnapshot, mProfileSnapshot, sizeof retry.mProfileSnapshot);
  // If there is no backlog unit, the buffer stays zero, and that is what the backlog's check sees
  // on restore.
  std::memset(retry.mBacklog, 0, sizeof retry.mBacklog);
  if (const uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)) log->save(retry.mBacklog);
  retry.mMissCount = mMissCount;
  retry.mSpiritHintFailureCount = mSpiritHintFailureCount;
}

// All three parts are checked before the first one is copied, so false leaves the scenario as it
// was.
bool sScenario::restoreRetryData() {
  sAppSaveData* data = sAppSaveData::get();
  if (!data) return false;
  const sAppSaveData::RetryData& retry = data->mRetry;
  const char* fault = nullptr;
  if (!areIds(retry.mEvidenceSnapshot, EVIDENCE_ID_NUM))
    fault = "evidence";
  else if (!areIds(retry.mProfileSnapshot, PROFILE_ID_NUM))
    fault = "person file";
  else if (!uBackLogGUI::check(retry.mBacklog))
    fault = "backlog block";
  // Only the first fault is named, as the else-if chain stops there.
  if (fault) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "sScenario::restoreRetryData() refused the retry data: %s\n", fault);
    return false;
  }
  std::memcpy(mEvidenceSnapshot, retry.mEvidenceSnapshot, sizeof mEvidenceSnapshot);
  std::memcpy(mProfileSnapshot, retry.mProfileSnapshot, sizeof mProfileSnapshot);
  // If the backlog unit is missing, the snapshots and counts are still restored and the result is
  // still true.
  if (uBackLogGUI* log = sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)) log->restore(retry.mBacklog);
  mSpiritHintFailureCount = retry.mSpiritHintFailureCount;
  mMissCount = retry.mMissCount;
  // Two or more misses switch the hint on and are held at 2: a kept count of 5 becomes 2 with the
  // hint set. With 0 or 1 the count is kept and mIsMissHint is left as it was, not cleared.
  if (mMissCount > 1) {
    mIsMissHint = 1;
    mMissCount = 2;
  }
  return true;
}
