// The movie unit on the real main system, headless on Mesa, with the native
// movie player pumped before each display tick: movies that Mp4Builder
// encodes here and the bundle's sample, on the stepped 30 Hz clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/movie/rMovie.h"
#include "engine/movie/uMovie.h"
#include "engine/render/nDrawTexture.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::Mp4Builder;
using kxtest::ScenarioHarness;
namespace mv = native::movie;

constexpr u32 kLine = 21;

class MovieUnitRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    writeMovie("movie/short.mp4", 48);    // 2 s
    writeMovie("movie/long.mp4", 120);    // 5 s
    writeMovie("movie/other.mp4", 24);
    Mp4Builder odd;
    odd.width = 161;
    writeMovie("movie/odd.mp4", 24, odd);
    ASSERT_TRUE(h.addBundleFiles({"movie/sample.mp4"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      uMovie* unit = new uMovie;
      unit->setDrawView(4);
      ASSERT_TRUE(main->getUnit()->addUnit(unit, kLine, 0));
      movie = unit;
    });
    h.frames(2);
    ASSERT_TRUE(read([&] { return bool(movie); }));
  }
  void TearDown() override {
    if (main) h.onGame([&] {
        if (movie) movie->close();
        for (rMovie* r : held) r->release();
        held.clear();
      });
  }

  void writeMovie(const std::string& name, s32 frames, Mp4Builder b = Mp4Builder()) {
    b.frames = frames;
    b.sound = false;
    const std::vector<u8> bytes = b.build();
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(h.writeUserFile("nativeIOS/" + name, std::string(bytes.begin(), bytes.end())));
  }
  // The resource of that path, held by the test until the end.
  rMovie* resource(const char* path) {
    cResource* r = sResource::get()->requestResource(&rMovie::DTI, path, sResource::REQUEST_NOW);
    if (r) held.push_back(static_cast<rMovie*>(r));
    return static_cast<rMovie*>(r);
  }
  void give(const char* path, s32 mode = 1) {
    h.onGame([&] {
      movie->setRenderMode(mode);
      movie->setResource(resource(path));
    });
  }
  s32 status() {
    return read([&] { return movie->getStatus(); });
  }
  bool reach(s32 s) {
    return h.waitUntil([&] { return movie->getStatus() == s; }, 60);
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  cUnitRef<uMovie> movie;
  std::vector<rMovie*> held;
};

// The state follows the native player through each request.
TEST_F(MovieUnitRoad, StatusFollowsTheNativePlayer) {
  EXPECT_EQ(status(), 0);
  h.onGame([&] { movie->play(); });
  EXPECT_EQ(status(), 0) << "nothing to play";
  give("movie\\short");
  EXPECT_EQ(status(), 1);
  EXPECT_TRUE(read([&] { return movie->getResource() != nullptr; }));

  // Play while opening: playback starts as soon as the player is ready.
  ASSERT_TRUE(read([&] { return movie->prepare(); }));
  EXPECT_EQ(status(), 2);
  EXPECT_FALSE(read([&] { return movie->prepare(); })) << "only from state 1";
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(reach(4));
  h.frame();  // the pump starts the player
  EXPECT_EQ(read([] { return mv::getState(); }), 5);

  // Pause asked, paused, played again.
  h.onGame([&] { movie->pause(); });
  EXPECT_EQ(status(), 5);
  ASSERT_TRUE(reach(6));
  h.onGame([&] { movie->play(); });
  EXPECT_EQ(status(), 4);
  h.frames(2);
  EXPECT_EQ(status(), 4);

  // Stop asked, then stopped at position zero.
  h.onGame([&] { movie->stop(); });
  EXPECT_EQ(status(), 7);
  ASSERT_TRUE(reach(8));

  // Play after the end restarts and plays to the end by itself.
  h.onGame([&] { movie->play(); });
  EXPECT_EQ(status(), 4);
  ASSERT_TRUE(h.waitUntil([&] { return movie->getStatus() == 8; }, 90));
  EXPECT_EQ(read([] { return mv::getState(); }), 8);

  h.onGame([&] { movie->close(); });
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(read([&] { return movie->getResource(); }), nullptr);
}

// Play in state 3 starts at once; a prepared movie waits ready until then.
TEST_F(MovieUnitRoad, PlayWhenReadyStartsAtOnce) {
  give("movie\\short");
  ASSERT_TRUE(read([&] { return movie->prepare(); }));
  ASSERT_TRUE(reach(3));
  h.frames(5);
  EXPECT_EQ(status(), 3) << "nothing moves a ready movie on";
  h.onGame([&] { movie->play(); });
  EXPECT_EQ(status(), 4);
}

TEST_F(MovieUnitRoad, TheSameResourceAgainChangesNothingAnotherReleasesThePlayingOne) {
  give("movie\\short");
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(reach(4));
  const s32 refs = read([&] { return movie->getResource()->getRefCount(); });
  h.onGame([&] { movie->setResource(movie->getResource()); });
  EXPECT_EQ(status(), 4);
  EXPECT_EQ(read([&] { return movie->getResource()->getRefCount(); }), refs);

  h.onGame([&] { movie->setResource(resource("movie\\other")); });
  EXPECT_EQ(status(), 1);
  EXPECT_EQ(read([] { return mv::getState(); }), 9) << "the first is closed";
  h.frames(1);
  EXPECT_EQ(read([] { return mv::getState(); }), 0);
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(reach(4)) << "the second plays";
}

// One native player: a second unit's open is refused while the first plays,
// and the second's close leaves the first playing.
TEST_F(MovieUnitRoad, ASecondUnitWaitsForThePlayerAndItsCloseLeavesTheFirst) {
  give("movie\\long");
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(reach(4));
  cUnitRef<uMovie> second;
  h.onGame([&] {
    uMovie* unit = new uMovie;
    ASSERT_TRUE(main->getUnit()->addUnit(unit, kLine, 0));
    unit->setResource(resource("movie\\other"));
    EXPECT_FALSE(unit->prepare()) << "the player is taken";
    EXPECT_EQ(unit->getStatus(), 1);
    second = unit;
  });
  h.frames(2);
  h.onGame([&] {
    second->close();
    second->kill();
  });
  h.frames(3);
  EXPECT_EQ(status(), 4);
  EXPECT_EQ(read([] { return mv::getState(); }), 5) << "the first still plays";
}

// A URL is a path under the resource root, cut to 255 characters; anything
// that would leave the root drops the movie.
TEST_F(MovieUnitRoad, URLsStayUnderTheResourceRoot) {
  const std::string longPath(300, 'a');
  h.onGame([&] { movie->setURL(longPath.c_str()); });
  EXPECT_EQ(read([&] { return std::string(movie->getURL()); }), longPath.substr(0, 255));
  EXPECT_EQ(status(), 1);

  for (const char* bad : {"http://example.com/m.mp4", "/etc/passwd", "..\\secret.mp4", "nativeIOS\\..\\..\\x.mp4",
                          "doc://movie.mp4"}) {
    SCOPED_TRACE(bad);
    h.onGame([&] { movie->setURL(bad); });
    EXPECT_EQ(status(), 0);
    EXPECT_STREQ(read([&] { return movie->getURL()[0] ? "set" : ""; }), "");
  }

  h.onGame([&] {
    movie->setRenderMode(1);
    movie->setURL("nativeIOS\\movie\\short.mp4");
    movie->play();
  });
  ASSERT_TRUE(reach(4));
  h.onGame([&] { movie->setURL(nullptr); });
  EXPECT_EQ(status(), 0);
}

TEST_F(MovieUnitRoad, RenderModeSwitches) {
  give("movie\\long");
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(reach(4));
  EXPECT_EQ(read([&] { return movie->getDrawMode(); }), 1u);
  // 1 to 2 only stops the drawing.
  h.onGame([&] { movie->setRenderMode(2); });
  EXPECT_EQ(status(), 4);
  EXPECT_EQ(read([&] { return movie->getDrawMode(); }), 0u);
  // 2 to 0 reopens the movie in the native layer, once the player has
  // closed on its pump; not played again.
  h.onGame([&] { movie->setRenderMode(0); });
  EXPECT_EQ(read([&] { return movie->getResource() != nullptr; }), true) << "the movie is kept";
  ASSERT_TRUE(reach(2));
  ASSERT_TRUE(reach(3));
  EXPECT_NE(read([] { return mv::getView(); }), nullptr);
  EXPECT_EQ(read([&] { return movie->getTexture(0); }), nullptr) << "no textures in the native layer";
  // And back to the texture path.
  h.onGame([&] { movie->setRenderMode(1); });
  ASSERT_TRUE(reach(2));
  ASSERT_TRUE(reach(3));
  EXPECT_NE(read([&] { return movie->getTexture(0); }), nullptr);
}

// Taps on the native layer stop the movie only once the guard time passed.
TEST_F(MovieUnitRoad, TapStopWaitsForItsInvalidTime) {
  give("movie\\long", 0);
  h.onGame([&] {
    movie->mTapStopInvalidTime = 1500;
    movie->play();
  });
  ASSERT_TRUE(reach(4));
  EXPECT_FALSE(read([] { return mv::isTapStop(); }));
  h.frames(30);  // 1 s
  h.tap(h.viewPointOf(240, 160));
  EXPECT_EQ(status(), 4) << "a tap inside 1.5 s does nothing";
  h.frames(15);
  EXPECT_TRUE(read([] { return mv::isTapStop(); }));
  h.tap(h.viewPointOf(240, 160));
  ASSERT_TRUE(reach(8));
}

TEST_F(MovieUnitRoad, SubmittedSubtitlesSkipEmptyEntriesAndConvertShiftJis) {
  h.onGame([&] {
    movie->getSubtitle(0).mString = "first";
    movie->getSubtitle(0).mColor = KxColor(255, 0, 51, 255);
    movie->getSubtitle(2).mString = "second";
    movie->getSubtitle(2).mAlignment = 4;
    movie->getSubtitle(2).mFontName = "Serif";
    movie->submitSubtitles();
  });
  ASSERT_EQ(read([] { return mv::getSubtitleCount(); }), 2);
  EXPECT_STREQ(read([] { return mv::getSubtitle(0)->text; }), "first");
  EXPECT_FLOAT_EQ(read([] { return mv::getSubtitle(0)->blue; }), 0.2f);
  EXPECT_STREQ(read([] { return mv::getSubtitle(0)->fontName; }), mv::DEFAULT_FONT);
  EXPECT_STREQ(read([] { return mv::getSubtitle(1)->text; }), "second");
  EXPECT_EQ(read([] { return mv::getSubtitle(1)->alignment; }), 4);

  // Shift-JIS texts are converted; one that does not convert is left out.
  h.onGame([&] {
    movie->mCodePage = 1;
    movie->getSubtitle(0).mString = "\x82\xa0";  // HIRAGANA LETTER A
    movie->getSubtitle(2).mString = "\x82";      // a lead byte alone
    movie->submitSubtitles();
  });
  ASSERT_EQ(read([] { return mv::getSubtitleCount(); }), 1);
  EXPECT_STREQ(read([] { return mv::getSubtitle(0)->text; }), "\xe3\x81\x82");

  h.onGame([&] { movie->clearSubtitles(); });
  EXPECT_EQ(read([] { return mv::getSubtitleCount(); }), 0);
  EXPECT_EQ(read([&] { return movie->getSubtitle(0).mFontSize; }), 12);
  EXPECT_TRUE(read([&] { return movie->getSubtitle(0).mString.empty(); }));
}

// The luma and chroma bytes of pixel x, row r of texture i as the copy left them.
struct Texel {
  u8 y, c;
};
Texel texel(nDraw::Texture* t, s32 x, s32 r) {
  const nDraw::Texture::LockRecord* rec = t->lock(nDraw::LOCK_READ, 0);
  const size_t pitch = nDraw::Texture::getLevelSize(uMovie::PIXEL_FORMAT_YCBCR422, nDraw::TEXTURE_2D, t->getWidth(), 1, 0);
  const u8* p = rec && rec->pData ? rec->pData + pitch * size_t(r) + size_t(x) * 2 : nullptr;
  const Texel out = p ? Texel{p[0], p[1]} : Texel{0, 0};
  t->unlock();
  return out;
}

// An odd width leaves the last column grey; replaying gives grey textures
// until the first new frame is written.
TEST_F(MovieUnitRoad, OddWidthAndReplayTextures) {
  give("movie\\odd");
  h.onGame([&] { movie->play(); });
  ASSERT_TRUE(h.waitUntil([&] { return movie->getWrittenCount() > 0; }, 60));
  h.onGame([&] {
    nDraw::Texture* t = movie->getTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 161u);
    EXPECT_EQ(t->getFormat(), uMovie::PIXEL_FORMAT_YCBCR422);
    for (const s32 r : {0, 50, 95}) {
      const Texel last = texel(t, 160, r);
      EXPECT_EQ(last.y, 128) << r;
      EXPECT_EQ(last.c, 128) << r;
    }
    EXPECT_NE(texel(t, 159, 80).y, 128) << "the colour field reaches the column before";
  });
  ASSERT_TRUE(h.waitUntil([&] { return movie->getStatus() == 8; }, 90));
  h.onGame([&] {
    movie->play();
    EXPECT_EQ(movie->getStatus(), 4);
    EXPECT_EQ(movie->getShownIndex(), -1);
    EXPECT_EQ(movie->getWrittenCount(), 0);
    EXPECT_EQ(texel(movie->getTexture(0), 80, 80).y, 128) << "grey again";
  });
}

// The picture on screen: the movie's colour field, and its frame number
// read from the blocks, advancing with the clock; nothing before a frame is
// written and two render frames have passed.
TEST_F(MovieUnitRoad, TheSampleMovieReachesTheScreen) {
  const s32 pw = 320, ph = 180;
  give("movie\\sample");
  h.onGame([&] { movie->play(); });
  // Per frame: nothing shown until the frame written first is two render frames old.
  Mp4Builder b;
  auto isField = [&](const u8* c) {
    return std::abs(c[0] - b.red) < 40 && std::abs(c[1] - b.green) < 40 && std::abs(c[2] - b.blue) < 40;
  };
  s32 w = 0, hh = 0;
  std::vector<u8> px;
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    h.frame();
    h.onGame([&] {
      if (movie->getShownIndex() < 0) return;
      shown = true;
      EXPECT_GE(main->getFrameTimer() - movie->mTexture[0].frameTimer, 2u);
    });
    if (shown) break;
    px = h.readScreen(&w, &hh);
    s32 drawn = 0;
    for (size_t p = 0; p + 4 <= px.size(); p += 4) drawn += isField(&px[p]);
    ASSERT_EQ(drawn, 0) << "drawn before its first frame was shown, frame " << i;
  }
  ASSERT_TRUE(shown);

  // Where the picture lies: the colour field is its lower half, whole width.
  h.frames(2);
  px = h.readScreen(&w, &hh);
  s32 left = w, right = -1, top = hh, bottom = -1;  // rows from the top
  for (s32 y = 0; y < hh; ++y)
    for (s32 x = 0; x < w; ++x)
      if (isField(&px[(size_t(hh - 1 - y) * size_t(w) + size_t(x)) * 4])) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GT(right, left) << "no colour field on screen";
  const f32 scale = f32(right - left + 1) / pw;
  EXPECT_NEAR(f32(bottom - top + 1), scale * ph / 2, 3.0f) << "the field is the picture's lower half";
  const f32 pictureTop = f32(bottom + 1) - scale * ph;
  // The frame number the picture shows now, read from its blocks.
  auto frameOnScreen = [&] {
    px = h.readScreen(&w, &hh);
    std::vector<u8> luma(size_t(pw) * ph);
    for (s32 y = 0; y < ph; ++y)
      for (s32 x = 0; x < pw; ++x) {
        const s32 sx = s32(f32(left) + (f32(x) + 0.5f) * scale), sy = s32(pictureTop + (f32(y) + 0.5f) * scale);
        if (sx < 0 || sx >= w || sy < 0 || sy >= hh) continue;
        const u8* c = &px[(size_t(hh - 1 - sy) * size_t(w) + size_t(sx)) * 4];
        u8 cb, cr;
        Mp4Builder::rgbToVideoYCbCr(c[0], c[1], c[2], &luma[size_t(y) * pw + size_t(x)], &cb, &cr);
      }
    return Mp4Builder::readFrameNumber(luma.data(), pw, pw, ph);
  };
  const s32 first = frameOnScreen();
  EXPECT_GE(first, 0);
  h.frames(15);  // half a second: 12 movie frames
  const s32 later = frameOnScreen();
  EXPECT_GE(later, first + 10);
  EXPECT_LE(later, first + 14);
}

}  // namespace
