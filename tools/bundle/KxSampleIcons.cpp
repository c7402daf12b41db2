#include "tools/bundle/KxSampleIcons.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/gui/rGUIIconInfo.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseIconList(const std::string& text, KxGiiBuilder* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  KxGiiBuilder b;
  for (u32 number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string name, word, extra;
    if (!(in >> name)) continue;
    auto fail = [&](const char* why) { return kxSourceLineError(error, number, why); };
    if (!(in >> word)) return fail("an icon is a name and a code");
    const bool hex = word.size() > 2 && (word[0] == 'U' || word[0] == 'u') && word[1] == '+';
    char* end = nullptr;
    const char* digits = hex ? word.c_str() + 2 : word.c_str();
    const unsigned long code = std::strtoul(digits, &end, hex ? 16 : 10);
    if (end == digits || *end != '\0' || word[0] == '-' || code > 0x10ffff)
      return fail("the code is U+XXXX or a number up to 0x10FFFF");
    if (in >> extra) return fail("more fields than an icon has");
    b.add(name, u32(code));
  }
  *out = std::move(b);
  return true;
}

bool writeSampleIcons(KxBundle& bundle) {
  KxGiiBuilder icons;
  if (!bundle.parseSource("gui/icons.txt", [&](const std::string& text, std::string* error) {
        return kxParseIconList(text, &icons, error);
      }))
    return false;
  const std::string bytes = icons.build();
  if (bytes.empty()) {
    std::fprintf(stderr, "kx_bundle: the icon table could not be made\n");
    return false;
  }
  return bundle.writeResource(&rGUIIconInfo::DTI, kxSampleIconPath, bytes);
}
