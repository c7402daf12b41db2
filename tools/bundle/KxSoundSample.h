#pragma once
// The sample bundle's sound files come from a readable list (data/sounds.txt).
// A sampled source is one line, a tone of hz at the rate:
//   source  ima|aac  <path>  <rate>  <channels>  <frames>  <hz>  [loop <start> <end>]  [marker <id> <frame>]...
//           [wave sine|square|saw|noise]  [chord <hz>]...  [sweep <hz>]  [decay]  [notes <hz>[+<hz>]...:<frames>...]
// (markers only for aac). A chord adds a tone; sweep glides the pitch to hz
// by the end; decay fades the sound out over its frames; notes play one
// after another instead of the tone (hz 0 rests), filling the frames. A distance-curve file is a "curves <path>" line,
// then its curves and entries; a directional set a "directional <path>" line,
// then its shapes and ids:
//   curve  <range>  <start value>  <end value>  [<x>:<value>]...
//   entry  <volume curve>|-  <send curve>|-
//   shape  <value at 0>  <value opposite>  [<x>:<value>]...
//   id  <id>  <shape>|-
// Point x values rise inside 0..1. A bank is a "bank <path>" line, then its
// entries, each followed by its regions, which name a source listed above:
//   bankentry  <id>  [norepeat]
//   region  <source path>  <weight>  [keys <low> <high>]
// A request table is a "request <path>" line, then its bank paths (banks
// listed above, by index in order) and its requests, each playing an entry
// of one of those banks:
//   bankpath  <bank path>
//   play  <request number>  <bank index>  <bank entry id>  [key <key>]
// A stream request table is a "stream <path>" line, then its sources (aac
// sources listed above, by index in order) and its requests, each playing
// one of those sources (action 1 plays, 10 prepares and waits paused):
//   streamsource  <source path>  resident|streamed
//   streamplay  <request number>  <source index>  [action <1|5|10>]  [fade <ms>]
// Equaliser and reverb presets are an "eq <path>" or "reverb <path>" line,
// then one preset a line:
//   eqpreset  <id>  <category 0-3>  <enable 0|1>  <type>  <frequency>  <gain>  <q>
//   reverbpreset  <id>  <output level dB>  <dry/wet>  <gain>  <min delay>  <max delay>  <decay at 0 Hz>  <decay at Nyquist>  <reflections>
// '#' starts a comment.
#include <optional>
#include <string>
#include <vector>

#include "tools/builders/CafBuilder.h"
#include "tools/builders/EqurBuilder.h"
#include "tools/builders/RevrBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/ScsrBuilder.h"
#include "tools/builders/SrqrBuilder.h"
#include "tools/builders/StqrBuilder.h"

struct KxSourceSample {
  bool aac = false;
  std::string path;  // the resource path the game requests
  u32 rate = 0, channels = 0, frames = 0, hz = 0;
  std::optional<u32> loopStart, loopEnd;
  std::vector<kxtest::CafMarker> markers;
  enum Wave : u8 { SINE, SQUARE, SAW, NOISE };
  Wave wave = SINE;
  std::vector<u32> chord;  // tones beside hz
  u32 sweepTo = 0;         // 0: no glide
  bool decay = false;
  struct Note {
    std::vector<u32> hz;  // empty: a rest
    u32 frames = 0;
  };
  std::vector<Note> notes;

  // The source file's bytes.
  std::vector<u8> build() const;
};

struct KxCurveSample {
  std::string path;
  kxtest::ScsrBuilder file;  // curves and entries, or shapes and ids
};

struct KxBankSample {
  std::string path;
  kxtest::SbkrBuilder file;
};

struct KxRequestSample {
  std::string path;
  kxtest::SrqrBuilder file;
};

struct KxStreamSample {
  std::string path;
  kxtest::StqrBuilder file;  // the sources' formats are filled in when written
  std::vector<u32> kinds;    // by source index: 0 resident, 1 streamed
};

struct KxEqSample {
  std::string path;
  kxtest::EqurBuilder file;
};

struct KxReverbSample {
  std::string path;
  kxtest::RevrBuilder file;
};

struct KxSoundSamples {
  std::vector<KxSourceSample> sources;
  std::vector<KxCurveSample> curveSets;
  std::vector<KxCurveSample> directionalSets;
  std::vector<KxBankSample> banks;
  std::vector<KxRequestSample> requests;
  std::vector<KxStreamSample> streams;
  std::vector<KxEqSample> eqs;
  std::vector<KxReverbSample> reverbs;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseSoundList(const std::string& text, KxSoundSamples* out, std::string* error);
