/*
 * Keeps a packed list of statement pages with their visit counts and moves it to and from a
 * fixed-size save block. The count decides which slots hold a page, and insertion, lookups and
 * saving go by it. Loading checks the whole block before it writes, so a refused block leaves the
 * list as it was.
 */
#include "game/special/cKokoroScopePageMgr.h"

#include <algorithm>

KX_DEFINE_DTI(cKokoroScopePageMgr, cAppObjUnit, 0);

void cKokoroScopePageMgr::clear() {
  for (Page& p : mPage) p = Page{};
  mCurrent = mCount = mPrevious = 0;
}

void cKokoroScopePageMgr::insertPage(u32 position, u32 statementIndex, const KOKORO_STATEMENT* statement) {
  // With 3 pages, position 9 becomes 3 and appends; with 12 pages, a position of 12 or more
  // becomes 12 and is dropped by the next line.
  const u32 at = std::min(position, mCount);
  if (at >= PAGE_MAX) return;
  // A full list is cut to 11 here, so the shift writes slot 11 at most and the old last page is
  // overwritten. Copying from the top down moves a page out before its slot is reused.
  const u32 kept = std::min(mCount, PAGE_MAX - 1);
  for (u32 i = kept; i > at; --i) mPage[i] = mPage[i - 1];
  mPage[at] = Page{statementIndex, statement, 0};
  mCount = std::min(mCount + 1, PAGE_MAX);
}

void cKokoroScopePageMgr::setCurrent(u32 page) {
  mPrevious = mCurrent;
  mCurrent = page < mCount ? page : (mCount ? mCount - 1 : 0);
}

const cKokoroScopePageMgr::Page* cKokoroScopePageMgr::getPage(u32 page) const {
  if (mCount == 0) return nullptr;
  return &mPage[std::min(page, mCount - 1)];
}

void cKokoroScopePageMgr::save(cSaveBlock& out) const {
  for (u32 i = 0; i < PAGE_MAX; ++i) {
    const u32 at = i * RECORD_SIZE;
    const bool used = i < mCount;
    out.putU32(at + RECORD_INDEX, used ? mPage[i].statementIndex : 0);
    out.putU32(at + 4, 0);
    out.putU64(at + 8, 0);  // the row pointer is found again on load
    out.putU32(at + RECORD_VISITS, used ? mPage[i].visitCount : 0);
    out.putU32(at + 20, 0);
  }
  out.putU32(CURRENT_OFFSET, mCurrent);
  out.putU32(COUNT_OFFSET, mCount);
  out.putU32(PREVIOUS_OFFSET, mPrevious);
}

bool cKokoroScopePageMgr::load(const cSaveBlockView& in, const KOKORO_TESTIMONY* testimony) {
  if (in.room() < SAVE_SIZE) return false;
  // A null testimony counts as 0 statements, so only a block with no pages can still pass.
  const u32 statements = testimony && testimony->statements ? testimony->statementCount : 0;
  const u32 count = in.getU32(COUNT_OFFSET), current = in.getU32(CURRENT_OFFSET), previous = in.getU32(PREVIOUS_OFFSET);
  if (count > PAGE_MAX || count > statements) return false;
  // An empty manager keeps page 0 as its current and previous one.
  const u32 limit = count ? count : 1;
  if (current >= limit || previous >= limit) return false;
  for (u32 i = 0; i < count; ++i)
    if (in.getU32(i * RECORD_SIZE + RECORD_INDEX) >= statements) return false;
  clear();
  for (u32 i = 0; i < count; ++i) {
    const u32 index = in.getU32(i * RECORD_SIZE + RECORD_INDEX);
    mPage[i] = Page{index, &testimony->statements[index], in.getU32(i * RECORD_SIZE + RECORD_VISITS)};
  }
  mCount = count;
  mCurrent = current;
  mPrevious = previous;
  return true;
}
