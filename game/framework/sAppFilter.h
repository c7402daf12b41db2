#pragma once
// The game's filter system: two colour-correction and two image-plane
// filters that live on the filter line for the whole run, with the colour
// presets the scenario and the screens choose, a reset, and the state the
// save data keeps.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"
#include "engine/render/uColorCorrectFilter.h"
#include "engine/render/uFilter.h"
#include "engine/render/uImagePlaneFilter.h"

class uAppColorCorrectFilter : public uColorCorrectFilter {
  KX_DECLARE_DTI(uAppColorCorrectFilter)
 public:
  enum Preset : u32 { PRESET_NONE = 0, PRESET_MONOCHROME = 1, PRESET_SEPIA = 2, PRESET_FLAT = 3, PRESET_4 = 4 };
  static constexpr u32 PRESET_MAX = 5;

  // Index 1 keeps its preset: setType ignores it.
  explicit uAppColorCorrectFilter(u32 index = 0) : mIndex(index) {}
  void registerProperties(KxPropertyList* list) override;
  void setup() override;  // slot 6
  void move() override;   // slot 9

  // Ignored for index 1 and for the current preset; types 0-4 apply their
  // preset (every corrector off first); any other only becomes the number.
  void setType(u32 type);
  // Progress 0 ... 1 of the current preset's fade.
  void setSepiaProgress(f32 x);
  // All correctors off and preset 0, for any index.
  void resetPreset();

  u32 getIndex() const { return mIndex; }
  void setIndex(u32 index) { mIndex = index; }
  u32 getPreset() const { return mPreset; }

  f32 mSepiaEnd = 0.1f;  // strength of preset 2 at the end of its fade

 private:
  u32 mIndex;
  u32 mPreset = PRESET_NONE;
};

class sAppFilter : public cSystem {
  KX_DECLARE_DTI(sAppFilter)
 public:
  static constexpr u32 FILTER_NUM = 2;
  static constexpr u32 STATE_SIZE = FILTER_NUM * 8;  // {u32 index, u32 preset} per filter
  static constexpr const char* NULL_TEXTURE_PATH = "system\\texture\\NullWhite";

  sAppFilter();
  ~sAppFilter() override;

  static sAppFilter* get() { return spInstance.load(std::memory_order_acquire); }

  // Once at start-up: the filters on the filter line in the static group;
  // only index 0 of each kind moves and draws.
  void createFilters();
  // When a screen ends: both colour-correction filters back to no preset.
  void resetColorCorrect();
  // STATE_SIZE bytes; a filter that does not exist writes zeros.
  void saveState(void* out) const;
  void restoreState(const void* in);

  uAppColorCorrectFilter* getColorCorrectFilter(u32 index) const {
    return index < FILTER_NUM ? mColorCorrect[index].get() : nullptr;
  }
  uImagePlaneFilter* getImagePlaneFilter(u32 index) const {
    return index < FILTER_NUM ? mImagePlane[index].get() : nullptr;
  }

 private:
  cUnitRef<uAppColorCorrectFilter> mColorCorrect[FILTER_NUM];
  cUnitRef<uImagePlaneFilter> mImagePlane[FILTER_NUM];

  static std::atomic<sAppFilter*> spInstance;
};
