#pragma once
// Record kinds kept for emotion-scope data: a testimony's settings, a
// phrase and a camera. Nothing loads them; the scope reads its own tables.
#include "engine/core/KxObject.h"

class cKokoroTestimony : public KxObject {
  KX_DECLARE_DTI(cKokoroTestimony)
 public:
  void registerProperties(KxPropertyList* list) override;

  u16 sceneNo = 0;
  u16 imageNo = 0;
  s8 successID = -1;
  s8 failedID = -1;
  bool update = false;
  bool insert = false;
  bool once = false;
  // Not listed.
  s32 mReserved[2] = {-1, -1};
};

class cKokoroPhrase : public KxObject {
  KX_DECLARE_DTI(cKokoroPhrase)
 public:
  void registerProperties(KxPropertyList* list) override;

  u16 msgNo = 0;
  u16 testimony = 0;
  s32 mReserved = -1;  // not listed
};

// No properties.
class cKokoroCamera : public KxObject {
  KX_DECLARE_DTI(cKokoroCamera)
 public:
  s32 mValue0 = 0;
  s32 mValue1 = -1;
  s32 mValue2 = 0;
};
