// A builder layout on the real road: an archive with a font and its pages, a
// texture, a message file, a second layout and the layout that references
// them all is requested in the background; the layout's set-up runs on the
// loader thread and takes the members already loaded, its vertex data
// reaches Mesa through the ring, and releasing everything brings the
// resource and device-object counts back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/rArchive.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

class GUILayoutArchiveTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    if (render) gui = new sGUI();
  }
  void TearDown() override {
    delete gui;
    GUIResourceFixture::TearDown();
  }
  sGUI* gui = nullptr;
};

TEST_F(GUILayoutArchiveTest, ALayoutLoadsInTheBackgroundWithItsFilesAndVertexData) {
  const KxGfdBuilder font = kxtest::twoPageFont();
  KxTexBuilder tex;
  tex.width = tex.height = 2;
  tex.data.assign(16, 0x80);
  KxGuiBuilder sub;
  sub.animation(1, "sub").object(1, "root", "cGUIObjRoot");
  KxGuiBuilder main;
  main.animation(1, "main").object(1, "root", "cGUIObjRoot");
  main.texture(1, "bg", "gui\\tex\\bg").font(2, "font\\test").message(3, "gui\\msg\\court_eng").layoutRef(4, "gui\\sub");
  main.vertexData(std::vector<u8>(96, 0x11));

  KxArchiveBuilder arc;
  // Members come before the layout that takes them from the manager.
  for (const auto& [path, bytes] : font.buildPages()) arc.add(path, rTexture::DTI.getId(), bytes);
  arc.add("font\\test", rGUIFont::DTI.getId(), font.build());
  arc.add("gui\\tex\\bg", rTexture::DTI.getId(), tex.build());
  arc.add("gui\\msg\\court_eng", rGUIMessage::DTI.getId(), KxGmdBuilder().setName("court").add("A", "text").build());
  arc.add("gui\\sub", rGUI::DTI.getId(), sub.build());
  arc.add("gui\\main", rGUI::DTI.getId(), main.build());
  ASSERT_TRUE(writeNative("gui/layouts.arc", arc.build()));
  const u32 objectsBefore = render->getRing().getObjectCount();

  std::atomic<cResource*> archive{nullptr};
  auto settled = [&] {
    cResource* a = archive.load();
    return a && (a->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED));
  };
  runFrames(0, settled, 5000, [&] {
    archive.store(mpManager->requestResource(&rArchive::DTI, "gui\\layouts", sResource::REQUEST_BACKGROUND));
  });
  runFrames(2);  // the creates the loader pushed have run
  ASSERT_NE(archive.load(), nullptr);
  ASSERT_TRUE(archive.load()->isLoaded());

  auto* layout = static_cast<rGUI*>(mpManager->requestResource(&rGUI::DTI, "gui\\main", sResource::REQUEST_FIND));
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(layout->isSetup());
  ASSERT_NE(layout->getTexture(1), nullptr);
  EXPECT_NE(layout->getTexture(1)->mpTexture, nullptr);
  ASSERT_NE(layout->getFont(2), nullptr);
  EXPECT_NE(layout->getFont(2)->mpResource, nullptr);
  ASSERT_NE(layout->getMessageFile(3), nullptr);
  EXPECT_NE(layout->getMessageFile(3)->mpResource, nullptr);
  ASSERT_NE(layout->getLayoutRef(4), nullptr);
  EXPECT_NE(layout->getLayoutRef(4)->mpResource, nullptr);
  nDraw::VertexBuffer* vb = layout->getVertexBuffer();
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->getDataSize(), 96u);
  ASSERT_NE(vb->getGLObject(), nullptr);
  EXPECT_TRUE(vb->getGLObject()->isCreated());

  layout->release();
  archive.load()->release();
  runFrames(3);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  EXPECT_EQ(render->getRing().getObjectCount(), objectsBefore);
}

}  // namespace
