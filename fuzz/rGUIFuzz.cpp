// Any bytes given to the layout reader load or fail cleanly, and a loaded
// layout is used as a game uses it: a GUI unit takes it, plays its flow
// commands and its animations' sequences for some frames, fits it to the
// viewport (the matrix walk), records a draw through the GUI draw back end
// and answers hit tests. Nothing crashes, overreads, hangs or leaks, and no
// reference of the layout outlives it in the resource manager.
//
// The draw records into a render system on Mesa's headless context when
// there is one; without it the draw walk runs and its commands are dropped.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/iOSGLView.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using H = nGUI::LayoutHeader;

char gRoot[] = "/tmp/kxguifuzzXXXXXX";
void removeRoot() { rmdir(gRoot); }

// The systems a layout's set-up and its unit reach, made once: an empty
// resource root (referenced files are not found), the main and GUI systems,
// and, where a GL context can be made, the render system with the engine's
// shader package.
struct Systems {
  iOSGLView view;
  rShader package;
  sResource* manager = nullptr;
  sMain* main = nullptr;
  sRender* render = nullptr;
  sShader* shader = nullptr;
  sGUI* gui = nullptr;
  std::vector<cDraw::Tag> tags = std::vector<cDraw::Tag>(1u << 14);

  Systems() {
    if (!mkdtemp(gRoot)) std::abort();
    std::atexit(&removeRoot);
    nativeSetResourceRoot(gRoot);
    manager = new sResource;
    main = new sMain;
    if (view.create(480, 320)) {
      render = new sRender;
      std::vector<u8> bytes;
      std::string error;
      if (kxtools::shaderPackageBytes(&bytes, &error) && package.loadImage(bytes.data(), bytes.size())) {
        shader = new sShader;
        shader->setup(&package);
      }
    }
    gui = new sGUI;
    if (render) render->getRing().drain();
    const char* how = render && shader ? "into the render system" : "without a render system";
    std::fprintf(stderr, "rGUIFuzz: draws %s\n", how);
  }
};

Systems& systems() {
  static Systems* const s = new Systems;  // lives for the run
  return *s;
}

// Every animation instance steps through its animation's sequences.
void playSequences(uGUI* unit, const rGUI* layout) {
  const auto* records = layout->getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  for (u32 i = 0; records && i < layout->getCount(H::TABLE_INSTANCE); ++i) {
    auto* a = kxCast<cGUIInstAnimation>(unit->getInstance(records[i].mId));
    const nGUI::AnimationInfo* info = a ? layout->getAnimation(u32(a->getAnimationId())) : nullptr;
    if (!info) continue;
    for (u32 s = 0; info->mpSequences && s < info->mSequenceNum && s < 4; ++s) {
      a->setSequenceId(s32(info->mpSequences[s].mId));
      unit->updateAnimation(3.0f);
    }
    if (info->mSequenceNum && info->mpSequences) a->setSequenceByName(info->mpSequences[0].mpName);
  }
}

void drawFrame(Systems& s, uGUI* unit) {
  if (s.render) s.render->beginFrame();
  s.gui->beginFrame();
  s.gui->lockBuffers();
  cDraw draw;
  draw.begin(s.tags.data(), u32(s.tags.size()));
  draw.setViewport(KxRect(0, 0, 480, 320));
  unit->draw(&draw);
  draw.end();
  s.gui->unlockBuffers();
  if (s.render) s.render->getRing().drain();
}

void use(Systems& s, rGUI* layout) {
  // Lookups answer records of the layout.
  const auto* animations = layout->getTableAs<nGUI::AnimationInfo>(H::TABLE_ANIMATION);
  for (u32 i = 0; i < layout->getCount(H::TABLE_ANIMATION); ++i)
    if (layout->getAnimation(animations[i].mId) == nullptr) std::abort();
  (void)layout->getFontFilter(0);

  uGUI unit;
  unit.setResource(layout);
  unit.setPlay(true);
  const f32 steps[] = {1.0f, 0.5f, 2.0f, 7.25f, 30.0f, 1.0f};
  for (f32 step : steps) unit.updateAnimation(step);
  drawFrame(s, &unit);
  playSequences(&unit, layout);
  // Each flow command in turn, as game code selects them.
  const auto* flows = layout->getTableAs<nGUI::FlowInfo>(H::TABLE_FLOW);
  for (u32 i = 0; flows && i < layout->getCount(H::TABLE_FLOW) && i < 16; ++i) {
    unit.setFlow(&flows[i], true);
    unit.updateAnimation(1.0f);
    unit.updateAnimation(4.0f);
  }
  unit.fitLayout(KxRect(0, 0, 320, 480));
  drawFrame(s, &unit);
  for (const KxVector2 p : {KxVector2(0, 0), KxVector2(40, 60), KxVector2(240, 160), KxVector2(-5, 900)}) {
    (void)unit.getHitInstanceId(p);
    (void)unit.getHitInstanceId(p, false);
    if (unit.is3D()) (void)unit.getHitInstanceId3D(p, 0);
  }
  unit.setPlay(false);
  unit.setResource(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Systems& s = systems();
  // The reader sets its own copy up in place; the caller's bytes stay as they are.
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (cResource* r = s.manager->loadFromStream(&in, &rGUI::DTI, "fuzz", 2)) {
    use(s, static_cast<rGUI*>(r));
    r->release();
  }
  // A refused layout, or a released one, keeps nothing in the manager.
  if (s.manager->getResourceCount() != 0) std::abort();
  return 0;
}
