#pragma once
// The panel that shows how the assertions of spirit vision have changed:
// one row per assertion, kept, new, or changed from an old to a new name.
// Not yet: its layout; the rows are shown for SHOW_FRAMES, then the panel
// writes the assertions' backlog and leaves its hub slot, which is how the
// hub reports it finished.
#include "game/framework/uAppGUI.h"
#include "game/special/cSpiritAssertionMgr.h"

class uSpiritAssertionChangeGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritAssertionChangeGUI)
 public:
  static constexpr u32 ROW_MAX = cSpiritAssertionMgr::ASSERTION_MAX;
  static constexpr u32 NAME_SIZE = cSpiritAssertionMgr::LABEL_SIZE;
  static constexpr f32 SHOW_FRAMES = 30.0f;
  enum : u32 { ROW_KEPT = 0, ROW_NEW = 1, ROW_CHANGED = 2 };
  struct Row {
    u32 kind = ROW_KEPT;
    char name[NAME_SIZE] = {};
    char newName[NAME_SIZE] = {};  // a changed row's name after the change
  };

  uSpiritAssertionChangeGUI() = default;

  void move() override;
  // False with the panel full.
  bool addRow(u32 kind, const char* name, const char* newName = nullptr);
  u32 getRowNum() const { return mRowNum; }
  const Row& getRow(u32 i) const { return mRow[i < mRowNum ? i : 0]; }

  // The page-clear panel's advance: it waits for ready and answers decided.
  u8 mIsReady = 0;
  u8 mIsDecided = 0;

 private:
  Row mRow[ROW_MAX] = {};
  u32 mRowNum = 0;
  f32 mShowTime = 0.0f;
};
