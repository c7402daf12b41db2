// The GUI text resources on the real road: an archive holding a static
// two-page font with its pages, a dynamic font, a message file, an icon
// table and a style is
// requested in the background from a game thread; the loader thread reads
// the members while the frames run, the pages' device objects are created
// when the main thread executes the frames on Mesa, and releasing
// everything brings the resource and device-object counts back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/rArchive.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIIconInfo.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/KxGiiBuilder.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGstBuilder.h"

namespace {

class GUIArchiveTest : public kxtest::GUIResourceFixture {
 protected:
  template <class T>
  T* find(const char* path) {
    return static_cast<T*>(mpManager->requestResource(&T::DTI, path, sResource::REQUEST_FIND));
  }
};

TEST_F(GUIArchiveTest, TextResourcesLoadInTheBackgroundAndFontPagesGetDeviceTextures) {
  const KxGfdBuilder two = kxtest::twoPageFont();
  const KxGfdBuilder dynamic = kxtest::dynamicFont();
  KxArchiveBuilder arc;
  // The pages come first: the font takes them from the manager as it loads.
  for (const auto& [path, bytes] : two.buildPages()) arc.add(path, rTexture::DTI.getId(), bytes);
  arc.add("font\\test", rGUIFont::DTI.getId(), two.build());
  arc.add("font\\dyn", rGUIFont::DTI.getId(), dynamic.build());
  arc.add("gui\\icon", rGUIIconInfo::DTI.getId(), KxGiiBuilder().add("heart", 0xe000).add("star", 0xe001).build());
  arc.add("gui\\msg\\court_eng", rGUIMessage::DTI.getId(),
          KxGmdBuilder().setName("court").add("OPENING", "Court is now in session.").add("OBJECTION", "Objection!").build());
  arc.add("gui\\style", rGUIStyle::DTI.getId(), KxGstBuilder().add(2, "Evidence", KxColor(255, 128, 0, 255)).build());
  ASSERT_TRUE(writeNative("gui/text.arc", arc.build()));
  const u32 objectsBefore = render->getRing().getObjectCount();

  std::atomic<cResource*> archive{nullptr};
  auto settled = [&] {
    cResource* a = archive.load();
    return a && (a->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED));
  };
  // Two frames after the load: the creates the loader pushed have run.
  runFrames(0, settled, 5000, [&] {
    archive.store(mpManager->requestResource(&rArchive::DTI, "gui\\text", sResource::REQUEST_BACKGROUND));
  });
  runFrames(2);
  ASSERT_NE(archive.load(), nullptr);
  ASSERT_TRUE(archive.load()->isLoaded());

  rGUIFont* font = find<rGUIFont>("font\\test");
  rGUIFont* dyn = find<rGUIFont>("font\\dyn");
  rGUIIconInfo* icons = find<rGUIIconInfo>("gui\\icon");
  ASSERT_NE(font, nullptr);
  ASSERT_NE(dyn, nullptr);
  ASSERT_NE(icons, nullptr);
  auto* message = find<rGUIMessage>("gui\\msg\\court_eng");
  auto* style = find<rGUIStyle>("gui\\style");
  ASSERT_NE(message, nullptr);
  ASSERT_NE(style, nullptr);
  for (rGUIFont* f : {font, dyn}) {
    SCOPED_TRACE(f->getPath());
    EXPECT_TRUE(f->isLoaded());
    for (u32 p = 0; p < 2; ++p) {
      const nDraw::Texture* t = f->getTexture(p);
      ASSERT_NE(t, nullptr) << p;
      ASSERT_NE(t->getGLObject(), nullptr) << p;
      EXPECT_TRUE(t->getGLObject()->isCreated()) << p;
    }
    EXPECT_EQ(f->getTexture(2), nullptr);
  }
  EXPECT_EQ(font->findGlyph('B')->mX, 8u);
  EXPECT_EQ(font->getTexture(1)->getWidth(), 16u);
  EXPECT_EQ(dyn->getTexture(1)->getWidth(), 1024u);
  EXPECT_EQ(sGUI::getIconCode("star", icons), 0xe001u);
  const rGUIMessage::LABEL* label = message->findLabel("OBJECTION");
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(message->getMessage(s32(label->getIndex())), "Objection!");
  ASSERT_NE(style->getStyleByName("Evidence"), nullptr);
  EXPECT_EQ(style->getStyleByName("Evidence")->getColor(), KxColor(255, 128, 0, 255));

  font->release();
  dyn->release();
  icons->release();
  message->release();
  style->release();
  archive.load()->release();
  // The device objects go once no frame in flight uses them.
  runFrames(3);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
  EXPECT_EQ(render->getRing().getObjectCount(), objectsBefore);
}

}  // namespace
