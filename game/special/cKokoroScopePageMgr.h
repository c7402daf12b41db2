#pragma once
// The pages of the testimony under the emotion scope: up to twelve records of
// a statement (its index in the testimony and its row) with the times the
// page was visited, the current and the previous page. Reads and writes past
// the pages change nothing; a saved block is checked against the testimony
// before it is taken.
#include "game/framework/cAppObjUnit.h"
#include "game/framework/cSaveBlock.h"
#include "game/special/nKokoroScopeTable.h"

class cKokoroScopePageMgr : public cAppObjUnit {
  KX_DECLARE_DTI(cKokoroScopePageMgr)
 public:
  using KOKORO_STATEMENT = nKokoroScopeTable::KOKORO_STATEMENT;
  using KOKORO_TESTIMONY = nKokoroScopeTable::KOKORO_TESTIMONY;

  static constexpr u32 PAGE_MAX = 12;
  static constexpr u32 RECORD_SIZE = 24;
  // The records, the current page and the count, then the previous page.
  static constexpr u32 CURRENT_OFFSET = PAGE_MAX * RECORD_SIZE;
  static constexpr u32 COUNT_OFFSET = CURRENT_OFFSET + 4;
  static constexpr u32 PREVIOUS_OFFSET = COUNT_OFFSET + 4;
  static constexpr u32 SAVE_SIZE = PREVIOUS_OFFSET + 4;
  // Inside a record.
  static constexpr u32 RECORD_INDEX = 0, RECORD_VISITS = 16;

  struct Page {
    u32 statementIndex = 0;
    const KOKORO_STATEMENT* statement = nullptr;  // a table row, not owned
    u32 visitCount = 0;
  };

  void clear();
  // Moves the pages from `position` up one (a twelfth falls off) and puts
  // the statement there, never visited; a position past the pages appends.
  // On a full manager an append would be the one to fall off: nothing changes.
  void insertPage(u32 position, u32 statementIndex, const KOKORO_STATEMENT* statement);
  // The previous page becomes the current one's; a page past the last lands
  // on the last (on page 0 while there are none).
  void setCurrent(u32 page);
  // The page, or the last one for a page past it; null while there are none.
  const Page* getPage(u32 page) const;
  u32 getVisitCount(u32 page) const { return page < mCount ? mPage[page].visitCount : 0; }
  void incVisitCount(u32 page) {
    if (page < mCount) ++mPage[page].visitCount;
  }
  u32 getCurrent() const { return mCurrent; }
  u32 getCount() const { return mCount; }
  u32 getPrevious() const { return mPrevious; }

  void save(cSaveBlock& out) const;
  // Takes a saved block, its statement rows found again in the testimony. A
  // block that names more pages than twelve or than the testimony has, a
  // current or previous page past them, or a statement the testimony lacks
  // is refused (false) and nothing changes.
  bool load(const cSaveBlockView& in, const KOKORO_TESTIMONY* testimony);

 private:
  Page mPage[PAGE_MAX];
  u32 mCurrent = 0;
  u32 mCount = 0;
  u32 mPrevious = 0;
};
