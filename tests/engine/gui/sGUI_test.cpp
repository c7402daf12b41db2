#include "engine/gui/sGUI.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/nGUIWrapPoint.h"
#include "engine/gui/rGUIIconInfo.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/uGUI.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxResourceFixture.h"

namespace {

// GUI instance classes of the test's own: their properties fill the
// instance table; the constructor only counts, as GUI constructors must
// have no other effect.
std::atomic<int> gProbeConstructed{0};
std::atomic<int> gProbeDestroyed{0};

class cGUITestInstance : public cGUIInstance {
  KX_DECLARE_DTI(cGUITestInstance)
 public:
  cGUITestInstance() { ++gProbeConstructed; }
  ~cGUITestInstance() override { ++gProbeDestroyed; }
  void registerProperties(KxPropertyList* list) override {
    cGUIInstance::registerProperties(list);
    list->addMark("Look", KX_PROP_GROUP, this);
    list->addAccessor<KX_PROP_F32>("Alpha", this, &cGUITestInstance::getAlpha, &cGUITestInstance::setAlpha);
    list->addField<KX_PROP_U32>("Hidden", this, &mHidden, KX_PROP_NO_TABLE);
    list->addField<KX_PROP_U32>("Unlisted", this, &mHidden, KX_PROP_NO_LIST);
    list->addField<KX_PROP_U32>("Count", this, &mCount);
    list->addEvent32("Start", this, &cGUITestInstance::play, 7);
    list->addMark("", KX_PROP_GROUPEND, this);
  }
  f32 getAlpha() const { return mAlpha; }
  void setAlpha(f32 a) { mAlpha = a; }
  void play(u32 n) { mPlayed = n; }
  f32 mAlpha = 1.0f;
  u32 mHidden = 0, mCount = 0, mPlayed = 0;
};
KX_DEFINE_DTI(cGUITestInstance, cGUIInstance, 0);

class cGUITestAbstract : public cGUITestInstance {
  KX_DECLARE_DTI(cGUITestAbstract)
};
KX_DEFINE_DTI(cGUITestAbstract, cGUITestInstance, KX_DTI_ABSTRACT);

class cGUITestLeaf : public cGUITestAbstract {
  KX_DECLARE_DTI(cGUITestLeaf)
 public:
  void registerProperties(KxPropertyList* list) override {
    cGUITestInstance::registerProperties(list);
    list->addField<KX_PROP_S32>("Extra", this, &mExtra);
  }
  s32 mExtra = 0;
};
KX_DEFINE_DTI(cGUITestLeaf, cGUITestAbstract, 0);

// A GUI system that counts its hooks.
class sCountingGUI : public sGUI {
 public:
  using sGUI::sGUI;
  void onElementPoolEmpty() override { ++mEmpty; }
  void releaseUserData(void* data) override {
    mReleased.push_back(data);
    sGUI::releaseUserData(data);
  }
  int mEmpty = 0;
  std::vector<void*> mReleased;
};

sGUI::Setup smallSetup(u32 elements = 16, u32 vertexBytes = 1024, u32 indexBytes = 256) {
  sGUI::Setup s;
  s.elementCount = elements;
  s.vertexBufferSize = vertexBytes;
  s.indexBufferSize = indexBytes;
  return s;
}

class GUISystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();  // the arenas' buffers are GPU objects
    main = new sMain;
    render = new sRender;
  }
  void TearDown() override {
    delete gui;
    if (render) render->getRing().drain();
    delete render;
    delete main;
  }
  sCountingGUI* make(const sGUI::Setup& s = smallSetup()) { return gui = new sCountingGUI(s); }

  sMain* main = nullptr;
  sRender* render = nullptr;
  sCountingGUI* gui = nullptr;
};

std::string rewrite(const sGUI* g, const char* path, u32 setting = 0) {
  char out[sGUI::PATH_SIZE];
  g->replaceLanguagePath(out, path, setting);
  return out;
}

TEST_F(GUISystemTest, LanguageCodesAreReplacedTokenByToken) {
  make();
  struct Case {
    u32 language;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {1, "ui\\menu_jpn\\title_jpn", "ui\\menu_eng\\title_eng"},
      {1, "ita_jpn", "ita_eng"},          // "ita" is never replaced
      {5, "a_jpn", "a_ita"},              // but may be the replacement
      {5, "ita", "ita"},
      {1, "japanese", "japanese"},        // only whole tokens
      {1, "x1jpn2", "x1eng2"},            // digits separate tokens
      {2, "a-chT.ptB", "a-fre.fre"},      // codes are case-sensitive and any of the 22
      {2, "a-cht", "a-cht"},
      {1, "a/jpn", "a/jpn"},              // a slash does not separate
      {21, "msg_eng_0", "msg_ptB_0"},
      {1, "", ""},
  };
  for (const Case& c : cases) {
    gui->setLanguageIdForProperty(c.language, 0);
    EXPECT_EQ(rewrite(gui, c.path), c.want) << c.path;
  }
  // In place.
  gui->setLanguageIdForProperty(4, 0);
  char path[sGUI::PATH_SIZE] = "snd\\voice_jpn";
  EXPECT_TRUE(gui->replaceLanguagePath(path, path, 0));
  EXPECT_STREQ(path, "snd\\voice_ger");
}

TEST_F(GUISystemTest, FourLanguageSettingsOfWhichThePropertyListsThree) {
  make();
  for (u32 s = 0; s < sGUI::LANGUAGE_SETTINGS; ++s) gui->setLanguageIdForProperty(s + 1, s);
  EXPECT_EQ(rewrite(gui, "a_jpn", 3), "a_ger");
  EXPECT_EQ(gui->getLanguageId(3), 4u);
  // Ids above 21 and settings above 3 are not stored; an unknown setting rewrites nothing.
  gui->setLanguageIdForProperty(22, 0);
  gui->setLanguageIdForProperty(3, 4);
  EXPECT_EQ(gui->getLanguageId(0), 1u);
  EXPECT_EQ(gui->getLanguageId(4), 0u);
  char out[sGUI::PATH_SIZE];
  EXPECT_FALSE(gui->replaceLanguagePath(out, "a_jpn", 4));
  EXPECT_STREQ(out, "a_jpn");
  KxPropertyList list;
  gui->registerProperties(&list);
  KxProperty* language = list.findProperty("Language");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->getArrayCount(), 3u);
  // A source longer than a path is refused, not cut.
  const std::string tooLong(sGUI::PATH_SIZE, 'a');
  EXPECT_FALSE(gui->replaceLanguagePath(out, tooLong.c_str(), 0));
  EXPECT_STREQ(out, "");
}

TEST_F(GUISystemTest, TheFirstTokenEqualToTheKeywordIsReplaced) {
  make();
  struct Case {
    const char* keyword;
    const char* replacement;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"demo", "full_v2", "gui\\demo_title\\demo", "gui\\full_v2_title\\demo"},
      {"demo", "", "a_demo_b", "a__b"},
      {"demo", "x", "Demo_demos", "Demo_demos"},  // case-sensitive, whole tokens
      {"", "x", "a__b", "a__b"},                  // an empty keyword matches nothing
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gui->setFileKeywordsReplace(c.keyword, c.replacement, true));
    char out[sGUI::PATH_SIZE];
    EXPECT_TRUE(gui->replaceFileKeywords(out, c.path));
    EXPECT_STREQ(out, c.want) << c.path;
  }
  // Texts of 16 characters are ignored; 15 are kept.
  gui->setFileKeywords("demo");
  gui->setFileKeywords("sixteen_chars_xx");
  EXPECT_STREQ(gui->getFileKeywords(), "demo");
  gui->setFileKeywordsReplaceString("fifteen_chars_x");
  EXPECT_STREQ(gui->getFileKeywordsReplaceString(), "fifteen_chars_x");
  EXPECT_FALSE(gui->setFileKeywordsReplace("a", "sixteen_chars_xx", false));
  EXPECT_TRUE(gui->isUseFileKeywordsReplace());
  // A rewrite that would pass 1,023 characters leaves the path as it was.
  std::string path = "demo_" + std::string(1023 - 5 - 10, 'p');
  ASSERT_EQ(path.size(), 1013u);
  char out[sGUI::PATH_SIZE];
  EXPECT_FALSE(gui->replaceFileKeywords(out, path.c_str()));
  EXPECT_EQ(out, path);
  path.resize(1023 - 10);
  path.replace(path.size() - 1, 1, "");  // one shorter: exactly 1,023 after the rewrite
  EXPECT_TRUE(gui->replaceFileKeywords(out, path.c_str()));
  EXPECT_EQ(std::strlen(out), 1023u);
}

TEST_F(GUISystemTest, ALayoutPathTakesTheLanguageThenTheKeywordWhenSwitchedOn) {
  make();
  gui->setLanguageIdForProperty(1, 0);
  ASSERT_TRUE(gui->setFileKeywordsReplace("title", "trial", false));
  char out[sGUI::PATH_SIZE];
  EXPECT_TRUE(gui->rewriteLayoutPath(out, "gui\\title_jpn"));
  EXPECT_STREQ(out, "gui\\title_eng");
  gui->setUseFileKeywordsReplace(true);
  EXPECT_TRUE(gui->rewriteLayoutPath(out, "gui\\title_jpn"));
  EXPECT_STREQ(out, "gui\\trial_eng");
}

TEST_F(GUISystemTest, TheElementPoolServesWholeChainsOrNothing) {
  make(smallSetup(16));
  EXPECT_EQ(gui->getTempMTagBufferCount(), 16u);
  EXPECT_EQ(gui->allocElements(17), nullptr);
  EXPECT_EQ(gui->mEmpty, 1);
  EXPECT_EQ(gui->getTempMTagOffset(), 16u);  // nothing taken
  nGUI::MessageElement* chain = gui->allocElements(15);
  ASSERT_NE(chain, nullptr);
  u32 n = 0;
  for (nGUI::MessageElement* e = chain; e; e = e->next) ++n;
  EXPECT_EQ(n, 15u);
  EXPECT_EQ(gui->getUseTempMTagCount(), 15u);
  nGUI::MessageElement* one = gui->allocElement(0x117);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->getKind(), 0x17u);  // the low 8 bits: a user element
  EXPECT_EQ(one->getFlags(), 0u);
  EXPECT_EQ(gui->allocElement(4), nullptr);
  EXPECT_EQ(gui->mEmpty, 2);
  // A user element's data goes back through the hook before the element.
  void* data = gui->allocate(32);
  one->payload.user.userData = data;
  gui->freeElement(one);
  ASSERT_EQ(gui->mReleased.size(), 1u);
  EXPECT_EQ(gui->mReleased[0], data);
  gui->freeElements(&chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(gui->getTempMTagOffset(), 16u);
  // Handed out cleared, whatever the element held.
  nGUI::MessageElement* again = gui->allocElement(4);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->next, nullptr);
  EXPECT_EQ(again->payload.glyph.advance, 0.0f);
  gui->freeElement(again);
}

// The blocks of an arena in list order, as (offset, size, free-follows).
std::vector<std::array<u32, 3>> blocks(const sGUI::BufferBlock* sentinel) {
  std::vector<std::array<u32, 3>> out;
  for (const sGUI::BufferBlock* b = sentinel->mpNext; b; b = b->mpNext)
    out.push_back({b->mOffset, b->getSize(), b->hasFreeSpaceFollowing() ? 1u : 0u});
  return out;
}

TEST_F(GUISystemTest, ArenaBlocksTakeTheFirstGapAndCompactionClosesGapsButPinned) {
  make(smallSetup(16, 1024, 256));
  // The stencil reset's quad sits pinned at the start of the vertex arena.
  ASSERT_TRUE(gui->getUnitQuad()->isAllocated());
  EXPECT_TRUE(gui->getUnitQuad()->isPinned());
  EXPECT_EQ(gui->getUnitQuad()->mOffset, 0u);
  EXPECT_EQ(gui->getVertexFreeTotal(), 1024u - 96u);
  sGUI::BufferBlock a, b, c;
  EXPECT_TRUE(gui->allocIndices(&a, 64));
  EXPECT_TRUE(gui->allocIndices(&b, 64));
  EXPECT_TRUE(gui->allocIndices(&c, 64));
  EXPECT_EQ(gui->getIndexFreeTotal(), 256u - 192u);
  EXPECT_EQ(a.mWord >> 24 & 7, gui->getAllBuffersMask());
  gui->freeIndices(&a);
  EXPECT_EQ(blocks(gui->getIndexBlocks()), (std::vector<std::array<u32, 3>>{{64, 64, 0}, {128, 64, 1}}));
  // Too big for either gap although the free total would hold it.
  sGUI::BufferBlock big;
  EXPECT_FALSE(gui->allocIndices(&big, 100));
  EXPECT_FALSE(big.isAllocated());
  // Sizes of 0 and of 0x7FFFFF and more are refused.
  EXPECT_FALSE(gui->allocIndices(&big, 0));
  EXPECT_FALSE(gui->allocVertices(&big, 0x7fffff));
  // The same size again keeps its place and is written into every buffer again.
  c.markWritten(1);
  EXPECT_TRUE(gui->allocIndices(&c, 64));
  EXPECT_EQ(c.mOffset, 128u);
  EXPECT_EQ(c.mWord >> 24 & 7, gui->getAllBuffersMask());
  // Compaction runs at the next frame start: both blocks move down.
  gui->requestBufferCompaction();
  EXPECT_EQ(blocks(gui->getIndexBlocks())[0][0], 64u);
  gui->beginFrame();
  EXPECT_EQ(blocks(gui->getIndexBlocks()), (std::vector<std::array<u32, 3>>{{0, 64, 0}, {64, 64, 1}}));
  EXPECT_FALSE(gui->getFlags() & sGUI::FLAG_COMPACTION);
  EXPECT_TRUE(gui->allocIndices(&big, 128));
  EXPECT_EQ(big.mOffset, 128u);
  // A pinned block stays where it is.
  gui->freeIndices(&b);
  gui->freeIndices(&c);
  gui->freeIndices(&big);
  EXPECT_EQ(gui->getIndexFreeTotal(), 256u);
  sGUI::BufferBlock p, q, r;
  ASSERT_TRUE(gui->allocIndices(&p, 32));
  ASSERT_TRUE(gui->allocIndices(&q, 32));
  ASSERT_TRUE(gui->allocIndices(&r, 32));
  r.setPinned(true);
  gui->freeIndices(&q);
  gui->requestBufferCompaction();
  gui->beginFrame();
  EXPECT_EQ(blocks(gui->getIndexBlocks()), (std::vector<std::array<u32, 3>>{{0, 32, 1}, {64, 32, 1}}));
  gui->freeIndices(&p);
  gui->freeIndices(&r);
  EXPECT_EQ(gui->getIndexFreeTotal(), 256u);
}

TEST_F(GUISystemTest, TheBuffersRotateAndLockingWritesTheStencilQuadOncePerBuffer) {
  make();
  EXPECT_EQ(gui->getAllBuffersMask(), 3u);
  EXPECT_EQ(gui->getCurrentBufferIndex(), 0u);
  gui->beginFrame();
  EXPECT_EQ(gui->getCurrentBufferIndex(), 1u);
  EXPECT_EQ(gui->getCurrentBufferBit(), 2u);
  gui->lockBuffers();
  ASSERT_NE(gui->getVertexWritePointer(), nullptr);
  const f32* quad = reinterpret_cast<const f32*>(gui->getVertexWritePointer() + gui->getUnitQuad()->mOffset);
  EXPECT_EQ(quad[6 * 3 + 0], 1.0f);  // the fourth corner (1, 1)
  EXPECT_EQ(quad[6 * 3 + 1], 1.0f);
  EXPECT_FALSE(gui->getUnitQuad()->needsWrite(2));
  EXPECT_TRUE(gui->getUnitQuad()->needsWrite(1));
  gui->unlockBuffers();
  EXPECT_EQ(gui->getVertexWritePointer(), nullptr);
  EXPECT_FALSE(gui->getUnitQuad()->mWord & sGUI::BufferBlock::WRITTEN);
  gui->beginFrame();
  EXPECT_EQ(gui->getCurrentBufferIndex(), 0u);
}

TEST_F(GUISystemTest, ATurnedDeviceRebuildsTheOrientationMatrixForOneFrame) {
  make();
  gui->beginFrame();
  EXPECT_TRUE(gui->isOrientationChanged());  // the first frame sees kind 1
  gui->beginFrame();
  EXPECT_FALSE(gui->isOrientationChanged());
  struct Case {
    u32 kind;
    f32 row0[2], row1[2];
  };
  const Case cases[] = {{2, {0, 1}, {-1, 0}}, {4, {0, -1}, {1, 0}}, {3, {-1, 0}, {0, -1}}, {1, {1, 0}, {0, 1}}};
  for (const Case& c : cases) {
    main->setDeviceOrientation(c.kind);
    gui->beginFrame();
    EXPECT_TRUE(gui->isOrientationChanged()) << c.kind;
    const KxMatrix& m = gui->getOrientationMatrix();
    EXPECT_NEAR(m.m[0][0], c.row0[0], 1e-6f) << c.kind;
    EXPECT_NEAR(m.m[0][1], c.row0[1], 1e-6f) << c.kind;
    EXPECT_NEAR(m.m[1][0], c.row1[0], 1e-6f) << c.kind;
    EXPECT_NEAR(m.m[1][1], c.row1[1], 1e-6f) << c.kind;
    EXPECT_EQ(m.m[3][3], 1.0f);
    gui->beginFrame();
    EXPECT_FALSE(gui->isOrientationChanged()) << c.kind;
  }
}

TEST_F(GUISystemTest, PropertyTablesListEveryConcreteGUIClassThroughATemporaryInstance) {
  gProbeConstructed = gProbeDestroyed = 0;
  make();
  EXPECT_EQ(gProbeConstructed.load(), 2);  // the instance class and the leaf, not the abstract one
  EXPECT_EQ(gProbeDestroyed.load(), 2);
  const sGUI::ClassProperties* table = gui->getInstancePropertyTable();
  ASSERT_NE(table, nullptr);
  // A class before its descendants.
  u32 at = 0, own = ~0u, leaf = ~0u, abstract = ~0u;
  for (const sGUI::ClassProperties* e = table; e->mClassId; ++e, ++at) {
    if (e->mClassId == cGUITestInstance::DTI.getId()) own = at;
    if (e->mClassId == cGUITestLeaf::DTI.getId()) leaf = at;
    if (e->mClassId == cGUITestAbstract::DTI.getId()) abstract = at;
  }
  EXPECT_LT(own, leaf);
  EXPECT_EQ(abstract, ~0u);
  // The base class is abstract: it has no entry of its own.
  EXPECT_EQ(sGUI::findClassProperties(table, cGUIInstance::DTI.getId()), nullptr);
  const sGUI::ClassProperties* entry = sGUI::findClassProperties(table, cGUITestInstance::DTI.getId());
  ASSERT_NE(entry, nullptr);
  std::vector<std::string> names;
  for (u32 i = 0; i < entry->mCount; ++i) names.push_back(entry->mpInfo[i].mpName);
  // Marks and entries flagged out of tables or listings are left out.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Visible", "Play", "Mouse Reaction", "Priority", "Alpha", "Count", "Start"}));
  const nGUI::PropertyInfo* play = sGUI::findPropertyInfo(entry, "Start");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->mType, KX_PROP_EVENT32);
  EXPECT_EQ(play->mEventArgument, 7u);
  // The setter reaches another object of the class.
  cGUITestInstance target;
  sGUI::findPropertyInfo(entry, "Alpha")->write<f32>(&target, 0.25f);
  EXPECT_EQ(target.mAlpha, 0.25f);
  play->callEvent(&target, play->mEventArgument);
  EXPECT_EQ(target.mPlayed, 7u);
  EXPECT_EQ(sGUI::findPropertyInfo(entry, "Hidden"), nullptr);
  const sGUI::ClassProperties* leafEntry = sGUI::findClassProperties(table, cGUITestLeaf::DTI.getId());
  ASSERT_NE(leafEntry, nullptr);
  EXPECT_NE(sGUI::findPropertyInfo(leafEntry, "Extra"), nullptr);
  EXPECT_EQ(sGUI::findClassProperties(table, cGUITestAbstract::DTI.getId()), nullptr);
  EXPECT_EQ(sGUI::findClassProperties(table, 0x12345), nullptr);
}

TEST_F(GUISystemTest, HeldResourcesKeepAReferenceUntilReplacedOrTheSystemEnds) {
  make();
  auto* style = new rGUIStyle;
  auto* table = new rGUIIconInfo;
  gui->setStyle(style);
  gui->setStyle(style);  // the one already held: nothing happens
  gui->setIconTable(table);
  EXPECT_EQ(style->getRefCount(), 2);
  EXPECT_EQ(table->getRefCount(), 2);
  EXPECT_EQ(gui->getIconTable(), table);
  gui->setIconTable(nullptr);
  EXPECT_EQ(table->getRefCount(), 1);
  gui->setIconTable(table);
  table->release();
  style->release();
  EXPECT_EQ(style->getRefCount(), 1);
  delete gui;  // releases the last references
  gui = nullptr;
}

TEST_F(GUISystemTest, DefaultWrapPointsAndNoTwoOfOneCode) {
  make();
  for (u32 code : {46u, 9u, 32u}) {
    const nGUI::WrapPoint* w = gui->findWrapPoint(code);
    ASSERT_NE(w, nullptr) << code;
    EXPECT_TRUE(w->isContinued());
    EXPECT_TRUE(w->isValid());
  }
  EXPECT_FALSE(gui->addWrapPoint(new nGUI::WrapPoint(32, false, false)));
  EXPECT_TRUE(gui->addWrapPoint(new nGUI::WrapPoint(0x3001, false, true)));
  EXPECT_EQ(gui->getWrapPointList().length(), 4u);
  EXPECT_EQ(gui->findWrapPoint(0x3002), nullptr);
}

// ------------------------------------------------------------------ the loader thread

// Layout set-ups on the loader thread rewrite paths while the game thread
// switches the settings; each rewrite sees one whole state.
struct Rewrites {
  std::mutex mutex;
  std::vector<std::string> results;
};
Rewrites gRewrites;

void rewriteOnLoad(rTestBlob*) {
  sGUI* g = sGUI::get();
  if (!g) return;
  for (int i = 0; i < 50; ++i) {
    char out[sGUI::PATH_SIZE];
    g->rewriteLayoutPath(out, "gui\\title_jpn");
    std::lock_guard<std::mutex> lock(gRewrites.mutex);
    gRewrites.results.push_back(out);
  }
}

class GUIPathLoaderTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    KxResourceFixture::SetUp();
    main = new sMain;
    render = new sRender;
    gui = new sGUI(smallSetup());
    rTestBlob::sLoadHook = &rewriteOnLoad;
  }
  void TearDown() override {
    rTestBlob::sLoadHook = nullptr;
    delete gui;
    if (render) render->getRing().drain();
    delete render;
    delete main;
    KxResourceFixture::TearDown();
  }
  sMain* main = nullptr;
  sRender* render = nullptr;
  sGUI* gui = nullptr;
};

TEST_F(GUIPathLoaderTest, RewritesOnTheLoaderThreadSeeWholeSettings) {
  constexpr int kBlobs = 8;
  gui->setLanguageIdForProperty(1, 0);
  gui->setFileKeywordsReplace("menu", "x", false);
  std::vector<rTestBlob*> held;
  for (int i = 0; i < kBlobs; ++i) {
    const std::string name = "blob" + std::to_string(i);
    ASSERT_TRUE(writeResource(name + ".tbl", name));
    held.push_back(request(name.c_str(), sResource::REQUEST_BACKGROUND));
    ASSERT_NE(held.back(), nullptr);
  }
  // State A: English, keyword off. State B: French, "title" becomes "trial".
  auto settled = [&] {
    for (rTestBlob* r : held)
      if (!(r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED))) return false;
    return true;
  };
  for (u32 flip = 0; !settled(); ++flip) {
    ASSERT_LT(flip, 20000000u);
    const bool b = flip & 1;
    gui->setLanguageIdForProperty(b ? 2 : 1, 0);
    gui->setFileKeywordsReplace(b ? "title" : "menu", b ? "trial" : "x", b);
    std::this_thread::yield();
  }
  for (rTestBlob* r : held) r->release();
  std::lock_guard<std::mutex> lock(gRewrites.mutex);
  EXPECT_EQ(gRewrites.results.size(), size_t(kBlobs) * 50u);
  // The language and the keyword come from separate reads, so each may be
  // either state's; the keyword's three parts never mix.
  for (const std::string& s : gRewrites.results)
    EXPECT_TRUE(s == "gui\\title_eng" || s == "gui\\title_fre" || s == "gui\\trial_eng" || s == "gui\\trial_fre") << s;
  gRewrites.results.clear();
}

}  // namespace
