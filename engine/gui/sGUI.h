#pragma once
// The GUI framework's system: what all GUI units share (languages, fonts, the
// message element pool, the per-frame vertex and index buffers).
// Not yet: fonts, the element pool and the buffers; the set-up record, the
// language settings and the orientation matrix are kept.
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"

class rGUIIconInfo;

class sGUI : public cSystem {
  KX_DECLARE_DTI(sGUI)
 public:
  struct Setup {
    u32 bufferCount = 2;          // rotating vertex and index buffer pairs
    u32 elementCount = 4096;      // message elements
    u32 vertexBufferSize = 131072;
    u32 indexBufferSize = 16384;
    u32 defaultWrapPoints = 1;
  };
  static constexpr u32 LANGUAGE_SETTINGS = 3;

  sGUI();
  explicit sGUI(const Setup& setup);
  ~sGUI() override;

  static sGUI* get() { return spInstance.load(std::memory_order_acquire); }

  virtual void setup() {}         // slot 10
  virtual void beginFrame();      // slot 11: the orientation matrix
  virtual void endFrame() {}      // slot 12
  virtual void lockBuffers() {}   // slot 13: before recording
  virtual void unlockBuffers() {} // slot 14: after recording

  // 0 Japanese, 1 English, per language setting.
  u32 getLanguage(u32 setting) const { return setting < LANGUAGE_SETTINGS ? mLanguage[setting] : 0; }
  void setLanguage(u32 setting, u32 language) {
    if (setting < LANGUAGE_SETTINGS) mLanguage[setting] = language;
  }
  const Setup& getSetup() const { return mSetup; }

  // The code of the first icon of that name (exact bytes); 0xFFFFFFFF when
  // none matches or there is no table.
  static u32 getIconCode(const char* name, const rGUIIconInfo* table);

  // Layout space to the screen under the device orientation, rebuilt at the
  // frame start when the orientation changed; the flag holds for that frame.
  const KxMatrix& getOrientationMatrix() const { return mOrientationMatrix; }
  bool isOrientationChanged() const { return mOrientationChanged != 0; }

 private:
  Setup mSetup;
  u32 mLanguage[LANGUAGE_SETTINGS] = {};
  u8 mOrientationChanged = 0;
  u32 mLastOrientation = 0;
  KxMatrix mOrientationMatrix = KxMatrix::IDENTITY;

  static std::atomic<sGUI*> spInstance;
};
