// A builder layout on the real road: an archive with a font and its pages, a
// texture, a render-target texture, a message file in two languages, an
// icon table, a second layout and the layout that references them all is
// requested in the background; the layout's set-up runs on the loader thread
// and takes the members already loaded (the message in the chosen language),
// makes its font filter with the texture it names, its vertex data reaches
// Mesa through the ring, and releasing everything brings the resource and
// device-object counts back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/rArchive.h"
#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIIconInfo.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/KxGiiBuilder.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/KxTexBuilder.h"

// A filter holding the texture its record names, as a filter that draws with
// one does: it keeps its own reference.
class cGUIArchiveTestFilter : public cGUIFontFilter {
  KX_DECLARE_DTI(cGUIArchiveTestFilter)
 public:
  ~cGUIArchiveTestFilter() override { setTexture(nullptr); }
  void registerFilterProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_U32>("Width", this, &mWidth);
    list->addAccessor<KX_PROP_CLASSREF>("Texture", this, &cGUIArchiveTestFilter::getTexture,
                                        &cGUIArchiveTestFilter::setTexture);
  }
  KxObject* getTexture() const { return mpTexture; }
  void setTexture(KxObject* object) {
    rTexture* texture = kxCast<rTexture>(object);
    if (texture) texture->addRef();
    if (mpTexture) mpTexture->release();
    mpTexture = texture;
  }
  u32 mWidth = 0;
  rTexture* mpTexture = nullptr;
};
KX_DEFINE_DTI(cGUIArchiveTestFilter, cGUIFontFilter, 0);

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
  main.texture(1, "bg", "gui\\tex\\bg").texture(5, "target", "gui\\tex\\target", 1);
  main.font(2, "font\\test").message(3, "gui\\msg\\court_eng").layoutRef(4, "gui\\sub");
  main.resourceRef("rGUIIconInfo", "gui\\icon\\test");
  main.fontFilter("cGUIArchiveTestFilter", 9, {3, rTexture::DTI.getId(), main.string("gui\\tex\\glow")});
  main.vertexData(std::vector<u8>(96, 0x11));

  KxArchiveBuilder arc;
  // Members come before the layout that takes them from the manager.
  for (const auto& [path, bytes] : font.buildPages()) arc.add(path, rTexture::DTI.getId(), bytes);
  arc.add("font\\test", rGUIFont::DTI.getId(), font.build());
  arc.add("gui\\tex\\bg", rTexture::DTI.getId(), tex.build());
  arc.add("gui\\tex\\target", rRenderTargetTexture::DTI.getId(), tex.build());
  arc.add("gui\\tex\\glow", rTexture::DTI.getId(), tex.build());
  arc.add("gui\\msg\\court_eng", rGUIMessage::DTI.getId(), KxGmdBuilder().setName("court").add("A", "text").build());
  arc.add("gui\\msg\\court_fre", rGUIMessage::DTI.getId(), KxGmdBuilder().setName("court").add("A", "texte").build());
  arc.add("gui\\icon\\test", rGUIIconInfo::DTI.getId(), KxGiiBuilder().add("heart", 0xE000).build());
  arc.add("gui\\sub", rGUI::DTI.getId(), sub.build());
  arc.add("gui\\main", rGUI::DTI.getId(), main.build());
  ASSERT_TRUE(writeNative("gui/layouts.arc", arc.build()));
  // Language setting 0 is French before any load starts.
  gui->setLanguageIdForProperty(2, 0);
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
  ASSERT_NE(layout->getTexture(5), nullptr);
  EXPECT_NE(kxCast<rRenderTargetTexture>(layout->getTexture(5)->mpTexture), nullptr);
  // The French message was loaded: the layout takes it.
  ASSERT_NE(layout->getMessageFile(3), nullptr);
  ASSERT_NE(layout->getMessageFile(3)->mpResource, nullptr);
  EXPECT_STREQ(layout->getMessageFile(3)->mpResource->getPath(), "gui\\msg\\court_fre");
  auto* resources = layout->getTableAs<nGUI::ResourceInfo>(nGUI::LayoutHeader::TABLE_RESOURCE);
  EXPECT_NE(kxCast<rGUIIconInfo>(resources[0].mpResource), nullptr);
  auto* filter = static_cast<cGUIArchiveTestFilter*>(layout->getFontFilter(9));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->mWidth, 3u);
  ASSERT_NE(filter->mpTexture, nullptr);
  EXPECT_STREQ(filter->mpTexture->getPath(), "gui\\tex\\glow");
  ASSERT_NE(layout->getFont(2), nullptr);
  EXPECT_NE(layout->getFont(2)->mpResource, nullptr);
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
