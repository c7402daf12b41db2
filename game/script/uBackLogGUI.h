#pragma once
// The backlog: the pages read so far.
// Not yet: its layout, pages and scrolling; entries are only counted.
#include "game/framework/uAppGUI.h"

class uBackLogGUI : public uAppGUI {
  KX_DECLARE_DTI(uBackLogGUI)
 public:
  struct Entry {
    s32 scriptType, scriptIndex, label, page, nameTag;
  };
  static constexpr u32 ENTRY_MAX = 16;

  uBackLogGUI() = default;

  void addLog(s32 scriptType, s32 scriptIndex, s32 label, s32 page, s32 nameTag) {
    if (mEntryNum < ENTRY_MAX) mEntry[mEntryNum++] = {scriptType, scriptIndex, label, page, nameTag};
  }

  Entry mEntry[ENTRY_MAX] = {};
  u32 mEntryNum = 0;
};
