/*
 * Makes the bundle's GUI style file out of a text list. writeSampleStyles passes kxParseStyleList
 * to parseSource to fill a KxStyleSample line by line; build() then hands each style to a
 * KxGstBuilder, and the bytes are written under the path the list itself named.
 */
#include "tools/bundle/KxStyleSample.h"

#include <sstream>

#include "engine/gui/rGUIStyle.h"
#include "tools/builders/KxGstBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

std::string KxStyleSample::build() const {
  KxGstBuilder b;
  for (const Style& s : styles) b.add(s.id, s.name, KxColor(s.colour[0], s.colour[1], s.colour[2], s.colour[3]));
  return b.build();
}

bool kxParseStyleList(const std::string& text, KxStyleSample* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    std::string extra;
    if (word == "file") {
      if (!out->path.empty()) return src.fail("a second \"file\" line");
      if (!(in >> out->path) || (in >> extra)) return src.fail("the file line is \"file <path>\"");
      continue;
    }
    if (out->path.empty()) return src.fail("a style before the \"file\" line");
    // next() has already taken the id as the first word, so the stream goes back to the start to
    // read it as a number. seekg also clears the end-of-file flag that a one-word line sets; such
    // a line then fails for its missing name.
    in.seekg(0);
    KxStyleSample::Style s;
    if (!kxReadSourceNumber(in, 1, rGUIStyle::ID_LIMIT - 1, &s.id)) return src.fail("the id is 1-16777214");
    if (!(in >> s.name)) return src.fail("a style has a name");
    for (u8& c : s.colour) {
      u32 v = 0;
      if (!kxReadSourceNumber(in, 0, 255, &v)) return src.fail("the colour is four channels of 0-255");
      c = u8(v);
    }
    if (in >> extra) return src.fail("more fields than a style has");
    out->styles.push_back(std::move(s));
  }
  if (out->path.empty()) return kxSourceError(error, "no \"file\" line");
  return true;
}

bool writeSampleStyles(KxBundle& bundle) {
  KxStyleSample sample;
  if (!bundle.parseSource("styles.txt", [&](const std::string& text, std::string* error) {
        return kxParseStyleList(text, &sample, error);
      }))
    return false;
  return bundle.writeResource(&rGUIStyle::DTI, sample.path.c_str(), sample.build());
}
