/*
 * Overwrites the inherited sequence table with this button's numbers, three per state; the copy's
 * length comes from mAnimSeq, so kTable must match its size.
 */
#include "game/court/cSubPanelChoiceButton.h"

#include <cstring>

void cSubPanelChoiceButton::initAnimTable() {
  constexpr u32 N = SEQ_NONE;
  static constexpr u32 kTable[STATE_NUM][3] = {
      {10012, 10012, 10012}, {7, 7, 7}, {1, N, N},           {5, N, N},         {10006, N, N}, {N, 10009, N},
      {N, 2, N},             {10012, 3, N}, {N, 1000000, N}, {N, 1000001, N}, {10012, 1000002, N}, {N, 2, N},
  };
  std::memcpy(mAnimSeq, kTable, sizeof mAnimSeq);
}
