/*
 * Plays one movie at a time through a numbered state, most of whose steps are taken by update.
 * Opening sets 1, creation 2, readiness 3, a play request 4 and playback 5; a pause gives 6, a
 * stop goes through 7 to 8, and a close through 9 to 0. Mode 0 shows the picture and subtitles in
 * a movie view, while other modes hand out pixel buffers. Sound goes to the external audio input
 * ahead of the clock. Where locks nest, the state lock is taken before the subtitle or pixel lock.
 */
#include "platform/ios/NativeMovie.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeThread.h"
#include "platform/ios/MoviePlayback.h"
#include "platform/ios/MovieView.h"
#include "platform/ios/MovieWatcher.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/cAudioExternalInput.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSWindow.h"

namespace native {
namespace movie {
namespace {

constexpr f64 kPi = 3.14159265358979323846;
// Sound is handed to the output this far ahead of the clock.
constexpr s64 kSoundLeadUs = 200000;

// The movie's own copy of a subtitle: text is allocated by setSubtitles and freed by
// clearSubtitles, so the caller's strings need not outlive the call.
struct Entry {
  char* text = nullptr;
  s32 x = 0, y = 0;
  char fontName[64] = {};
  s32 fontSize = 0;
  f32 red = 0, green = 0, blue = 0;
  bool shadow = false;
  s32 alignment = 0;
};

// The state lock covers the playback, its watcher, the view and the sizes. The atomics can be read
// or set without it, which lets callers poll while update is busy.
struct Player {
  std::atomic<s32> state{0};
  s32 mode = 0;
  MoviePlayback* player = nullptr;
  s32 width = 0, height = 0;
  std::atomic<f32> volume{1.0f};
  f32 appliedVolume = 1.0f;
  MovieWatcher* watcher = nullptr;
  char path[1024] = {};
  NativeMutex stateLock, subtitleLock, pixelLock;
  // The orientation the picture was last fitted to; updatePlayback fits again when the device's
  // differs.
  s32 fittedOrientation = 1;
  MovieView* view = nullptr;
  std::atomic<bool> tapStop{false};
  std::atomic<bool> subtitlesDirty{false};
  bool videoOutput = false;
  std::shared_ptr<CVPixelBuffer> pixelBuffer;
  s32 subtitleCount = 0;
  Entry subtitles[MAX_SUBTITLES];
  Subtitle views[MAX_SUBTITLES];  // the entries as callers read them back
  // Given by address to the playback's seek. It starts true, so that with no seek asked for
  // isSeekEnd does not wait.
  std::atomic<bool> seekEnded{true};
  bool http = false;
  bool errorLogged = false;

  Player() {
    nativeMutexInit(&stateLock);
    nativeMutexInit(&subtitleLock);
    nativeMutexInit(&pixelLock);
  }
  ~Player() {
    nativeMutexTerm(&pixelLock);
    nativeMutexTerm(&subtitleLock);
    nativeMutexTerm(&stateLock);
  }
};

Player& player() {
  static Player p;
  return p;
}

std::atomic<bool> sNetworkAllowed{false};
std::atomic<s32> sMaxTextureSize{0};
std::atomic<s32> sDeviceMaxTextureSize{0};
std::atomic<u32> sErrorLogs{0};
std::atomic<bool> sSeekHeld{false};
std::atomic<bool> sHeldSeek{false};  // a seek was asked for while held

// Holds a mutex for the length of a scope, so early returns let go of it too.
struct Hold {
  explicit Hold(NativeMutex* m) : mp(m) { nativeMutexLock(mp); }
  ~Hold() { nativeMutexUnlock(mp); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  NativeMutex* mp;
};

void logError(const char* text) {
  sErrorLogs.fetch_add(1, std::memory_order_acq_rel);
  std::fprintf(stderr, "AVPlayer error(%s).\n", text);
}

// The caller holds the subtitle lock. Resetting the entry also drops the freed pointer, so it
// cannot be freed twice.
void clearSubtitles(Player& p) {
  for (s32 i = 0; i < p.subtitleCount; ++i) {
    std::free(p.subtitles[i].text);
    p.subtitles[i] = Entry{};
  }
  p.subtitleCount = 0;
}

bool layerMode(const Player& p) { return p.mode == 0; }

// A limit set by setMaxTextureSize wins over the device's. 0 means that no limit is known, and
// waitReady then skips its size check.
s32 maxTextureSize() {
  const s32 injected = sMaxTextureSize.load(std::memory_order_acquire);
  if (injected > 0) return injected;
  const s32 device = sDeviceMaxTextureSize.load(std::memory_order_acquire);
  return device > 0 ? device : 0;
}

// A new volume reaches the output here, at the start and on each playing update. It is recorded as
// applied even when the movie has no sound.
void applyVolume(Player& p) {
  p.appliedVolume = p.volume.load(std::memory_order_acquire);
  if (!p.player || !p.player->hasSound()) return;
  cAudioExternalInput::get().setGain(p.appliedVolume);
}

// Turns the picture to the device orientation and picks the largest scale that still shows all of
// it. A 1920x1080 picture in orientation 3 on a 1080x1920 screen counts as 1080x1920 after the
// swap, so the scale is 1 with a quarter turn.
void fitPicture(Player& p) {
  p.fittedOrientation = getDeviceOrientation();
  if (!p.view) return;
  iOSGLView* gl = iOSGLView::get();
  const f64 W = gl ? gl->getWidth() : p.view->getFrameWidth();
  const f64 H = gl ? gl->getHeight() : p.view->getFrameHeight();
  f64 w = p.width, h = p.height, angle = 0.0;
  switch (p.fittedOrientation) {
    case 2: angle = kPi; break;
    case 3: angle = kPi / 2.0; std::swap(w, h); break;
    case 4: angle = 3.0 * kPi / 2.0; std::swap(w, h); break;
    default: break;
  }
  // No size yet: the divisions below would be by zero.
  if (w <= 0 || h <= 0) return;
  p.view->setContentTransform(std::min(W / w, H / h), angle);
}

void attachView(Player& p) {
  iOSGLView* gl = iOSGLView::get();
  const f64 W = gl ? gl->getWidth() : p.view->getFrameWidth();
  const f64 H = gl ? gl->getHeight() : p.view->getFrameHeight();
  // Hidden until start shows it, so composeView draws nothing while the movie waits for play.
  p.view->setHidden(true);
  p.view->setContent(W / 2.0, H / 2.0, p.width, p.height);
}

// The caller holds the state lock. It also works when create gave up before making anything, since
// each part is tested for or may be null.
void closeNow(Player& p) {
  if (p.watcher) {
    // The playback goes before the watcher, because it was given the watcher's address and its
    // decoder must have ended before that is freed.
    delete p.player;  // joins the decoder
    p.player = nullptr;
    delete p.watcher;
    p.watcher = nullptr;
  }
  cAudioExternalInput::get().detach();
  if (!layerMode(p)) {
    Hold pixels(&p.pixelLock);
    p.pixelBuffer.reset();
    p.videoOutput = false;
  } else {
    delete p.view;
    p.view = nullptr;
    Hold subs(&p.subtitleLock);
    clearSubtitles(p);
  }
  p.width = p.height = 0;
  p.errorLogged = false;
  p.seekEnded.store(true, std::memory_order_release);
  p.state.store(0, std::memory_order_release);
}

// Rewinds but keeps the playback, its watcher and the view, so that play can start the movie again
// without opening it.
void stopNow(Player& p) {
  if (!layerMode(p)) {
    Hold pixels(&p.pixelLock);
    p.pixelBuffer.reset();
  } else if (p.view) {
    p.view->setHidden(true);
  }
  if (p.player) {
    p.player->pause();
    p.player->seek(0, nullptr);
  }
  cAudioExternalInput::get().flush();
  // A play after a stop goes through state 4 and not 2, so waitReady does not ask the watcher for
  // readiness again.
  if (p.watcher) p.watcher->reset();
  p.state.store(8, std::memory_order_release);
}

// Carries out an open on the first update after it; a refused address goes straight back to state
// 0.
void create(Player& p) {
  p.http = !std::strncmp(p.path, "http://", 7);
  if (p.http && !sNetworkAllowed.load(std::memory_order_acquire)) {
    // A network address plays only where the setting allows it.
    logError("network movies are not allowed");
    closeNow(p);
    return;
  }
  p.watcher = new MovieWatcher;
  // Reset before the playback is made, as its constructor already receives the watcher.
  p.watcher->reset();
  p.player = new MoviePlayback(p.path, p.http, p.watcher);
  if (layerMode(p)) {
    iOSGLView* gl = iOSGLView::get();
    const s32 a = gl ? gl->getWidth() : iOSWindow::FIRST_SCREEN_WIDTH;
    const s32 b = gl ? gl->getHeight() : iOSWindow::FIRST_SCREEN_HEIGHT;
    // The view is made upright whatever way the screen lies: 1920x1080 gives a view 1080 wide and
    // 1920 high. Turning the picture is left to fitPicture.
    p.view = new MovieView(std::min(a, b), std::max(a, b));
  }
  p.state.store(2, std::memory_order_release);
}

// Each return without a close leaves state 2, so the next update asks again.
void waitReady(Player& p) {
  if (p.watcher->Error()) {
    logError(p.player->getError().c_str());
    closeNow(p);
    return;
  }
  if (!p.watcher->ReadyToPlay()) return;
  p.width = p.player->getWidth();
  p.height = p.player->getHeight();
  // Ready but without a size yet; wait for another update.
  if (p.width == 0 || p.height == 0) return;
  const s32 limit = maxTextureSize();
  // Either side alone can be too large: with a limit of 4096, 4096x2160 passes and 4097x100 closes
  // the movie.
  if (limit > 0 && (p.width > limit || p.height > limit)) {
    // Such a picture cannot become textures.
    logError("the picture is larger than the largest texture");
    closeNow(p);
    return;
  }
  if (!layerMode(p)) p.videoOutput = true;
  else attachView(p);
  // The output is attached only for a movie with sound; closeNow detaches in either case.
  if (p.player->hasSound()) cAudioExternalInput::get().attach();
  p.state.store(3, std::memory_order_release);
}

void start(Player& p) {
  // The gain is set before the clock runs, so the first sound already has the wanted volume.
  applyVolume(p);
  if (layerMode(p) && p.view) {
    p.view->setHidden(false);
    fitPicture(p);
  }
  p.player->play();
  p.player->resetSound();
  p.state.store(5, std::memory_order_release);
}

// Does nothing until setSubtitles marks a change, then replaces all the layers, so removed entries
// disappear as well.
void buildSubtitles(Player& p) {
  if (!p.subtitlesDirty.load(std::memory_order_acquire)) return;
  {
    Hold subs(&p.subtitleLock);
    if (p.view) {
      p.view->removeSubtitleLayers();
      for (s32 i = 0; i < p.subtitleCount; ++i) {
        const Entry& e = p.subtitles[i];
        MovieView::TextLayer layer;
        layer.text = e.text ? e.text : "";
        layer.fontName = e.fontName;
        layer.fontSize = e.fontSize;
        layer.red = e.red;
        layer.green = e.green;
        layer.blue = e.blue;
        // Positions count from the middle of the square subtitle layer: x 0 and y 0 is its centre.
        const f64 ax = MovieView::SUBTITLE_LAYER_SIDE / 2.0 + e.x;
        const f64 ay = MovieView::SUBTITLE_LAYER_SIDE / 2.0 + e.y;
        f64 tw = 0, th = 0;
        MovieView::measureText(e.fontName, e.fontSize, layer.text.c_str(), &tw, &th);
        f64 left = ax, top = ay;
        // The values 0 to 8 form a grid of three columns and three rows that says which point of
        // the text sits on the anchor. For 7 the column is 1 and the row 2, the middle of the
        // bottom edge: an anchor at 500, 300 and a text of 200 by 40 give left 400 and top 260.
        // Other values behave like 0, the top left corner.
        if (e.alignment >= 0 && e.alignment <= 8) {
          const s32 col = e.alignment % 3, row = e.alignment / 3;
          left = col == 0 ? ax : col == 1 ? ax - tw / 2.0 : ax - tw;
          top = row == 0 ? ay : row == 1 ? ay - th / 2.0 : ay - th;
        }
        layer.left = left;
        layer.top = top;
        layer.width = tw;
        layer.height = th;
        if (e.shadow) {
          // A black copy one unit right and down, added before the text so that the text comes
          // after it in the layer order.
          MovieView::TextLayer shadow = layer;
          shadow.left += 1.0;
          shadow.top += 1.0;
          shadow.red = shadow.green = shadow.blue = 0.0f;
          p.view->addSubtitleLayer(shadow);
        }
        p.view->addSubtitleLayer(layer);
      }
    }
  }
  p.subtitlesDirty.store(false, std::memory_order_release);
}

void feedSound(Player& p) {
  if (!p.player->hasSound()) return;
  cAudioExternalInput& input = cAudioExternalInput::get();
  // With the clock at 1000000 us, sound up to 1200000 us is asked for. The callback passes back
  // what the input's write returns.
  p.player->feedSound(p.player->getTimeUs() + kSoundLeadUs,
                      [&](const f32* frames, u32 count) { return input.write(frames, count); });
}

// One update of a playing movie. The playback is polled first, so the checks for an error, the end
// and the rate see its newest state.
void updatePlayback(Player& p) {
  applyVolume(p);
  if (layerMode(p) && getDeviceOrientation() != p.fittedOrientation) fitPicture(p);
  p.player->poll();
  if (p.player->takeErrorAfterReady() && !p.errorLogged) {
    // A decoder failure after readiness ends the item, told once.
    p.errorLogged = true;
    logError(p.player->getError().c_str());
  }
  // Tested before the rate: a movie at its end must become stopped and rewound, not merely paused.
  if (p.watcher->PlaybackDidFinished()) {
    stopNow(p);
    return;
  }
  // The clock stands still without a call to pause. State 6 records that, and play can go on from
  // there.
  if (p.player->getRate() == 0.0f) {
    cAudioExternalInput::get().flush();
    p.state.store(6, std::memory_order_release);
    return;
  }
  feedSound(p);
  // Mode 0 takes its picture here; in other modes the caller fetches it through copyPixelBuffer.
  if (layerMode(p) && p.view) p.view->setPicture(p.player->takePicture(p.player->getTimeUs()));
}

}  // namespace

void init() {
  Player& p = player();
  Hold state(&p.stateLock);
  {
    Hold subs(&p.subtitleLock);
    clearSubtitles(p);
  }
  p.fittedOrientation = 1;
  p.volume.store(1.0f, std::memory_order_release);
  p.appliedVolume = 1.0f;
}

// Closes at once, unlike close, which leaves the work to the next update.
void term() {
  Player& p = player();
  Hold state(&p.stateLock);
  closeNow(p);
}

bool open(const char* path, s32 mode) {
  Player& p = player();
  Hold state(&p.stateLock);
  // Only a closed movie can be opened, and a path must fit the 1024 byte buffers with its end
  // mark.
  if (p.state.load(std::memory_order_acquire) != 0 || !path || std::strlen(path) > 1023) return false;
  char normal[1024];
  if (!nativeNormalizePath(normal, path)) return false;
  if (!nativeResolvePath(p.path, normal)) return false;
  p.mode = mode;
  // Nothing is loaded yet. The path and mode are in place before the state tells update to create
  // the playback.
  p.state.store(1, std::memory_order_release);
  return true;
}

void update() {
  beginAutoreleasePool();
  Player& p = player();
  {
    Hold state(&p.stateLock);
    // The state is read once, so a call takes one step: a movie started here gets its first sound
    // on the next update.
    switch (p.state.load(std::memory_order_acquire)) {
      case 1: create(p); break;
      case 2: waitReady(p); break;
      case 4: start(p); break;
      case 5:
        if (layerMode(p)) buildSubtitles(p);
        updatePlayback(p);
        break;
      case 7: stopNow(p); break;
      case 9: closeNow(p); break;
      default: break;
    }
    // Tested again here because the step above may have made or deleted the playback.
    if (p.player) p.player->wake();
  }
  endAutoreleasePool();
}

s32 getState() { return player().state.load(std::memory_order_acquire); }

bool play() {
  Player& p = player();
  Hold state(&p.stateLock);
  switch (p.state.load(std::memory_order_acquire)) {
    case 2:
    case 3: p.state.store(4, std::memory_order_release); return true;
    // A paused movie goes on at once, without waiting for update.
    case 6:
      p.player->play();
      p.player->resetSound();
      p.state.store(5, std::memory_order_release);
      return true;
    case 8:
      if (layerMode(p)) p.player->seek(0, nullptr);
      // Goes through start again, which shows the view that the stop had hidden and fits the
      // picture anew.
      p.state.store(4, std::memory_order_release);
      return true;
    default: return false;
  }
}

void pause() {
  Player& p = player();
  Hold state(&p.stateLock);
  if (p.state.load(std::memory_order_acquire) != 5) return;
  p.player->pause();
  // What was handed to the output ahead of the clock stops with it.
  cAudioExternalInput::get().flush();
  p.state.store(6, std::memory_order_release);
}

void stop() {
  Player& p = player();
  Hold state(&p.stateLock);
  // Only a request; stopNow runs on the next update. Without a playback the state is left alone.
  if (p.player) p.state.store(7, std::memory_order_release);
}

void close() {
  Player& p = player();
  Hold state(&p.stateLock);
  if (p.player) p.state.store(9, std::memory_order_release);
}

void suspend() {
  Player& p = player();
  Hold state(&p.stateLock);
  if (p.state.load(std::memory_order_acquire) != 5) return;
  p.player->pause();
  cAudioExternalInput::get().flush();
  // Mode 0 stays paused until play is called, while other modes get state 10, which resume turns
  // back into playback.
  p.state.store(layerMode(p) ? 6 : 10, std::memory_order_release);
}

void resume() {
  Player& p = player();
  Hold state(&p.stateLock);
  if (p.state.load(std::memory_order_acquire) != 10) return;
  p.player->play();
  p.player->resetSound();
  p.state.store(5, std::memory_order_release);
}

// Works only while playing or paused. The time is widened before it becomes microseconds: 3000000
// ms is 3000000000 us, too much for an s32.
void seek(s32 ms) {
  Player& p = player();
  Hold state(&p.stateLock);
  const s32 s = p.state.load(std::memory_order_acquire);
  if ((s != 5 && s != 6) || !p.player) return;
  // Sound already handed over ahead of the clock belongs to the old position.
  cAudioExternalInput::get().flush();
  // Remembered so that isSeekEnd stays false until the hold is lifted, even if the seek itself has
  // finished.
  if (sSeekHeld.load(std::memory_order_acquire)) sHeldSeek.store(true, std::memory_order_release);
  // Below 0 or past the end: the nearest end of the movie.
  p.player->seek(s64(ms) * 1000, &p.seekEnded);
}

bool isSeekEnd() {
  return player().seekEnded.load(std::memory_order_acquire) && !sHeldSeek.load(std::memory_order_acquire);
}

void holdSeek(bool on) {
  sSeekHeld.store(on, std::memory_order_release);
  if (!on) sHeldSeek.store(false, std::memory_order_release);
}

// Whole milliseconds, rounded down: 1500900 us gives 1500. Without a playback the time is 0.
s32 getTime() {
  Player& p = player();
  Hold state(&p.stateLock);
  return p.player ? s32(p.player->getTimeUs() / 1000) : 0;
}

s32 getDuration() {
  Player& p = player();
  Hold state(&p.stateLock);
  // The length is asked for only once the playback is ready; until then it is 0.
  return p.player && p.player->getStatus() == MoviePlayback::STATUS_READY ? s32(p.player->getDurationUs() / 1000)
                                                                           : 0;
}

s32 getWidth() {
  Player& p = player();
  Hold state(&p.stateLock);
  return p.width;
}

s32 getHeight() {
  Player& p = player();
  Hold state(&p.stateLock);
  return p.height;
}

void setTapStop(bool on) { player().tapStop.store(on, std::memory_order_release); }
bool isTapStop() { return player().tapStop.load(std::memory_order_acquire); }
void setVolume(f32 volume) { player().volume.store(volume, std::memory_order_release); }
f32 getVolume() { return player().volume.load(std::memory_order_acquire); }

f32 getAppliedVolume() {
  Player& p = player();
  Hold state(&p.stateLock);
  return p.appliedVolume;
}

// Replaces the whole list and needs only the subtitle lock. The view is not touched here;
// buildSubtitles picks the change up during playback.
void setSubtitles(const Subtitle* const* entries, s32 count) {
  Player& p = player();
  Hold subs(&p.subtitleLock);
  clearSubtitles(p);
  // A negative count gives no entries, and a count above the maximum is cut to it.
  const s32 n = entries ? std::min(std::max(count, 0), MAX_SUBTITLES) : 0;
  for (s32 i = 0; i < n; ++i) {
    const Subtitle* in = entries[i];
    Entry& e = p.subtitles[p.subtitleCount];
    // A null entry is skipped without leaving a gap: a first, a null and a third entry are stored
    // at 0 and 1, with a count of 2.
    if (!in) continue;
    const char* text = in->text ? in->text : "";
    const size_t len = std::strlen(text);
    e.text = static_cast<char*>(std::malloc(len + 1));
    // If the allocation fails the text stays null, and buildSubtitles treats it as empty.
    if (e.text) std::memcpy(e.text, text, len + 1);
    e.x = in->x;
    e.y = in->y;
    // A font name over 63 characters would be cut by the buffer into a different name, so the
    // default font is used instead.
    const bool named = in->fontName && in->fontName[0] && std::strlen(in->fontName) <= 63;
    std::snprintf(e.fontName, sizeof e.fontName, "%s", named ? in->fontName : DEFAULT_FONT);
    e.fontSize = in->fontSize;
    e.red = in->red;
    e.green = in->green;
    e.blue = in->blue;
    e.shadow = in->shadow;
    e.alignment = in->alignment;
    ++p.subtitleCount;
  }
  p.subtitlesDirty.store(true, std::memory_order_release);
}

s32 getSubtitleCount() {
  Player& p = player();
  Hold subs(&p.subtitleLock);
  return p.subtitleCount;
}

// The result points into the movie's own entries, so its strings last only until the list is next
// cleared, by setSubtitles, init or a close in mode 0.
const Subtitle* getSubtitle(s32 index) {
  Player& p = player();
  Hold subs(&p.subtitleLock);
  if (index < 0 || index >= p.subtitleCount) return nullptr;
  const Entry& e = p.subtitles[index];
  p.views[index] = Subtitle{e.text, e.x, e.y, e.fontName, e.fontSize, e.red, e.green, e.blue, e.shadow, e.alignment};
  return &p.views[index];
}

// Holds both locks until unlockPixelBuffer, which must follow. In between, update cannot stop or
// close the movie or replace the buffer.
void lockPixelBuffer() {
  Player& p = player();
  nativeMutexLock(&p.stateLock);
  nativeMutexLock(&p.pixelLock);
}

void unlockPixelBuffer() {
  Player& p = player();
  nativeMutexUnlock(&p.pixelLock);
  nativeMutexUnlock(&p.stateLock);
}

// The caller does not own the result: the movie keeps it until the next call replaces it or a stop
// or close drops it.
CVPixelBuffer* copyPixelBuffer() {
  Player& p = player();
  Hold state(&p.stateLock);
  const s32 s = p.state.load(std::memory_order_acquire);
  // videoOutput is set by waitReady for modes other than 0, so mode 0 gets null here.
  if ((s != 5 && s != 6) || !p.player || !p.videoOutput) return nullptr;
  Hold pixels(&p.pixelLock);
  // Asks for the picture a thirtieth of a second ahead of the clock, 33333 us.
  p.pixelBuffer = p.player->takePicture(p.player->getTimeUs() + 1000000 / 30);
  return p.pixelBuffer.get();
}

void composeView() {
  Player& p = player();
  Hold state(&p.stateLock);
  // Hidden before the first start and after a stop, when there is nothing to draw.
  if (!p.view || p.view->isHidden()) return;
  iOSGLView* gl = iOSGLView::get();
  if (!gl) return;
  p.view->compose(gl->getWidth(), gl->getHeight());
}

MovieView* getView() { return player().view; }

void setNetworkAllowed(bool on) { sNetworkAllowed.store(on, std::memory_order_release); }
bool isNetworkAllowed() { return sNetworkAllowed.load(std::memory_order_acquire); }
void setMaxTextureSize(s32 size) { sMaxTextureSize.store(size, std::memory_order_release); }
void setDeviceMaxTextureSize(s32 size) { sDeviceMaxTextureSize.store(size, std::memory_order_release); }

bool waitForReadiness(u32 limitMs) {
  Player& p = player();
  // Waiting with the state lock held keeps the playback alive; its decoder
  // thread never takes that lock.
  Hold state(&p.stateLock);
  // Without a playback there is nothing to wait for, and the answer is true.
  return !p.player || p.player->waitForStatus(limitMs);
}

bool waitForFrame(u32 limitMs) {
  Player& p = player();
  Hold state(&p.stateLock);
  if (!p.player) return true;
  // The same lead as in copyPixelBuffer, so the wait is for the time at which that one would take
  // its picture.
  return p.player->waitForPicture(p.player->getTimeUs() + 1000000 / 30, limitMs);
}

u32 getErrorLogCount() { return sErrorLogs.load(std::memory_order_acquire); }

}  // namespace movie
}  // namespace native
