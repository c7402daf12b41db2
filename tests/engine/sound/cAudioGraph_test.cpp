/*
 * Builds small audio graphs by hand and renders them on the calling thread, checking which
 * connections are refused, when edits become audible, how long renders are cut up and how mixer
 * bus values are limited. Most tests start from the same chain, where a mixer feeds a converter
 * that feeds the output. Edits to an initialised graph are held back until update(), so the order
 * of edit, update and render matters.
 */
#include "engine/sound/cAudioGraph.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Notes {
  std::vector<u32> flags;
  std::vector<u32> frames;
  // `self` is the pointer handed to setRenderNotify, so the Notes object has to outlive every
  // render that reports to it.
  static void record(void* self, u32 flags, u32 frames, f32* const*, u32 channels) {
    Notes* n = static_cast<Notes*>(self);
    EXPECT_EQ(channels, 2u);
    n->flags.push_back(flags);
    n->frames.push_back(frames);
  }
};

// Ignores its user pointer, so null may be registered with it. The constant level makes any sample
// of the output predictable.
void ones(void*, u32 frames, f32* const* buffers, u32 channels) {
  for (u32 c = 0; c < channels; ++c)
    for (u32 i = 0; i < frames; ++i) buffers[c][i] = 1.0f;
}

// output <- converter <- mixer (2 stereo buses)
struct Chain {
  // Must stay the first member: the initialisers below call addNode on it, and members are
  // initialised in declaration order.
  cAudioGraph graph;
  s32 output = graph.addNode(new cAudioOutputNode);
  s32 converter = graph.addNode(new cAudioConverter);
  s32 mixer = graph.addNode(new cAudioMixer(2));
  Chain() {
    graph.setOutputNode(output);
    EXPECT_TRUE(graph.connect(converter, output, 0));
    EXPECT_TRUE(graph.connect(mixer, converter, 0));
  }
};

}  // namespace

TEST(cAudioGraph, ConnectionsThatWouldLoopOrFeedTwiceAreRefused) {
  Chain c;
  const s32 other = c.graph.addNode(new cAudioConverter);
  struct Case {
    const char* what;
    s32 source, dest;
    u32 element;
    bool ok;
  };
  // The cases run in order on one graph. Only the last connects, leaving bus 1 taken and bus 0
  // free for the callback checks below.
  const Case cases[] = {
      {"a loop", c.converter, c.mixer, 0, false},
      {"itself", other, other, 0, false},
      {"a second reader of one output", c.mixer, other, 0, false},
      {"a taken input", other, c.converter, 0, false},
      {"the output as a source", c.output, other, 0, false},
      {"no such element", other, c.mixer, 2, false},
      {"no such node", 99, c.mixer, 0, false},
      {"a free bus", other, c.mixer, 1, true},
  };
  for (const Case& k : cases) EXPECT_EQ(c.graph.connect(k.source, k.dest, k.element), k.ok) << k.what;
  EXPECT_FALSE(c.graph.setInputCallback(c.mixer, 1, &ones, nullptr)) << "a bus fed by a node";
  EXPECT_TRUE(c.graph.setInputCallback(c.mixer, 0, &ones, nullptr));
}

TEST(cAudioGraph, ChangesRenderOnlyOnceUpdated) {
  Chain c;
  f32 l[512], r[512];
  c.graph.render(512, l, r);
  EXPECT_EQ(l[0], 0.0f) << "not initialised: silence";
  ASSERT_TRUE(c.graph.initialize());
  EXPECT_EQ(c.graph.getInteractionCount(), 2u);
  ASSERT_TRUE(c.graph.setInputCallback(c.mixer, 1, &ones, nullptr));
  // The new callback isn't counted before update(): two connections now, three interactions
  // afterwards.
  EXPECT_EQ(c.graph.getInteractionCount(), 2u);
  c.graph.render(512, l, r);
  EXPECT_EQ(l[0], 0.0f);
  c.graph.update();
  EXPECT_EQ(c.graph.getInteractionCount(), 3u);
  c.graph.render(512, l, r);
  EXPECT_EQ(l[0], 1.0f);
  EXPECT_EQ(r[511], 1.0f);
  // Bus 1 is fed by a callback, not a node; disconnect removes that too.
  c.graph.disconnect(c.mixer, 1);
  c.graph.update();
  EXPECT_EQ(c.graph.getInteractionCount(), 2u);
  c.graph.render(512, l, r);
  EXPECT_EQ(l[0], 0.0f);
}

TEST(cAudioGraph, LongRendersAreSlicedWithTheNotificationAroundEach) {
  Chain c;
  Notes notes;
  c.graph.setRenderNotify(&Notes::record, &notes);
  ASSERT_TRUE(c.graph.initialize());
  std::vector<f32> l(1300), r(1300);
  c.graph.render(1300, l.data(), r.data());
  const std::vector<u32> flags = {cAudioGraph::NOTIFY_PRE_RENDER, cAudioGraph::NOTIFY_POST_RENDER,
                                  cAudioGraph::NOTIFY_PRE_RENDER, cAudioGraph::NOTIFY_POST_RENDER,
                                  cAudioGraph::NOTIFY_PRE_RENDER, cAudioGraph::NOTIFY_POST_RENDER};
  EXPECT_EQ(notes.flags, flags);
  // 1300 frames split into 512 + 512 + 276, and each slice is reported before and after rendering.
  EXPECT_EQ(notes.frames, (std::vector<u32>{512, 512, 512, 512, 276, 276}));
}

TEST(cAudioGraph, MixerParametersAreClampedToTheirRanges) {
  cAudioMixer m(2);
  struct Case {
    u32 id;
    f32 value, kept;
  };
  // Values beyond a limit land on it; the azimuth of -10 is within range and stays as given.
  const Case cases[] = {
      {cAudioMixer::PARAM_GAIN, 12, 6},         {cAudioMixer::PARAM_GAIN, -200, -96},
      {cAudioMixer::PARAM_AZIMUTH, 60, 45},     {cAudioMixer::PARAM_AZIMUTH, -10, -10},
      {cAudioMixer::PARAM_PLAYBACK_RATE, 8, 4}, {cAudioMixer::PARAM_PLAYBACK_RATE, 0.1f, 0.25f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(m.setBusParameter(1, c.id, c.value));
    EXPECT_EQ(m.getBusParameter(1, c.id), c.kept);
  }
  // A mixer of two buses has only 0 and 1.
  EXPECT_FALSE(m.setBusParameter(2, cAudioMixer::PARAM_GAIN, 0));
  EXPECT_FALSE(m.setBusFormat(0, 3));
  EXPECT_TRUE(m.setBusFormat(0, 1, 1e9));
}
