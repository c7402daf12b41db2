#pragma once
// The game sound layer's tables and controllers over the sound system on its
// stepped road (stepped clock, manual pump, no threads) with the game's
// resource system: parameter tables and stream tables made by the builders.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/rArchive.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/framework/cSoundParamMgr.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/engine/sound/StreamFixture.h"
#include "tests/game/framework/AppResourceFixture.h"
#include "tests/game/framework/AppSoundVoices.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace kxtest {

// What every number table's row r of slot s holds: a number that names both.
inline s32 soundNo(u32 slot, u32 row) { return s32(slot * 300 + row); }

// The rows of a slot's table. Number tables hold 203 rows, more than any
// fixed limit but the BGM's, so a limit that is read from the table shows.
inline AppParamTables::Rows soundTableRows(u32 slot, u32 rows = 203) {
  AppParamTables::Rows out;
  if (slot == cSoundParamMgr::SLOT_SE_TYPE) {
    for (u32 k = 0; k < 159 && k < rows; ++k) out.push_back({{"path", "se\\kind" + std::to_string(k)}});
  } else if (slot == cSoundParamMgr::SLOT_STRM_TYPE) {
    out = {{{"path", "sound\\bgm"}}, {{"path", "sound\\sestrm"}}};
    out.resize(std::min<size_t>(out.size(), rows));
  } else {
    for (u32 r = 0; r < rows; ++r) out.push_back({{"no", std::to_string(soundNo(slot, r))}});
  }
  return out;
}

}  // namespace kxtest

class SoundLayerRoad : public SoundSystemRoad<AppResourceFixture> {
 protected:
  void TearDown() override {
    // Playing voices wind down here rather than in the system's bounded wait.
    if (streams) {
      streams->stopAllFade(0);
      if (threaded)
        waitFor([&] { return !anyStreamVoice(); });
      else
        for (u32 i = 0; i < 40 && anyStreamVoice(); ++i) step();
    }
    streams.reset();
    params.reset();
    if (archive) archive->release();
    SoundSystemRoad<AppResourceFixture>::TearDown();
  }

  // The SE bank "se\\bank": entry 1 a looping 500 Hz sine, entry 2 the same
  // sine without its loop, `onceSamples` long, so that it runs out.
  bool writeSeBank(u32 onceSamples) {
    kxtest::CafBuilder loop;
    loop.sampleRate = 44100.0;
    loop.samples.resize(44100);
    for (u32 i = 0; i < 44100; ++i) loop.samples[i] = s16(std::lround(8000.0 * std::sin(6.283185307 * 500.0 * i / 44100.0)));
    loop.loopStart = 0;
    loop.loopEnd = 44000;
    kxtest::CafBuilder once = loop;
    once.samples.resize(onceSamples);
    once.loopStart.reset();
    once.loopEnd.reset();
    if (!writeResource("se/loop.ima", kxtest::text(loop.build())) ||
        !writeResource("se/once.ima", kxtest::text(once.build())))
      return false;
    kxtest::SbkrBuilder bank;
    for (u16 id : {1, 2}) {
      kxtest::SbkrEntry e;
      e.id = id;
      kxtest::SbkrRegion r;
      r.path = id == 1 ? "se\\loop" : "se\\once";
      r.classId = rSoundSourceIMA::DTI.getId();
      r.pan = 0;
      e.regions = {r};
      bank.entries.push_back(e);
    }
    return writeResource("se/bank.sbkr", kxtest::text(bank.build()));
  }
  // A request table row of that bank: number `no` plays its entry 1 (the
  // loop) or 2 (the one that runs out) at the regions' root key.
  static kxtest::SrqrEntry seRequest(s32 no, bool once) {
    kxtest::SrqrEntry e;
    e.requestNumber = u16(no);
    e.key = 60;
    e.bankEntryId = once ? 2 : 1;
    e.bankIndex = 0;
    e.voiceLimit = 0;
    return e;
  }

  // Every table of the manager (slot 59 shares slot 45's file), each made by
  // `rows` (slot -> rows), as members of one archive that is loaded first.
  bool loadTableArchive(AppParamTables::Rows (*rows)(u32) = [](u32 s) { return kxtest::soundTableRows(s); },
                        const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    KxArchiveBuilder arc;
    for (u32 s = 0; s < cSoundParamMgr::SLOT_NUM; ++s)
      if (s != 59 && !AppParamTables::addTo(arc, cSoundParamMgr::getSlotName(s), rows(s))) return false;
    for (const auto& [path, bytes] : extra) arc.add(path, rSoundStreamRequest::DTI.getId(), bytes);
    if (!writeNative("archive/sound.arc", arc.build())) return false;
    archive = sResource::get()->requestResource(&rArchive::DTI, "archive\\sound", sResource::REQUEST_NOW);
    return archive != nullptr;
  }

  // The two stream tables: BGM 300 and 305 loop (305 with a send level), 310
  // does not; stream SE 7 does not loop, 102 does.
  std::vector<std::pair<std::string, std::string>> streamTables() {
    loop = kxtest::loopingSource();
    loopFile = loop.build();
    once = kxtest::loopingSource();
    once.samples.resize(12000 * 2);
    once.loopStart.reset();
    once.loopEnd.reset();
    once.markers.clear();
    onceFile = once.build();
    EXPECT_TRUE(writeResource("sound/loop.aac", kxtest::text(loopFile)));
    EXPECT_TRUE(writeResource("sound/once.aac", kxtest::text(onceFile)));
    kxtest::StqrBuilder bgm;
    bgm.sources = {kxtest::sourceFor(loop, loopFile, "sound\\loop"), kxtest::sourceFor(once, onceFile, "sound\\once")};
    bgm.entries = {kxtest::streamEntry(300, 0), kxtest::streamEntry(305, 0), kxtest::streamEntry(310, 1)};
    bgm.entries[1].send = -6.0f;
    kxtest::StqrBuilder se = bgm;
    se.entries = {kxtest::streamEntry(7, 1), kxtest::streamEntry(102, 0)};
    return {{"sound\\bgm", kxtest::text(bgm.build())}, {"sound\\sestrm", kxtest::text(se.build())}};
  }

  // The tables, the manager and the controller as the layer sets them up.
  // BGM rows 0-2 are 300, 305 and 310, stream SE rows 0-1 are 7 and 102.
  static AppParamTables::Rows layerRows(u32 slot) {
    AppParamTables::Rows rows = kxtest::soundTableRows(slot);
    const char* const bgm[] = {"300", "305", "310"};
    const char* const se[] = {"7", "102"};
    if (slot == cSoundParamMgr::SLOT_BGM)
      for (u32 i = 0; i < 3; ++i) rows[i] = {{"no", bgm[i]}};
    if (slot == cSoundParamMgr::SLOT_SE_STRM)
      for (u32 i = 0; i < 2; ++i) rows[i] = {{"no", se[i]}};
    return rows;
  }
  void setUpLayer() {
    ASSERT_TRUE(loadTableArchive(&layerRows, streamTables()));
    params = std::make_unique<cSoundParamMgr>();
    params->load();
    streams = std::make_unique<cSoundStreamCtrl>();
    streams->loadTables(*params);
    ASSERT_NE(streams->getChannel(0)->getTable(), nullptr);
    ASSERT_NE(streams->getChannel(1)->getTable(), nullptr);
    owner = streams->getOwner();
  }

  // One update cycle 5 ms on after the pump rendered 256 frames; every tenth
  // cycle (50 ms) the load cycle. Collects what the pump rendered.
  void step(std::vector<f32>* out = nullptr) { kxtest::stepSound(sound.get(), mCycles, 5, out); }
  void steps(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) step(out);
  }
  // With the real threads: polls every millisecond for up to three seconds.
  template <class F>
  static bool waitFor(F&& done) {
    for (u32 i = 0; i < 3000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool anyStreamVoice() const { return kxtest::anyStreamVoice(sound.get()); }
  sSound::cStreamVoice* voiceOf(s32 channel, s32 no, u64 who = sSound::ANY_OWNER) const {
    return static_cast<sSound::cStreamVoice*>(
        sound->findStreamVoice(streams->getChannel(channel)->getTable(), no, who));
  }
  // Steps until the voice of the number has started its output.
  bool untilStarted(s32 channel, s32 no, u32 limit = 200) {
    for (u32 i = 0; i < limit; ++i) {
      const sSound::cVoice* v = voiceOf(channel, no);
      if (v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED)) return true;
      step();
    }
    return false;
  }
  bool untilQuiet(u32 limit = 100) {
    for (u32 i = 0; i < limit && anyStreamVoice(); ++i) step();
    return !anyStreamVoice();
  }

  // A sound save record with empty stream entries.
  static std::vector<u8> emptyRecord() {
    std::vector<u8> r(SoundSaveStreams::RECORD_SIZE, 0);
    for (u32 i = 0; i < SoundSaveStreams::ENTRY_NUM; ++i) {
      u8* e = r.data() + SoundSaveStreams::ENTRY_OFFSET + i * SoundSaveStreams::ENTRY_SIZE;
      kxWrite32(e + SoundSaveStreams::CHANNEL, 2);
      kxWrite32(e + SoundSaveStreams::NUMBER, u32(-1));
      kxWrite32(e + SoundSaveStreams::FACTOR, 0x3f800000u);
    }
    kxWrite32(r.data() + SoundSaveStreams::BGM_NO, u32(-1));
    return r;
  }
  struct Entry {
    s32 channel, no;
    f32 factor;
    u32 position;
  };
  static Entry entryOf(const std::vector<u8>& r, u32 i) {
    const u8* e = r.data() + SoundSaveStreams::ENTRY_OFFSET + i * SoundSaveStreams::ENTRY_SIZE;
    return {s32(kxRead32(e)), s32(kxRead32(e + 4)), kxReadF32(e + 8), kxRead32(e + 12)};
  }

  kxtest::CafBuilder loop, once;
  std::vector<u8> loopFile, onceFile;
  cResource* archive = nullptr;
  std::unique_ptr<cSoundParamMgr> params;
  std::unique_ptr<cSoundStreamCtrl> streams;
  u64 owner = 0;
  u32 mCycles = 0;
  bool threaded = false;  // the sound threads run: the test does not step
};
