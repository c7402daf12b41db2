#pragma once
// Records the game's frames to numbered BMP or TGA images: while it captures,
// the units' passes are paused and run one frame per written image (with
// that frame's measured delta time: the frame loop only stores the frame
// wait flag the capture sets). An image can be the average
// of several samples (sub-pixel jitter for anti-aliasing, a motion-blur
// window), and tiled scaling renders images at a multiple of the screen size.
//
// The samples are summed into an accumulation store, one row after another
// from the top, four u32 sums a pixel (red, green, blue, alpha): 32 bits so
// that even 256 samples of a 16-pixel box never overflow.
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/KxString.h"
#include "engine/core/cSystem.h"
#include "platform/ios/iOSAppProcedureSlots.h"

class KxFile;
class KxStream;

class sCapture : public cSystem {
  KX_DECLARE_DTI(sCapture)
 public:
  enum Format : u32 { FORMAT_AVI = 0, FORMAT_BMP = 1, FORMAT_TGA = 2, FORMAT_WMV = 3, FORMAT_JPEG = 4 };
  static constexpr u32 SUM_BYTES = 16;  // one pixel of the store

  sCapture();
  ~sCapture() override;

  static sCapture* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void update() override;  // slot 7: the last step of the frame

  const char* getFilePath() const { return mFilePath.c_str() ? mFilePath.c_str() : ""; }
  void setFilePath(const KxString& path);
  u32 getCurrentFrame() const { return mSamplesPerImage ? u32(mSampleCounter / mSamplesPerImage) : 0; }
  void setCurrentFrame(u32 n) { mSampleCounter = mSamplesPerImage * s32(n); }
  u32 getAlphaType() const { return mAlpha; }
  void setAlphaType(u32) {}

  // "Start Capture": a start that fails stops at once.
  void startCapture();
  void stop();
  bool isCapturing() const { return mCapturing.load(std::memory_order_acquire); }

  // Main thread, after the frame's list has executed: the framebuffer (RGBA,
  // rows from the bottom as GL reads them) for the next update to add.
  bool wantsFrame() const { return isCapturing(); }
  void submitFrame(const u8* rgba, s32 width, s32 height);

  // Program start-up, before the game thread runs: a folder makes the next
  // capture system start capturing at its first update and run until the
  // program ends ("--capture DIR"). Kept by the native layer, where the
  // shell's options put it.
  static void setStartupFolder(const char* folder);

  // Where the next sample is taken, for the camera: the sub-pixel offset
  // and the blur weights of the current sample.
  f32 getOffsetX() const { return mOffsetX; }
  f32 getOffsetY() const { return mOffsetY; }
  f32 getViewBlurWeight() const { return mViewBlurWeight; }
  f32 getWorldBlurWeight() const { return mWorldBlurWeight; }

  s32 getOutputWidth() const { return mOutputWidth; }
  s32 getOutputHeight() const { return mOutputHeight; }
  s32 getSamplesPerImage() const { return mSamplesPerImage; }
  s32 getSampleCounter() const { return mSampleCounter; }
  u32 getFileNumber() const { return mFileNumber; }
  u32 getImageIndex() const { return mImageIndex; }
  // The name of image `index` of the current capture.
  void makeImageName(char* out, u32 size, u32 index) const;

  KxString mFileName;
  u32 mAlpha = 0;
  u32 mFormat = FORMAT_BMP;
  f32 mFps = 30.0f;
  u32 mScaling = 0;
  u32 mAntiAliasing = 1;
  u32 mMotionBlur = 1;
  f32 mViewBlurPower = 0.0f;
  f32 mWorldBlurPower = 0.5f;
  KxColor mBGColor{};
  s32 mCaptureFrame = 1;
  bool mUseTempFile = false;
  bool mFileOverWrite = false;
  u32 mTarget = 4;

 private:
  bool start();
  // The render side's step: adds sample `sample` (0 .. samples per image - 1)
  // of the screen (RGBA bytes, rows from the top, capture width x height)
  // into the store: a box of 2 x 2 or 4 x 4 screen pixels per image pixel at
  // half and quarter size; the pixels of the sample's tile at tiled scaling;
  // one to one otherwise.
  bool addSample(const u8* rgba, s32 width, s32 height, s32 sample);
  void writeImage();
  void freeStore();
  u32 tileCount() const;  // n of n x n tiles, 1 without tiling

  KxString mFilePath;
  KxColor mSavedBGColor{};
  bool mBGColorSaved = false;
  s32 mSampleCounter = 0;
  s32 mSamplesPerImage = 1;
  std::atomic<bool> mCapturing{false};
  bool mAutoStart = false;
  // The frame handed over by the main thread.
  std::mutex mPendingMutex;
  std::vector<u8> mPending;
  s32 mPendingWidth = 0, mPendingHeight = 0;
  bool mHasPending = false;
  std::vector<u8> mTaken;
  u8 mSavedFrameWait = 0;
  u8 mSavedPause = 0;
  u32 mFileNumber = 0;
  u32 mImageIndex = 0;
  s32 mCaptureWidth = 0, mCaptureHeight = 0;
  s32 mOutputWidth = 0, mOutputHeight = 0;
  u8* mpLineBuffer = nullptr;
  u8* mpWholeBuffer = nullptr;
  KxFile* mpTempFile = nullptr;
  KxStream* mpStream = nullptr;
  u8* mpRowMarks = nullptr;
  f32 mOffsetX = 0, mOffsetY = 0, mViewBlurWeight = 0, mWorldBlurWeight = 0;

  // What the shell calls with each executed frame.
  class cShellProcedure : public iOSCaptureProcedure {
   public:
    explicit cShellProcedure(sCapture* owner) : mpOwner(owner) {}
    bool wantsFrame() const override { return mpOwner->wantsFrame(); }
    void submitFrame(const u8* rgba, s32 width, s32 height) override { mpOwner->submitFrame(rgba, width, height); }

   private:
    sCapture* mpOwner;
  };
  cShellProcedure mShellProcedure{this};

  static std::atomic<sCapture*> spInstance;
};
