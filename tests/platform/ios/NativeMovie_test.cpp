// The native movie player through its requests and its pump, on the manual
// clock, with movies that Mp4Builder encodes here.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/NativeTime.h"
#include "platform/ios/MovieDecoder.h"
#include "platform/ios/MoviePlayback.h"
#include "platform/ios/MovieView.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "tests/platform/ios/NativeMovieFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/Mp4Builder.h"

namespace mv = native::movie;
using kxtest::Mp4Builder;

namespace {

class NativeMovieTest : public kxtest::NativeMovieFixture {
 protected:
  void startPlaying() {
    ASSERT_TRUE(mv::play());
    EXPECT_EQ(mv::getState(), 4);
    mv::update();
    EXPECT_EQ(mv::getState(), 5);
  }
  // The number of the picture handed out now; -1 for none.
  s32 frameNow() {
    EXPECT_TRUE(mv::waitForFrame(kWaitMs));
    mv::lockPixelBuffer();
    const CVPixelBuffer* b = mv::copyPixelBuffer();
    s32 n = -1;
    if (b) {
      EXPECT_EQ(b->getPixelFormatType(), CVPixelBuffer::FORMAT_420V);
      n = Mp4Builder::readFrameNumber(b->getBaseAddressOfPlane(0), b->getBytesPerRowOfPlane(0), b->getWidth(),
                                      b->getHeight());
    }
    mv::unlockPixelBuffer();
    return n;
  }
};

TEST_F(NativeMovieTest, BuilderEncodesReadableFrames) {
  Mp4Builder b;
  b.frames = 10;
  const std::vector<u8> bytes = b.build();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(b.usedCodec(), "libx264");
  MovieDecoder d;
  ASSERT_TRUE(d.openMemory(bytes.data(), bytes.size())) << d.getError();
  EXPECT_EQ(d.getWidth(), 160);
  EXPECT_TRUE(d.hasSound());
  std::shared_ptr<CVPixelBuffer> p;
  std::vector<f32> sound;
  s64 at = 0;
  s32 seen = 0;
  for (;;) {
    const MovieDecoder::Result r = d.decode(&p, &sound, &at);
    ASSERT_NE(r, MovieDecoder::FAILED) << d.getError();
    if (r == MovieDecoder::END) break;
    if (r == MovieDecoder::PICTURE) {
      EXPECT_EQ(Mp4Builder::readFrameNumber(p->getBaseAddressOfPlane(0), p->getBytesPerRowOfPlane(0), 160, 96), seen);
      ++seen;
    }
  }
  EXPECT_EQ(seen, 10);
}

TEST_F(NativeMovieTest, OddWidthAndMpeg4AndNoSound) {
  struct Case {
    const char* codec;
    s32 width;
    bool sound;
  } cases[] = {{"libx264", 161, true}, {"mpeg4", 160, false}, {"mpeg4", 161, true}};
  for (const Case& c : cases) {
    Mp4Builder b;
    b.codec = c.codec;
    b.width = c.width;
    b.sound = c.sound;
    b.frames = 6;
    const std::vector<u8> bytes = b.build();
    ASSERT_FALSE(bytes.empty()) << c.codec << " " << c.width;
    MovieDecoder d;
    ASSERT_TRUE(d.openMemory(bytes.data(), bytes.size())) << d.getError();
    EXPECT_EQ(d.getWidth(), c.width);
    EXPECT_EQ(d.hasSound(), c.sound);
    std::shared_ptr<CVPixelBuffer> p;
    std::vector<f32> sound;
    s64 at = 0;
    MovieDecoder::Result r;
    while ((r = d.decode(&p, &sound, &at)) == MovieDecoder::SOUND) {
    }
    ASSERT_EQ(r, MovieDecoder::PICTURE) << c.codec;
    EXPECT_EQ(p->getWidthOfPlane(1), (c.width + 1) / 2);
    EXPECT_EQ(Mp4Builder::readFrameNumber(p->getBaseAddressOfPlane(0), p->getBytesPerRowOfPlane(0), c.width, 96), 0);
  }
}

// Every picture of a movie with its time and both planes, read to the end
// and again from a seek to 1 s.
struct DecodedPictures {
  s32 threads = 0;
  std::vector<s64> times;
  std::vector<std::vector<u8>> planes;
};

DecodedPictures decodeAll(const std::vector<u8>& bytes, s32 threads) {
  DecodedPictures out;
  MovieDecoder d;
  d.setDecodeThreads(threads);
  EXPECT_TRUE(d.openMemory(bytes.data(), bytes.size())) << d.getError();
  out.threads = d.getDecodeThreads();
  std::shared_ptr<CVPixelBuffer> p;
  std::vector<f32> sound;
  s64 at = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      EXPECT_TRUE(d.seek(1000000));
    }
    for (;;) {
      const MovieDecoder::Result r = d.decode(&p, &sound, &at);
      EXPECT_NE(r, MovieDecoder::FAILED) << d.getError();
      if (r == MovieDecoder::END || r == MovieDecoder::FAILED) break;
      if (r != MovieDecoder::PICTURE) continue;
      out.times.push_back(p->getTimeUs());
      std::vector<u8> both;
      for (u32 plane = 0; plane < 2; ++plane) {
        const u8* at0 = p->getBaseAddressOfPlane(plane);
        both.insert(both.end(), at0, at0 + s64(p->getBytesPerRowOfPlane(plane)) * p->getHeightOfPlane(plane));
      }
      out.planes.push_back(std::move(both));
    }
  }
  return out;
}

TEST_F(NativeMovieTest, ALargeMovieDecodesOnThreadsToTheSamePictures) {
  const bool cores = std::thread::hardware_concurrency() > 1;
  for (const char* codec : {"libx264", "mpeg4"}) {
    SCOPED_TRACE(codec);
    Mp4Builder b;
    b.codec = codec;
    b.width = 640;
    b.height = 360;
    b.frames = 36;
    b.detail = true;
    const std::vector<u8> bytes = b.build();
    ASSERT_FALSE(bytes.empty());
    const DecodedPictures one = decodeAll(bytes, 1), own = decodeAll(bytes, 0);
    EXPECT_EQ(one.threads, 1);
    if (cores) {
      EXPECT_GT(own.threads, 1);
    }
    EXPECT_LE(own.threads, MovieDecoder::MAX_THREADS);
    ASSERT_EQ(one.times.size(), 36u + 12u);  // all, then from the key frame at 1 s (frame 24)
    EXPECT_EQ(own.times, one.times);
    ASSERT_EQ(own.planes.size(), one.planes.size());
    for (size_t i = 0; i < one.planes.size(); ++i) EXPECT_TRUE(own.planes[i] == one.planes[i]) << "picture " << i;
  }
  // A small movie stays on the caller's thread.
  const std::vector<u8> small = Mp4Builder().build();
  MovieDecoder d;
  ASSERT_TRUE(d.openMemory(small.data(), small.size()));
  EXPECT_EQ(d.getDecodeThreads(), 1);
}

TEST_F(NativeMovieTest, OpenChecksStateAndPathLength) {
  const std::string shortPath(1023, 'a');
  EXPECT_TRUE(mv::open(shortPath.c_str(), 1));
  EXPECT_EQ(mv::getState(), 1);
  EXPECT_FALSE(mv::open("other", 1));  // only from idle
  mv::update();
  ASSERT_TRUE(mv::waitForReadiness(kWaitMs));
  mv::update();  // the missing file fails before readiness
  EXPECT_EQ(mv::getState(), 0);
  const std::string longPath(1024, 'a');
  EXPECT_FALSE(mv::open(longPath.c_str(), 1));
  EXPECT_EQ(mv::getState(), 0);
  EXPECT_FALSE(mv::play());
}

// Backslashes are the engine's separators; an "https://" text is a file path.
TEST_F(NativeMovieTest, PathsAreNormalisedAndOnlyHttpIsANetworkAddress) {
  std::string path = writeMovie("slashes.mp4");
  for (char& c : path)
    if (c == '/') c = '\\';
  EXPECT_EQ(openAndSettle(path, 1), 3);
  mv::close();
  mv::update();
  mv::setNetworkAllowed(true);
  EXPECT_EQ(openAndSettle("https://127.0.0.1:9/movie.mp4", 1), 0);
  mv::setNetworkAllowed(false);
}

TEST_F(NativeMovieTest, BadFilesFailBeforeReadiness) {
  Mp4Builder b;
  b.frames = 12;
  const std::vector<u8> good = b.build();
  ASSERT_FALSE(good.empty());
  const std::vector<std::string> bad = {
      "",
      "not a movie at all",
      std::string(good.begin(), good.begin() + s64(good.size() / 2)),
      std::string(good.begin(), good.begin() + 64),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    const std::string name = "bad" + std::to_string(i) + ".mp4";
    root.write(name, bad[i]);
    EXPECT_EQ(openAndSettle(root.at(name), 1), 0) << i;
    EXPECT_EQ(mv::getDuration(), 0);
  }
}

TEST_F(NativeMovieTest, NetworkAddressesAreRefusedByDefault) {
  EXPECT_FALSE(mv::isNetworkAllowed());
  const u32 logs = mv::getErrorLogCount();
  EXPECT_EQ(openAndSettle("http://127.0.0.1:9/movie.mp4", 1), 0);
  EXPECT_GT(mv::getErrorLogCount(), logs);
}

TEST_F(NativeMovieTest, PictureLargerThanTheLargestTextureFailsReadiness) {
  const std::string path = writeMovie("big.mp4");
  mv::setMaxTextureSize(128);  // the movie is 160 wide
  EXPECT_EQ(openAndSettle(path, 1), 0);
  mv::setMaxTextureSize(160);
  EXPECT_EQ(openAndSettle(path, 1), 3);
  EXPECT_EQ(mv::getWidth(), 160);
  EXPECT_EQ(mv::getHeight(), 96);
}

TEST_F(NativeMovieTest, StateTable) {
  const std::string path = writeMovie("states.mp4");
  ASSERT_EQ(openAndSettle(path, 1), 3);
  EXPECT_EQ(mv::getDuration(), 2000);
  mv::pause();  // not playing: nothing
  EXPECT_EQ(mv::getState(), 3);
  startPlaying();
  mv::pause();
  EXPECT_EQ(mv::getState(), 6);
  EXPECT_TRUE(mv::play());
  EXPECT_EQ(mv::getState(), 5);
  mv::stop();
  EXPECT_EQ(mv::getState(), 7);
  mv::update();
  EXPECT_EQ(mv::getState(), 8);
  EXPECT_EQ(mv::getTime(), 0);
  EXPECT_TRUE(mv::play());
  EXPECT_EQ(mv::getState(), 4);
  mv::close();
  EXPECT_EQ(mv::getState(), 9);
  mv::update();
  EXPECT_EQ(mv::getState(), 0);
  EXPECT_EQ(mv::getDuration(), 0);
  // Open again once idle.
  EXPECT_EQ(openAndSettle(path, 1), 3);
}

TEST_F(NativeMovieTest, ClockRunsFromPlayAndFreezesWhilePaused) {
  ASSERT_EQ(openAndSettle(writeMovie("clock.mp4"), 1), 3);
  step(0.5);  // before play the clock stands
  startPlaying();
  EXPECT_EQ(mv::getTime(), 0);
  step(0.25);
  EXPECT_EQ(mv::getTime(), 250);
  mv::pause();
  step(1.0);
  EXPECT_EQ(mv::getTime(), 250);
  EXPECT_TRUE(mv::play());
  step(0.1);
  EXPECT_EQ(mv::getTime(), 350);
}

TEST_F(NativeMovieTest, PictureHandedOutCarriesTheFrameDue) {
  ASSERT_EQ(openAndSettle(writeMovie("frames.mp4"), 1), 3);
  startPlaying();
  // The picture of the time 1/30 s ahead, at 24 frames a second.
  const f64 times[] = {0.0, 0.2, 0.51, 1.0, 1.3, 1.9};
  f64 now = 0.0;
  for (f64 t : times) {
    step(t - now);
    now = t;
    mv::update();
    EXPECT_EQ(frameNow(), s32(std::floor((t + 1.0 / 30.0) * 24.0))) << t;
    // Nothing newer until the clock moves.
    mv::lockPixelBuffer();
    EXPECT_EQ(mv::copyPixelBuffer(), nullptr);
    mv::unlockPixelBuffer();
  }
}

TEST_F(NativeMovieTest, SeeksLandAndAreClamped) {
  ASSERT_EQ(openAndSettle(writeMovie("seek.mp4"), 1), 3);
  startPlaying();
  mv::pause();
  struct Case {
    s32 ms;
    s32 time;
    s32 frame;
  } cases[] = {{1000, 1000, 24}, {1510, 1510, 37}, {-500, 0, 0}, {400, 400, 10}, {999999, 2000, 47}};
  for (const Case& c : cases) {
    // The decoder thread may finish the seek at once, so whether it has
    // ended right after the call is not asked; it has once a frame is read.
    mv::seek(c.ms);
    EXPECT_EQ(mv::getTime(), c.time) << c.ms;
    EXPECT_EQ(frameNow(), c.frame) << c.ms;
    EXPECT_TRUE(mv::isSeekEnd()) << c.ms;
  }
  // A seek over one in flight: the last completion counts.
  mv::seek(200);
  mv::seek(1200);
  EXPECT_EQ(frameNow(), 29);
  EXPECT_TRUE(mv::isSeekEnd());
}

TEST_F(NativeMovieTest, PlayAtTheEndRestartsInBothModes) {
  const std::string path = writeMovie("end.mp4");
  for (s32 mode : {1, 0}) {
    ASSERT_EQ(openAndSettle(path, mode), 3) << mode;
    startPlaying();
    step(2.5);
    mv::update();
    EXPECT_EQ(mv::getState(), 8) << mode;
    EXPECT_EQ(mv::getTime(), 0);
    EXPECT_TRUE(mv::play());
    mv::update();
    EXPECT_EQ(mv::getState(), 5);
    EXPECT_EQ(mv::getTime(), 0);
    if (mode == 1) {
      EXPECT_EQ(frameNow(), 0);
    }
    mv::close();
    mv::update();
    EXPECT_EQ(mv::getState(), 0);
  }
}

TEST_F(NativeMovieTest, SuspendAndResume) {
  const std::string path = writeMovie("suspend.mp4");
  ASSERT_EQ(openAndSettle(path, 1), 3);
  startPlaying();
  step(0.3);
  mv::suspend();
  EXPECT_EQ(mv::getState(), 10);
  step(1.0);
  EXPECT_EQ(mv::getTime(), 300);
  mv::resume();
  EXPECT_EQ(mv::getState(), 5);
  step(0.1);
  EXPECT_EQ(mv::getTime(), 400);
  mv::close();
  mv::update();
  // Layer mode: suspend leaves it paused, and resume does not restart it.
  ASSERT_EQ(openAndSettle(path, 0), 3);
  startPlaying();
  mv::suspend();
  EXPECT_EQ(mv::getState(), 6);
  mv::resume();
  EXPECT_EQ(mv::getState(), 6);
}

// Layer mode fits the picture to the view in the interface orientation and
// places each subtitle's measured box by its alignment.
TEST_F(NativeMovieTest, LayerModeFitsAndPlacesSubtitles) {
  iOSAppDelegate d;
  iOSAppDelegate::setFrameworkAppDelegate(&d);
  d.setDeviceOrientation(3);
  ASSERT_EQ(openAndSettle(writeMovie("fit.mp4"), 0), 3);  // 160 x 96
  struct Line {
    s32 alignment;
    f64 dx, dy;  // the box's top-left from the anchor, in box widths and heights
  } lines[] = {{0, 0, 0}, {4, -0.5, -0.5}, {8, -1, -1}, {2, -1, 0}, {6, 0, -1}, {9, 0, 0}};
  std::vector<mv::Subtitle> entries;
  for (const Line& l : lines) entries.push_back(mv::Subtitle{"Wide text", 10, -20, "DejaVu Sans", 18, 1, 1, 1, false,
                                                             l.alignment});
  std::vector<const mv::Subtitle*> pointers;
  for (const mv::Subtitle& e : entries) pointers.push_back(&e);
  mv::setSubtitles(pointers.data(), s32(pointers.size()));
  startPlaying();
  mv::update();
  MovieView* view = mv::getView();
  ASSERT_NE(view, nullptr);
  // Turned a quarter, the picture's 96 rows lie across the screen's columns.
  EXPECT_NEAR(view->getContentAngle(), 3.14159265358979 / 2.0, 1e-9);
  // The screen the picture fits: the GL view's when one exists (an earlier
  // test of the program may have made one), else the first screen's.
  const iOSGLView* gl = iOSGLView::get();
  const f64 W = gl ? gl->getWidth() : view->getFrameWidth();
  const f64 H = gl ? gl->getHeight() : view->getFrameHeight();
  EXPECT_DOUBLE_EQ(view->getContentScale(), std::min(W / 96.0, H / 160.0));
  const std::vector<MovieView::TextLayer>& layers = view->getSubtitleLayers();
  ASSERT_EQ(layers.size(), std::size(lines));
  f64 w = 0, h = 0;
  ASSERT_TRUE(MovieView::measureText("DejaVu Sans", 18, "Wide text", &w, &h));
  EXPECT_GT(w, h);
  for (size_t i = 0; i < layers.size(); ++i) {
    EXPECT_DOUBLE_EQ(layers[i].width, w);
    EXPECT_DOUBLE_EQ(layers[i].left, 1024.0 + 10 + lines[i].dx * w) << lines[i].alignment;
    EXPECT_DOUBLE_EQ(layers[i].top, 1024.0 - 20 + lines[i].dy * h) << lines[i].alignment;
  }
  // A turn while playing is fitted at the next pump.
  d.setDeviceOrientation(1);
  mv::update();
  EXPECT_DOUBLE_EQ(view->getContentAngle(), 0.0);
  EXPECT_DOUBLE_EQ(view->getContentScale(), std::min(W / 160.0, H / 96.0));
  mv::close();
  mv::update();
  iOSAppDelegate::setFrameworkAppDelegate(nullptr);
}

// The delegate's display tick pumps the player; resigning and becoming
// active suspend and resume it.
TEST_F(NativeMovieTest, DelegatePumpsSuspendsAndResumes) {
  iOSAppDelegate d;
  ASSERT_TRUE(mv::open(writeMovie("delegate.mp4").c_str(), 1));
  d.updateFrame();
  EXPECT_EQ(mv::getState(), 2);
  ASSERT_TRUE(mv::waitForReadiness(kWaitMs));
  d.updateFrame();
  ASSERT_EQ(mv::getState(), 3);
  ASSERT_TRUE(mv::play());
  d.updateFrame();
  EXPECT_EQ(mv::getState(), 5);
  d.applicationWillResignActive();
  EXPECT_EQ(mv::getState(), 10);
  d.applicationDidBecomeActive();
  EXPECT_EQ(mv::getState(), 5);
}

// The bundle's sample movie, written at build time, plays.
TEST_F(NativeMovieTest, BundleSampleMoviePlays) {
  const std::string path = std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/movie/sample.mp4";
  ASSERT_EQ(openAndSettle(path, 1), 3);
  EXPECT_EQ(mv::getWidth(), 320);
  EXPECT_EQ(mv::getHeight(), 180);
  EXPECT_EQ(mv::getDuration(), 2000);
  startPlaying();
  step(1.0);
  EXPECT_EQ(frameNow(), 24);
}

// A decoder that fails after readiness ends the item instead of stalling it,
// and says so once.
TEST_F(NativeMovieTest, DecoderFailureAfterReadinessEndsTheItem) {
  const std::string path = writeMovie("fails.mp4");
  MoviePlayback::setFailureAfterPictures(6);
  const s32 ready = openAndSettle(path, 1);
  MoviePlayback::setFailureAfterPictures(0);
  ASSERT_EQ(ready, 3);
  const u32 logs = mv::getErrorLogCount();
  startPlaying();
  step(1.0);
  mv::waitForFrame(kWaitMs);
  mv::update();
  EXPECT_EQ(mv::getState(), 8);
  EXPECT_EQ(mv::getErrorLogCount(), logs + 1);
  // Asked to play again, it ends again at once, without a second report.
  EXPECT_TRUE(mv::play());
  mv::update();
  mv::update();
  EXPECT_EQ(mv::getState(), 8);
  EXPECT_EQ(mv::getErrorLogCount(), logs + 1);
}

TEST_F(NativeMovieTest, SubtitleTableKeepsSixteenAndDefaultsTheFont) {
  const std::string longName(64, 'F');
  std::vector<mv::Subtitle> entries(20);
  std::vector<const mv::Subtitle*> pointers;
  for (s32 i = 0; i < 20; ++i) {
    entries[size_t(i)] = mv::Subtitle{"line", i, -i, i == 1 ? longName.c_str() : i == 2 ? "" : "DejaVu Sans",
                                      20, 1, 1, 1, false, i % 9};
    pointers.push_back(&entries[size_t(i)]);
  }
  entries[3].text = nullptr;
  mv::setSubtitles(pointers.data(), 20);
  ASSERT_EQ(mv::getSubtitleCount(), 16);
  EXPECT_STREQ(mv::getSubtitle(0)->fontName, "DejaVu Sans");
  EXPECT_STREQ(mv::getSubtitle(1)->fontName, mv::DEFAULT_FONT);
  EXPECT_STREQ(mv::getSubtitle(2)->fontName, mv::DEFAULT_FONT);
  EXPECT_STREQ(mv::getSubtitle(3)->text, "");
  EXPECT_EQ(mv::getSubtitle(15)->x, 15);
  mv::setSubtitles(nullptr, 0);
  EXPECT_EQ(mv::getSubtitleCount(), 0);
}

TEST_F(NativeMovieTest, TapStopsTheShownMovieOnlyWhenAsked) {
  ASSERT_EQ(openAndSettle(writeMovie("tap.mp4"), 0), 3);
  // Not shown yet: the view takes no taps.
  EXPECT_FALSE(MovieView::takeGesture(true));
  startPlaying();
  ASSERT_NE(mv::getView(), nullptr);
  EXPECT_FALSE(mv::getView()->isHidden());
  EXPECT_TRUE(MovieView::takeGesture(true));
  EXPECT_EQ(mv::getState(), 5);  // tap stop off
  mv::setTapStop(true);
  EXPECT_TRUE(MovieView::takeTouches(true, false, 1));
  EXPECT_TRUE(MovieView::takeTouches(false, true, 1));
  EXPECT_EQ(mv::getState(), 7);
  mv::update();
  EXPECT_EQ(mv::getState(), 8);
  EXPECT_TRUE(mv::getView()->isHidden());
  EXPECT_FALSE(MovieView::takeGesture(true));
}

// Layer mode over a back buffer: the view is drawn after the frame's list.
TEST_F(NativeMovieTest, LayerModeComposesThePictureAndASubtitle) {
  setenv("EGL_PLATFORM", "surfaceless", 1);
  constexpr s32 W = 320, H = 480;
  iOSGLView gl;
  if (!gl.create(W, H)) GTEST_SKIP() << "no GL context";
  u32 fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, 0x8058, W, H);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

  Mp4Builder b;  // 160 x 96, a red field below the number blocks
  ASSERT_EQ(openAndSettle(writeMovie("layer.mp4", b), 0), 3);
  mv::Subtitle line{"Hello", 0, 0, "DejaVu Sans", 16, 0.0f, 1.0f, 0.0f, true, 4};
  const mv::Subtitle* lines[] = {&line};
  mv::setSubtitles(lines, 1);
  startPlaying();
  mv::waitForFrame(kWaitMs);
  mv::update();  // the subtitle layers and the picture of now
  ASSERT_NE(mv::getView(), nullptr);
  ASSERT_NE(mv::getView()->getPicture(), nullptr);
  // Portrait orientation 1: the picture fills the width, 320 x 192.
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  native::frameExecuted();
  std::vector<u8> px(size_t(W) * H * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](s32 x, s32 yFromTop) { return &px[(size_t(H - 1 - yFromTop) * W + size_t(x)) * 4]; };
  // Above and below the picture: the view's black, not the game's blue.
  EXPECT_LT(at(160, 20)[2], 20);
  EXPECT_LT(at(160, 460)[2], 20);
  // The colour field in the picture's lower half.
  const u8* field = at(20, 240 + 70);
  EXPECT_GT(field[0], 170);
  EXPECT_LT(field[1], 80);
  // The subtitle, alignment 4, centred on the picture's centre, with its
  // black shadow one pixel right and down behind it.
  const std::vector<MovieView::TextLayer>& layers = mv::getView()->getSubtitleLayers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].red + layers[0].green + layers[0].blue, 0.0f);
  EXPECT_DOUBLE_EQ(layers[0].left, layers[1].left + 1.0);
  EXPECT_DOUBLE_EQ(layers[0].top, layers[1].top + 1.0);
  EXPECT_NEAR(layers[1].left + layers[1].width / 2.0, MovieView::SUBTITLE_LAYER_SIDE / 2.0, 0.5);
  EXPECT_NEAR(layers[1].top + layers[1].height / 2.0, MovieView::SUBTITLE_LAYER_SIDE / 2.0, 0.5);
  s32 green = 0, minX = W, maxX = 0;
  for (s32 y = 200; y < 280; ++y)
    for (s32 x = 0; x < W; ++x) {
      const u8* p = at(x, y);
      if (p[1] > 200 && p[0] < 80 && p[2] < 80) {
        ++green;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  EXPECT_GT(green, 20);
  EXPECT_NEAR((minX + maxX) / 2.0, W / 2.0, 6.0);
  mv::close();
  mv::update();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &rb);
}

}  // namespace
