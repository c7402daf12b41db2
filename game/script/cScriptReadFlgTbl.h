#pragma once
// The read-flag ranges of the scripts, as an object file holds them, and the
// page rules around a read-flag number: a page is numbered by its "RDFG"
// command, marked when it ends, and counts as read while its flag is set.
#include "engine/core/KxObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxString.h"
#include "game/framework/cFlag.h"

// One read-flag range of one script.
class cScriptReadFlgInfo : public KxObject {
  KX_DECLARE_DTI(cScriptReadFlgInfo)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString name;
  u32 flagNo = 0xFFFFFFFFu;
  u32 flagNum = 0;
};

class cScriptReadFlgTbl : public KxObject {
  KX_DECLARE_DTI(cScriptReadFlgTbl)
 public:
  static constexpr u32 ENTRY_NUM = 2048;
  // The page has no read flag.
  static constexpr u32 NO_PAGE = 0xFFFFFFFFu;

  void registerProperties(KxPropertyList* list) override;

  // The page end: marks the page's flag and numbers the next page. A number
  // at or past the read-flag set's size comes from a script and names no
  // flag: such a page is never marked, and the number stays where it is.
  static void finishPage(cReadFlag& flags, u32* pageNo);
  // The read test of a page: its flag is set and the player is not in
  // two-speaker mode; skipping forbidden makes every page read.
  static bool isPageRead(const cReadFlag& flags, u32 pageNo, bool twoSpeaker, bool skipForbidden);

  cScriptReadFlgInfo readFlg[ENTRY_NUM];
};
