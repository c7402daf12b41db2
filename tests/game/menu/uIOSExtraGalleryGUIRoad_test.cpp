// The extras gallery, index and wallpaper as the extras' screens make them:
// through the unit hub in the real main system, headless, over the bundle's
// extras layouts, thumbnail atlases and gallery tables, with the unlock bits
// written into the current system block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uIOSExtraGalleryGUI;

const std::vector<std::string> kFiles = {
    "UI/4_menu/43_extra/ios_ex_gallery.gui",
    "UI/4_menu/43_extra/ios_ex_index.gui",
    "UI/4_menu/43_extra/ios_ex_wallpaper.gui",
    "UI/4_menu/43_extra/tex/ios_ex_mov_BM_NOMIP.tex",
    "UI/4_menu/43_extra/tex/ios_ex_eve01_eng_BM_NOMIP.tex",
    "system/texture/NullWhite.tex",
    "table/APP_PARAM_ID_ANIME.prp",
    "table/APP_PARAM_MOVIE_TEST.prp",
    "table/APP_PARAM_EVENTCUT.prp",
    "table/APP_PARAM_EVENTCUT_TEST.prp",
};

class GalleryRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kFiles));
    prepareFiles();
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] { main->getUnit()->createIOSExtraGalleryGUI(); });
    ASSERT_TRUE(h.waitUntil([&] { return gallery() && gallery()->isReady(); }, 30));
  }
  // Before the start: files over the bundle's.
  virtual void prepareFiles() {}
  G* gallery() const { return main->getUnit()->getIOSExtraGalleryGUI().get(); }
  // A valid system block whose progress words hold `words` from the first.
  void setProgress(std::vector<u32> words, bool valid = true) {
    h.onGame([&] {
      u8* block = sAppSaveData::get()->getSystemBlock();
      kxWrite32(block + nSaveData::SYS_SIGNATURE, valid ? nSaveData::SIGNATURE_SYSTEM : 0u);
      for (u32 i = 0; i < 10; ++i)
        kxWrite32(block + nSaveData::SYS_EPISODES_DONE + 4 * i, i < words.size() ? words[i] : 0u);
    });
  }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  struct Icon {
    f32 x, y;
    KxFloat4 rect;
    s32 item, page;
    u8 groupPage, groupSize, animated;
    bool shown;
    u32 texture;
  };
  Icon icon(u32 i) {
    return read([&] {
      const G::cGalleryIcon& c = gallery()->getIcon(i);
      return Icon{c.inst->getPositionX(), c.inst->getPositionY(), c.picture->getTextureRect(), c.itemId, c.page,
                  c.groupPage, c.groupSize, c.animated, c.inst->isVisible(), c.picture->getTextureId()};
    });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(GalleryRoad, MoviesFillColumnsOfThreeAndKeepTheirCells) {
  struct Case {
    const char* what;
    u32 bits;
    u32 placed;
    u32 columnsOfLimit;  // the limit in columns of 330 fit units
    s32 firstItem;
    f32 firstLeft;
  };
  const Case cases[] = {
      {"nine give no scroll", 0x1ffu, 9, 0, 0, 0},
      {"ten scroll one column", 0x3ffu, 10, 1, 0, 0},
      {"a locked first movie keeps its cell", 0x2u, 1, 0, 1, 256},
      // Movie 13's bit lies past the progress words and never counts.
      {"every bit", 0xffffffffu, 13, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setProgress({c.bits});
    h.onGame([&] { gallery()->buildMovies(); });
    EXPECT_EQ(read([&] { return gallery()->getPlacedCount(); }), c.placed);
    EXPECT_EQ(read([&] { return gallery()->getIconCount(); }), c.placed);
    const f32 s = read([&] { return gallery()->getFitScale(); });
    EXPECT_FLOAT_EQ(read([&] { return gallery()->getScrollLimit(); }), f32(c.columnsOfLimit) * 330.0f * s);
    const Icon first = icon(0);
    EXPECT_EQ(first.item, c.firstItem);
    EXPECT_EQ(first.rect.v[0], c.firstLeft);
    EXPECT_EQ(first.x, -370.0f);
    EXPECT_EQ(first.y, -180.0f);
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(icon(c.placed).shown, false) << "the first record past the wall is hidden";
  }
  // Columns of three, 330 apart, from the top down.
  setProgress({0x3ffu});
  h.onGame([&] { gallery()->buildMovies(); });
  EXPECT_EQ(icon(2).y, 180.0f);
  EXPECT_EQ(icon(3).x, -40.0f);
  EXPECT_EQ(icon(3).y, -180.0f);
  // The fifth cell starts the atlas's second row.
  EXPECT_EQ(icon(4).rect, (KxFloat4{{0, 146, 256, 292}}));
}

TEST_F(GalleryRoad, WithoutValidSystemDataNoIconShows) {
  setProgress({0xffffffffu}, false);
  h.onGame([&] { gallery()->buildMovies(); });
  EXPECT_EQ(read([&] { return gallery()->getIconCount(); }), 0u);
  EXPECT_FALSE(icon(0).shown);
  EXPECT_TRUE(read([&] { return gallery()->isBuilt(); }));
}

TEST_F(GalleryRoad, AGroupOfThreeShowsOneIconAndHidesItsFurtherPages) {
  setProgress({0x7u});
  h.onGame([&] { gallery()->buildEventcuts(); });
  EXPECT_EQ(read([&] { return gallery()->getMode(); }), s32(G::MODE_EVENT));
  // Cut 1 alone, cut 2's three pages, the empty row skipped, animated cut 0.
  EXPECT_EQ(read([&] { return gallery()->getIconCount(); }), 5u);
  EXPECT_EQ(read([&] { return gallery()->getPlacedCount(); }), 3u);
  struct Want {
    s32 item;
    u8 groupPage, groupSize, animated;
    bool shown;
  };
  const Want want[] = {{1, 1, 1, 0, true}, {2, 1, 3, 0, true}, {2, 2, 3, 0, false}, {2, 3, 3, 0, false}, {0, 1, 1, 1, true}};
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Icon got = icon(i);
    EXPECT_EQ(got.item, want[i].item);
    EXPECT_EQ(got.groupPage, want[i].groupPage);
    EXPECT_EQ(got.groupSize, want[i].groupSize);
    EXPECT_EQ(got.animated, want[i].animated);
    EXPECT_EQ(got.shown, want[i].shown);
    EXPECT_EQ(got.page, 0);
    EXPECT_EQ(got.texture, 3u);
  }
  // The hidden pages take no place: the animated cut is the third icon.
  EXPECT_EQ(icon(4).y, 180.0f);
  EXPECT_EQ(icon(4).rect.v[0], 512.0f);
  // A locked head still takes its cell: cut 2's icon comes first, one cell on.
  setProgress({0x5u});
  h.onGame([&] { gallery()->buildEventcuts(); });
  EXPECT_EQ(icon(0).item, 2);
  EXPECT_EQ(icon(0).rect.v[0], 256.0f);
  EXPECT_EQ(read([&] { return gallery()->getPlacedCount(); }), 2u);
}

TEST_F(GalleryRoad, UnlockBitsPastTheProgressWordsAreLocked) {
  // Every word of the block set from the progress words on, over the slot
  // headers that follow them.
  h.onGame([] {
    u8* block = sAppSaveData::get()->getSystemBlock();
    for (u32 o = nSaveData::SYS_EPISODES_DONE; o < nSaveData::SYS_SLOT_HEADERS + 64; o += 4) kxWrite32(block + o, ~0u);
  });
  const struct {
    u32 bit;
    bool unlocked;
  } cases[] = {{0, true}, {31, true}, {32, true}, {319, true}, {320, false}, {330, false}, {4000000000u, false}};
  for (const auto& c : cases) EXPECT_EQ(read([&] { return G::isUnlocked(c.bit); }), c.unlocked) << c.bit;
}

TEST_F(GalleryRoad, LooksKeepThePicturesCellAndAZeroFitScaleCountsAsOne) {
  setProgress({0x2u});
  h.onGame([&] { gallery()->buildMovies(); });
  for (const s32 look : {G::SEQ_PRESS, G::SEQ_DECIDE, G::SEQ_NORMAL}) {
    h.onGame([&] { gallery()->setIconLook(0, look); });
    h.frames(2);
    EXPECT_EQ(icon(0).rect, (KxFloat4{{256, 0, 512, 146}})) << look;
  }
  h.onGame([&] { gallery()->setIconLook(-1, G::SEQ_PRESS); });  // no icon: nothing happens
  // A layout of no size gives a fit scale of 0: offsets are not divided by it.
  const f32 x = read([&] {
    gallery()->setResolutionAdjustScale(5, KxVector2(0.0f, 0.0f));
    gallery()->setScroll(330.0f);
    return gallery()->getScroll();
  });
  EXPECT_EQ(x, 330.0f);
}

TEST_F(GalleryRoad, AFrameShowsTheFirstIconsAtlasCell) {
  // Movie 0 locked: the first icon shows the atlas's second cell.
  setProgress({0x2u});
  h.onGame([&] { gallery()->buildMovies(); });
  h.frames(3);
  s32 w = 0, hgt = 0;
  const std::vector<u8> px = h.readScreen(&w, &hgt);
  ASSERT_FALSE(px.empty());
  auto count = [&](int r, int g, int b) {
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - r) <= 6 && std::abs(px[i + 1] - g) <= 6 && std::abs(px[i + 2] - b) <= 6) ++n;
    return n;
  };
  EXPECT_GT(count(200, 48, 16), 0u) << "cell 1";
  EXPECT_EQ(count(200, 16, 16), 0u) << "cell 0 belongs to the locked movie";
}

TEST_F(GalleryRoad, TheWallpaperDrawsWithTheSceneWhenAsked) {
  for (const bool scene : {false, true}) {
    h.onGame([&] {
      sAppUnit* units = main->getUnit();
      units->deleteIOSExtraWallpaperGUI();
      units->createIOSExtraWallpaperGUI();
      units->getIOSExtraWallpaperGUI()->setDrawInScene(scene);
    });
    h.frames(2);
    EXPECT_EQ(read([&] { return main->getUnit()->getIOSExtraWallpaperGUI()->getDrawView(); }), scene ? 1u : 4u);
  }
}

TEST_F(GalleryRoad, TheIndexTakesAZeroFitScaleAsOne) {
  uIOSExtraIndexGUI::setFrontEntry(uIOSExtraIndexGUI::ENTRY_FIRST_OPENING);
  h.onGame([&] { main->getUnit()->createIOSExtraIndexGUI(); });
  ASSERT_TRUE(h.waitUntil([&] { return main->getUnit()->getIOSExtraIndexGUI()->isReady(); }, 30));
  const f32 x = read([&] {
    uIOSExtraIndexGUI* index = main->getUnit()->getIOSExtraIndexGUI().get();
    index->setResolutionAdjustScale(5, KxVector2(0.0f, 0.0f));
    index->setOffset(50.0f);
    return index->getContainer()->getPositionX();
  });
  EXPECT_EQ(x, 50.0f);
  uIOSExtraIndexGUI::setFrontEntry(uIOSExtraIndexGUI::ENTRY_FIRST_OPENING);
}

// A layout without the strip: no copy of the icon can be placed on it, so
// the wall has the layout's own record only.
class GalleryWithoutStripRoad : public GalleryRoad {
 protected:
  void prepareFiles() override {
    ASSERT_TRUE(titletest::writeLayoutVariant(h, "UI\\4_menu\\43_extra\\ios_ex_gallery",
                                              "UI/4_menu/43_extra/ios_ex_gallery.gui",
                                              {{"instance 15 strip", "instance 16 strip  cGUIInstNull  top"}}));
  }
};

TEST_F(GalleryWithoutStripRoad, TheIconCountNeverPassesTheRecordsThatExist) {
  setProgress({0x3ffu, 0u});
  h.onGame([&] { gallery()->buildMovies(); });
  EXPECT_EQ(read([&] { return gallery()->getRecordCount(); }), 1u);
  EXPECT_EQ(read([&] { return gallery()->getIconCount(); }), 1u);
  EXPECT_EQ(icon(0).item, 0);
  setProgress({0x7u});
  h.onGame([&] { gallery()->buildEventcuts(); });
  EXPECT_EQ(read([&] { return gallery()->getIconCount(); }), 1u);
  EXPECT_EQ(read([&] { return gallery()->getRecordCount(); }), 1u);
}

}  // namespace
