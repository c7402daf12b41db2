#pragma once
// The GUI system the GUI benchmarks draw through: a GL view, the main and
// render systems, the engine's shader package and a layout read from the
// builder's bytes.
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/iOSGLView.h"
#include "tools/shaders/ShaderPackage.h"

namespace kxbench {

struct GUIBenchSetup {
  iOSGLView view;
  sMain* main = nullptr;
  sRender* render = nullptr;
  rShader package;
  sShader* shader = nullptr;
  sGUI* gui = nullptr;
  rGUI layout;
  std::vector<cDraw::Tag> tags;
  std::string error;
  bool ok = false;

  // The systems up and the layout that makeLayout() builds loaded into
  // layout; false with error set where a step fails.
  template <class MakeLayout>
  bool start(MakeLayout makeLayout) {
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

}  // namespace kxbench
