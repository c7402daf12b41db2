/*
 * Averages submitted framebuffers into numbered images, with one sample counter deciding what
 * happens in each update. A start saves the pause, frame-wait and background state, picks a free
 * file number, allocates the accumulation store and sets the counter to -2. After that submitFrame
 * leaves the newest frame in a mutex-guarded buffer, and update takes it, adds it as a sample,
 * writes the image once its last sample is in and sets the camera up for the next sample. The stop
 * path restores the saved state and frees the store; a start that fails runs through it too, so a
 * partial setup is undone by the same code.
 */
#include "engine/framework/sCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/sCamera.h"
#include "platform/ios/NativeBridge.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sCapture, cSystem, 0);

std::atomic<sCapture*> sCapture::spInstance{nullptr};

void sCapture::setStartupFolder(const char* folder) { native::setCaptureFolder(folder); }

namespace {

const char* extensionOf(u32 format) {
  switch (format) {
    case sCapture::FORMAT_AVI: return "avi";
    case sCapture::FORMAT_TGA: return "tga";
    case sCapture::FORMAT_WMV: return "wmv";
    case sCapture::FORMAT_JPEG: return "jpg";
    default: return "bmp";
  }
}

}  // namespace

sCapture::sCapture() : mFileName("capture") {
  // The resource folder is the default target; a folder held by the native layer replaces it
  // below.
  if (sResource* r = sResource::get())
    if (r->getResourcePath()[0]) mFilePath = r->getResourcePath();
  if (sMain* m = sMain::get()) mFps = m->getFps();
  if (const char* folder = native::getCaptureFolder(); folder[0]) {
    setFilePath(folder);
    // The largest s32 count puts the end of the capture out of practical reach, so a start-up
    // capture runs on until something stops it.
    mCaptureFrame = 0x7fffffff;
    mAutoStart = true;
  }
  // Published once the members are set up: the release store pairs with the acquire load in get(),
  // so another thread that sees the pointer also sees the finished fields.
  spInstance.store(this, std::memory_order_release);
  native::setCaptureProcedure(&mShellProcedure);
}

sCapture::~sCapture() {
  // Unhooks only its own procedure; if another one has been set since, that one stays in place.
  if (native::getCaptureProcedure() == &mShellProcedure) native::setCaptureProcedure(nullptr);
  freeStore();
  kxReleaseInstance(spInstance, this);
}

void sCapture::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  constexpr u16 config = KX_PROP_CONFIG;
  // Goes through the setter, so a path typed into the property list also gets its folder created.
  list->addAccessor<KX_PROP_STRING>("mFilePath", this, &sCapture::getFilePath, &sCapture::setFilePath, config);
  list->addField<KX_PROP_STRING>("mFileName", this, &mFileName, config);
  list->addField<KX_PROP_U32>("mTarget", this, &mTarget);
  list->addField<KX_PROP_U32>("mFormat", this, &mFormat);
  list->addField<KX_PROP_U32>("mScaling", this, &mScaling);
  list->addField<KX_PROP_U32>("mAntiAliasing", this, &mAntiAliasing, config);
  list->addAccessor<KX_PROP_U32>("mAlpha", this, &sCapture::getAlphaType, &sCapture::setAlphaType, config);
  list->addField<KX_PROP_U32>("mMotionBlur", this, &mMotionBlur, config);
  list->addField<KX_PROP_F32>("mViewBlurPower", this, &mViewBlurPower);
  list->addField<KX_PROP_F32>("mWorldBlurPower", this, &mWorldBlurPower);
  list->addField<KX_PROP_F32>("mFps", this, &mFps, config);
  list->addField<KX_PROP_BOOL>("mUseTempFile", this, &mUseTempFile, config);
  list->addField<KX_PROP_COLOR>("mBGColor", this, &mBGColor, config);
  list->addAccessor<KX_PROP_U32>("mCurrentFrame", this, &sCapture::getCurrentFrame, &sCapture::setCurrentFrame,
                                 KX_PROP_NO_TABLE);
  list->addField<KX_PROP_S32>("mCaptureFrame", this, &mCaptureFrame);
  list->addEvent("Start Capture", this, &sCapture::startCapture, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
  list->addField<KX_PROP_BOOL>("mFileOverWrite", this, &mFileOverWrite);
}

// Stores the path without one trailing slash or backslash, because the name patterns add their own
// separator. The text is cut at 1023 characters. The probe name is never opened: it only gives
// createParentDirectory a file whose parent is the wanted folder, so "shots/" is kept as "shots"
// and the folder made is the parent of "shots\d.tmp".
void sCapture::setFilePath(const KxString& path) {
  char text[1024];
  std::snprintf(text, sizeof text, "%s", path.c_str());
  size_t n = std::strlen(text);
  if (n && (text[n - 1] == '\\' || text[n - 1] == '/')) text[--n] = 0;
  char probe[1024 + 8];
  std::snprintf(probe, sizeof probe, "%s\\d.tmp", text);
  KxFile::createParentDirectory(probe);
  mFilePath = text;
}

// Scaling 3, 4, 5 and 6 give 2, 4, 8 and 16 tiles a side; any other value gives 1, which the
// callers read as "not tiled".
u32 sCapture::tileCount() const { return mScaling >= 3 && mScaling <= 6 ? 1u << (mScaling - 2) : 1; }

// With overwriting on, the file number is left out, so a later capture reuses the same names:
// "capture.bmp" for a single image, "capture-00002.bmp" for the third of several. With it off, the
// number found by start() keeps captures apart, as in "capture0003-00002.bmp".
void sCapture::makeImageName(char* out, u32 size, u32 index) const {
  const char* ext = extensionOf(mFormat);
  if (mFileOverWrite) {
    if (mCaptureFrame == 1)
      std::snprintf(out, size, "%s\\%s.%s", mFilePath.c_str(), mFileName.c_str(), ext);
    else
      std::snprintf(out, size, "%s\\%s-%05u.%s", mFilePath.c_str(), mFileName.c_str(), index, ext);
  } else {
    std::snprintf(out, size, "%s\\%s%04u-%05u.%s", mFilePath.c_str(), mFileName.c_str(), mFileNumber, index, ext);
  }
}

void sCapture::startCapture() {
  if (!start()) stop();
}

// Returns true only for BMP and TGA with the store ready. JPEG is refused before anything is
// touched; AVI and WMV run through the whole setup and fail at the last line. A false return can
// leave state changed and memory allocated, so the caller must follow it with stop().
bool sCapture::start() {
  if (mFormat == FORMAT_JPEG) return false;
  sMain* main = sMain::get();
  s32 w = 0, h = 0;
  if (main) {
    main->getScreenSize(&w, &h);
    // Orientations 2 and 4 exchange width and height. The result must match the frames handed to
    // submitFrame, since addSample rejects any other size.
    if (main->getDeviceOrientation() == 2 || main->getDeviceOrientation() == 4) std::swap(w, h);
  }
  mCaptureWidth = w;
  mCaptureHeight = h;
  // Zero counts as one for both settings, which keeps the count at 1 or more; update divides by
  // it.
  mSamplesPerImage = s32(std::max(1u, mAntiAliasing) * std::max(1u, mMotionBlur));
  switch (mScaling) {
    case 1: mOutputWidth = w / 2; mOutputHeight = h / 2; break;
    case 2: mOutputWidth = w / 4; mOutputHeight = h / 4; break;
    // Tiling enlarges the output and multiplies the samples, since each screen frame fills just
    // one pixel of every n x n block. Scaling 4 with 4 anti-aliasing samples and no motion blur
    // takes 4 * 16 = 64 samples an image.
    case 3: case 4: case 5: case 6: {
      const s32 n = s32(tileCount());
      mOutputWidth = w * n;
      mOutputHeight = h * n;
      mSamplesPerImage *= n * n;
      break;
    }
    default: mOutputWidth = w; mOutputHeight = h; break;
  }
  mBGColor.a = 255;
  mOffsetX = mOffsetY = mViewBlurWeight = mWorldBlurWeight = 0;
  if (sCamera* camera = sCamera::get()) {
    mSavedBGColor = camera->mBGColor;
    // Tells stop() that there is a colour to give back; without a camera here the flag stays
    // false.
    mBGColorSaved = true;
    camera->mBGColor = mBGColor;
    camera->setCaptureOffset(0, 0);
    camera->setCaptureBlur(0, 0);
  }

  // Two warm-up updates, -2 and -1, pass before the first camera offsets are set at 0.
  mSampleCounter = -2;
  mCapturing.store(true, std::memory_order_release);
  if (main) {
    // Both states have to be read before the setters further down overwrite them. A nonzero step
    // counter is recorded as not paused, whatever isPause says.
    mSavedPause = main->getStepCounter() != 0 ? 0 : main->isPause();
    mSavedFrameWait = main->isFrameWait();
  }
  mFileNumber = 0;
  mImageIndex = 0;
  // Indexed by the Format values, so the order must follow the enum. The image patterns spell out
  // index 00000 and so name the first image of a capture.
  static const char* const kFirst[] = {"%s\\%s%04u.avi", "%s\\%s%04u-00000.bmp", "%s\\%s%04u-00000.tga",
                                       "%s\\%s%04u.wmv", "%s\\%s%04u-00000.jpg"};
  const char* pattern = kFirst[std::min(mFormat, 4u)];
  // Counts up to the first number whose first file does not exist: with "capture0000-00000.bmp"
  // and "capture0001-00000.bmp" on disk, the new capture gets number 2.
  for (;; ++mFileNumber) {
    char name[NATIVE_PATH_MAX];
    std::snprintf(name, sizeof name, pattern, mFilePath.c_str(), mFileName.c_str(), mFileNumber);
    if (!KxFile::isExist(name)) break;
  }
  if (main) {
    main->setFrameWait(true);
    main->setPause(true);
  }

  KxAllocator* a = kxGetTemporaryAllocator();
  const u64 rowBytes = u64(mOutputWidth) * SUM_BYTES;
  const u64 storeBytes = rowBytes * u64(mOutputHeight);
  // The store has to stay within s32 range because rows are reached through s32 seek offsets. A
  // 1920 x 1080 screen at 8 tiles a side needs 15360 * 8640 * 16 = 2,123,366,400 bytes and passes;
  // at 16 a side it is four times that and is refused.
  if (!a || mOutputWidth <= 0 || mOutputHeight <= 0 || storeBytes > 0x7fffffffu) return false;
  mpLineBuffer = static_cast<u8*>(a->allocate(rowBytes, 16));
  mpRowMarks = static_cast<u8*>(a->allocate(u64(mOutputHeight), 16));
  if (!mpLineBuffer || !mpRowMarks) return false;
  // A zero mark means that no sample of the current image has reached the row yet.
  std::memset(mpRowMarks, 0, size_t(mOutputHeight));
  if (mUseTempFile) {
    char name[NATIVE_PATH_MAX];
    sResource* r = sResource::get();
    std::snprintf(name, sizeof name, "%s\\acctemp.bin", r ? r->getResourcePath() : "");
    mpTempFile = new KxFile;
    if (!mpTempFile || !mpTempFile->open(name, KxFile::READ | KxFile::WRITE)) return false;
    mpTempFile->truncate(0);
    mpStream = new KxFileStream(mpTempFile);
    // The store starts as zero sums.
    std::memset(mpLineBuffer, 0, size_t(rowBytes));
    // Writing every row brings the file to its full size at once, so later seeks can reach rows in
    // any order; tiled samples skip most rows.
    for (s32 y = 0; mpStream && y < mOutputHeight; ++y) mpStream->write(mpLineBuffer, u32(rowBytes));
  } else {
    mpWholeBuffer = static_cast<u8*>(a->allocate(storeBytes, 16));
    if (mpWholeBuffer) {
      std::memset(mpWholeBuffer, 0, size_t(storeBytes));
      mpStream = new KxMemoryStream(mpWholeBuffer, u32(storeBytes), KxMemoryStream::READABLE | KxMemoryStream::WRITABLE);
    }
  }
  if (!mpStream) return false;
  return mFormat == FORMAT_BMP || mFormat == FORMAT_TGA;
}

// Keeps only the newest frame: one that update has not taken yet is overwritten. Rows are turned
// over while copying, so with a height of 4 the source row 3 becomes row 0 and addSample can count
// from the top.
void sCapture::submitFrame(const u8* rgba, s32 width, s32 height) {
  if (!rgba || width <= 0 || height <= 0 || !isCapturing()) return;
  std::lock_guard<std::mutex> lock(mPendingMutex);
  const size_t row = size_t(width) * 4;
  mPending.resize(row * size_t(height));
  for (s32 y = 0; y < height; ++y)
    std::memcpy(&mPending[row * size_t(y)], rgba + row * size_t(height - 1 - y), row);
  mPendingWidth = width;
  mPendingHeight = height;
  mHasPending = true;
}

// Each pass handles two different samples: the frame that has just arrived, numbered u - 2, and
// the camera setup for sample u. The order matters: the arrived sample is added before the image
// is written, and the image is written before the capture can stop.
void sCapture::update() {
  if (mAutoStart && !isCapturing()) {
    // Cleared first, so a start-up capture is tried once, even if it fails.
    mAutoStart = false;
    startCapture();
  }
  if (!isCapturing()) return;
  const s32 u = mSampleCounter;
  const s32 spi = mSamplesPerImage;
  // The frame that reaches this update was drawn with the offsets of the
  // update two before (the frame records after an update and executes at
  // the next tick): it is sample u - 2. What arrives during the two warm-up
  // updates and the first two after them was drawn before the capture's
  // first offsets, and belongs to no image.
  {
    s32 w = 0, h = 0;
    bool taken = false;
    {
      std::lock_guard<std::mutex> lock(mPendingMutex);
      if (mHasPending) {
        // Swapping keeps the lock short and lets the two buffers trade their memory instead of
        // allocating for each frame. The frame is taken during warm-up as well, which discards it.
        mTaken.swap(mPending);
        w = mPendingWidth;
        h = mPendingHeight;
        mHasPending = false;
        taken = true;
      }
    }
    if (taken && u >= 2) addSample(mTaken.data(), w, h, (u - 2) % spi);
  }
  if (u < 0) {
    mSampleCounter = u + 1;
    return;
  }
  // True when the sample just handled was the last of its image. With 4 samples an image, u = 5
  // holds sample 3 and writes image 0, and u = 9 writes image 1.
  if (u >= 2 && (u - 2) % spi == spi - 1) writeImage();

  // Within an image the anti-aliasing index changes fastest, then the motion-blur step, then the
  // tile. addSample derives the tile by the same division, so both places must keep this order.
  const s32 w = u % spi;
  const u32 n = tileCount();
  f32 d = 1.0f;
  f32 x = 0, y = 0;
  const s32 perTile = s32(std::max(1u, mAntiAliasing) * std::max(1u, mMotionBlur));
  if (n > 1) {
    d = 1.0f / f32(n);
    const s32 tile = w / perTile;
    // The tile shifts the view by a fraction of a screen pixel: with n = 2, tile 3 gives x = 0.5
    // and y = 0.5.
    x = f32(tile % s32(n)) * d;
    y = f32(tile / s32(n)) * d;
  }
  if (mAntiAliasing >= 2) {
    // The pixel, or the tile's share of it, is split into an s x s grid, and each sample falls at
    // a random point of its own cell. With 4 samples s is 2, and sample 3 lands in column 1, row
    // 1, between 0.5 and 1 on both axes.
    const s32 s = s32(std::sqrt(f32(mAntiAliasing)));
    const s32 h = w % s32(mAntiAliasing);
    const f32 r1 = f32(gKxRandom.getU32()) / 4294967296.0f;
    const f32 r2 = f32(gKxRandom.getU32()) / 4294967296.0f;
    x += d * ((r1 + f32(h % s)) / f32(s));
    y += d * ((r2 + f32(h / s)) / f32(s));
  }
  mOffsetX = 1.0f - x;
  mOffsetY = y;
  const u32 blur = std::max(1u, mMotionBlur);
  // Falls in even steps to zero over the blur window: with 4 blur steps the factors are 0.75, 0.5,
  // 0.25 and 0. All anti-aliasing samples of one step share a factor.
  const f32 k = 1.0f - f32((u32(w) / std::max(1u, mAntiAliasing)) % blur + 1) / f32(blur);
  mViewBlurWeight = mViewBlurPower * k;
  mWorldBlurWeight = mWorldBlurPower * k;
  if (sCamera* camera = sCamera::get()) {
    camera->setCaptureOffset(mOffsetX, mOffsetY);
    camera->setCaptureBlur(mViewBlurWeight, mWorldBlurWeight);
  }

  sMain* main = sMain::get();
  // The pause is lifted only at nonzero multiples of the sample count, so the samples of one image
  // show the same moment. With 4 samples, updates 0 to 3 are paused and update 4 is not.
  if (main) main->setPause(u == 0 || u % spi != 0);
  mSampleCounter = u + 1;
  // Computed in 64 bits, because the start-up frame count times the samples would overflow an s32.
  const s64 end = s64(spi) * mCaptureFrame;
  if (u >= end && main) main->setPause(mSavedPause);
  // The last sample is set up at end - 1 and arrives two updates later, at end + 1. That update
  // writes the final image above and then stops. With one image of one sample, end is 1 and the
  // stop comes at u = 2.
  if (u > end) stop();
}

// Adds to the running sums row by row: load the row, add the pixels, store it back. It returns
// false without touching the store if no capture is running or the frame's size differs from the
// one measured at the start.
bool sCapture::addSample(const u8* rgba, s32 width, s32 height, s32 sample) {
  if (!mCapturing || !mpStream || !rgba || width != mCaptureWidth || height != mCaptureHeight) return false;
  // Image pixels per screen pixel: a box at half and quarter size; one pixel
  // of the sample's tile grid at tiled scaling.
  const s32 box = mScaling == 1 ? 2 : mScaling == 2 ? 4 : 1;
  const s32 n = s32(tileCount());
  const s32 perTile = s32(std::max(1u, mAntiAliasing) * std::max(1u, mMotionBlur));
  const s32 tile = sample / perTile;
  const s32 tx = tile % n, ty = tile / n;
  const u32 rowBytes = u32(mOutputWidth) * SUM_BYTES;
  for (s32 oy = 0; oy < mOutputHeight; ++oy) {
    // A tiled sample only touches the rows and columns of its own place in the n x n grid. With n
    // = 2, tile 3 fills the odd columns of the odd rows, and output pixel (5, 3) takes screen
    // pixel (2, 1).
    if (n > 1 && oy % n != ty) continue;
    // The first sample of an image into a row starts it from zero sums.
    if (mpRowMarks[oy]) {
      mpStream->seek(s32(u32(oy) * rowBytes), KxStream::ORIGIN_BEGIN);
      if (mpStream->read(mpLineBuffer, rowBytes) != rowBytes) return false;
    } else {
      std::memset(mpLineBuffer, 0, rowBytes);
    }
    u32* sums = reinterpret_cast<u32*>(mpLineBuffer);
    for (s32 ox = 0; ox < mOutputWidth; ++ox) {
      if (n > 1 && ox % n != tx) continue;
      u32* px = sums + 4 * ox;
      if (n > 1) {
        const u8* p = rgba + 4 * (size_t(oy / n) * size_t(width) + size_t(ox / n));
        for (int c = 0; c < 4; ++c) px[c] += p[c];
        continue;
      }
      for (s32 by = 0; by < box; ++by)
        for (s32 bx = 0; bx < box; ++bx) {
          const u8* p = rgba + 4 * (size_t(oy * box + by) * size_t(width) + size_t(ox * box + bx));
          for (int c = 0; c < 4; ++c) px[c] += p[c];
        }
    }
    mpStream->seek(s32(u32(oy) * rowBytes), KxStream::ORIGIN_BEGIN);
    mpStream->write(mpLineBuffer, rowBytes);
    // Set only after the row is stored; from here on the samples of this image add to it.
    mpRowMarks[oy] = 1;
  }
  return true;
}

// Divides the sums, writes one file and clears the row marks for the next image. Clearing the
// marks is enough to reset the store, as addSample then starts each row from zero and ignores the
// old sums.
void sCapture::writeImage() {
  if (!mpStream) return;
  mpStream->seek(0, KxStream::ORIGIN_BEGIN);
  // The number of screen pixels summed into one output pixel: the samples, times 4 or 16 for the
  // box sizes. Tiles do not count, since each output pixel belongs to a single tile. A sum is at
  // most 255 times this, so the quotient fits a byte.
  u32 divisor = std::max(1u, mAntiAliasing) * std::max(1u, mMotionBlur);
  if (mScaling == 1) divisor *= 4;
  if (mScaling == 2) divisor *= 16;

  char name[NATIVE_PATH_MAX];
  makeImageName(name, sizeof name, mImageIndex);
  KxFile file;
  if (file.open(name, KxFile::WRITE)) {
    KxFileStream stream(&file);
    KxStreamWriter out(&stream, 4096);
    const s32 w = mOutputWidth, h = mOutputHeight;
    const u32 rowBytes = u32(w) * SUM_BYTES;
    if (mFormat == FORMAT_BMP) {
      // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of colour and
      // takes 16.
      const u32 padded = (3 * u32(w) + 3) & ~3u;
      out.writeU16(0x4D42);
      out.writeU32(padded * u32(h) + 54);
      out.writeU16(0);
      out.writeU16(0);
      out.writeU32(54);
      out.writeU32(40);
      out.writeS32(w);
      out.writeS32(h);
      out.writeU16(1);
      out.writeU16(24);
      for (int i = 0; i < 6; ++i) out.writeU32(0);
    } else {
      const u8 head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      out.write(head, sizeof head);
      out.writeU16(u16(w));
      out.writeU16(u16(h));
      const u8 tail[2] = {32, 0};
      out.write(tail, 2);
    }
    u8 pixel[4];
    // A BMP with a positive height holds its bottom row first, while the store begins with the top
    // row, so rows are read backwards.
    for (s32 y = h - 1; y >= 0; --y) {
      // A row no sample reached in this image is black.
      mpStream->seek(s32(u32(y) * rowBytes), KxStream::ORIGIN_BEGIN);
      if (!mpRowMarks[y] || mpStream->read(mpLineBuffer, rowBytes) != rowBytes) std::memset(mpLineBuffer, 0, rowBytes);
      const u32* sums = reinterpret_cast<const u32*>(mpLineBuffer);
      for (s32 x = 0; x < w; ++x) {
        const u32* s = sums + 4 * x;
        const u8 r = u8(s[0] / divisor), g = u8(s[1] / divisor), b = u8(s[2] / divisor), a = u8(s[3] / divisor);
        if (mFormat == FORMAT_BMP) {
          pixel[0] = b;
          pixel[1] = g;
          pixel[2] = r;
          out.write(pixel, 3);
          continue;
        }
        // Unless the alpha type is 1, the stored alpha sums are ignored and the image is opaque.
        if (mAlpha != 1) {
          pixel[0] = b;
          pixel[1] = g;
          pixel[2] = r;
          pixel[3] = 255;
        } else {
          f32 fr = r / 255.0f, fg = g / 255.0f, fb = b / 255.0f;
          // The averaged alpha is inverted to give the coverage written to the file, and the
          // colour is divided by that coverage. An alpha of 0 leaves the colour as it is and
          // writes 255; an alpha of 255 would divide by zero, so the division is skipped and 0 is
          // written.
          const f32 fa = a / 255.0f, weight = 1.0f - fa;
          if (fa < 1.0f) {
            fr /= weight;
            fg /= weight;
            fb /= weight;
            // Division can push a channel above 1. Scaling all three by the largest keeps their
            // ratio: 1.5, 0.75 and 0 become 1, 0.5 and 0.
            const f32 top = std::max({1.0f, fr, fg, fb});
            if (top > 1.0f) {
              fr /= top;
              fg /= top;
              fb /= top;
            }
          }
          pixel[0] = u8(fb * 255.0f);
          pixel[1] = u8(fg * 255.0f);
          pixel[2] = u8(fr * 255.0f);
          pixel[3] = u8(weight * 255.0f);
        }
        out.write(pixel, 4);
      }
      if (mFormat == FORMAT_BMP) {
        const u8 zero[3] = {};
        const u32 pad = ((3 * u32(w) + 3) & ~3u) - 3 * u32(w);
        if (pad) out.write(zero, pad);
      }
    }
    // The writer collects output in a 4096-byte buffer, so what is left must go out before the
    // file closes.
    out.flush();
    file.close();
  }
  // Advances even if the file could not be opened, so an image's number still matches its place in
  // the capture.
  ++mImageIndex;
  if (mpRowMarks) std::memset(mpRowMarks, 0, size_t(mOutputHeight));
}

// Can be called with nothing allocated or after a partial start: each pointer is tested where
// needed and reset to null, so a second call does nothing.
void sCapture::freeStore() {
  KxAllocator* a = kxGetTemporaryAllocator();
  if (a) {
    if (mpWholeBuffer) a->free(mpWholeBuffer);
    if (mpLineBuffer) a->free(mpLineBuffer);
    if (mpRowMarks) a->free(mpRowMarks);
  }
  mpWholeBuffer = mpLineBuffer = mpRowMarks = nullptr;
  // The stream works on the temporary file, so it goes before the file is closed and deleted.
  delete mpStream;
  mpStream = nullptr;
  if (mpTempFile) {
    char path[NATIVE_PATH_MAX];
    // The path is copied out because the file object is gone by the time its file is deleted from
    // disk.
    std::snprintf(path, sizeof path, "%s", mpTempFile->getPath() ? mpTempFile->getPath() : "");
    mpTempFile->close();
    delete mpTempFile;
    mpTempFile = nullptr;
    if (path[0]) KxFile::deleteFile(path);
  }
}

// Ends a capture at any stage, including a start that failed halfway. Capturing is switched off
// first, so submitFrame turns new frames away while the state is restored and the store freed.
void sCapture::stop() {
  // A stop before the startup capture's first update cancels it.
  mAutoStart = false;
  mCapturing.store(false, std::memory_order_release);
  if (sMain* main = sMain::get()) {
    main->setFrameWait(mSavedFrameWait);
    main->setPause(mSavedPause);
  }
  mOffsetX = mOffsetY = mViewBlurWeight = mWorldBlurWeight = 0;
  if (sCamera* camera = sCamera::get()) {
    camera->setCaptureOffset(0, 0);
    camera->setCaptureBlur(0, 0);
    // Only a colour saved by this capture's start goes back.
    if (mBGColorSaved) camera->mBGColor = mSavedBGColor;
  }
  mBGColorSaved = false;
  freeStore();
}
