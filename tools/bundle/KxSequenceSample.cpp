/*
 * Parses a text list of MIDI sequences into builders and writes each as a sequence resource. The
 * parser is a small state machine: a "sequence" line opens a sequence, a "track" line a track
 * inside it, and event lines go to the track opened last. The writer parses the whole list before
 * it writes, so a bad line leaves no sequence written.
 */
#include "tools/bundle/KxSequenceSample.h"

#include <sstream>

#include "engine/sound/rSoundSequence.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseSequenceList(const std::string& text, std::vector<KxSequenceSample>* out, std::string* error) {
  KxSequenceSample* seq = nullptr;
  kxtest::MidTrack* track = nullptr;
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "sequence") {
      KxSequenceSample s;
      u32 division = 0;
      if (!(in >> s.path)) return src.fail("a sequence needs its path");
      if (!kxReadSourceNumber(in, 1, 0x7FFF, &division)) return src.fail("the ticks per quarter are 1-32767");
      s.file.division = u16(division);
      out->push_back(s);
      // The push may move the older elements, so seq is taken afresh; track is cleared because it
      // still points into the previous sequence.
      seq = &out->back();
      track = nullptr;
      continue;
    }
    if (!seq) return src.fail("an event or track before any sequence");
    if (word == "track") {
      seq->file.tracks.emplace_back();
      track = &seq->file.tracks.back();
      continue;
    }
    if (word != "tempo" && word != "marker" && word != "program" && word != "control" && word != "note")
      return src.fail("unknown line");
    if (!track) return src.fail("an event before any track");
    u32 tick = 0;
    if (!kxReadSourceNumber(in, 0, 0x0FFFFFFF, &tick)) return src.fail("the tick is 0-268435455");
    u32 channel = 0, a = 0, b = 0, length = 0;
    if (word == "tempo") {
      if (!kxReadSourceNumber(in, 1, 1000, &a)) return src.fail("the tempo is 1-1000 beats a minute");
      // Beats a minute become whole microseconds a quarter: 120 gives 500000.
      track->tempo(tick, 60000000 / a);
    } else if (word == "marker") {
      std::string text;
      if (!(in >> text)) return src.fail("a marker needs its text");
      track->marker(tick, text);
      seq->markers.push_back(text);
    } else if (word == "program" || word == "control" || word == "note") {
      if (!kxReadSourceNumber(in, 0, 15, &channel)) return src.fail("the channel is 0-15");
      if (!kxReadSourceNumber(in, 0, 127, &a)) return src.fail("the number is 0-127");
      if (word == "program") {
        track->program(tick, u8(channel), u8(a));
      } else if (word == "control") {
        if (!kxReadSourceNumber(in, 0, 127, &b)) return src.fail("the value is 0-127");
        track->control(tick, u8(channel), u8(a), u8(b));
      } else {
        if (!kxReadSourceNumber(in, 1, 127, &b)) return src.fail("the velocity is 1-127");
        // The tick is at most 0x0FFFFFFF, so the subtraction cannot wrap, and it keeps the note's
        // end within that limit too.
        if (!kxReadSourceNumber(in, 1, 0x0FFFFFFF - tick, &length)) return src.fail("a note lasts at least a tick");
        track->note(tick, length, u8(channel), u8(a), u8(b));
        ++seq->notes;
      }
    }
    // One check serves the five events: "note 0 0 60 100 480" passes, a further word fails.
    if (in >> word) return src.fail("more words than the line takes");
  }
  return true;
}

bool writeSampleSequences(KxBundle& bundle) {
  std::vector<KxSequenceSample> samples;
  if (!bundle.parseSource("sequences.txt", [&](const std::string& text, std::string* error) {
        return kxParseSequenceList(text, &samples, error);
      }))
    return false;
  return bundle.writeEach(&rSoundSequence::DTI, samples);
}
