#pragma once
// The native movie player: one movie at a time, moved by requests from the
// game thread and advanced by a pump on the main thread once per display
// refresh. Layer mode (render mode 0) shows the picture and its subtitles in
// the movie view over the game's picture; texture mode (any other mode)
// shows nothing itself and hands out '420v' pixel buffers.
//
// States: 0 idle, 1 open asked, 2 created, 3 ready, 4 play asked, 5 playing,
// 6 paused, 7 stop asked, 8 stopped or at the end, 9 close asked,
// 10 suspended (texture mode). Times are milliseconds.
//
// Locks: the state lock first, then the subtitle lock or the pixel-buffer
// lock, never the other way.
#include "engine/core/KxTypes.h"
#include "platform/ios/CVPixelBuffer.h"

class MovieView;

namespace native {
namespace movie {

// A subtitle as the caller hands it in; the text and the font name may be null.
struct Subtitle {
  const char* text;
  s32 x, y;  // the anchor, movie pixels from the picture's centre
  const char* fontName;
  s32 fontSize;
  f32 red, green, blue;
  bool shadow;
  s32 alignment;  // 0-8: which point of the text box sits on the anchor
};

constexpr s32 MAX_SUBTITLES = 16;
constexpr const char* DEFAULT_FONT = "HiraKakuProN-W3";

void init();
void term();  // closes at once and joins the decoder

bool open(const char* path, s32 mode);
void update();  // the pump: main thread, once per display refresh
s32 getState();
bool play();
void pause();
void stop();
void close();
void suspend();  // the application resigns active
void resume();   // the application becomes active
void seek(s32 ms);  // clamped to 0 .. the duration
bool isSeekEnd();
s32 getTime();
s32 getDuration();
s32 getWidth();
s32 getHeight();
void setTapStop(bool on);
bool isTapStop();
void setVolume(f32 volume);
f32 getVolume();
f32 getAppliedVolume();
void setSubtitles(const Subtitle* const* entries, s32 count);
void lockPixelBuffer();
void unlockPixelBuffer();
// States 5 and 6: the newest picture at most 1/30 s after the current time,
// when newer than the one handed out last; else null. Read it under the
// pixel-buffer lock.
CVPixelBuffer* copyPixelBuffer();

// Main thread, after the frame's list has executed, with the back buffer
// bound and before present and read-back: draws the movie view (layer mode)
// over it.
void composeView();
// The movie view while one exists (main thread).
MovieView* getView();

// Network addresses ("http://") play only while this setting is on (off by
// default).
void setNetworkAllowed(bool on);
bool isNetworkAllowed();
// The largest texture side pictures must fit in; 0: the render device's.
void setMaxTextureSize(s32 size);
// The render device's largest texture side, which the renderer gives when
// its current device changes or probes; 0 without a device.
void setDeviceMaxTextureSize(s32 size);

// Tests: waits (up to limitMs) until the decoder has settled readiness, or
// has queued the picture due now (plus 1/30 s), ended or failed.
bool waitForReadiness(u32 limitMs);
bool waitForFrame(u32 limitMs);
// Tests: while held, a seek asked for stays in flight (isSeekEnd false)
// until the hold is let go, as a seek that never finishes.
void holdSeek(bool on);
// Tests: the subtitle table as kept.
s32 getSubtitleCount();
const Subtitle* getSubtitle(s32 index);
// Tests: player errors logged since start-up.
u32 getErrorLogCount();

}  // namespace movie
}  // namespace native
