// The bundle's sound files: every listed source loads from the built bundle
// with its rate, channels, frames, loop and markers, the curve and
// directional files give their values, the request table loads its bank and
// source; bad lines are refused with their number.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxSoundSample.h"

namespace {

// Holds the bundle's sound resources against the parsed list they were built from. The fixture
// sets the resource root, creates the manager and fills samples; a test then requests a listed
// path, compares what the loaded resource reports with the sample's values and releases it before
// TearDown deletes the manager. The request and stream tables are followed further, from a request
// number through the bank or slot to the source behind it. The parser's refusals are checked
// without the fixture, on short texts that need no bundle.
class SoundSampleBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    resources = new sResource();
    std::string error;
    ASSERT_TRUE(kxParseSoundList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/sounds.txt"), &samples,
                                 &error))
        << error;
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the manager goes while the resource root is still set.
    delete resources;
    nativeSetResourceRoot(nullptr);
  }
  sResource* resources = nullptr;
  KxSoundSamples samples;
};

}  // namespace

TEST_F(SoundSampleBundle, EveryListedSourceLoadsFromTheBundle) {
  // Without this an empty list would pass, as the loop would have nothing to compare.
  ASSERT_FALSE(samples.sources.empty());
  for (const KxSourceSample& want : samples.sources) {
    SCOPED_TRACE(want.path);
    // The list's aac flag picks the class to request; both kinds are then checked through the
    // shared base rSoundSource.
    const KxDTI* type = want.aac ? &rSoundSourceAAC::DTI : &rSoundSourceIMA::DTI;
    auto* s = static_cast<rSoundSource*>(resources->requestResource(type, want.path.c_str(), sResource::REQUEST_NOW));
    ASSERT_NE(s, nullptr) << "not in the bundle";
    EXPECT_EQ(s->getSampleRate(), want.rate);
    EXPECT_EQ(s->getChannels(), want.channels);
    EXPECT_EQ(s->getSampleCount(), want.frames);
    EXPECT_EQ(s->isLoop(), want.loopStart.has_value());
    // The start alone decides whether the source loops, and the end is read on its strength, so
    // the list has to set both or neither.
    if (want.loopStart) {
      EXPECT_EQ(s->getLoopStart(), *want.loopStart);
      EXPECT_EQ(s->getLoopEnd(), *want.loopEnd);
    }
    EXPECT_EQ(s->getMarkerNum(), want.markers.size());
    // The count check above does not stop the test when it fails, so the loop is bounded by both
    // counts and stays inside the shorter list.
    for (u32 i = 0; i < want.markers.size() && i < s->getMarkerNum(); ++i)
      EXPECT_EQ(s->getMarkers()[i].position, want.markers[i].position);
    EXPECT_TRUE(s->loadData());
    s->release();
  }
}

TEST_F(SoundSampleBundle, TheCurveAndDirectionalFilesLoadFromTheBundle) {
  ASSERT_FALSE(samples.curveSets.empty());
  ASSERT_FALSE(samples.directionalSets.empty());
  for (const KxCurveSample& want : samples.curveSets) {
    SCOPED_TRACE(want.path);
    auto* c = static_cast<rSoundCurveSet*>(resources->requestResource(&rSoundCurveSet::DTI, want.path.c_str(), 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getEntryNum(), want.file.entries.size());
    // This one must stop the test on a mismatch: the loop runs to the resource's count but also
    // indexes the list's curves.
    ASSERT_EQ(c->getCurveNum(), want.file.curves.size());
    for (u32 i = 0; i < c->getCurveNum(); ++i)
      EXPECT_EQ(c->getCurve(i)->endValue, want.file.curves[i].endValue);
    c->release();
  }
  for (const KxCurveSample& want : samples.directionalSets) {
    SCOPED_TRACE(want.path);
    auto* d = static_cast<rSoundDirectionalSet*>(
        resources->requestResource(&rSoundDirectionalSet::DTI, want.path.c_str(), 1));
    ASSERT_NE(d, nullptr);
    for (const kxtest::SdsrEntry& e : want.file.directionalEntries) {
      // An entry without a shape has the index -1 and is expected to evaluate to 1.0, no change in
      // level. With a shape, evaluating at 1.0 has to give exactly that shape's valueOpposite.
      const f32 opposite = e.shape >= 0 ? want.file.shapes[e.shape].valueOpposite : 1.0f;
      EXPECT_EQ(d->evaluate(e.id, 1.0f), opposite) << e.id;
    }
    d->release();
  }
}

// The request table names the bank, whose regions name the bundle's source.
TEST_F(SoundSampleBundle, TheRequestTableLoadsItsBankAndSourceFromTheBundle) {
  ASSERT_FALSE(samples.requests.empty());
  for (const KxRequestSample& want : samples.requests) {
    SCOPED_TRACE(want.path);
    auto* t = static_cast<rSoundRequest*>(resources->requestResource(&rSoundRequest::DTI, want.path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getEntryNum(), want.file.entries.size());
    for (const kxtest::SrqrEntry& e : want.file.entries) {
      // Entries are looked up by request number, so their order in the file does not matter. From
      // here the chain is entry, bank, bank entry, region, source, and each pointer is asserted
      // before it is followed.
      const rSoundRequest::Entry* got = t->findEntry(e.requestNumber);
      ASSERT_NE(got, nullptr);
      ASSERT_NE(got->pBank, nullptr);
      // The list names a bank by its index in bankPaths, while the loaded entry holds a pointer to
      // the bank; the two meet in the path.
      EXPECT_EQ(want.file.bankPaths[e.bankIndex], got->pBank->getPath());
      const rSoundBank::Entry* be = got->pBank->findEntry(got->bankEntryId);
      ASSERT_NE(be, nullptr);
      for (u32 i = 0; i < be->getRegionNum(); ++i) {
        ASSERT_NE(be->pRegions[i].pSource, nullptr);
        EXPECT_TRUE(be->pRegions[i].pSource->isInMemory());
      }
      // A local struct may hold a static function, which converts to the plain callback pointer.
      // It accepts whatever region it is offered, so the result of 1 rests on the entry id, key
      // and velocity alone: a request must match one region, neither none nor two that overlap.
      struct Count {
        static bool take(const rSoundBank::Region*, void*, u32) { return true; }
      };
      EXPECT_EQ(got->pBank->selectRegions(&Count::take, nullptr, got->bankEntryId, got->key, got->velocity), 1u);
    }
    t->release();
  }
}

TEST_F(SoundSampleBundle, TheStreamTableNamesItsSourceWhichPlaysStreamedFromTheBundle) {
  ASSERT_FALSE(samples.streams.empty());
  for (const KxStreamSample& want : samples.streams) {
    SCOPED_TRACE(want.path);
    auto* t = static_cast<rSoundStreamRequest*>(
        resources->requestResource(&rSoundStreamRequest::DTI, want.path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getEntryNum(), want.file.entries.size());
    for (const kxtest::StqrEntry& e : want.file.entries) {
      const rSoundStreamRequest::Entry* got = t->findEntry(e.requestNumber);
      ASSERT_NE(got, nullptr);
      ASSERT_NE(got->pSlot, nullptr);
      EXPECT_EQ(got->action, e.action);
      // The slot repeats facts about its source, such as channels, loop end and file size. They
      // are compared with the source itself, so a table written from other data than the source
      // file is caught.
      rSoundSource* s = t->getSource(got->pSlot);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->getChannels(), got->pSlot->channels);
      EXPECT_EQ(s->getLoopEnd(), got->pSlot->loopEnd);
      EXPECT_EQ(s->getFileSize(), got->pSlot->fileSize);
      // The slot's kind has to show in how the source was opened: streamed for KIND_STREAMED, and
      // not streamed for another kind.
      EXPECT_EQ(s->isStreamed(), got->pSlot->kind == rSoundStreamRequest::KIND_STREAMED);
    }
    t->release();
  }
}

// The chapter end waits until the music channel's request 20 has stopped
// playing: its tune plays once. The title's and the courtroom's loop.
TEST_F(SoundSampleBundle, TheChapterEndsTunePlaysOnceAndTheOthersLoop) {
  auto* t = static_cast<rSoundStreamRequest*>(
      resources->requestResource(&rSoundStreamRequest::DTI, "sound\\bgm\\bgm", 1));
  ASSERT_NE(t, nullptr);
  // The braced list needs one common element type, so all the request numbers carry the u suffix;
  // a plain 18 would make a different pair and not compile.
  for (const auto& [request, loops] : {std::pair{20u, false}, std::pair{18u, true}, std::pair{2u, true}}) {
    SCOPED_TRACE(request);
    const rSoundStreamRequest::Entry* e = t->findEntry(request);
    ASSERT_NE(e, nullptr);
    rSoundSource* s = t->getSource(e->pSlot);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isLoop(), loops);
  }
  t->release();
}

TEST(KxSoundSamples, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"source wav a 22050 1 100 440", "line 1: the kind is \"ima\" or \"aac\""},
      {"source ima a 100 1 100 440", "line 1: the rate is 8000-96000"},
      {"source ima a 22050 3 100 440", "line 1: the channels are 1 or 2"},
      {"source ima a 22050 1 0 440", "line 1: the frames are 1-4194304"},
      {"source ima a 22050 1 100 20000", "line 1: the tone lies below half the rate"},
      {"\nsource ima a 22050 1 100 440 loop 50 40", "line 2: a loop runs forward inside the frames"},
      {"source ima a 22050 1 100 440 loop 50 101", "line 1: a loop runs forward inside the frames"},
      {"source ima a 22050 1 100 440 marker 1 10",
       "line 1: after the tone come only \"loop\", \"wave\", \"chord\", \"sweep\", \"decay\", \"notes\" and, for aac, "
       "\"marker\""},
      {"source ima a 22050 1 100 440 notes 440:60", "line 1: the notes fill the frames"},
      {"source ima a 22050 1 100 440 notes 440", "line 1: a note is <hz>[+<hz>]...:<frames>, and the notes end the line"},
      {"source ima a 22050 1 100 440 wave pulse", "line 1: a wave is sine, square, saw or noise"},
      {"source aac a 22050 1 100 440 marker 256 10", "line 1: a marker is an id of 0-255 and a frame"},
      {"curve 1 1 0", "line 1: curves and entries follow a \"curves\" line"},
      {"curves c\ncurve 1 1 0 0.5:0.8 0.4:0.1", "line 2: a curve is its range, start and end values and rising x:value points in 0..1"},
      {"curves c\ncurve 1 1 0 1.5:0.8", "line 2: a curve is its range, start and end values and rising x:value points in 0..1"},
      {"curves c\ncurve 1 x 0", "line 2: a curve is its range, start and end values and rising x:value points in 0..1"},
      {"curves c\ncurve 1 1 0\nentry 0 1", "line 3: no such curve in the set"},
      {"curves c\nentry 0 z", "line 2: an entry is its volume and send curves, or \"-\""},
      {"curves c d", "line 1: a set's line names its path only"},
      {"shape 1 0", "line 1: shapes and ids follow a \"directional\" line"},
      {"directional d\nshape 1 0\nid 0 1", "line 3: no such shape above this line"},
      {"directional d\nid 65535 -", "line 2: an id is its number and its shape, or \"-\""},
      {"sound x", "line 1: a line starts with source, curves, curve, entry, directional, shape, id, bank, bankentry, "
                  "region, request, bankpath, play, stream, streamsource, streamplay, eq, eqpreset, reverb or reverbpreset"},
      {"streamplay 0 0", "line 1: stream sources and requests follow a \"stream\" line"},
      {"source ima a 22050 1 100 440\nstream s\nstreamsource a streamed", "line 3: no such aac source above this line"},
      {"source aac a 22050 1 100 440\nstream s\nstreamsource a loose",
       "line 3: a stream source is a source and \"resident\" or \"streamed\""},
      {"stream s\nstreamplay 0 0", "line 2: no such stream source above this line"},
      {"source aac a 22050 1 100 440\nstream s\nstreamsource a streamed\nstreamplay 0 0 action 2",
       "line 4: a stream request is its number and a source index, and maybe an action and a fade"},
      {"eqpreset 1 0 1 1 100 0 1", "line 1: equaliser presets follow an \"eq\" line"},
      {"eq e\neqpreset 1 4 1 1 100 0 1",
       "line 2: an equaliser preset is its id, category 0-3, enable 0 or 1, type, frequency, gain and q"},
      {"eq e\neqpreset 1 0 1 1 100 0",
       "line 2: an equaliser preset is its id, category 0-3, enable 0 or 1, type, frequency, gain and q"},
      {"eq e f", "line 1: a set's line names its path only"},
      {"reverbpreset 1 0 1 2 3 4 5 6 7", "line 1: reverb presets follow a \"reverb\" line"},
      {"reverb r\nreverbpreset 1 0 1 2 3 4 5 6", "line 2: a reverb preset is its id, output level and seven values"},
      {"reverb r\nreverbpreset 1 0 1 2 3 4 5 6 7 8", "line 2: a reverb preset is its id, output level and seven values"},
      {"region a 1", "line 1: entries and regions follow a \"bank\" line"},
      {"bank b\nregion a 1", "line 2: a region follows its entry"},
      {"bank b\nbankentry 70000", "line 2: an entry is its id of 0-65535 and maybe \"norepeat\""},
      {"bank b\nbankentry 1\nregion a 1", "line 3: no such source above this line"},
      {"source ima a 22050 1 100 440\nbank b\nbankentry 1\nregion a 1 keys 70 60",
       "line 4: a region is a source, its weight of 0-255 and maybe \"keys\" and a range"},
      {"play 0 0 0", "line 1: bank paths and requests follow a \"request\" line"},
      {"request r\nbankpath b", "line 2: no such bank above this line"},
      {"bank b\nbankentry 1\nrequest r\nbankpath b\nplay 0 1 1", "line 5: no such bank path above this line"},
      {"bank b\nbankentry 1\nrequest r\nbankpath b\nplay 0 0 2", "line 5: no such entry in that bank"},
  };
  for (const auto& c : cases) {
    // A new result for each case, so a source or bank from an earlier row cannot satisfy a "no
    // such ... above this line" check.
    KxSoundSamples out;
    std::string error;
    EXPECT_FALSE(kxParseSoundList(c.text, &out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  KxSoundSamples out;
  std::string error;
  ASSERT_TRUE(kxParseSoundList("curves c\nentry 1 -\ncurve 1 1 0\ncurve 2 1 0 # later\ndirectional d\nshape 1 0\nid 3 0\nid 4 -",
                               &out, &error))
      << error;
  EXPECT_EQ(out.curveSets[0].file.entries[0].sendCurve, rSoundCurveSet::NO_CURVE);
  // "id 4 -" is the second id, so it is entry 1, and its dash is stored as the -1 that the
  // directional test above reads as no shape.
  EXPECT_EQ(out.directionalSets[0].file.directionalEntries[1].shape, -1);
}

TEST_F(SoundSampleBundle, TheEqualiserAndReverbPresetsLoadFromTheBundle) {
  ASSERT_FALSE(samples.eqs.empty());
  ASSERT_FALSE(samples.reverbs.empty());
  for (const KxEqSample& want : samples.eqs) {
    SCOPED_TRACE(want.path);
    auto* eq = static_cast<rSoundEQ*>(resources->requestResource(&rSoundEQ::DTI, want.path.c_str(), 1));
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->getPresetNum(), want.file.presets.size());
    // Presets are matched by id, not by position. The values are compared exactly, so they have to
    // come through the file unrounded.
    for (const kxtest::EqurPreset& p : want.file.presets) {
      const rSoundEQ::cEQData* d = eq->findPreset(p.id);
      ASSERT_NE(d, nullptr) << p.id;
      EXPECT_EQ(d->mCategory, p.category);
      EXPECT_EQ(d->mFreq, p.freq);
      EXPECT_EQ(d->mGain, p.gain);
    }
    eq->release();
  }
  for (const KxReverbSample& want : samples.reverbs) {
    SCOPED_TRACE(want.path);
    auto* r = static_cast<rSoundReverb*>(resources->requestResource(&rSoundReverb::DTI, want.path.c_str(), 1));
    ASSERT_NE(r, nullptr);
    for (const kxtest::RevrPreset& p : want.file.presets) {
      const rSoundReverb::cSoundReverbData* d = r->findPreset(p.id);
      ASSERT_NE(d, nullptr) << p.id;
      EXPECT_EQ(d->mOutputLevel, p.outputLevel);
      // The seven values of a preset line fill values[0] to values[6]. In "reverbpreset 1 0 1 2 3
      // 4 5 6 7" the id is 1, the output level 0, values[0] is 1 and values[4] is 5. Checking one
      // value at the front and one further in shows a shifted field order.
      EXPECT_EQ(d->mDryWetMix, p.values[0]);
      EXPECT_EQ(d->mDecayTimeAt0Hz, p.values[4]);
    }
    r->release();
  }
}
