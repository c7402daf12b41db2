#pragma once
// The sequence player on the stepped sound road: a bank of IMA4 sine regions
// and MIDI files made by the builders are loaded through the resource
// manager, a sequence unit lives in a move line of a unit system of its own
// and is driven through its properties, and each step moves the clock 5 ms,
// runs the update thread's cycle (hooks, then processing) and pulls a block
// from the pump. Every voice start is recorded with its time and key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"
#include "engine/sound/cSeVoice.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSequence.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/uSoundSequence.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/MidBuilder.h"
#include "tools/builders/SbkrBuilder.h"

class SequenceRoad : public SoundSystemRoad<KxResourceFixture> {
 protected:
  static constexpr u32 kLine = 5;

  struct Start {
    u32 ms;  // since play
    s32 key;
    u64 owner;
  };

  void SetUp() override {
    SoundSystemRoad<KxResourceFixture>::SetUp();
    units = new sUnit;
    sound->setVoiceStartHook(&SequenceRoad::started, reinterpret_cast<u64>(this));
  }
  void TearDown() override {
    delete units;  // deletes the unit, which stops and lets go of its files
    units = nullptr;
    unit = nullptr;
    for (rSoundBank* b : banks) b->release();
    banks.clear();
    if (sequence) sequence->release();
    sequence = nullptr;
    if (sound) sound->resetState();
    SoundSystemRoad<KxResourceFixture>::TearDown();
  }

  static std::string bytes(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }
  // A 1 kHz sine in IMA4 at 44.1 kHz, long enough for any note here.
  static std::vector<u8> sineFile(u32 frames = 44100 * 3) {
    kxtest::CafBuilder b;
    b.sampleRate = 44100.0;
    b.channels = 1;
    b.samples.resize(frames);
    for (u32 i = 0; i < frames; ++i)
      b.samples[i] = s16(std::lround(16000.0 * std::sin(6.283185307 * 1000.0 * i / 44100.0)));
    return b.build();
  }
  // A bank whose entries (one per program) each play the sine for every key.
  rSoundBank* loadBank(const std::string& name, std::vector<u16> programs = {0}) {
    if (!writeResource("seq/sine.ima", bytes(sineFile()))) return nullptr;
    kxtest::SbkrBuilder b;
    for (u16 program : programs) {
      kxtest::SbkrEntry e;
      e.id = program;
      kxtest::SbkrRegion r;
      r.path = "seq\\sine";
      r.classId = rSoundSourceIMA::DTI.getId();
      r.pan = 0;  // the region adds no pan of its own
      e.regions = {r};
      b.entries.push_back(e);
    }
    if (!writeResource("seq/" + name + ".sbkr", bytes(b.build()))) return nullptr;
    auto* bank = static_cast<rSoundBank*>(
        mpManager->requestResource(&rSoundBank::DTI, ("seq\\" + name).c_str(), sResource::REQUEST_NOW));
    if (bank) banks.push_back(bank);
    return bank;
  }
  rSoundSequence* loadSequence(const kxtest::MidBuilder& b, const char* name = "song") {
    if (!writeResource(std::string("seq/") + name + ".mid", bytes(b.build()))) return nullptr;
    if (sequence) sequence->release();
    sequence = static_cast<rSoundSequence*>(mpManager->requestResource(
        &rSoundSequence::DTI, (std::string("seq\\") + name).c_str(), sResource::REQUEST_NOW));
    return sequence;
  }

  // The unit in its move line, given the sequence and bank 0 by property.
  uSoundSequence* addUnit(rSoundSequence* seq, rSoundBank* bank) {
    unit = new uSoundSequence;
    if (!units->addUnit(kLine, unit, 0)) return nullptr;
    units->update();  // its set-up on the first pass
    property("Sequence")->setClass(seq);
    KxProperty* b = property("Bank");
    b->setIndex(0);
    b->setClass(bank);
    return unit;
  }
  // The unit's property of that name, as a timeline reaches it.
  KxProperty* property(const char* name) {
    list.clear();
    unit->registerProperties(&list);
    KxProperty* p = list.findProperty(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  void action(const char* name) {
    property(name)->callEvent();
    if (std::string(name) == "Play" && playMs == ~0u) playMs = nativeGetTimeMs();
  }

  // One step: 5 ms on, the update cycle, a block from the pump; the block's
  // peak is kept.
  void step(u32 ms = 5) {
    nativeStepClock(ms);
    sound->updateCycle();
    f32 left[256], right[256];
    f32 p = 0.0f;
    if (manualPump() && manualPump()->render(256, left, right))
      for (f32 x : left) p = std::max(p, std::fabs(x));
    peaks.push_back({nativeGetTimeMs() - playMs, p});
  }
  void runMs(u32 ms) {
    for (u32 t = 0; t < ms; t += 5) step();
  }
  u32 elapsed() const { return nativeGetTimeMs() - playMs; }

  std::vector<u32> startsOf(s32 key) const {
    std::vector<u32> out;
    for (const Start& s : starts)
      if (s.key == key) out.push_back(s.ms);
    return out;
  }
  // Whether the output sounded (peak above 0.05) in the window [from, to) ms.
  bool soundsBetween(u32 from, u32 to) const {
    for (const auto& p : peaks)
      if (p.first >= from && p.first < to && p.second > 0.05f) return true;
    return false;
  }
  std::vector<sSound::cSeVoice*> voicesOf(u32 channel) const {
    std::vector<sSound::cSeVoice*> out;
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) {
      auto* v = static_cast<sSound::cSeVoice*>(sound->getSeVoice(i));
      if (v->mState.load() != 0 && v->mOwner.load() == unit->getChannelOwner(channel)) out.push_back(v);
    }
    return out;
  }

  static void started(sSound::cVoice* v, u64 word) {
    auto* self = reinterpret_cast<SequenceRoad*>(word);
    self->starts.push_back({nativeGetTimeMs() - self->playMs, v->mRequestNo.load(), v->mOwner.load()});
  }

  sUnit* units = nullptr;
  uSoundSequence* unit = nullptr;
  rSoundSequence* sequence = nullptr;
  std::vector<rSoundBank*> banks;
  KxPropertyList list;
  u32 playMs = ~0u;
  std::vector<Start> starts;
  std::vector<std::pair<u32, f32>> peaks;
};
