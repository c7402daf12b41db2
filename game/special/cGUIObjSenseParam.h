#pragma once
// The parameter object of a sense icon in a senses GUI layout: which sense
// the icon stands for and its wave kind, set by the layout.
#include "engine/gui/cGUIObject.h"
#include "game/special/nSpirit.h"

class cGUIObjSenseParam : public cGUIObject {
  KX_DECLARE_DTI(cGUIObjSenseParam)
 public:
  cGUIObjSenseParam() = default;
  // Its own two first, so a layout's values reach them by name.
  void registerProperties(KxPropertyList* list) override;

  nSpirit::SENSE_KIND getSenseKind() const { return mSenseKind; }
  void setSenseKind(nSpirit::SENSE_KIND kind) { mSenseKind = kind; }
  nSpirit::SENSE_WAVE_KIND getSenseWaveKind() const { return mSenseWaveKind; }
  void setSenseWaveKind(nSpirit::SENSE_WAVE_KIND kind) { mSenseWaveKind = kind; }

 private:
  s32 getKindProp() const { return s32(mSenseKind); }
  void setKindProp(s32 v) { mSenseKind = nSpirit::SENSE_KIND(v); }
  s32 getWaveKindProp() const { return s32(mSenseWaveKind); }
  void setWaveKindProp(s32 v) { mSenseWaveKind = nSpirit::SENSE_WAVE_KIND(v); }

  nSpirit::SENSE_KIND mSenseKind = nSpirit::SENSE_KIND(0);
  nSpirit::SENSE_WAVE_KIND mSenseWaveKind = nSpirit::SENSE_WAVE_KIND(0);
};
