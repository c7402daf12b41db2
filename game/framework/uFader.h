#pragma once
// Faders: units that move a four-component level from a start to an end
// value over a number of frames and apply it each frame to a cover, a post
// filter, the scene's fog or pictures, a primitive rectangle or a GUI polygon.
// A fader of display 1 (never shown) ignores requests, never runs and draws
// nothing.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/uAppUnit.h"

class cGUIObjPolygon;

enum : s32 { APP_DISP_M = 0, APP_DISP_S = 1 };

class uFader : public uAppUnit {
  KX_DECLARE_DTI(uFader)
 public:
  static constexpr u32 STATE_SIZE = 64;

  explicit uFader(s32 disp = APP_DISP_M);
  void registerProperties(KxPropertyList* list) override;
  void move() override;

  virtual void onFadeEnd() {}
  virtual bool isRunning() const { return mDisp != APP_DISP_S && mFrame < mFrameMax; }

  void start(const KxVector4& from, const KxVector4& to, f32 frames);
  static KxVector4 level(f32 v) { return {v, v, v, v}; }

  // The 64-byte state, little-endian field by field.
  void saveState(u8* out) const;
  void loadState(const u8* in);
  // Whether a saved state may be loaded into this fader: its own display,
  // finite numbers and 0 <= mFrame <= mFrameMax.
  bool checkState(const u8* in) const;

  KxVector4 mValue;
  KxVector4 mStart;
  KxVector4 mEnd;
  f32 mFrame = 0.0f;
  f32 mFrameMax = 0.0f;
  f32 mSpeed = 1.0f;
  s32 mDisp;
};

// Corners (0, 0) and (w, h), colour and primitive priority of a screen-wide
// rectangle a fader draws.
struct FadeRect {
  s32 w = 0, h = 0;
  KxColor color;
  u32 priority = 0;
};

// Full-screen colour cover, drawn in view 3.
class uMasterFader : public uFader {
  KX_DECLARE_DTI(uMasterFader)
 public:
  explicit uMasterFader(s32 disp = APP_DISP_M) : uFader(disp) {}
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void draw(cDraw* draw) override;

  void request(const KxColor& color, f32 from, f32 to, f32 frames);
  bool isBusy() const;
  bool isCover() const;
  void setBackPriority(bool on) { mBackPriority = on; }
  KxColor getColor() const { return mColor; }
  void setColor(const KxColor& c) {
    if (mDisp != APP_DISP_S) mColor = c;
  }
  // The rectangle of this frame; false when nothing is drawn (display 1,
  // alpha 0 or no primary render scene).
  bool getRect(FadeRect* out) const;
  // (W, H) of a screen-wide rectangle from the primary render scene's size,
  // with `pad` added; false without a scene.
  static bool getScreenSize(s32 pad, s32* w, s32* h);

  KxColor mColor;
  bool mBackPriority = false;
};

// Drives the image-plane filter of its display.
class uScrnFader : public uFader {
  KX_DECLARE_DTI(uScrnFader)
 public:
  static constexpr u32 RECORD_SIZE = 80;

  explicit uScrnFader(s32 disp = APP_DISP_M) : uFader(disp) {}
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  void request(const KxColor& color, f32 from, f32 to, f32 frames);
  static KxColor toColor(const KxVector4& v);
  uImagePlaneFilter* getFilter() const { return mpImagePlaneFilter.get(); }
  void setFilter(uImagePlaneFilter* f) { mpImagePlaneFilter = f; }
  KxObject* getFilterObject() const { return getFilter(); }
  void setFilterObject(KxObject* f) { setFilter(kxCast<uImagePlaneFilter>(f)); }

  void saveRecord(u8* out) const;
  void loadRecord(const u8* in);

  cUnitRef<uImagePlaneFilter> mpImagePlaneFilter;
  u64 mKeep = 0;  // only saved and restored
};

// Drives the colour-correction filter of its display.
class uColorEffectFader : public uFader {
  KX_DECLARE_DTI(uColorEffectFader)
 public:
  explicit uColorEffectFader(s32 disp = APP_DISP_M) : uFader(disp) {}
  void setup() override;
  void move() override;
  void onFadeEnd() override;

  void request(u32 kind, f32 from, f32 to, f32 frames);
  uAppColorCorrectFilter* getFilter() const { return mpFilter.get(); }
  void setFilter(uAppColorCorrectFilter* f) { mpFilter = f; }
  // The 64-byte state; loading switches the filter to its kind as well.
  void loadRecord(const u8* in);

  cUnitRef<uAppColorCorrectFilter> mpFilter;
};

// Tints the scene background and fades its colour fog (kind 0) or tints the
// picture GUIs (kind 1); the value is a colour, (1, 1, 1, 1) no tint.
class uBgFader : public uFader {
  KX_DECLARE_DTI(uBgFader)
 public:
  static constexpr u32 RECORD_SIZE = 80;

  explicit uBgFader(s32 type = 0);
  void registerProperties(KxPropertyList* list) override;
  void move() override;

  void request(const KxVector4& from, const KxVector4& to, f32 frames);

  void saveRecord(u8* out) const;
  // Whether a record holds this fader's kind and a loadable state.
  bool checkRecord(const u8* in) const;
  void loadRecord(const u8* in);

  s32 mType;
  f32 mSavedDensity = -1.0f;  // below 0: none saved

 private:
  void apply();
  bool isReturn() const { return mEnd == KxVector4::ONE; }
};

// Drives a bokeh filter of its own on the filter line.
class uBokehFader : public uFader {
  KX_DECLARE_DTI(uBokehFader)
 public:
  uBokehFader();
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  void request(f32 from, f32 to, f32 frames);
  uBokehFilter* getFilter() const { return mpBokehFilter.get(); }
  KxObject* getFilterObject() const { return getFilter(); }

  cUnitRef<uBokehFilter> mpBokehFilter;

 private:
  void apply();
};

// A fader with a target colour.
class uColorFader : public uFader {
  KX_DECLARE_DTI(uColorFader)
 public:
  explicit uColorFader(s32 disp = APP_DISP_M) : uFader(disp) {}
  void registerProperties(KxPropertyList* list) override;

  void request(const KxColor& color, f32 from, f32 to, f32 frames);
  // The "FadeIn" and "FadeOut" events.
  void fadeIn(u32 frames) { start(level(1), level(0), f32(frames)); }
  void fadeOut(u32 frames) { start(level(0), level(1), f32(frames)); }

  KxColor mTargetColor{0, 0, 0, 255};
};

// Draws a coloured rectangle through the primitive recorder, in view 2.
class uPrimFader : public uColorFader {
  KX_DECLARE_DTI(uPrimFader)
 public:
  explicit uPrimFader(s32 disp = APP_DISP_M) : uColorFader(disp) {}
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void draw(cDraw* draw) override;
  // The rectangle of this frame (no padding, priority `mDepth`); false when
  // nothing is drawn.
  bool getRect(FadeRect* out) const;

  s32 mDrawPass = 10;
  u32 mPriority = 0;
  u32 mDepth = 100;
};

// Colours a GUI polygon object.
class uGUIObjPolygonFader : public uColorFader {
  KX_DECLARE_DTI(uGUIObjPolygonFader)
 public:
  explicit uGUIObjPolygonFader(s32 disp = APP_DISP_M) : uColorFader(disp) {}
  void draw(cDraw* draw) override;

  // The object must outlive the fader or be given back with null.
  cGUIObjPolygon* mpObject = nullptr;
};
