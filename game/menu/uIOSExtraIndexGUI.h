#pragma once
// The extras index: a carousel of three entries (movie cuts, event cuts,
// costumes) on a container the screen scrolls, two arrows, and each entry's
// looks and "new" mark. The extras screen drives it; the entry in front
// outlives the index, so that coming back from an entry's screen shows it.
#include "game/framework/uAppGUI.h"

class uIOSExtraIndexGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraIndexGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_index";
  enum : s32 { ENTRY_MOVIE = 1, ENTRY_EVENT = 2, ENTRY_COSTUME = 3, ENTRY_FIRST_OPENING = 4 };
  static constexpr u32 ENTRY_NUM = 3;
  enum : s32 { SEQ_NORMAL = 1, SEQ_PRESSED = 10006, SEQ_DECIDED = 10009, SEQ_LOCKED = 1000000 };
  enum : u32 { ARROW_NEXT = 0, ARROW_PREV = 1 };
  static constexpr f32 PAGE_WIDTH = 1600.0f;
  // Layout instances.
  enum : u32 {
    INST_BASE = 2,
    INST_CONTAINER = 9,
    INST_ARROW_NEXT = 4,
    INST_ARROW_PREV = 5,
    INST_HIDDEN_A = 8,
    INST_HIDDEN_B = 13,
  };
  struct EntryParts {
    u32 touch, backdrop, markInstance;
    s32 markObject;
  };
  // By entry 1-3.
  static constexpr EntryParts ENTRY_PARTS[ENTRY_NUM] = {{11, 6, 11, 12}, {10, 3, 10, 11}, {12, 7, 12, 11}};

  uIOSExtraIndexGUI();

  KxObject* getSubObject() override { return nullptr; }
  void setup() override;

  bool isReady() const { return mReady; }

  // The program-wide entry in front (4: the next opening starts at entry 1).
  static s32 getFrontEntry() { return sFrontEntry; }
  static void setFrontEntry(s32 entry) { sFrontEntry = entry; }
  static s32 nextEntry(s32 entry) { return entry >= ENTRY_COSTUME || entry < ENTRY_MOVIE ? ENTRY_MOVIE : entry + 1; }
  static s32 prevEntry(s32 entry) { return entry <= ENTRY_MOVIE || entry > ENTRY_COSTUME ? ENTRY_COSTUME : entry - 1; }

  void arrange(s32 front);
  void next() { arrange(nextEntry(sFrontEntry)); }
  void previous() { arrange(prevEntry(sFrontEntry)); }

  // The fit scale: a layout or screen without a size gives 1.
  f32 getFitScale() const;
  void setOffset(f32 x);
  f32 getPageWidth() const { return PAGE_WIDTH * getFitScale(); }

  bool isEntryHit(s32 entry) const;
  bool isArrowHit(u32 arrow) const;
  void setEntryTouch(bool on) { mEntryTouch = on; }
  bool isEntryTouch() const { return mEntryTouch; }

  // Looks on an entry's touch instance; each keeps its new mark as it was.
  void playEntry(s32 entry, s32 sequence);
  void playPressed(s32 entry) { playEntry(entry, SEQ_PRESSED); }
  void playDecided(s32 entry) { playEntry(entry, SEQ_DECIDED); }
  void lock(s32 entry) { playEntry(entry, SEQ_LOCKED); }
  bool isLocked(s32 entry) const;
  void showNewMark(s32 entry, bool on);
  bool isNewMarkShown(s32 entry) const;
  void playAllNormal();
  void playArrow(u32 arrow, s32 sequence);
  bool isArrowAnimEnd() const;
  bool isEntryAnimEnd() const;

  cGUIInstAnimation* getEntryInstance(s32 entry) const;
  cGUIInstNull* getContainer() const { return mpInst[I_CONTAINER]; }

 private:
  enum : u32 { I_BASE, I_CONTAINER, I_NEXT, I_PREV, I_B3, I_B6, I_B7, I_8, I_10, I_11, I_12, I_13, I_NUM };
  static constexpr u32 INST_IDS[I_NUM] = {2, 9, 4, 5, 3, 6, 7, 8, 10, 11, 12, 13};
  cGUIInstNull* instOf(u32 id) const;
  cGUIObject* markOf(s32 entry) const;
  static bool isEntry(s32 entry) { return entry >= ENTRY_MOVIE && entry <= ENTRY_COSTUME; }

  cGUIInstNull* mpInst[I_NUM] = {};
  // The marks of instances 10, 11, 12 and 13.
  cGUIObject* mpMark[4] = {};
  bool mEntryTouch = true;
  bool mReady = false;

  static s32 sFrontEntry;
};
