/*
 * Reads the spirit sense source and writes one timing resource for each "file" line in it. The
 * parser gathers sense and timing lines under the file line before them, kxSenseTimingFile copies
 * such a sample into the engine's own class and lets that class save itself, and
 * writeSampleSenseTimings joins the two. The whole source is parsed before the first file is
 * written, so a bad line leaves none written.
 */
#include "tools/bundle/KxSenseTimingSample.h"

#include <cstdio>
#include <memory>

#include "engine/core/KxStream.h"
#include "game/special/rSpiritSenseTiming.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseSenseTimingList(const std::string& text, std::vector<KxSenseTimingSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    const std::string word = src.word();
    std::istringstream& in = src.in();
    std::string extra;
    if (word == "file") {
      KxSenseTimingSample s;
      if (!(in >> s.path) || (in >> extra)) return src.fail("a file line is \"file <path>\"");
      out->push_back(s);
      continue;
    }
    // Also guards back() below, which needs at least one sample.
    if (out->empty()) return src.fail("a file line comes first");
    // Taken again for every line, because push_back may move the samples.
    KxSenseTimingSample& s = out->back();
    if (word == "sense") {
      KxSenseTimingSample::Sense sense;
      if (!kxReadSourceNumber(in, 0, rSpiritSenseTiming::SENSE_INFO_NUM - 1, &sense.slot))
        return src.fail("the slot is 0-15");
      std::string name;
      while (in >> name) sense.names.push_back(name);
      if (sense.names.empty() || sense.names.size() > cSpiritSenseInfo::NAME_NUM)
        return src.fail("a sense has one to four names");
      s.senses.push_back(sense);
    } else if (word == "timing") {
      KxSenseTimingSample::Timing t;
      if (!kxReadSourceSigned(in, &t.frame) || !kxReadSourceSigned(in, &t.senseNo) ||
          !kxReadSourceNumber(in, 0, 0xffffffffu, &t.action))
        return src.fail("a timing is a frame, a sense number and an action");
      // The rest of the line is the comment, its words joined by single spaces: a run of spaces
      // shrinks to one.
      std::string w;
      while (in >> w) t.comment += (t.comment.empty() ? "" : " ") + w;
      // Tested before the push, so the list can reach TIMING_NUM entries but not pass it.
      if (s.timings.size() >= rSpiritSenseTiming::TIMING_NUM) return src.fail("at most 64 timings");
      s.timings.push_back(t);
    } else {
      return src.fail("unknown line");
    }
  }
  return true;
}

std::string kxSenseTimingFile(const KxSenseTimingSample& sample) {
  auto r = std::make_unique<rSpiritSenseTiming>();
  // The parser already keeps slots and name counts in range; the modulo and the bound on n do so
  // for samples filled in by other code. With 16 slots, slot 17 would land in 1.
  for (const KxSenseTimingSample::Sense& s : sample.senses)
    for (size_t n = 0; n < s.names.size() && n < cSpiritSenseInfo::NAME_NUM; ++n)
      r->mSenseInfo[s.slot % rSpiritSenseTiming::SENSE_INFO_NUM].mSenseName[n] = s.names[n].c_str();
  // Timings fill the table from entry 0 in source order; entries past the last one stay as
  // constructed.
  for (size_t i = 0; i < sample.timings.size() && i < rSpiritSenseTiming::TIMING_NUM; ++i) {
    cSpiritSenseTiming& t = r->mSenseTiming[i];
    t.mTiming = sample.timings[i].frame;
    t.mSenseNo = sample.timings[i].senseNo;
    t.mAction = sample.timings[i].action;
    t.mComment = sample.timings[i].comment.c_str();
  }
  KxMemoryStream out;
  if (!r->save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool writeSampleSenseTimings(KxBundle& bundle) {
  std::vector<KxSenseTimingSample> samples;
  if (!bundle.parseSource("spirit.txt", [&](const std::string& text, std::string* error) {
        return kxParseSenseTimingList(text, &samples, error);
      }))
    return false;
  for (const KxSenseTimingSample& s : samples) {
    const std::string bytes = kxSenseTimingFile(s);
    // Empty bytes mean that the save failed, so nothing is written for that path and the remaining
    // samples are skipped.
    if (bytes.empty() || !bundle.writeResource(&rSpiritSenseTiming::DTI, s.path.c_str(), bytes)) {
      std::fprintf(stderr, "spirit.txt: the sense timings %s cannot be written\n", s.path.c_str());
      return false;
    }
  }
  return true;
}
