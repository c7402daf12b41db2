#pragma once
// The sense timings of a spirit vision movie ("sst"): an object file whose
// root is the resource, with 16 sense infos of four names each and 64
// timings (frame, sense number, action and a comment). A file with more
// infos or timings than the resource holds, or of another kind, is refused
// and changes nothing. Nothing in the game loads one yet.
#include "engine/core/KxString.h"
#include "engine/core/cResource.h"
#include "game/framework/cAppObjResource.h"

class cSpiritSenseInfo : public cAppObjResource {
  KX_DECLARE_DTI(cSpiritSenseInfo)
 public:
  static constexpr u32 NAME_NUM = 4;
  void registerProperties(KxPropertyList* list) override;
  KxString mSenseName[NAME_NUM];
};

class cSpiritSenseTiming : public cAppObjResource {
  KX_DECLARE_DTI(cSpiritSenseTiming)
 public:
  void registerProperties(KxPropertyList* list) override;
  s32 mTiming = -1;
  s32 mSenseNo = -1;
  u32 mAction = 0;
  KxString mComment;
};

class rSpiritSenseTiming : public cResource {
  KX_DECLARE_DTI(rSpiritSenseTiming)
 public:
  static constexpr u32 SENSE_INFO_NUM = 16;
  static constexpr u32 TIMING_NUM = 64;
  static constexpr u16 FILE_KIND = 1;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "sst"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  void clear() override {}                                      // slot 17

  cSpiritSenseInfo mSenseInfo[SENSE_INFO_NUM];
  cSpiritSenseTiming mSenseTiming[TIMING_NUM];
};
