#pragma once
// A registered data record: a 64-bit value that starts at its largest, two
// smaller values, two counted resource references and spare words. Only the
// type registry creates it.
#include "game/framework/cAppObjUnit.h"

class cResource;

class cDataSlot : public cAppObjUnit {
  KX_DECLARE_DTI(cDataSlot)
 public:
  cDataSlot() = default;
  ~cDataSlot() override;

  s64 mValue = 0x7FFFFFFFFFFFFFFFll;
  u16 mValue16 = 0;
  u8 mValue8 = 0;
  cResource* mpResource[2] = {};  // counted references, released with the slot
  u32 mValue32 = 0;
  u32 mWork[4] = {};
};
