#pragma once
// The court record: evidence and profiles.
// Not yet: its layout, lists and tables; here it is its display state, the
// item the player chose, and its page GUI that opens a page of a kind and
// stays busy while the page plays.
#include "game/framework/uAppGUI.h"

class uCourtFileGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtFileGUI)
 public:
  enum : s32 { DISP_OPEN = 1, DISP_CLOSED = 2 };
  // Frames a page takes to open.
  static constexpr f32 PAGE_FRAMES = 3.0f;

  uCourtFileGUI() = default;

  void move() override;
  bool isClosed() const { return mDispState == DISP_CLOSED; }
  // Opens the page of a court-record kind (0 evidence, 1 profiles).
  void openPage(s32 kind);
  void close() { mDispState = DISP_CLOSED; }
  // The page GUI plays its opening.
  bool isPageBusy() const { return mPageTime > 0.0f; }
  // The sub-GUI plays one of its page-turn animations.
  bool isPageAnime() const { return mPageAnime != 0; }
  // The sub-panel controller waits while a page opens or turns.
  bool isBusy() const { return isPageBusy() || isPageAnime(); }

  s32 mDispState = DISP_CLOSED;
  s32 mPageKind = 0;
  f32 mPageTime = 0.0f;
  u8 mPageAnime = 0;
  // The list kind and id of the item the player chose.
  s32 mSelectKind = 0;
  s32 mSelectId = 0;
};
