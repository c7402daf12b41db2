// Analysis and layout of a 400-character, two-page typed message with font,
// colour, size, ruby and wrap tags in a wrapping box, against a plain loop
// that decodes the same UTF-8 and sums the glyph advances.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/GUIBenchSupport.h"
#include "engine/gui/sGUI.h"

namespace {

kxbench::BenchFont& font() {
  static kxbench::BenchFont f{12, true};
  return f;
}

rGUIFont* lookup(KxObject*, u32) { return &font(); }

// 400 characters of text (tags not counted), a page break in the middle.
std::string message() {
  const std::string ascii = "The witness said she saw the defendant at the gate. ";
  const std::string kana = "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a";  // five kana
  std::string page;
  // 78 characters a round, two rounds and 44 more make a 200-character page.
  for (int i = 0; i < 2; ++i)
    page += "<COL ff8000ff>Objection!</COL> " + ascii + "<RUBY><RB>" + kana + "</RB><RT>" + kana +
            "</RT></RUBY><SIZE 20>" + kana + "</SIZE><WW>";
  page += ascii.substr(0, 44);
  return page + "<PAGE>\n" + page;
}

struct Setup {
  // The GUI system's pool comes from the engine's memory root.
  bool ready = (kxbench::startEngine(), true);
  sGUI gui;
  kxbench::BenchMessageOwner box{&lookup};
  std::string text = message();
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_AnalyzeAndLayout(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    cGUIMessageAnalyzer a(s.box.owner, cGUIMessageAnalyzer::OWNER_OBJECT, -1);
    nGUI::MessageElement* chain = a.analyze(s.text.c_str(), u32(s.text.size()));
    benchmark::DoNotOptimize(chain);
    if (!chain) state.SkipWithError(("no chain, status " + std::to_string(a.getStatus()) + " used " + std::to_string(s.gui.getUseTempMTagCount())).c_str());
    state.counters["chars"] = f64(cGUIMessageAnalyzer::countChars(chain, nullptr, true));
    s.gui.freeElements(&chain);
  }
}
BENCHMARK(BM_AnalyzeAndLayout);

// The reference: decode the same bytes (tags included) and sum advances.
void BM_DecodeAndSumAdvances(benchmark::State& state) {
  Setup& s = setup();
  const u8* p0 = reinterpret_cast<const u8*>(s.text.data());
  const size_t n = s.text.size();
  for (auto _ : state) {
    f32 sum = 0.0f;
    for (size_t i = 0; i < n;) {
      u32 c = p0[i];
      size_t len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
      if (len > 1) {
        c &= 0x7f >> len;
        for (size_t k = 1; k < len && i + k < n; ++k) c = (c << 6) | (p0[i + k] & 0x3f);
      }
      i += len;
      if (const rGUIFont::GLYPH* g = font().findGlyph(c)) sum += f32(g->mAdvanceX);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DecodeAndSumAdvances);

}  // namespace

BENCHMARK_MAIN();
