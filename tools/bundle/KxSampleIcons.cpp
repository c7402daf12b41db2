/*
 * Reads the icon list into a KxGiiBuilder and writes the table built from it as the bundle's icon
 * resource. The parser fills a local builder and moves it out only when the whole list is good, so
 * a failed parse leaves the caller's builder as it was.
 */
#include "tools/bundle/KxSampleIcons.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/gui/rGUIIconInfo.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseIconList(const std::string& text, KxGiiBuilder* out, std::string* error) {
  KxGiiBuilder b;
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::istringstream& in = src.in();
    const std::string& name = src.word();
    std::string word, extra;
    if (!(in >> word)) return src.fail("an icon is a name and a code");
    const bool hex = word.size() > 2 && (word[0] == 'U' || word[0] == 'u') && word[1] == '+';
    char* end = nullptr;
    const char* digits = hex ? word.c_str() + 2 : word.c_str();
    const unsigned long code = std::strtoul(digits, &end, hex ? 16 : 10);
    // strtoul accepts a minus sign and wraps the value, hence the test for '-'. "U+41" and "65"
    // give the same code, while a bare "U+" is read as decimal and fails for want of digits.
    if (end == digits || *end != '\0' || word[0] == '-' || code > 0x10ffff)
      return src.fail("the code is U+XXXX or a number up to 0x10FFFF");
    if (in >> extra) return src.fail("more fields than an icon has");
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
