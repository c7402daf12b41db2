// The movie player's sound track, heard through the sound system's output
// back end on its external bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/cAudioExternalInput.h"
#include "tests/engine/sound/BackEndFixture.h"
#include "tests/platform/ios/NativeMovieFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/Mp4Builder.h"

namespace mv = native::movie;

namespace {

class NativeMovieSoundTest : public kxtest::NativeMovieFixture {
 protected:
  // Opens the movie in texture mode and pumps until it is ready.
  bool openReady(const std::string& name, kxtest::Mp4Builder b) { return openAndSettle(writeMovie(name, b), 1) == 3; }
};

// The peak of one channel over a run of output.
f32 peak(const std::vector<f32>& v, size_t from) {
  f32 m = 0.0f;
  for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

TEST_F(NativeMovieSoundTest, PumpRendersTheToneAtTheSetVolume) {
  BackEnd back;
  ASSERT_TRUE(back.started);
  kxtest::Mp4Builder b;
  b.toneAmplitude = 0.5f;
  ASSERT_TRUE(openReady("tone.mp4", b));
  struct Case {
    f32 volume;
  } cases[] = {{1.0f}, {0.5f}};
  for (const Case& c : cases) {
    mv::setVolume(c.volume);
    if (mv::getState() == 3) {
      ASSERT_TRUE(mv::play());
      mv::update();
      ASSERT_EQ(mv::getState(), 5);
    }
    step(0.2);
    mv::update();
    mv::waitForFrame(kWaitMs);
    // The sound is decoded ahead with the pictures; the pump hands it on.
    for (int i = 0; i < 200 && cAudioExternalInput::get().getQueuedFrames() < 4096; ++i) {
      mv::waitForFrame(kWaitMs);
      mv::update();
    }
    EXPECT_FLOAT_EQ(mv::getAppliedVolume(), c.volume);
    back.clearOutput();
    back.render(4096);
    EXPECT_NEAR(peak(back.left, 1024), 0.5f * c.volume, 0.06f) << c.volume;
    EXPECT_NEAR(peak(back.right, 1024), 0.5f * c.volume, 0.06f) << c.volume;
  }
  // Paused, what was handed on ahead of the clock is not heard.
  mv::pause();
  back.clearOutput();
  back.render(1024);
  EXPECT_EQ(peak(back.left, 0), 0.0f);
}

}  // namespace
