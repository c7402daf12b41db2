/*
 * Turns a text list into sound resources: synthesised tones, curve and directional sets, banks,
 * request tables and presets. The parser keeps a pointer to the set opened last, and each
 * following line adds to it. Most references must name something listed above them, so sources
 * come before banks and banks before requests; curve indices alone may point forward. Writing
 * starts once the whole list has parsed, and stream tables get their sources' sizes and formats
 * only then.
 */
#include "tools/bundle/KxSoundSample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

constexpr u32 kRateMin = 8000, kRateMax = 96000;
// 4194304 frames; the parser's messages spell out this limit and the two rates, so they change
// together.
constexpr u32 kFramesMax = 1u << 22;

// "-" or a number up to max.
bool readIndex(std::istream& in, u32 max, std::optional<u32>* out) {
  const auto at = in.tellg();
  std::string word;
  if (!(in >> word)) return false;
  if (word == "-") {
    out->reset();
    return true;
  }
  in.seekg(at);
  u32 v = 0;
  if (!kxReadSourceNumber(in, 0, max, &v)) return false;
  *out = v;
  return true;
}

// The rest of the line as rising <x>:<value> points inside 0..1.
bool readPoints(std::istream& in, std::vector<kxtest::ScsrPoint>* out) {
  std::string word;
  while (in >> word) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos) return false;
    std::istringstream x(word.substr(0, colon)), v(word.substr(colon + 1));
    kxtest::ScsrPoint p;
    if (!kxReadSourceFloat(x, &p.x) || !kxReadSourceFloat(v, &p.value) || p.x < 0.0f || p.x > 1.0f) return false;
    if (!out->empty() && !(p.x > out->back().x)) return false;
    out->push_back(p);
  }
  return true;
}

}  // namespace

namespace {

// One period of the wave at phase 0..1.
f64 waveAt(KxSourceSample::Wave wave, f64 phase, u32* noise) {
  switch (wave) {
    case KxSourceSample::SQUARE: return phase < 0.5 ? 0.6 : -0.6;  // as loud as the sine to the ear
    case KxSourceSample::SAW: return 2.0 * phase - 1.0;
    case KxSourceSample::NOISE:
      *noise = *noise * 1664525u + 1013904223u;
      return f64(*noise >> 8) / f64(1u << 23) - 1.0;
    case KxSourceSample::SINE: break;
  }
  return std::sin(6.283185307179586 * phase);
}

// Each note ramps in and out over a few milliseconds so that notes do not click.
f64 noteEnvelope(u32 at, u32 length) {
  const u32 ramp = std::max(1u, std::min(256u, length / 4));
  if (at < ramp) return f64(at) / ramp;
  if (length - at < ramp) return f64(length - at) / ramp;
  return 1.0;
}

}  // namespace

// Synthesises the samples, then has the builder encode them. An empty result means that the AAC
// encoding failed, which the caller must check before writing.
std::vector<u8> KxSourceSample::build() const {
  kxtest::CafBuilder b;
  b.format = aac ? kxtest::CafBuilder::AAC : kxtest::CafBuilder::IMA4;
  b.channels = channels;
  b.sampleRate = f64(rate);
  b.samples.resize(u64(frames) * channels);
  std::vector<Note> sequence = notes;
  // Without notes, hz and its chord become a single note that lasts all the frames, so one loop
  // serves both cases. With notes, the chord is not played.
  if (sequence.empty()) {
    Note tone{{hz}, frames};
    tone.hz.insert(tone.hz.end(), chord.begin(), chord.end());
    sequence.push_back(tone);
  }
  std::vector<f64> phases;
  u32 noise = 1;
  u32 i = 0;
  for (const Note& note : sequence) {
    phases.assign(note.hz.size(), 0.0);
    // Dividing by the root of the tone count keeps chords about as loud as single tones: one tone
    // gets 10000, four get 5000 each. A rest has no tones, hence the guard against dividing by
    // zero.
    const f64 level = note.hz.empty() ? 0.0 : 10000.0 / std::sqrt(f64(note.hz.size()));
    for (u32 at = 0; at < note.frames && i < frames; ++at, ++i) {
      const f64 t = f64(i) / frames;
      // The glide runs over the whole source, not over each note, as a factor on every tone. From
      // 440 to 880 it is 1.5 halfway, which gives 660. The parser keeps hz at 1 or more, so the
      // division holds.
      const f64 glide = sweepTo ? 1.0 + (f64(sweepTo) / hz - 1.0) * t : 1.0;
      f64 v = 0.0;
      for (size_t k = 0; k < note.hz.size(); ++k) {
        v += waveAt(wave, phases[k], &noise);
        // The phase is summed frame by frame rather than worked out from the time, so a gliding
        // pitch moves on without jumps in the wave. fmod brings it back into the range waveAt
        // needs.
        phases[k] = std::fmod(phases[k] + note.hz[k] * glide / rate, 1.0);
      }
      // The note envelope applies only to listed notes; a plain tone starts and ends at full level
      // unless decay is set, and decay falls across the whole source.
      v *= level * (notes.empty() ? 1.0 : noteEnvelope(at, note.frames)) * (decay ? 1.0 - t : 1.0);
      // Every channel gets the same value, interleaved: in stereo, frame 3 fills samples 6 and 7.
      for (u32 c = 0; c < channels; ++c) b.samples[u64(i) * channels + c] = s16(std::lround(v));
    }
  }
  b.loopStart = loopStart;
  b.loopEnd = loopEnd;
  b.markers = markers;
  if (aac) b.aacBitRate = 64000 * channels;
  std::vector<u8> file = b.build();
  // Whether the encoding worked is known only after build(), so this test has to follow it.
  if (aac && !b.encoded()) file.clear();
  return file;
}

bool kxParseSoundList(const std::string& text, KxSoundSamples* out, std::string* error) {
  // At most one of these is set, and it points to the last element of its list. The lists may move
  // as they grow, so each pointer is taken again after the push that opens its set. A "source"
  // line leaves the open set open.
  KxCurveSample* curves = nullptr;
  KxCurveSample* directional = nullptr;
  KxBankSample* bank = nullptr;
  KxRequestSample* request = nullptr;
  KxStreamSample* stream = nullptr;
  KxEqSample* eq = nullptr;
  KxReverbSample* reverb = nullptr;
  // Curve indices may name curves defined further on; they are checked when the set ends.
  std::vector<std::pair<u32, u32>> pending;  // line, highest index named
  // Needs curves to be set. Errors carry the line number stored with the entry, not that of the
  // line at which the set ended.
  auto finishCurves = [&]() -> bool {
    for (const auto& [number, index] : pending)
      if (index >= curves->file.curves.size()) return kxSourceLineError(error, number, "no such curve in the set");
    pending.clear();
    return true;
  };
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "source") {
      KxSourceSample s;
      std::string kind;
      if (!(in >> kind) || (kind != "ima" && kind != "aac")) return src.fail("the kind is \"ima\" or \"aac\"");
      s.aac = kind == "aac";
      if (!(in >> s.path)) return src.fail("a source needs its path");
      if (!kxReadSourceNumber(in, kRateMin, kRateMax, &s.rate)) return src.fail("the rate is 8000-96000");
      if (!kxReadSourceNumber(in, 1, 2, &s.channels)) return src.fail("the channels are 1 or 2");
      if (!kxReadSourceNumber(in, 1, kFramesMax, &s.frames)) return src.fail("the frames are 1-4194304");
      // The limit depends on the rate just read: at 8000 the highest tone is 4000. hz is required
      // even when notes replace the tone, since a sweep is measured against it.
      if (!kxReadSourceNumber(in, 1, s.rate / 2, &s.hz)) return src.fail("the tone lies below half the rate");
      while (in >> word) {
        if (word == "loop") {
          u32 start = 0, end = 0;
          // Both ends may touch the edges, so 0 to the frame count loops the whole source. An
          // empty loop fails.
          if (!kxReadSourceNumber(in, 0, s.frames, &start) || !kxReadSourceNumber(in, 0, s.frames, &end) ||
              start >= end)
            return src.fail("a loop runs forward inside the frames");
          s.loopStart = start;
          s.loopEnd = end;
        } else if (word == "marker" && s.aac) {
          kxtest::CafMarker m;
          u32 id = 0;
          if (!kxReadSourceNumber(in, 0, 255, &id) || !kxReadSourceNumber(in, 0, s.frames, &m.position))
            return src.fail("a marker is an id of 0-255 and a frame");
          m.id = u8(id);
          s.markers.push_back(m);
        } else if (word == "wave") {
          std::string w;
          in >> w;
          if (w == "sine") s.wave = KxSourceSample::SINE;
          else if (w == "square") s.wave = KxSourceSample::SQUARE;
          else if (w == "saw") s.wave = KxSourceSample::SAW;
          else if (w == "noise") s.wave = KxSourceSample::NOISE;
          else return src.fail("a wave is sine, square, saw or noise");
        } else if (word == "chord" || word == "sweep") {
          u32 tone = 0;
          if (!kxReadSourceNumber(in, 1, s.rate / 2, &tone)) return src.fail("the tone lies below half the rate");
          if (word == "chord") s.chord.push_back(tone);
          else s.sweepTo = tone;
        } else if (word == "decay") {
          s.decay = true;
        } else if (word == "notes") {
          u64 total = 0;
          // This loop reads to the end of the line, so an option written after the notes is taken
          // for a note and fails.
          while (in >> word) {
            const size_t colon = word.find(':');
            KxSourceSample::Note note;
            // A word without a colon gives an empty length, which fails the number check below.
            std::istringstream length(colon == std::string::npos ? std::string() : word.substr(colon + 1));
            if (!kxReadSourceNumber(length, 1, s.frames, &note.frames))
              return src.fail("a note is <hz>[+<hz>]...:<frames>, and the notes end the line");
            std::istringstream tones(word.substr(0, colon));
            std::string one;
            // "440+660:12000" gives two tones for 12000 frames. A 0 is read but not stored, so
            // "0:4000" leaves the note without tones, which is a rest.
            while (std::getline(tones, one, '+')) {
              std::istringstream tone(one);
              u32 v = 0;
              if (!kxReadSourceNumber(tone, 0, s.rate / 2, &v)) return src.fail("the tone lies below half the rate");
              if (v) note.hz.push_back(v);
            }
            total += note.frames;
            s.notes.push_back(std::move(note));
          }
          // The sum must match exactly: 24000 frames take two notes of 12000. It is 64 bits wide
          // so that many long notes cannot wrap round to a match.
          if (s.notes.empty() || total != s.frames) return src.fail("the notes fill the frames");
        } else {
          return src.fail("after the tone come only \"loop\", \"wave\", \"chord\", \"sweep\", \"decay\", \"notes\" and, for aac, \"marker\"");
        }
      }
      out->sources.push_back(std::move(s));
      continue;
    }
    if (word == "curves" || word == "directional" || word == "bank" || word == "request" || word == "eq" ||
        word == "reverb" || word == "stream") {
      // Has to come before the pointers are cleared, because the check reads the set that is being
      // closed.
      if (curves && !finishCurves()) return false;
      curves = directional = nullptr;
      bank = nullptr;
      request = nullptr;
      stream = nullptr;
      eq = nullptr;
      reverb = nullptr;
      std::string path, extra;
      if (!(in >> path) || (in >> extra)) return src.fail("a set's line names its path only");
      if (word == "eq") {
        out->eqs.push_back(KxEqSample{path, {}});
        eq = &out->eqs.back();
      } else if (word == "reverb") {
        out->reverbs.push_back(KxReverbSample{path, {}});
        reverb = &out->reverbs.back();
      } else if (word == "stream") {
        out->streams.push_back(KxStreamSample{path, {}, {}});
        stream = &out->streams.back();
      } else if (word == "bank") {
        out->banks.push_back(KxBankSample{path, {}});
        bank = &out->banks.back();
      } else if (word == "request") {
        out->requests.push_back(KxRequestSample{path, {}});
        request = &out->requests.back();
      } else {
        // Both kinds share one sample type but go to separate lists, and only the matching pointer
        // is set, so a "shape" line inside a "curves" set is refused.
        const bool isCurves = word == "curves";
        KxCurveSample set;
        set.path = path;
        auto& list = isCurves ? out->curveSets : out->directionalSets;
        list.push_back(std::move(set));
        (isCurves ? curves : directional) = &list.back();
      }
      continue;
    }
    if (word == "curve" || word == "entry") {
      if (!curves) return src.fail("curves and entries follow a \"curves\" line");
      if (word == "curve") {
        kxtest::ScsrCurve c;
        if (!kxReadSourceFloat(in, &c.range) || !kxReadSourceFloat(in, &c.startValue) ||
            !kxReadSourceFloat(in, &c.endValue) || !readPoints(in, &c.points))
          return src.fail("a curve is its range, start and end values and rising x:value points in 0..1");
        curves->file.curves.push_back(std::move(c));
      } else {
        std::optional<u32> volume, send;
        if (!readIndex(in, 0x7FFF, &volume) || !readIndex(in, 0x7FFF, &send) || (in >> word))
          return src.fail("an entry is its volume and send curves, or \"-\"");
        kxtest::ScsrEntry e;
        e.volumeCurve = u16(volume.value_or(rSoundCurveSet::NO_CURVE));
        e.sendCurve = u16(send.value_or(rSoundCurveSet::NO_CURVE));
        curves->file.entries.push_back(e);
        pending.emplace_back(src.number(), std::max(volume.value_or(0), send.value_or(0)));
        if (!volume && !send) pending.pop_back();
      }
      continue;
    }
    if (word == "shape" || word == "id") {
      if (!directional) return src.fail("shapes and ids follow a \"directional\" line");
      if (word == "shape") {
        kxtest::SdsrShape s;
        if (!kxReadSourceFloat(in, &s.value0) || !kxReadSourceFloat(in, &s.valueOpposite) || !readPoints(in, &s.points))
          return src.fail("a shape is its values at 0 and opposite and rising x:value points in 0..1");
        directional->file.shapes.push_back(std::move(s));
      } else {
        kxtest::SdsrEntry e;
        std::optional<u32> shape;
        if (!kxReadSourceNumber(in, 0, 0xFFFE, &e.id) || !readIndex(in, 0xFFFF, &shape) || (in >> word))
          return src.fail("an id is its number and its shape, or \"-\"");
        // Unlike curves, shapes must come before the ids that use them, so the index is checked at
        // once.
        if (shape && *shape >= directional->file.shapes.size()) return src.fail("no such shape above this line");
        e.shape = shape ? s32(*shape) : -1;
        directional->file.directionalEntries.push_back(e);
      }
      continue;
    }
    if (word == "bankentry" || word == "region") {
      if (!bank) return src.fail("entries and regions follow a \"bank\" line");
      if (word == "bankentry") {
        kxtest::SbkrEntry e;
        u32 id = 0;
        if (!kxReadSourceNumber(in, 0, 0xFFFF, &id))
          return src.fail("an entry is its id of 0-65535 and maybe \"norepeat\"");
        e.id = u16(id);
        if (in >> word) {
          if (word != "norepeat" || (in >> word))
            return src.fail("an entry is its id of 0-65535 and maybe \"norepeat\"");
          e.noRepeat = true;
        }
        bank->file.entries.push_back(std::move(e));
        continue;
      }
      // A region has no id of its entry; it joins the last one listed in the open bank.
      if (bank->file.entries.empty()) return src.fail("a region follows its entry");
      kxtest::SbkrRegion r;
      u32 weight = 0;
      if (!(in >> r.path) || !kxReadSourceNumber(in, 0, 255, &weight))
        return src.fail("a region is a source, its weight of 0-255 and maybe \"keys\" and a range");
      // The class id below depends on whether the source is aac or ima, so the source must be
      // known by now.
      const auto source = std::find_if(out->sources.begin(), out->sources.end(),
                                       [&](const KxSourceSample& s) { return s.path == r.path; });
      if (source == out->sources.end()) return src.fail("no such source above this line");
      r.classId = source->aac ? rSoundSourceAAC::DTI.getId() : rSoundSourceIMA::DTI.getId();
      r.weight = u8(weight);
      if (in >> word) {
        u32 low = 0, high = 0;
        // The low key is the lower bound for the high one: "keys 60 72" and "keys 60 60" pass,
        // "keys 72 60" fails.
        if (word != "keys" || !kxReadSourceNumber(in, 0, 127, &low) || !kxReadSourceNumber(in, low, 127, &high) ||
            (in >> word))
          return src.fail("a region is a source, its weight of 0-255 and maybe \"keys\" and a range");
        r.keyLow = u8(low);
        r.keyHigh = u8(high);
      }
      bank->file.entries.back().regions.push_back(std::move(r));
      continue;
    }
    if (word == "bankpath" || word == "play") {
      if (!request) return src.fail("bank paths and requests follow a \"request\" line");
      auto& paths = request->file.bankPaths;
      if (word == "bankpath") {
        std::string path;
        if (!(in >> path) || (in >> word)) return src.fail("a bank path names a bank only");
        if (std::none_of(out->banks.begin(), out->banks.end(), [&](const KxBankSample& b) { return b.path == path; }))
          return src.fail("no such bank above this line");
        // The position in this list is the bank index that "play" lines use, so the order of the
        // lines matters.
        paths.push_back(path);
        continue;
      }
      kxtest::SrqrEntry e;
      u32 number = 0, index = 0, id = 0;
      if (!kxReadSourceNumber(in, 0, 0xFFFE, &number) || !kxReadSourceNumber(in, 0, 0xFFFF, &index) ||
          !kxReadSourceNumber(in, 0, 0xFFFF, &id))
        return src.fail("a request is its number, a bank index and an entry id, and maybe \"key\" and a key");
      if (index >= paths.size()) return src.fail("no such bank path above this line");
      // The result is used without a test against end(): a path enters the list only if its bank
      // exists, and banks are never removed. That bank is also complete, because the "request"
      // line closed it.
      const auto b = std::find_if(out->banks.begin(), out->banks.end(),
                                  [&](const KxBankSample& s) { return s.path == paths[index]; });
      if (std::none_of(b->file.entries.begin(), b->file.entries.end(),
                       [&](const kxtest::SbkrEntry& be) { return be.id == id; }))
        return src.fail("no such entry in that bank");
      e.requestNumber = u16(number);
      e.bankIndex = s32(index);
      e.bankEntryId = u16(id);
      if (in >> word) {
        u32 key = 0;
        if (word != "key" || !kxReadSourceNumber(in, 0, 255, &key) || (in >> word))
          return src.fail("a request is its number, a bank index and an entry id, and maybe \"key\" and a key");
        e.key = u8(key);
      }
      request->file.entries.push_back(std::move(e));
      continue;
    }
    if (word == "streamsource" || word == "streamplay") {
      if (!stream) return src.fail("stream sources and requests follow a \"stream\" line");
      if (word == "streamsource") {
        std::string path, kind;
        if (!(in >> path >> kind) || (kind != "resident" && kind != "streamed") || (in >> word))
          return src.fail("a stream source is a source and \"resident\" or \"streamed\"");
        if (std::none_of(out->sources.begin(), out->sources.end(),
                         [&](const KxSourceSample& src) { return src.aac && src.path == path; }))
          return src.fail("no such aac source above this line");
        // From here to the end of the block src is the table row and hides the line reader, so
        // src.fail must be called above this point.
        kxtest::StqrSource src;
        src.path = path;
        stream->file.sources.push_back(src);
        // Grows in step with file.sources, so that one index finds both the source and its kind
        // for a "streamplay" line.
        stream->kinds.push_back(kind == "resident" ? rSoundStreamRequest::KIND_RESIDENT
                                                   : rSoundStreamRequest::KIND_STREAMED);
        continue;
      }
      const char* form = "a stream request is its number and a source index, and maybe an action and a fade";
      u32 number = 0, index = 0;
      if (!kxReadSourceNumber(in, 0, 0xFFFE, &number) || !kxReadSourceNumber(in, 0, 0xFFFF, &index))
        return src.fail(form);
      if (index >= stream->file.sources.size()) return src.fail("no such stream source above this line");
      kxtest::StqrEntry e;
      e.requestNumber = u16(number);
      e.sourceIndex = index;
      e.sourceKind = stream->kinds[index];
      while (in >> word) {
        u32 v = 0;
        // An action outside 1, 5 and 10 makes this test false and falls through to the error, as
        // an unknown word does.
        if (word == "action" && kxReadSourceNumber(in, 1, 10, &v) && (v == 1 || v == 5 || v == 10))
          e.action = v;
        else if (word == "fade" && kxReadSourceNumber(in, 0, 600000, &v))
          e.fadeTime = v;
        else
          return src.fail(form);
      }
      stream->file.entries.push_back(std::move(e));
      continue;
    }
    if (word == "eqpreset") {
      if (!eq) return src.fail("equaliser presets follow an \"eq\" line");
      kxtest::EqurPreset p;
      u32 id = 0, enable = 0;
      // The id stops at 0x7FFFFFFF because it is stored signed.
      if (!kxReadSourceNumber(in, 0, 0x7FFFFFFF, &id) || !kxReadSourceNumber(in, 0, 3, &p.category) ||
          !kxReadSourceNumber(in, 0, 1, &enable) || !kxReadSourceNumber(in, 0, 255, &p.type) ||
          !kxReadSourceNumber(in, 1, 96000, &p.freq) || !kxReadSourceFloat(in, &p.gain) ||
          !kxReadSourceFloat(in, &p.q) || (in >> word))
        return src.fail("an equaliser preset is its id, category 0-3, enable 0 or 1, type, frequency, gain and q");
      p.id = s32(id);
      p.enable = enable;
      eq->file.presets.push_back(p);
      continue;
    }
    if (word == "reverbpreset") {
      if (!reverb) return src.fail("reverb presets follow a \"reverb\" line");
      kxtest::RevrPreset p;
      bool good = kxReadSourceNumber(in, 0, 0xFFFFFFFE, &p.id) && kxReadSourceFloat(in, &p.outputLevel);
      // Once a read fails, good stays false and the remaining values are not read, so one test
      // after the loop covers the line.
      for (f32& v : p.values) good = good && kxReadSourceFloat(in, &v);
      if (!good || (in >> word)) return src.fail("a reverb preset is its id, output level and seven values");
      reverb->file.presets.push_back(p);
      continue;
    }
    return src.fail(
        "a line starts with source, curves, curve, entry, directional, shape, id, bank, bankentry, region, "
        "request, bankpath, play, stream, streamsource, streamplay, eq, eqpreset, reverb or reverbpreset");
  }
  // The last set has no following header line to close it, so its curve indices are checked here.
  return !curves || finishCurves();
}

// Stops at the first failure and returns false; resources written before it are not taken back.
bool writeSampleSounds(KxBundle& bundle) {
  KxSoundSamples samples;
  if (!bundle.parseSource("sounds.txt", [&](const std::string& text, std::string* error) {
        return kxParseSoundList(text, &samples, error);
      }))
    return false;
  for (const KxSourceSample& s : samples.sources) {
    const std::vector<u8> file = s.build();
    if (file.empty()) {
      std::fprintf(stderr, "kx_bundle: the source %s could not be encoded\n", s.path.c_str());
      return false;
    }
    const KxDTI* type = s.aac ? &rSoundSourceAAC::DTI : &rSoundSourceIMA::DTI;
    if (!bundle.writeResource(type, s.path.c_str(), file.data(), file.size())) return false;
  }
  for (KxCurveSample& c : samples.curveSets) {
    // Curves and directional sets share a builder, so each loop has to call the build method of
    // its own kind.
    const std::vector<u8> file = c.file.buildCurves();
    if (!bundle.writeResource(&rSoundCurveSet::DTI, c.path.c_str(), file.data(), file.size())) return false;
  }
  for (KxCurveSample& d : samples.directionalSets) {
    const std::vector<u8> file = d.file.buildDirectional();
    if (!bundle.writeResource(&rSoundDirectionalSet::DTI, d.path.c_str(), file.data(), file.size())) return false;
  }
  if (!bundle.writeEach(&rSoundBank::DTI, samples.banks) || !bundle.writeEach(&rSoundRequest::DTI, samples.requests))
    return false;
  for (KxStreamSample& t : samples.streams) {
    // Each source's format as the table copies it.
    for (kxtest::StqrSource& src : t.file.sources) {
      // Found without a check, as the parser accepts a stream source only if its path is listed.
      const auto s = std::find_if(samples.sources.begin(), samples.sources.end(),
                                  [&](const KxSourceSample& x) { return x.path == src.path; });
      // The size is known only by building the source again, so each row costs one more synthesis
      // and encoding.
      src.fileSize = u32(s->build().size());
      src.samples = s->frames;
      src.channels = s->channels;
      src.sampleRate = s->rate;
      // A source without a loop gets 0 for both ends.
      src.loopStart = s->loopStart.value_or(0);
      src.loopEnd = s->loopEnd.value_or(0);
      src.classId = rSoundSourceAAC::DTI.getId();
      src.format = rSoundSource::FORMAT_AAC;
    }
    const std::vector<u8> file = t.file.build();
    if (!bundle.writeResource(&rSoundStreamRequest::DTI, t.path.c_str(), file.data(), file.size())) return false;
  }
  return bundle.writeEach(&rSoundEQ::DTI, samples.eqs) && bundle.writeEach(&rSoundReverb::DTI, samples.reverbs);
}
