#pragma once
// Where each part of the scenario's save record lies: byte offsets from the
// record's start, fields little-endian. The save, the store's whole-record
// check and the tests all read this one table; the asserts below hold it to
// the fields' sizes and counts, so that no entry can drift from its neighbour.
#include "game/script/sScenario.h"

namespace ScenarioRecord {

// ---- the scenario's fields ----
constexpr u32 FLAGS = 0, FLAGS_SIZE = 320;  // the story-flag sets
constexpr u32 SCENARIO_NO = 320;
constexpr u32 CHAPTER_NO = 324;
constexpr u32 SCENE_NO = 328;
constexpr u32 SCE_MODE = 332;
constexpr u32 SCE_FLAG = 336;
constexpr u32 SCE_FLAG2 = 340;
constexpr u32 REG = 344;  // s32[4]
constexpr u32 PLAYER = 360;
constexpr u32 NOW_MODE = 364;
constexpr u32 NOW_DAY = 368;
constexpr u32 NOW_PART = 372;

// Testimony statements; each field an offset inside one statement.
constexpr u32 STATEMENT = 380, STATEMENT_STRIDE = 44;
constexpr u32 ST_COND_FLAG_TYPE = 0, ST_COND_FLAG_NO = 4, ST_LABEL_NO = 8, ST_PRESS_LABEL_NO = 12, ST_KEY = 16,
              ST_PARAM = 20, ST_KIND = 28, ST_ENABLE = 32;
constexpr u32 STATEMENT_COUNT = 820;  // mStatementNum
constexpr u32 STATEMENT_NO = 824;
constexpr u32 STATEMENT_TITLE_NO = 828;

constexpr u32 ANSWER = 832, ANSWER_STRIDE = 16;
constexpr u32 AN_KEY = 0, AN_ITEM_KIND = 4, AN_ITEM_ID = 8, AN_ENABLE = 12;
constexpr u32 PRESENT_KIND = 896, PRESENT_ID = 900;
constexpr u32 CONSULT_LABEL_NO = 904, CONSULT_FLAG_TYPE = 908, CONSULT_FLAG_NO = 912;
constexpr u32 CONSULT_CARRIED = 916;  // two words
constexpr u32 MISS_COUNT = 924;
constexpr u32 IS_MISS_HINT = 928, IS_HINT_TARGET = 929, IS_CONSULTED = 930;  // bytes
constexpr u32 HINT_TARGET_KEY = 932;
constexpr u32 SPIRIT_HINT_FAILURE_COUNT = 936;

constexpr u32 CHOICE = 940, CHOICE_STRIDE = 12;
constexpr u32 CH_ID = 0, CH_LABEL_NO = 4, CH_ENABLE = 8;
constexpr u32 CHOICE_NO = 976;

// The id lists as fixed arrays: held ids with 0 for empty, memo ids with 84.
constexpr u32 ID_NUM = 30, MEMO_NUM = 20;
constexpr u32 MEMO_EMPTY = 84;
constexpr u32 EVIDENCE = 980;
constexpr u32 PROFILE = 1100;
constexpr u32 MEMO_OPEN = 1220;
constexpr u32 MEMO_DONE = 1300;
constexpr u32 MEMO_DISP = 1380;
constexpr u32 MEMO_SUMMARY_NO = 1460, MEMO_SUB_NO = 1464;
constexpr u32 MEMO_SUMMARY_KIND = 1468;  // byte
constexpr u32 SHOW_KIND = 1472, SHOW_ID = 1476;
constexpr u32 SHOW_HOLD = 1480;  // two words
constexpr u32 LIFE = 1488;

// The detective part.
constexpr u32 DETECTIVE_BUTTON = 1492;  // four switch bytes
constexpr u32 DETECTIVE_LABEL = 1500;   // two words
constexpr u32 DETECTIVE_PHASE = 1508;
constexpr u32 DETECTIVE_SEL = 1512;  // s32[4]
constexpr u32 DETECTIVE_SUB = 1528;
constexpr u32 TOPIC = 1532, TOPIC_STRIDE = 68, TOPIC_ENTRY_STRIDE = 16;
constexpr u32 TO_ID = 0, TO_LABEL_NO = 4, TO_NEXT_ID = 8, TO_NEXT_LABEL_NO = 12;  // inside an entry
constexpr u32 TO_FLAG = 64;                                                      // inside a place
constexpr u32 TOPIC_SEL = 3912;
constexpr u32 TOPIC_READ_BITS = 3916, TOPIC_READ_WORDS = 18;
constexpr u32 TOPIC_CHANGED = 3988;     // byte
constexpr u32 DETECTIVE_PRESENT = 3992;  // three words
constexpr u32 DETECTIVE_PRESENT_LABEL = 4004;
constexpr u32 DETECTIVE_VALUE = 4008, DETECTIVE_VALUE_NUM = 8, DETECTIVE_VALUE_STRIDE = 12;
constexpr u32 DV_USED = 0, DV_ID = 4, DV_VALUE = 8;
constexpr u32 MOVE_BIT = 4104;  // two words
constexpr u32 STORED_SCRIPT = 4112;  // type, index, label
constexpr u32 CARRIED_BLOCK = 4124, CARRIED_BLOCK_SIZE = 24;
constexpr u32 CARRIED_WORD = 4148;

// Pairs of two words each: {item kind, item id} or {flag type, flag number}.
constexpr u32 PAIR_STRIDE = 8;
constexpr u32 DETECTIVE_END_ITEM = 4152;
constexpr u32 DETECTIVE_END_FLAG = 4280;
constexpr u32 BRANCH_FLAG = 4408;
constexpr u32 BRANCH_ITEM = 4472;

// Insight and psycho display.
constexpr u32 INSIGHT_PLACE_VALUE = 4536;  // s32 per place
constexpr u32 INSIGHT_PLACE_BIT = 4676;    // u64
constexpr u32 INSIGHT_COMMAND_VALUE = 4684;  // four words
constexpr u32 INSIGHT_SELECT_VALUE = 4700;
constexpr u32 INSIGHT_HISTORY = 4704, INSIGHT_HISTORY_STRIDE = 8;
constexpr u32 IH_VALUE = 0, IH_USED = 4;
constexpr u32 INSIGHT_HISTORY_INDEX = 4736;
constexpr u32 INSIGHT_START_VALUE = 4740;  // four words
constexpr u32 INSIGHT_CARRIED = 4756;
constexpr u32 INSIGHT_FLAG = 4760, INSIGHT_LOAD_RESOURCE = 4761;  // bytes
constexpr u32 INSIGHT_WORD = 4764;  // three words
constexpr u32 INSIGHT_RESERVED = 4776, INSIGHT_RESERVED_SIZE = 8;
constexpr u32 PSYCHO_PLACE_VALUE = 4784;  // s32 per place
constexpr u32 PSYCHO_PLACE_BIT = 4924;    // u64
constexpr u32 PSYCHO_PAIR = 4932;          // two words
constexpr u32 PSYCHO_LOAD_RESOURCE = 4940, PSYCHO_LOCK = 4941;  // bytes
constexpr u32 PSYCHO_LOCK_PAIR = 4944;  // two words
constexpr u32 PSYCHO_VALUE = 4952;
constexpr u32 PSYCHO_TARGET = 4956;  // two words
constexpr u32 PSYCHO_RESERVED = 4964, PSYCHO_RESERVED_SIZE = 28;

constexpr u32 EVIDENCE_SNAPSHOT = 5520;
constexpr u32 PROFILE_SNAPSHOT = 5640;
constexpr u32 TALK_SE_VARIANT = 5760;
constexpr u32 FRAME_KEEP = 5764;  // byte
constexpr u32 FRAME_KEEP_RESERVED = 5765, FRAME_KEEP_RESERVED_SIZE = 11;

// ---- the owners' blocks: offset and room, in record order ----
struct Block {
  u32 offset;
  u32 room;
  constexpr u32 end() const { return offset + room; }
};
constexpr Block FADE{4992, 512};
constexpr Block FILTER{5504, 16};
constexpr Block SCENE{5776, 1360};
constexpr Block PLAYER_BLOCK[2] = {{7136, 728}, {7864, 728}};
constexpr Block MSG_WND{8592, 48};
constexpr Block SUB_PANEL{8640, 2496};
constexpr Block BACKLOG{11136, 1012};
constexpr Block TESTIMONY{12148, 12};
constexpr Block THUMBNAIL{12160, 20};
constexpr Block LIFE_GAUGE{12180, 12};
constexpr Block KOKORO{12192, 528};
constexpr Block KOKORO_DEMO{12720, 32};
constexpr Block SPIRIT{12752, 208};
constexpr Block POINT_OUT{12960, 32};
constexpr Block PUZZLE{12992, 32};
constexpr Block EVENTCUT{13024, 68};
constexpr Block TEXTCUT{13092, 4};
constexpr Block TOP_VIEW{13096, 8};
constexpr Block PSYCHO_GUI{13104, 20};
constexpr Block SOUND{13124, 172};
constexpr Block COMBO{13296, 32};
constexpr Block EFFECT{13328, 96};

constexpr Block BLOCKS[] = {FADE,      FILTER,     SCENE,  PLAYER_BLOCK[0], PLAYER_BLOCK[1], MSG_WND, SUB_PANEL, BACKLOG,
                            TESTIMONY, THUMBNAIL,  LIFE_GAUGE, KOKORO,      KOKORO_DEMO,     SPIRIT,  POINT_OUT, PUZZLE,
                            EVENTCUT,  TEXTCUT,    TOP_VIEW, PSYCHO_GUI,    SOUND,           COMBO,   EFFECT};

// ---- the table held to itself ----
namespace detail {
constexpr bool blocksTile() {
  // From the scene block on the blocks follow each other without a gap.
  for (u32 i = 3; i < sizeof BLOCKS / sizeof BLOCKS[0]; ++i)
    if (BLOCKS[i - 1].end() != BLOCKS[i].offset) return false;
  return true;
}
}  // namespace detail
static_assert(detail::blocksTile());
static_assert(EFFECT.end() == sScenario::RECORD_USED);
static_assert(sScenario::RECORD_USED <= sScenario::RECORD_SIZE);
static_assert(FADE.end() == FILTER.offset && FILTER.end() <= EVIDENCE_SNAPSHOT);
static_assert(PSYCHO_RESERVED + PSYCHO_RESERVED_SIZE == FADE.offset);
static_assert(FRAME_KEEP_RESERVED + FRAME_KEEP_RESERVED_SIZE == SCENE.offset);

// Each field ends where the next begins (reserved room included).
static_assert(FLAGS + FLAGS_SIZE == SCENARIO_NO);
static_assert(REG + 4 * 4 == PLAYER && NOW_PART + 4 + 4 == STATEMENT);
static_assert(STATEMENT + STATEMENT_STRIDE * sScenario::STATEMENT_NUM == STATEMENT_COUNT);
static_assert(ST_ENABLE + 1 + 11 == STATEMENT_STRIDE);
static_assert(STATEMENT_TITLE_NO + 4 == ANSWER);
static_assert(ANSWER + ANSWER_STRIDE * sScenario::ANSWER_NUM == PRESENT_KIND);
static_assert(CONSULT_FLAG_NO + 4 == CONSULT_CARRIED && CONSULT_CARRIED + 8 == MISS_COUNT);
static_assert(SPIRIT_HINT_FAILURE_COUNT + 4 == CHOICE);
static_assert(CHOICE + CHOICE_STRIDE * sScenario::CHOICE_NUM == CHOICE_NO && CHOICE_NO + 4 == EVIDENCE);
static_assert(EVIDENCE + 4 * ID_NUM == PROFILE && PROFILE + 4 * ID_NUM == MEMO_OPEN);
static_assert(MEMO_OPEN + 4 * MEMO_NUM == MEMO_DONE && MEMO_DONE + 4 * MEMO_NUM == MEMO_DISP);
static_assert(MEMO_DISP + 4 * MEMO_NUM == MEMO_SUMMARY_NO);
static_assert(SHOW_HOLD + 8 == LIFE && LIFE + 4 == DETECTIVE_BUTTON && DETECTIVE_LABEL + 8 == DETECTIVE_PHASE);
static_assert(DETECTIVE_SEL + 16 == DETECTIVE_SUB && DETECTIVE_SUB + 4 == TOPIC);
static_assert(TOPIC_ENTRY_STRIDE * sScenario::TOPIC_ENTRY_NUM == TO_FLAG && TO_FLAG + 4 == TOPIC_STRIDE);
static_assert(TOPIC + TOPIC_STRIDE * sScenario::PLACE_NUM == TOPIC_SEL);
static_assert(TOPIC_READ_BITS + 4 * TOPIC_READ_WORDS == TOPIC_CHANGED && TOPIC_CHANGED + 4 == DETECTIVE_PRESENT);
static_assert(DETECTIVE_PRESENT_LABEL + 4 == DETECTIVE_VALUE);
static_assert(DETECTIVE_VALUE + DETECTIVE_VALUE_STRIDE * DETECTIVE_VALUE_NUM == MOVE_BIT);
static_assert(MOVE_BIT + 8 == STORED_SCRIPT && STORED_SCRIPT + 12 == CARRIED_BLOCK);
static_assert(CARRIED_BLOCK + CARRIED_BLOCK_SIZE == CARRIED_WORD && CARRIED_WORD + 4 == DETECTIVE_END_ITEM);
static_assert(DETECTIVE_END_ITEM + PAIR_STRIDE * sScenario::DETECTIVE_END_NUM == DETECTIVE_END_FLAG);
static_assert(DETECTIVE_END_FLAG + PAIR_STRIDE * sScenario::DETECTIVE_END_NUM == BRANCH_FLAG);
static_assert(BRANCH_FLAG + PAIR_STRIDE * sScenario::BRANCH_NUM == BRANCH_ITEM);
static_assert(BRANCH_ITEM + PAIR_STRIDE * sScenario::BRANCH_NUM == INSIGHT_PLACE_VALUE);
static_assert(INSIGHT_PLACE_VALUE + 4 * sScenario::PLACE_NUM == INSIGHT_PLACE_BIT);
static_assert(INSIGHT_HISTORY + INSIGHT_HISTORY_STRIDE * sScenario::INSIGHT_HISTORY_NUM == INSIGHT_HISTORY_INDEX);
static_assert(INSIGHT_WORD + 12 == INSIGHT_RESERVED && INSIGHT_RESERVED + INSIGHT_RESERVED_SIZE == PSYCHO_PLACE_VALUE);
static_assert(PSYCHO_PLACE_VALUE + 4 * sScenario::PLACE_NUM == PSYCHO_PLACE_BIT);
static_assert(PSYCHO_TARGET + 8 == PSYCHO_RESERVED);
static_assert(EVIDENCE_SNAPSHOT + 4 * sScenario::SNAPSHOT_NUM == PROFILE_SNAPSHOT);
static_assert(PROFILE_SNAPSHOT + 4 * sScenario::SNAPSHOT_NUM == TALK_SE_VARIANT);
static_assert(ID_NUM == sScenario::SNAPSHOT_NUM);

}  // namespace ScenarioRecord
