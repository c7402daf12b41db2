#pragma once
// The title logo: the game's logo with the application's version, and the
// fade that blurs and darkens the picture behind the menu when the menu
// opens, through a bokeh filter and a colour-correction filter of its own.
#include "engine/framework/cUnitRef.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uColorCorrectFilter.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;

class uIOSTitleMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleMainGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\title_logo_jpn";
  static constexpr u32 VERSION_INSTANCE = 67, VERSION_TEXT = 3;
  enum : u32 { FLOW_LOOP = 5, FLOW_OPENING = 12, FLOW_CLOSING = 13 };
  static constexpr u32 VAR_CLOSE = 4;
  enum : u32 { RNO_IDLE = 0, RNO_NEW = 1, RNO_FADE = 3, RNO_FADED = 4 };
  static constexpr f32 DEFAULT_FADE_FRAMES = 10.0f;
  static constexpr f32 DEFAULT_ALPHA_START = 0.0f, DEFAULT_ALPHA_END = 1.0f;
  static constexpr f32 DEFAULT_BRIGHTNESS_START = 0.5f, DEFAULT_BRIGHTNESS_END = 0.3f;
  static constexpr u32 CORRECTOR_BRIGHTNESS = 6;

  uIOSTitleMainGUI() : uAppGUI(LAYOUT_PATH) { mRno = RNO_NEW; }
  ~uIOSTitleMainGUI() override;

  void setup() override;
  void move() override;
  void kill() override;

  void playOpening() { playSequence(FLOW_OPENING); }
  void playLoop() { playSequence(FLOW_LOOP); }
  void showFinal();
  void playClosing();
  // The fade starts in the next move.
  void startFade() { mRno = RNO_FADE; }
  bool isBusy() const;

  // A layout variable of that name and kind; false (out untouched) otherwise.
  bool getIntVariable(const char* name, s32* out) const;
  bool getFloatVariable(const char* name, f32* out) const;

  u8 getStep() const { return u8(mRno & 0xff); }
  u8 getSubStep() const { return u8((mRno >> 8) & 0xff); }
  f32 getFadeLength() const { return mFadeLength; }
  f32 getFadeTime() const { return mFadeTime; }
  const KxVector4& getBokehStart() const { return mBokehStart; }
  const KxVector4& getBokehEnd() const { return mBokehEnd; }
  const KxVector4& getBrightnessStart() const { return mBrightnessStart; }
  const KxVector4& getBrightnessEnd() const { return mBrightnessEnd; }
  uBokehFilter* getBokehFilter() const { return mpBokeh.get(); }
  uColorCorrectFilter* getColorFilter() const { return mpColor.get(); }
  cGUIInstance* getVersionInstance() const { return mpVersionInst; }
  cGUIObjMessage* getVersionText() const { return mpVersionText; }

 private:
  void setSubStep(u8 step) { mRno = (mRno & 0xff) | (u32(step) << 8); }
  void apply(f32 k);

  rGUIMessage* mpMsgTitle = nullptr;
  cGUIInstance* mpVersionInst = nullptr;
  cGUIObjMessage* mpVersionText = nullptr;
  cUnitRef<uBokehFilter> mpBokeh;
  cUnitRef<uColorCorrectFilter> mpColor;
  f32 mFadeLength = DEFAULT_FADE_FRAMES;
  f32 mFadeTime = 0.0f;
  KxVector4 mBokehStart{1, 1, 1, DEFAULT_ALPHA_START};
  KxVector4 mBokehEnd{1, 1, 1, DEFAULT_ALPHA_END};
  KxVector4 mBrightnessStart{DEFAULT_BRIGHTNESS_START, DEFAULT_BRIGHTNESS_START, DEFAULT_BRIGHTNESS_START, 0};
  KxVector4 mBrightnessEnd{DEFAULT_BRIGHTNESS_END, DEFAULT_BRIGHTNESS_END, DEFAULT_BRIGHTNESS_END, 0};
};
