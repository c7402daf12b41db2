#pragma once
// The movie unit: plays one movie through the native movie player and
// follows the player's state in mStatus. In the texture modes (1 drawn by
// this unit, 2 not drawn) each decoded frame is copied into one of three
// rotating packed 4:2:2 textures and drawn with the "YCbCr" technique; in
// mode 0 the native layer shows the picture and the subtitles itself.
//
// mStatus: 0 no movie, 1 set but not open, 2 opening, 3 ready, 4 playing,
// 5 pause asked, 6 paused, 7 stop asked, 8 stopped or at the end.
// Times are milliseconds of the movie's clock. One native player serves
// every unit, so one movie plays at a time.
#include "engine/core/KxMath.h"
#include "engine/core/KxString.h"
#include "engine/core/NativeThread.h"
#include "engine/framework/cUnit.h"

class cResource;
class rMovie;
namespace nDraw {
class Texture;
}

class uMovie : public cUnit {
  KX_DECLARE_DTI(uMovie)
 public:
  static constexpr u32 SUBTITLE_NUM = 16;
  static constexpr u32 URL_LENGTH = 255;
  static constexpr u32 TEXTURE_NUM = 3;
  static constexpr u32 PIXEL_FORMAT_YCBCR422 = 17;

  enum Status : s32 {
    STATUS_NONE = 0,
    STATUS_SET = 1,
    STATUS_OPENING = 2,
    STATUS_READY = 3,
    STATUS_PLAYING = 4,
    STATUS_PAUSE_ASKED = 5,
    STATUS_PAUSED = 6,
    STATUS_STOP_ASKED = 7,
    STATUS_STOPPED = 8,
  };

  class cSubtitle : public KxObject {
    KX_DECLARE_DTI(cSubtitle)
   public:
    cSubtitle() = default;
    void registerProperties(KxPropertyList* list) override;
    void reset();

    KxString mString;  // empty: the entry is not used
    KxPoint mPos;      // movie pixels from the picture's centre
    KxString mFontName;
    s32 mFontSize = 12;
    KxColor mColor{255, 255, 255, 255};
    bool mShadow = true;
    s32 mAlignment = 0;  // column value % 3, row value / 3
  };

  struct TextureEntry {
    nDraw::Texture* pTexture = nullptr;
    u32 frameTimer = 0;  // the main system's render frame when it was filled
  };

  uMovie();
  ~uMovie() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12
  virtual void drawPicture(cDraw* draw, const KxMatrix& matrix);  // slot 17

  void setResource(rMovie* movie);
  rMovie* getResource() const { return mpMovie; }
  // A path under the resource root; a scheme, an absolute path or a ".."
  // that leaves the root drops the movie instead (state 0).
  void setURL(const char* text);
  const char* getURL() const { return mURL; }
  s32 getRenderMode() const { return mRenderMode; }
  void setRenderMode(s32 mode);

  bool prepare();
  void play();
  void stop();
  void pause();
  void close();
  void seek(s32 ms);
  bool isSeekEnd() const;
  s32 getTime() const;
  s32 getDuration() const;
  void setVolume(f32 volume);
  f32 getVolume() const;
  void setDrawRect(f32 x, f32 y, f32 width, f32 height);
  void clearSubtitles();
  void submitSubtitles();

  s32 getStatus() const { return mStatus; }
  bool isMovieSet() const { return mpMovie || mURL[0]; }
  cSubtitle& getSubtitle(u32 i) { return mSubtitle[i < SUBTITLE_NUM ? i : 0]; }
  s32 getShownIndex() const { return mShownIndex; }
  s32 getWrittenCount() const { return mWrittenCount; }
  nDraw::Texture* getTexture(u32 i) const { return i < TEXTURE_NUM ? mTexture[i].pTexture : nullptr; }

  // The packed 4:2:2 copy of one picture row: pixel pairs as Y0, Cb, Y1, Cr
  // (luma in the low byte of each 16-bit pixel, as the device format and its
  // software expansion read it), in groups of 32, 8 and 2 pixels; an odd
  // last pixel is left as it was.
  static void copyRow422(u8* out, const u8* luma, const u8* chroma, s32 width);

  NativeMutex mMutex;
  s32 mStatus = STATUS_NONE;
  rMovie* mpMovie = nullptr;
  bool mPlayRequest = false;
  bool mTapStop = true;
  s32 mTapStopInvalidTime = 0;
  u32 mPlayStartTime = 0;
  cSubtitle mSubtitle[SUBTITLE_NUM];
  s32 mCodePage = 0;  // 1: the subtitle texts are Shift-JIS
  s32 mRenderMode = 0;
  s32 mDrawPass = 2;
  s32 mDrawPriority = 0;
  f32 mDrawRect[4] = {0, 0, 0, 0};  // x, y, width, height in screen pixels
  bool mUseDrawRect = false;
  TextureEntry mTexture[TEXTURE_NUM];
  s32 mShownIndex = -1;
  s32 mWrittenCount = 0;
  char mURL[URL_LENGTH + 1] = {};

 private:
  bool mReopen = false;  // a render-mode switch waits for the native player to close
  cResource* getMovieProp() const;
  void setMovieProp(cResource* resource);
  const char* getURLProp() const { return mURL; }
  void setURLProp(const char* text) { setURL(text); }

  bool openNative();
  void release();
  void createTextures();
  void releaseTextures();
  void updateTextures();
  void startedPlaying();
};
