/*
 * Plays one movie, named by an rMovie resource or a URL, on the native player that the units
 * share. Requests such as play and stop often only note a status; repeated calls to move() compare
 * it with the native state and complete them. In render modes 1 and 2 move() also copies decoded
 * frames into a ring of textures, which drawPicture() puts on screen. Locking methods call one
 * another, so mMutex has to allow nested locking by one thread. Statuses are also compared by
 * order, so NONE, SET and OPENING must stay the lowest, in that order.
 */
#include "engine/movie/uMovie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/KxCharCode.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/movie/rMovie.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeMovie.h"

KX_DEFINE_DTI(uMovie, cUnit, 0);
KX_DEFINE_DTI_NAMED(uMovie::cSubtitle, "uMovie::cSubtitle", KxObject, 0);

namespace mv = native::movie;

namespace {

class Lock {
 public:
  explicit Lock(NativeMutex* m) : mpMutex(m) { nativeMutexLock(mpMutex); }
  ~Lock() { nativeMutexUnlock(mpMutex); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  NativeMutex* mpMutex;
};

u32 frameTimer() {
  const sMain* main = sMain::get();
  return main ? main->getFrameTimer() : 0;
}

// Without sMain the answer is 1, which draw() treats as not turned.
u32 deviceOrientation() {
  const sMain* main = sMain::get();
  return main ? main->getDeviceOrientation() : 1;
}

struct MovieSites {};

}  // namespace

// ------------------------------------------------------------------ subtitle

void uMovie::cSubtitle::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("mString", this, &mString);
  list->addField<KX_PROP_POINT>("mPos", this, &mPos);
  list->addField<KX_PROP_STRING>("mFontName", this, &mFontName);
  list->addField<KX_PROP_S32>("mFontSize", this, &mFontSize);
  list->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  list->addField<KX_PROP_BOOL>("mShadow", this, &mShadow);
  list->addField<KX_PROP_S32>("mAlignment", this, &mAlignment);
}

void uMovie::cSubtitle::reset() {
  mString = KxString();
  mPos = KxPoint{};
  mFontName = KxString();
  mFontSize = 12;
  mColor = KxColor(255, 255, 255, 255);
  mShadow = true;
  mAlignment = 0;
}

// ------------------------------------------------------------------ unit

uMovie::uMovie() {
  nativeMutexInit(&mMutex);
  // Also sets the entries to their defaults. It locks mMutex, so the mutex has to be initialised
  // first.
  clearSubtitles();
}

uMovie::~uMovie() {
  {
    Lock lock(&mMutex);
    if (mStatus != STATUS_NONE || mpMovie || mURL[0]) release();
  }
  nativeMutexTerm(&mMutex);
}

void uMovie::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Movie", this, "resource", &uMovie::getMovieProp, nullptr, &uMovie::setMovieProp, nullptr, 0);
  list->addAccessor<KX_PROP_CSTRING>("URL", this, &uMovie::getURLProp, &uMovie::setURLProp);
  list->addField<KX_PROP_S32>("mStatus", this, &mStatus);
  list->addField<KX_PROP_BOOL>("mTapStop", this, &mTapStop);
  list->addField<KX_PROP_S32>("mTapStopInvalidTime", this, &mTapStopInvalidTime);
  list->addAccessor<KX_PROP_S32>("RenderMode", this, &uMovie::getRenderMode, &uMovie::setRenderMode);
  list->addField<KX_PROP_S32>("mDrawPass", this, &mDrawPass);
  list->addField<KX_PROP_S32>("mDrawPriority", this, &mDrawPriority);
  list->addEvent("Play", this, &uMovie::play);
  list->addEvent("Stop", this, &uMovie::stop);
  list->addEvent("Pause", this, &uMovie::pause);
  list->addEvent("Shutdown", this, &uMovie::close);
  list->addEvent("Clear Subtitles", this, &uMovie::clearSubtitles);
  list->addEvent("Submit Subtitles", this, &uMovie::submitSubtitles);
  list->addArray<KX_PROP_CLASS>("mSubtitle", this, &mSubtitle[0], SUBTITLE_NUM);
  list->addField<KX_PROP_S32>("mCodePage", this, &mCodePage);
}

cResource* uMovie::getMovieProp() const { return mpMovie; }

// A property may name any resource class; only a movie is taken.
void uMovie::setMovieProp(cResource* resource) {
  // A resource of another class counts as null: it releases a movie set by resource, while one set
  // by URL stays, since mpMovie is already null then.
  setResource(resource && resource->getDTI()->isKindOf(&rMovie::DTI) ? static_cast<rMovie*>(resource) : nullptr);
}

void uMovie::setResource(rMovie* movie) {
  Lock lock(&mMutex);
  if (movie == mpMovie) return;
  if (mStatus != STATUS_NONE) release();
  mpMovie = movie;
  if (mpMovie) {
    mpMovie->addRef();
    mStatus = STATUS_SET;
  }
}

void uMovie::setURL(const char* text) {
  Lock lock(&mMutex);
  if (!text) {
    if (mURL[0] && mStatus != STATUS_NONE) release();
    mURL[0] = '\0';
    return;
  }
  char cut[sizeof mURL];
  std::snprintf(cut, sizeof cut, "%s", text);
  // Compared after the cut, so an overlong URL given twice equals the stored one and does not
  // restart the movie.
  if (std::strcmp(cut, mURL) == 0) return;
  if (mStatus != STATUS_NONE) release();
  // URLs come from timelines and object files: only a path under the
  // resource root is taken.
  if (!nativeIsConfinedPath(cut)) {
    mURL[0] = '\0';
    mStatus = STATUS_NONE;
    return;
  }
  std::memcpy(mURL, cut, sizeof mURL);
  mStatus = STATUS_SET;
}

void uMovie::setRenderMode(s32 mode) {
  Lock lock(&mMutex);
  if (mode == mRenderMode) return;
  // Modes 1 and 2 both use the textures, so a switch between them only stores the number, as does
  // any switch before the player is opened. From 1 to 0 while playing, for example, the player has
  // to be reopened.
  if ((mode != 0 && mRenderMode != 0) || mStatus < STATUS_OPENING) {
    mRenderMode = mode;
  } else {
    // Between the native layer and the texture path the player is opened again.
    rMovie* movie = mpMovie;
    // release() below drops the unit's reference and clears the URL. This extra reference keeps
    // the movie alive and becomes the unit's own when mpMovie is set again.
    if (movie) movie->addRef();
    char url[sizeof mURL];
    std::memcpy(url, mURL, sizeof url);
    release();
    mRenderMode = mode;
    mpMovie = movie;
    std::memcpy(mURL, url, sizeof url);
    if (!isMovieSet()) {
      mStatus = STATUS_NONE;
    } else if (openNative()) {
      mStatus = STATUS_OPENING;
    } else {
      // The native player closes on its pump: open again once it has.
      mStatus = STATUS_SET;
      // Set after release(), which clears it; move() reopens once the native state is 0.
      mReopen = true;
    }
  }
  setDrawMode(mRenderMode == 1 ? 1 : 0);
}

bool uMovie::openNative() {
  char path[NATIVE_PATH_MAX];
  if (mpMovie) {
    const sResource* resource = sResource::get();
    if (!resource || !resource->makePath(path, sizeof path, mpMovie)) return false;
  } else {
    const sResource* resource = sResource::get();
    const char* root = resource ? resource->getRootDirectory() : "";
    if (!mURL[0] || !nativeJoinConfinedPath(path, sizeof path, root, mURL)) return false;
  }
  return mv::open(path, mRenderMode);
}

// The caller must hold mMutex. mPlayRequest is left alone, so a play() asked for during opening
// survives the reopening in setRenderMode().
void uMovie::release() {
  mReopen = false;
  // One native player serves every unit: only the unit that opened it closes it.
  if (mStatus >= STATUS_OPENING) mv::close();
  releaseTextures();
  if (mpMovie) mpMovie->release();
  mpMovie = nullptr;
  mURL[0] = '\0';
  mStatus = STATUS_NONE;
}

// Does not set mPlayRequest, so without a play() in the meantime move() stops at STATUS_READY.
// True means that opening has begun, not that the movie is ready.
bool uMovie::prepare() {
  Lock lock(&mMutex);
  if (!isMovieSet() || mStatus != STATUS_SET || !openNative()) return false;
  mReopen = false;
  mStatus = STATUS_OPENING;
  return true;
}

// Starts the clock for the tap stop. With a delay of 0 the setting goes to the player here;
// otherwise move() turns it on once mTapStopInvalidTime has passed: with 3000 and a start at 10000
// ms, from 13000 ms on.
void uMovie::startedPlaying() {
  mStatus = STATUS_PLAYING;
  mPlayStartTime = nativeGetTimeMs();
  if (mTapStopInvalidTime == 0) mv::setTapStop(mTapStop);
}

void uMovie::play() {
  Lock lock(&mMutex);
  if (!isMovieSet()) return;
  if (mStatus == STATUS_PAUSED) {
    if (mv::play()) mStatus = STATUS_PLAYING;
    return;
  }
  mv::setTapStop(false);
  switch (mStatus) {
    case STATUS_SET:
      if (openNative()) {
        mReopen = false;
        mStatus = STATUS_OPENING;
        // Opening lasts until move() sees native state 3; the request is kept until then.
        mPlayRequest = true;
      }
      break;
    case STATUS_OPENING: mPlayRequest = true; break;
    case STATUS_READY:
    case STATUS_STOPPED:
      if (mv::play()) {
        // A replay gets fresh textures, so no picture of the last run is shown; for STATUS_READY
        // move() has already made them.
        if (mStatus == STATUS_STOPPED && (mRenderMode == 1 || mRenderMode == 2)) createTextures();
        startedPlaying();
      } else {
        mv::close();
        releaseTextures();
        mStatus = STATUS_SET;
      }
      break;
    default: break;
  }
}

void uMovie::stop() {
  Lock lock(&mMutex);
  if (!isMovieSet() || mStatus <= STATUS_SET) return;
  mv::stop();
  mStatus = STATUS_STOP_ASKED;
}

void uMovie::pause() {
  Lock lock(&mMutex);
  if (!isMovieSet() || mStatus != STATUS_PLAYING || mv::getState() != 5) return;
  mv::pause();
  mStatus = STATUS_PAUSE_ASKED;
}

void uMovie::close() {
  Lock lock(&mMutex);
  if (mStatus != STATUS_NONE) release();
  // release() does not clear the request, and without this a movie set later would start by itself
  // once opened.
  mPlayRequest = false;
}

void uMovie::seek(s32 ms) {
  Lock lock(&mMutex);
  // A seek is dropped, not queued, when it is negative, past the duration or asked for before the
  // last one ended.
  if (ms >= 0 && mv::isSeekEnd() && mv::getDuration() >= ms) mv::seek(ms);
}

bool uMovie::isSeekEnd() const { return mv::isSeekEnd(); }
s32 uMovie::getTime() const { return mv::getTime(); }
s32 uMovie::getDuration() const { return mv::getDuration(); }
void uMovie::setVolume(f32 volume) { mv::setVolume(volume); }
f32 uMovie::getVolume() const { return mv::getVolume(); }

void uMovie::setDrawRect(f32 x, f32 y, f32 width, f32 height) {
  Lock lock(&mMutex);
  mDrawRect[0] = x;
  mDrawRect[1] = y;
  mDrawRect[2] = width;
  mDrawRect[3] = height;
  mUseDrawRect = true;
}

// ------------------------------------------------------------------ the move

void uMovie::move() {
  Lock lock(&mMutex);
  const s32 n = mv::getState();
  switch (mStatus) {
    case STATUS_SET:
      if (mReopen && n == 0) {
        // Cleared before the attempt, so a failed reopening is not tried again on the next call.
        mReopen = false;
        if (openNative()) mStatus = STATUS_OPENING;
      }
      break;
    case STATUS_OPENING:
      if (n == 0) {
        release();  // the native player gave up
      } else if (n == 3) {
        if (mRenderMode == 1 || mRenderMode == 2) createTextures();
        if (!mPlayRequest) {
          mStatus = STATUS_READY;
        } else if (mv::play()) {
          startedPlaying();
        } else {
          mv::close();
          mStatus = STATUS_SET;
        }
        mPlayRequest = false;
      }
      break;
    case STATUS_PLAYING:
      if (n == 0) {
        mStatus = STATUS_SET;
      } else if (n == 8) {
        mStatus = STATUS_STOPPED;
      } else if (n == 6) {
        // The status is changed first so that play() takes its resume branch; with STATUS_PLAYING
        // it would not resume.
        mStatus = STATUS_PAUSED;
        play();  // paused outside this unit: resume it
      } else {
        if (mTapStop && nativeGetTimeMs() - mPlayStartTime >= u32(mTapStopInvalidTime)) mv::setTapStop(true);
        updateTextures();
      }
      break;
    case STATUS_PAUSE_ASKED:
      if (n == 6) mStatus = STATUS_PAUSED;
      break;
    case STATUS_PAUSED:
      // A paused movie still shows what a seek brings.
      if (n == 5) mStatus = STATUS_PLAYING;
      updateTextures();
      break;
    case STATUS_STOP_ASKED:
      if (n == 8) mStatus = STATUS_STOPPED;
      break;
    default: break;
  }
}

// ------------------------------------------------------------------ textures

void uMovie::createTextures() {
  releaseTextures();
  const s32 w = mv::getWidth(), h = mv::getHeight();
  if (w <= 0 || h <= 0) return;
  const u32 bytes = nDraw::Texture::getLevelSize(PIXEL_FORMAT_YCBCR422, nDraw::TEXTURE_2D, u32(w), u32(h), 0);
  KxAllocator* temp = kxGetTemporaryAllocator();
  u8* grey = temp ? static_cast<u8*>(temp->allocate(bytes, 16)) : nullptr;
  if (!grey) return;
  // 128 in every byte is mid grey: half luma with neutral chroma. Zeroes would give a green
  // picture.
  std::memset(grey, 128, bytes);
  for (TextureEntry& e : mTexture) {
    e.pTexture = new nDraw::Texture(u32(w), u32(h), 1, PIXEL_FORMAT_YCBCR422, nDraw::USAGE_DYNAMIC, grey);
    e.frameTimer = 0;
  }
  temp->free(grey);
}

void uMovie::releaseTextures() {
  for (TextureEntry& e : mTexture) {
    if (e.pTexture) e.pTexture->release();
    e.pTexture = nullptr;
    e.frameTimer = 0;
  }
  // Both are running counts, reduced to a slot by modulo. -1 means that no picture has been shown
  // yet, and drawPicture() then draws nothing.
  mShownIndex = -1;
  mWrittenCount = 0;
}

// Interleaves a luma row with a chroma row that has one byte pair per two pixels: luma 10 11 and
// chroma 90 91 become 10 90 11 91. An odd last pixel is not written: width 45 goes as 32, 8, 2 and
// 2, and pixel 44 is left.
void uMovie::copyRow422(u8* out, const u8* luma, const u8* chroma, s32 width) {
  s32 x = 0;
  auto pair = [&](s32 at) {
    u8* o = out + at * 2;
    o[0] = luma[at];
    o[1] = chroma[at];
    o[2] = luma[at + 1];
    o[3] = chroma[at + 1];
  };
  for (; x + 32 <= width; x += 32)
    for (s32 k = 0; k < 32; k += 2) pair(x + k);
  for (; x + 8 <= width; x += 8)
    for (s32 k = 0; k < 8; k += 2) pair(x + k);
  for (; x + 2 <= width; x += 2) pair(x);
}

void uMovie::updateTextures() {
  if (mRenderMode != 1 && mRenderMode != 2) return;
  if (!mTexture[0].pTexture) return;
  // Skipped when writing would hit the texture being shown. With three textures and frame 4 shown,
  // frames 5 and 6 can wait; at a count of 7 the next slot would be 7 % 3 = 1, which holds frame
  // 4.
  if (mWrittenCount != mShownIndex + s32(TEXTURE_NUM)) {
    mv::lockPixelBuffer();
    if (const CVPixelBuffer* frame = mv::copyPixelBuffer()) {
      TextureEntry& e = mTexture[u32(mWrittenCount) % TEXTURE_NUM];
      nDraw::Texture* t = e.pTexture;
      const nDraw::Texture::LockRecord* rec = t->lock(nDraw::LOCK_WRITE, 0);
      if (rec && rec->pData) {
        const s32 w = std::min<s32>(s32(t->getWidth()), frame->getWidth());
        const s32 h = std::min<s32>(s32(t->getHeight()), frame->getHeight());
        const u8* y = frame->getBaseAddressOfPlane(0);
        const u8* c = frame->getBaseAddressOfPlane(1);
        const s32 ys = frame->getBytesPerRowOfPlane(0), cs = frame->getBytesPerRowOfPlane(1);
        // Rows as the upload reads them (4-byte aligned); the lock's pitch
        // drops the half block of an odd width.
        const size_t pitch = nDraw::Texture::getLevelSize(PIXEL_FORMAT_YCBCR422, nDraw::TEXTURE_2D, t->getWidth(), 1, 0);
        // Chroma has half as many rows: luma rows 0 and 1 both take chroma row 0, rows 2 and 3
        // take row 1.
        for (s32 r = 0; r < h; ++r)
          copyRow422(rec->pData + pitch * size_t(r), y + size_t(ys) * size_t(r),
                     c + size_t(cs) * size_t(r / 2), w);
      }
      t->unlock();
      e.frameTimer = frameTimer();
      ++mWrittenCount;
    }
    mv::unlockPixelBuffer();
  }
  if (mShownIndex < mWrittenCount - 1) {
    const TextureEntry& next = mTexture[u32(mShownIndex + 1) % TEXTURE_NUM];
    // A picture is shown two ticks or more after it was written: one written at tick 100 waits
    // until 102. The unsigned difference also holds when the timer wraps.
    if (frameTimer() - next.frameTimer > 1) ++mShownIndex;
  }
}

// ------------------------------------------------------------------ drawing

void uMovie::draw(cDraw* draw) {
  Lock lock(&mMutex);
  if (!draw || mRenderMode != 1) return;
  draw->setLayer(u32(mDrawPass));
  draw->setPriority(u32(mDrawPriority));
  const f32 pw = f32(mv::getWidth()), ph = f32(mv::getHeight());
  const KxRect viewport = draw->getViewport();
  const f32 vw = f32(viewport.right - viewport.left), vh = f32(viewport.bottom - viewport.top);
  if (vw <= 0 || vh <= 0) return;
  const u32 o = deviceOrientation();
  const bool rotated = o == 2 || o == 4;
  f32 g = pw, h = ph;
  // With a draw rectangle the viewport's own size makes the scale 1, so the matrix only turns and
  // drawPicture() places the corners.
  if (mUseDrawRect) {
    g = rotated ? vh : vw;
    h = rotated ? vw : vh;
  }
  if (g <= 0 || h <= 0) return;
  // The smaller ratio keeps the whole picture visible with its aspect. A 1920x1080 movie in a
  // 1000x1000 viewport gets 1000 / 1920, so it is 1000 wide and 562.5 high.
  const f32 s = rotated ? std::min(vh / g, vw / h) : std::min(vh / h, vw / g);
  f32 row[2][2] = {{s * g / 2, 0}, {0, s * h / 2}};
  // Turned about the view axis: 90 degrees for 4, 180 for 3, 270 for 2.
  f32 c = 1, n = 0;
  switch (o) {
    case 4: c = 0, n = 1; break;
    case 3: c = -1, n = 0; break;
    case 2: c = 0, n = -1; break;
    default: break;
  }
  KxMatrix m;
  // Turned in pixels, then divided by half the viewport, as turning after the division would
  // distort the picture in a viewport that is not square. In a 1080x1920 viewport with orientation
  // 4, a 1920x1080 movie gives the rows (0, 1) and (-1, 0).
  for (int i = 0; i < 2; ++i) {
    const f32 x = row[i][0], y = row[i][1];
    m.m[i][0] = (x * c - y * n) / (vw / 2);
    m.m[i][1] = (x * n + y * c) / (vh / 2);
  }
  m.m[2][2] = 1;
  m.m[3][3] = 1;
  drawPicture(draw, m);
}

void uMovie::drawPicture(cDraw* draw, const KxMatrix& matrix) {
  Lock lock(&mMutex);
  if (!draw || mRenderMode == 0 || mShownIndex < 0) return;
  nDraw::Texture* texture = mTexture[u32(mShownIndex) % TEXTURE_NUM].pTexture;
  const sShader* shader = sShader::get();
  if (!texture || !shader) return;
  const u32 layout = SHADER_HANDLE_HOLDER<MovieSites, 0>::get("IASystemCopy");
  const u32 set = SHADER_HANDLE_HOLDER<MovieSites, 1>::get("TSystem");
  const s32 technique = set ? SHADER_HANDLE_HOLDER<MovieSites, 2>::get(set, "YCbCr") : -1;
  const u32 baseMap = SHADER_HANDLE_HOLDER<MovieSites, 3>::get("tBaseMap");
  const nDraw::InputLayout* il = layout ? shader->getInputLayout(layout) : nullptr;
  if (!il || technique < 0 || !baseMap) return;
  draw->setCullMode(0);
  draw->setBlendMode(0, KxColor(255, 255, 255, 255));
  draw->setDepthStencilMode(0, 0);
  draw->setPrimitiveType(4);
  draw->setInputLayout(layout);
  draw->setTechnique(set, u32(technique));
  draw->setTexture(baseMap, texture);

  f32 corner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  if (mUseDrawRect) {
    s32 sw = 0, sh = 0;
    if (const sMain* main = sMain::get()) main->getScreenSize(&sw, &sh);
    const u32 o = deviceOrientation();
    // The rectangle is measured on the turned screen, so width and height swap for the quarter
    // turns.
    if (o == 2 || o == 4) std::swap(sw, sh);
    if (sw <= 0 || sh <= 0) return;
    // Pixels become -1 to 1 with y upwards: on a 1000x500 screen the rectangle 250, 0, 500, 500
    // gives l = -0.5, r = 0.5, t = 1 and b = -1.
    const f32 l = 2 * mDrawRect[0] / f32(sw) - 1, r = 2 * (mDrawRect[0] + mDrawRect[2]) / f32(sw) - 1;
    const f32 t = 1 - 2 * mDrawRect[1] / f32(sh), b = 1 - 2 * (mDrawRect[1] + mDrawRect[3]) / f32(sh);
    const f32 rect[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
    std::memcpy(corner, rect, sizeof corner);
  }
  static const f32 kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  if (draw->beginDraw()) {
    if (u8* v = static_cast<u8*>(draw->allocVertices(4))) {
      const u32 stride = il->getStride();
      for (u32 i = 0; i < 4; ++i) {
        const f32 x = corner[i][0], y = corner[i][1];
        const f32 values[2][4] = {{x * matrix.m[0][0] + y * matrix.m[1][0], x * matrix.m[0][1] + y * matrix.m[1][1], 0, 1},
                                  {kUV[i][0], kUV[i][1], 0, 1}};
        for (u32 e = 0; e < il->getElementCount(); ++e) {
          const nDraw::InputElement& el = il->getElements()[e];
          if (el.getType() != 1) continue;  // float elements only
          const u32 count = el.getComponents() < 4 ? el.getComponents() : 4;
          // The layout's first element takes the position and each later float element the texture
          // coordinate, so the input layout has to list the position first.
          std::memcpy(v + i * stride + el.getOffset(), values[e == 0 ? 0 : 1], count * sizeof(f32));
        }
      }
    }
  }
  draw->endDraw();
}

// ------------------------------------------------------------------ subtitles

void uMovie::clearSubtitles() {
  Lock lock(&mMutex);
  for (cSubtitle& s : mSubtitle) s.reset();
  mv::setSubtitles(nullptr, 0);
}

// Hands the entries to the player as one packed list: with only entries 0 and 2 filled, count is 2
// and slot 1 holds entry 2. New values in mSubtitle do not reach the player before this call.
void uMovie::submitSubtitles() {
  Lock lock(&mMutex);
  mv::Subtitle entries[SUBTITLE_NUM];
  const mv::Subtitle* list[SUBTITLE_NUM];
  char* converted[SUBTITLE_NUM] = {};
  KxAllocator* temp = kxGetTemporaryAllocator();
  s32 count = 0;
  for (u32 i = 0; i < SUBTITLE_NUM; ++i) {
    const cSubtitle& s = mSubtitle[i];
    if (s.mString.empty() || !s.mString.c_str()[0]) continue;
    const char* text = s.mString.c_str();
    if (mCodePage == 1) {
      // A counting pass sizes the buffer; an entry that does not convert is left out.
      const s32 need = sjisToUtf8(text, -1, nullptr, 0);
      char* buffer = need > 0 && temp ? static_cast<char*>(temp->allocate(u32(need), 16)) : nullptr;
      if (!buffer) continue;
      if (sjisToUtf8(text, -1, buffer, need) < 0) {
        temp->free(buffer);
        continue;
      }
      converted[count] = buffer;
      text = buffer;
    }
    mv::Subtitle& e = entries[count];
    e.text = text;
    e.x = s.mPos.x;
    e.y = s.mPos.y;
    e.fontName = s.mFontName.empty() ? nullptr : s.mFontName.c_str();
    e.fontSize = s.mFontSize;
    e.red = f32(s.mColor.r) / 255.0f;
    e.green = f32(s.mColor.g) / 255.0f;
    e.blue = f32(s.mColor.b) / 255.0f;
    e.shadow = s.mShadow;
    e.alignment = s.mAlignment;
    list[count] = &e;
    ++count;
  }
  mv::setSubtitles(count ? list : nullptr, count);
  // Freed only now because the list points into these buffers during the call.
  for (s32 i = 0; i < count; ++i)
    if (converted[i]) temp->free(converted[i]);
}
