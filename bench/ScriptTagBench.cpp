// A 4 KiB script label with 100 command tags analysed through the game's tag
// hook (each tag becomes a command record, freed with the chain), against
// the same text without its tags through the plain analyzer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUIFont.h"
#include "game/framework/sAppGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

// Printable ASCII, every glyph on page 0.
class BenchFont : public rGUIFont {
 public:
  BenchFont() {
    std::vector<GLYPH> glyphs;
    // Codes 32 to 126 give 95 glyphs with equal metrics; the space alone is marked blank.
    for (u32 c = 32; c < 127; ++c) {
      GLYPH g{};
      g.mCode = c;
      g.mWidth = 10;
      g.mHeight = 18;
      g.mAdvanceX = 11;
      g.mAdvanceY = 24;
      g.mOffsetX = 1;
      g.mOffsetY = 3;
      g.mBlank = c == ' ';
      glyphs.push_back(g);
    }
    setGlyphs(glyphs.data(), u32(glyphs.size()));
    setFontSize(24);
    setMaxAscent(19.0f);
    setMaxDescent(5.0f);
    setColumnWidth(24.0f);
  }
  nDraw::Texture* getTexture(u32 page) const override {
    // Page 0 answers with the font's own address recast as a texture. It is only a non-null token,
    // so nothing may read through it.
    return page == 0 ? reinterpret_cast<nDraw::Texture*>(const_cast<BenchFont*>(this)) : nullptr;
  }
};

BenchFont& font() {
  static BenchFont f;
  return f;
}
// Ignores both arguments, so every font request resolves to the one bench font.
rGUIFont* lookup(KxObject*, u32) { return &font(); }

// Returns a value so that it can initialise Setup's first member and thereby run before the
// members after it.
bool memory() {
  nativeInit();
  createMemoryRoot();
  initMemory();
  return true;
}

constexpr u32 kTags = 100;
constexpr size_t kLabelBytes = 4096;

// Dialogue with a command tag between stretches of text, padded to 4 KiB;
// `plain` gets the same text without the tags.
void makeLabel(std::string* tagged, std::string* plain) {
  const std::string line = "The witness saw the defendant at the gate. ";
  std::vector<std::string> tags;
  // Ten of the 100 tags, those with i ending in 3, carry a word among their arguments: i = 3 gives
  // <P033 1 2 face3 4>, while i = 4 gives <P104 4 -3 7>.
  for (u32 i = 0; i < kTags; ++i)
    tags.push_back(i % 10 == 3 ? "<P033 1 2 face" + std::to_string(i) + " 4>"
                               : "<P" + std::to_string(100 + i % 700) + " " + std::to_string(i) + " -3 7>");
  // The tags take their bytes out of the 4096, so the tagged label comes out at exactly that size:
  // 1440 bytes of tags leave 2656 bytes of text.
  size_t tagBytes = 0;
  for (const std::string& t : tags) tagBytes += t.size();
  const size_t textBytes = kLabelBytes - tagBytes;
  std::string text;
  while (text.size() < textBytes) text += line;
  // The loop adds whole 43-byte lines and overshoots to 2666 bytes; the cut brings the text back
  // to 2656.
  text.resize(textBytes);
  // Integer division gives 26 bytes before each tag, 2600 in all; the 56 left over follow the last
  // tag, so no text is lost against the plain version.
  const size_t stretch = textBytes / kTags;
  tagged->clear();
  for (u32 i = 0; i < kTags; ++i) {
    *tagged += text.substr(i * stretch, stretch) + tags[i];
  }
  *tagged += text.substr(kTags * stretch);
  *plain = text;
}

// ready must stay the first member, since memory() has to run before gui and player are
// constructed. owner keeps the address of settings, so the object must not move; the static in
// setup() holds it in place.
struct Setup {
  bool ready = memory();
  sAppGUI gui;
  uScriptPlayer player;
  nGUI::MessageSettings settings;
  cGUIMessageAnalyzer::Owner owner;
  std::string tagged, plain;
  Setup() {
    settings.size[0] = 480.0f;
    settings.size[1] = 320.0f;
    settings.fontSize[0] = settings.fontSize[1] = 24;
    settings.setAutoWrap(2);
    owner.settings = &settings;
    owner.typed = true;
    owner.fontLookup = &lookup;
    makeLabel(&tagged, &plain);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The unit decides whether tags reach a player's hook, and records is the number of user elements
// the chain must then hold: 100 for the tagged label, 0 for the plain text.
void run(benchmark::State& state, const std::string& text, KxObject* unit, u32 records) {
  Setup& s = setup();
  s.owner.unit = unit;
  for (auto _ : state) {
    cGUIMessageAnalyzer a(s.owner, cGUIMessageAnalyzer::OWNER_OBJECT, -1);
    nGUI::MessageElement* chain = a.analyze(text.c_str(), u32(text.size()));
    benchmark::DoNotOptimize(chain);
    // Counting and freeing the chain are timed in both benchmarks, so each figure covers an
    // element's whole life and not the analysis alone.
    u32 users = 0;
    for (const nGUI::MessageElement* e = chain; e; e = e->next) users += e->getKind() == nGUI::ELEMENT_USER;
    if (!chain || users != records) state.SkipWithError("the text was not analysed whole");
    s.gui.freeElements(&chain);  // the records go back with their elements
  }
  state.SetBytesProcessed(s64(state.iterations()) * s64(text.size()));
  // The two inputs differ in length, 4096 against 2656 bytes, so the time per iteration has to be
  // read beside this counter.
  state.counters["bytes"] = f64(text.size());
}

void BM_ScriptLabelThroughTheHook(benchmark::State& state) { run(state, setup().tagged, &setup().player, kTags); }
BENCHMARK(BM_ScriptLabelThroughTheHook);

void BM_SameTextWithoutTags(benchmark::State& state) { run(state, setup().plain, nullptr, 0); }
BENCHMARK(BM_SameTextWithoutTags);

}  // namespace

BENCHMARK_MAIN();
