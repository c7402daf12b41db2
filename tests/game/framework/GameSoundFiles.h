#pragma once
// Loose builder files for everything the sound layer's init loads, for the
// game's road fixtures: the sound parameter tables, SE request tables with
// one bank (odd SE numbers loop, even ones run out within a few frames) and
// the two stream tables, whose streams play a looping tone with markers at
// 6000 and 12000 samples. SE row r of any group is SE number r plus
// seRowOffset; BGM and stream SE row r are request number r.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/sound/rSoundSource.h"
#include "game/framework/cSoundParamMgr.h"
#include "tests/engine/sound/StreamFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace kxtest {

struct GameSoundFiles {
  // Every kind 0-158.
  static std::vector<s32> allKinds() {
    std::vector<s32> k;
    for (s32 i = 0; i < 159; ++i) k.push_back(i);
    return k;
  }
  std::vector<s32> seKinds = {0, 1, 2, 32, 33, 35};
  std::vector<u16> bgm;       // channel 0's request numbers
  std::vector<u16> streamSe;  // channel 1's
  u32 seRowOffset = 0;        // so that a row read as a number shows

  // `put` writes a file below the test's root: the tables below
  // "nativeIOS", the sound files below "resource".
  bool write(const std::function<bool(const std::string&, const std::string&)>& write) const {
    for (u32 s = 0; s < cSoundParamMgr::SLOT_NUM; ++s) {
      if (s == 59) continue;  // the second slot of slot 45's table
      AppParamTables::Rows rows;
      if (s == cSoundParamMgr::SLOT_SE_TYPE) {
        for (u32 k = 0; k < 159; ++k) rows.push_back({{"path", "se\\kind" + std::to_string(k)}});
      } else if (s == cSoundParamMgr::SLOT_STRM_TYPE) {
        rows = {{{"path", "sound\\bgm"}}, {{"path", "sound\\sestrm"}}};
      } else {
        const u32 offset = s < cSoundParamMgr::SLOT_STRM_TYPE ? seRowOffset : 0;
        for (u32 r = 0; r < 203; ++r) rows.push_back({{"no", std::to_string(r + offset)}});
      }
      const std::string name = cSoundParamMgr::getSlotName(s);
      const std::string file = AppParamTables::makeFile(name, rows);
      if (file.empty() || !write("nativeIOS/" + AppParamTables::fileName(name), file)) return false;
    }
    auto put = [&](const std::string& path, const std::string& bytes) { return write("resource/" + path, bytes); };
    // The SEs: a looping tone and a short one.
    CafBuilder loop;
    loop.sampleRate = 44100.0;
    loop.samples.resize(44100);
    for (u32 i = 0; i < 44100; ++i)
      loop.samples[i] = s16(std::lround(8000.0 * std::sin(6.283185307 * 500.0 * i / 44100.0)));
    loop.loopStart = 0;
    loop.loopEnd = 44000;
    CafBuilder once = loop;
    once.samples.resize(2048);
    once.loopStart.reset();
    once.loopEnd.reset();
    if (!put("se/loop.ima", text(loop.build())) || !put("se/once.ima", text(once.build()))) return false;
    SbkrBuilder bank;
    for (u16 id : {1, 2}) {
      SbkrEntry e;
      e.id = id;
      SbkrRegion r;
      r.path = id == 1 ? "se\\loop" : "se\\once";
      r.classId = rSoundSourceIMA::DTI.getId();
      r.pan = 0;
      e.regions = {r};
      bank.entries.push_back(e);
    }
    if (!put("se/bank.sbkr", text(bank.build()))) return false;
    SrqrBuilder t;
    for (s32 no = 0; no < 32; ++no) {
      SrqrEntry e;
      e.requestNumber = u16(no);
      e.key = 60;  // the regions' root key
      e.bankEntryId = no % 2 ? 1 : 2;
      e.bankIndex = 0;
      e.voiceLimit = 0;
      t.entries.push_back(e);
    }
    t.bankPaths = {"se\\bank"};
    const std::string table = text(t.build());
    for (s32 kind : seKinds)
      if (!put("se/kind" + std::to_string(kind) + ".srqr", table)) return false;
    // The streams.
    CafBuilder tone = loopingSource();
    const std::vector<u8> toneFile = tone.build();
    if (!put("sound/tone.aac", text(toneFile))) return false;
    for (u32 ch = 0; ch < 2; ++ch) {
      StqrBuilder s;
      s.sources = {sourceFor(tone, toneFile, "sound\\tone")};
      for (u16 no : ch == 0 ? bgm : streamSe) s.entries.push_back(streamEntry(no, 0));
      if (!put(ch == 0 ? "sound/bgm.stqr" : "sound/sestrm.stqr", text(s.build()))) return false;
    }
    return true;
  }
};

}  // namespace kxtest
