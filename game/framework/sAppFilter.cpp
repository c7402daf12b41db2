/*
 * Makes two colour-correction and two image-plane filters and registers them with the unit system,
 * with the second of each kind neither moving nor drawing. A preset is a number plus the
 * correctors it switches on: setType chooses them, setSepiaProgress then changes the factor of the
 * one in use, and resetPreset drops both. The save state keeps only index and preset, so the
 * progress of a fade is not in it.
 */
#include "game/framework/sAppFilter.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppUnit.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(uAppColorCorrectFilter, uColorCorrectFilter, 0);
KX_DEFINE_DTI(sAppFilter, cSystem, 0);

std::atomic<sAppFilter*> sAppFilter::spInstance{nullptr};

namespace {
constexpr u64 kStaticGroupMask = 1ull << sAppUnit::GROUP_STATIC;
}  // namespace

// ------------------------------------------------------------------ colour correction

void uAppColorCorrectFilter::registerProperties(KxPropertyList* list) {
  uColorCorrectFilter::registerProperties(list);
  list->addField<KX_PROP_F32>("mSepiaEnd", this, &mSepiaEnd);
}

void uAppColorCorrectFilter::setup() {
  uColorCorrectFilter::setup();
  setPriority(26000);
}

void uAppColorCorrectFilter::move() { uColorCorrectFilter::move(); }

// The early return for the current preset keeps a repeated call from setting the factors back in
// the middle of a fade.
void uAppColorCorrectFilter::setType(u32 type) {
  if (mIndex == 1 || type == mPreset) return;
  mPreset = type;
  // The number is already stored here, so getPreset returns it, while the correctors stay as the
  // last preset left them.
  if (type >= PRESET_MAX) return;
  disableAllCorrectors();
  // Each preset has its own corrector slot, and setSepiaProgress writes to the same slots: 0, 1
  // and 2 for presets 1, 2 and 3.
  auto use = [&](u32 index, u32 correctorType) -> Corrector& {
    Corrector& c = mCorrector[index];
    c.mEnable = true;
    c.mType = correctorType;
    return c;
  };
  switch (type) {
    case PRESET_MONOCHROME: use(0, 4).mFactor = KxVector3(0, 0, 0); break;
    case PRESET_SEPIA: {
      Corrector& c = use(1, 14);
      c.mFactor = KxVector3(0, 0, 0);
      c.mFactor3 = KxVector3(1.05f, 0.95f, 0.8f);
      break;
    }
    case PRESET_FLAT: {
      const KxVector4 black = hsvToRgb(0, 0, 0, 0);
      use(2, 6).mFactor = KxVector3(black.x, black.y, black.z);
      break;
    }
    case PRESET_4: use(3, 16); break;
    default: break;
  }
}

// The factor falls from 0.5 at x = 0 to 0 at x = 1. Preset 2 ends at mSepiaEnd instead: with 0.1,
// x = 0.5 gives 0.5 - 0.4 * 0.5 = 0.3. Presets 0 and 4 have no progress, so the call does nothing
// for them.
void uAppColorCorrectFilter::setSepiaProgress(f32 x) {
  const f32 b = (1.0f - x) * 0.5f;
  switch (mPreset) {
    case PRESET_MONOCHROME: mCorrector[0].mFactor = KxVector3(b, b, b); break;
    case PRESET_SEPIA: {
      const f32 v = 0.5f - (0.5f - mSepiaEnd) * x;
      mCorrector[1].mFactor = KxVector3(v, v, v);
      break;
    }
    case PRESET_FLAT: mCorrector[2].mFactor = KxVector3(b, b, b); break;
    default: break;
  }
}

// Setting the number back matters as much as the correctors: otherwise setType would take the same
// preset as current and ignore it.
void uAppColorCorrectFilter::resetPreset() {
  disableAllCorrectors();
  mPreset = PRESET_NONE;
}

// ------------------------------------------------------------------ the system

sAppFilter::sAppFilter() { spInstance.store(this, std::memory_order_release); }

sAppFilter::~sAppFilter() {
  kxReleaseInstance(spInstance, this);
}

void sAppFilter::createFilters() {
  sAppUnit* hub = sAppUnit::get();
  if (!hub) return;
  for (u32 i = 0; i < FILTER_NUM; ++i) {
    auto* filter = new uAppColorCorrectFilter(i);
    // A refused filter is deleted here, and its slot is stored as null, which the getters pass on.
    if (filter && !hub->addUnit(filter, sAppUnit::LINE_FILTER, kStaticGroupMask)) {
      delete filter;
      filter = nullptr;
    }
    mColorCorrect[i] = filter;
  }
  for (u32 i = 0; i < FILTER_NUM; ++i) {
    auto* plane = new uImagePlaneFilter;
    if (plane && !hub->addUnit(plane, sAppUnit::LINE_FILTER, kStaticGroupMask)) {
      delete plane;
      plane = nullptr;
    }
    mImagePlane[i] = plane;
    if (!plane) continue;
    plane->mColor.w = 0.0f;  // nothing covers the screen until a fader raises the level
    sResource* resources = sResource::get();
    cResource* r = resources ? resources->requestResource(&rTexture::DTI, NULL_TEXTURE_PATH, sResource::REQUEST_NOW)
                             : nullptr;
    plane->setTexture(kxCast<rTexture>(r));
    if (r) r->release();  // the filter keeps its own reference
  }
  // Runs after both loops because it needs both kinds; either may be null after a refusal.
  for (cUnit* second : {static_cast<cUnit*>(mColorCorrect[1].get()), static_cast<cUnit*>(mImagePlane[1].get())}) {
    if (!second) continue;
    second->setMove(false);
    second->setDraw(false);
  }
}

void sAppFilter::resetColorCorrect() {
  for (const auto& ref : mColorCorrect)
    if (uAppColorCorrectFilter* f = ref.get()) f->resetPreset();
}

// Writes 16 bytes: index and preset of filter 0, then of filter 1. The copy through a local array
// means the output needs no alignment.
void sAppFilter::saveState(void* out) const {
  u32 words[FILTER_NUM * 2] = {};
  for (u32 i = 0; i < FILTER_NUM; ++i)
    if (const uAppColorCorrectFilter* f = mColorCorrect[i].get()) {
      words[i * 2] = f->getIndex();
      words[i * 2 + 1] = f->getPreset();
    }
  std::memcpy(out, words, sizeof words);
}

void sAppFilter::restoreState(const void* in) {
  u32 words[FILTER_NUM * 2];
  std::memcpy(words, in, sizeof words);
  for (u32 i = 0; i < FILTER_NUM; ++i)
    if (uAppColorCorrectFilter* f = mColorCorrect[i].get()) {
      // The index must come first, since setType looks at it: a record with index 1 leaves the
      // preset unchanged.
      f->setIndex(words[i * 2]);
      f->setType(words[i * 2 + 1]);
    }
}
