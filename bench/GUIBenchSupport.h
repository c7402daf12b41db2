#pragma once
// The systems the drawing benchmarks start; the GUI system the GUI
// benchmarks draw through, with a layout read from the builder's bytes; and
// the font and message settings the text benchmarks analyse with.
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/iOSGLView.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxbench {

// The systems every drawing benchmark starts: a GL view, the main and render
// systems and the engine's shader package set up.
struct RenderBenchSetup {
  iOSGLView view;
  sMain* main = nullptr;
  sRender* render = nullptr;
  rShader package;
  sShader* shader = nullptr;
  std::string error;

  // False with error set where a step fails.
  bool startSystems() {
    startEngine();
    if (!view.create(480, 320)) {
      error = "no GL context";
      return false;
    }
    main = new sMain;
    render = new sRender;
    std::vector<u8> bytes;
    if (!kxtools::shaderPackageBytes(&bytes, &error) || !package.loadImage(bytes.data(), bytes.size())) return false;
    shader = new sShader;
    shader->setup(&package);
    return true;
  }
};

struct GUIBenchSetup : RenderBenchSetup {
  sGUI* gui = nullptr;
  rGUI layout;
  std::vector<cDraw::Tag> tags;
  bool ok = false;

  // The systems up and the layout that makeLayout() builds loaded into
  // layout; false with error set where a step fails.
  template <class MakeLayout>
  bool start(MakeLayout makeLayout) {
    if (!startSystems()) return false;
    gui = new sGUI;
    const std::string file = makeLayout().build();
    KxMemoryStream stream(const_cast<char*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    if (!layout.load(&stream)) {
      error = "layout refused";
      return false;
    }
    return true;
  }

  // The tree is built: what its building queued is drained and the tag
  // room made.
  void finish() {
    render->getRing().drain();
    tags.resize(1u << 16);
    ok = true;
  }
};

// The draw context's frame: fresh frame memory and the GUI arenas locked, as
// the render system's recording pass has them.
struct GUIBenchFrame {
  cDraw draw;
  explicit GUIBenchFrame(GUIBenchSetup& s) {
    s.render->beginFrame();
    draw.begin(s.tags.data(), u32(s.tags.size()));
    draw.setViewport(KxRect(0, 0, 480, 320));
  }
};

// A font of fixed glyph boxes, every glyph on page 0: printable ASCII
// advancing 11 and, with kana, the hiragana block advancing 22.
class BenchFont : public rGUIFont {
 public:
  BenchFont(u32 glyphWidth, bool kana) {
    std::vector<GLYPH> glyphs;
    auto add = [&](u32 c) {
      GLYPH g{};
      g.mCode = c;
      g.mWidth = glyphWidth;
      g.mHeight = 18;
      g.mAdvanceX = c < 128 ? 11 : 22;
      g.mAdvanceY = 24;
      g.mOffsetX = 1;
      g.mOffsetY = 3;
      g.mBlank = c == ' ';
      glyphs.push_back(g);
    };
    for (u32 c = 32; c < 127; ++c) add(c);
    if (kana)
      for (u32 c = 0x3041; c < 0x3097; ++c) add(c);
    setGlyphs(glyphs.data(), u32(glyphs.size()));
    setFontSize(24);
    setMaxAscent(19.0f);
    setMaxDescent(5.0f);
    setColumnWidth(24.0f);
  }
  nDraw::Texture* getTexture(u32 page) const override {
    return page == 0 ? reinterpret_cast<nDraw::Texture*>(const_cast<BenchFont*>(this)) : nullptr;
  }
};

// A typed message in a 480 x 320 box of 24-point text that wraps, and the
// analyzer owner that reads it with the font lookup given.
struct BenchMessageOwner {
  nGUI::MessageSettings settings;
  cGUIMessageAnalyzer::Owner owner;
  explicit BenchMessageOwner(rGUIFont* (*fontLookup)(KxObject*, u32)) {
    settings.size[0] = 480.0f;
    settings.size[1] = 320.0f;
    settings.fontSize[0] = settings.fontSize[1] = 24;
    settings.setAutoWrap(2);
    owner.settings = &settings;
    owner.typed = true;
    owner.fontLookup = fontLookup;
  }
  BenchMessageOwner(const BenchMessageOwner&) = delete;
  BenchMessageOwner& operator=(const BenchMessageOwner&) = delete;
};

}  // namespace kxbench
