/*
 * Checks the sample bundle from two ends. The fixture's tests load files from the built bundle
 * folder through the engine's resource manager, with a render system and scene alive, and compare
 * them with the text sources in the data folder or with the paths the GUI classes ask for. The
 * plain tests hand the source parsers short texts written in the test, and in places load what was
 * built from them. A source edited without building the bundle again can therefore fail the first
 * kind while the second still passes. In the tables of cases a null error means that the text has
 * to parse.
 */
#include "tools/bundle/KxBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIIconInfo.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/rGUIStyle.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rShader.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/render/uTVNoiseFilter.h"
#include "game/character/uBigFaceBgGUI.h"
#include "game/court/uCourtFileGUIBase.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uCourtFileGUIPlate.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubBtnGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/framework/uSkipGUI.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uCreditScrTextGUI.h"
#include "game/menu/uCreditTextGUI.h"
#include "game/menu/uDrologoGUI.h"
#include "game/menu/uDrovinLogoGUI.h"
#include "game/menu/uGameOverGUI.h"
#include "game/menu/uIOSExtraCostumeGUI.h"
#include "game/menu/uIOSExtraEvtcutGUI.h"
#include "game/menu/uIOSExtraGalleryGUI.h"
#include "game/menu/uIOSExtraIndexGUI.h"
#include "game/menu/uIOSExtraWallpaperGUI.h"
#include "game/menu/uIOSManualGUI.h"
#include "game/menu/uIOSOptionGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uIOSTitleMainGUI.h"
#include "game/menu/uIOSTitleTapScreenGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/uIntervalWallpaperGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uOpTitleGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/movie/uSubtitlesGUI.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgCaptionGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uNameTagGUI.h"
#include "game/script/uNextIconGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/script/uThumbnailGUI.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxAppScope.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxDefaultTextures.h"
#include "tools/bundle/KxModelSample.h"
#include "tools/bundle/KxSampleFont.h"
#include "tools/bundle/KxSampleIcons.h"
#include "tools/bundle/KxSampleLayouts.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

// The built bundle as the game reads it: its own resource manager over the
// bundle folder, the render system and the render scene.
class SampleBundleFixture : public ::testing::Test {
 protected:
  // Builds the systems in the order they lean on each other: the resource root, the manager that
  // reads below it, the render system, then the scene. The texture list comes last, because it
  // only supplies expected values.
  void SetUp() override {
    KX_REQUIRE_GL();
    app = new kxtest::AppScope;
    // The root must name the bundle before the scene is constructed, since that constructor
    // already requests a file.
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    resources = new sResource();
    render = new sRender;
    scene = new sScene;  // it requests the default cube map from the bundle
    std::string error;
    // Read from the data folder and not from the bundle, so the tests compare the built files with
    // their source and not with themselves.
    const std::string list = KxTestFileRoot::readFile(KX_DATA_FOLDER "/textures.txt");
    ASSERT_TRUE(kxParseTextureList(list, &textures, &error)) << error;
  }
  // Takes the systems down in the reverse order, so the scene goes while the render system and the
  // resource manager still exist. GoogleTest runs this even after a fatal failure in SetUp; the
  // pointers not yet set are then null, and deleting null does nothing.
  void TearDown() override {
    delete scene;
    delete render;
    delete resources;
    nativeSetResourceRoot(nullptr);
    delete app;
  }
  // The colour of level 0 of a face, read back from the device.
  void readTexel(const nDraw::Texture* t, u32 face, u8 out[4]) {
    // Commands wait in the ring until it is drained, so a texture's upload may still be queued
    // there. Reading before the drain could find a texture that GL has not been given yet.
    render->getRing().drain();
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // GL numbers the six cube face targets one after another from positive X, so adding the face
    // picks one: 0 is +X, 1 is -X, 5 is -Z. A 2D texture ignores the face.
    const GLenum target = t->isCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target,
                           static_cast<const cGLTexture*>(t->getGLObject())->getName(), 0);
    // A framebuffer with the texture attached lets one texel be read as a pixel; (0, 0) is the
    // first texel of the first row uploaded.
    kxtest::readPixel(0, 0, out);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    // The GL calls above went past the render system's state cache. Without starting the cache
    // afresh it could skip a binding that it believes is still in place.
    render->getStateCache().init(getGLAllocator());
  }

  // The fixture owns the four systems below through plain pointers. They start as null so that
  // TearDown can delete them whichever step SetUp reached.
  kxtest::AppScope* app = nullptr;
  sResource* resources = nullptr;
  sRender* render = nullptr;
  sScene* scene = nullptr;
  // The expected path, kind, size and colour of each texture, parsed from the source list for each
  // test anew.
  std::vector<KxDefaultTexture> textures;
};

// Walks the source list, not the bundle folder: a listed texture that was not built fails here,
// while a file in the bundle that the list does not name goes unnoticed.
TEST_F(SampleBundleFixture, EveryListedTextureLoadsFromTheBundleInItsColour) {
  // The names the engine asks for are among them.
  for (const char* wanted : {sScene::DEFAULT_CUBE_PATH, sAppFilter::NULL_TEXTURE_PATH,
                             uTVNoiseFilter::NOISE_TEXTURE_PATH, uTVNoiseFilter::MASK_TEXTURE_PATH})
    EXPECT_TRUE(std::any_of(textures.begin(), textures.end(), [&](const KxDefaultTexture& t) { return t.path == wanted; }))
        << wanted << " is not in the texture list";
  for (const KxDefaultTexture& want : textures) {
    // Adds the path to the message of a failure inside the loop, which would otherwise not tell
    // the textures apart.
    SCOPED_TRACE(want.path);
    cResource* r = resources->requestResource(&rTexture::DTI, want.path.c_str(), sResource::REQUEST_NOW);
    ASSERT_NE(r, nullptr) << "not in the bundle";
    rTexture* texture = kxCast<rTexture>(r);
    ASSERT_NE(texture, nullptr);
    const nDraw::Texture* t = texture->getTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->isCube(), want.cube);
    EXPECT_EQ(t->getWidth(), want.width);
    EXPECT_EQ(t->getHeight(), want.height);
    // A cube map is read on six faces and a 2D texture once. The same expected colour serves each
    // face, since the list gives a cube one colour.
    for (u32 face = 0; face < (want.cube ? 6u : 1u); ++face) {
      u8 px[4];
      readTexel(t, face, px);
      // The first four bytes are texel (0, 0), and the tolerance of 0 asks for an exact match. A
      // patterned texture is judged by that one texel here; the patterns themselves are checked in
      // the list parser's test further down.
      const std::vector<u8> texels = want.pixels();
      EXPECT_TRUE(kxtest::pixelNear(px, texels[0], texels[1], texels[2], texels[3], 0))
          << "face " << face << ": " << u32(px[0]) << " " << u32(px[1]) << " " << u32(px[2]) << " " << u32(px[3]);
    }
    // Gives back the reference that the request took, so the manager is not left with a resource
    // still in use when the fixture deletes it.
    r->release();
  }
}

TEST_F(SampleBundleFixture, TheSceneTakesItsDefaultCubeMapFromTheBundle) {
  // REQUEST_FIND looks only among the resources the manager already holds. A null answer therefore
  // means that the scene's constructor did not load the cube map; REQUEST_NOW would load it here
  // and hide that.
  cResource* cube = resources->requestResource(&rTexture::DTI, sScene::DEFAULT_CUBE_PATH, sResource::REQUEST_FIND);
  ASSERT_NE(cube, nullptr) << "the scene did not load it";
  // Compares pointers, not contents: the scene has to use the manager's own texture and not a
  // second copy of it.
  EXPECT_EQ(scene->getDefaultCubeMap(), kxCast<rTexture>(cube)->getTexture());
  cube->release();
}

// Loads the font and the icon table side by side because they must agree: the table turns an
// icon's name into a character code, and the font has to hold a glyph for that code. The last part
// reads a page back to check which way up its rows are stored.
TEST_F(SampleBundleFixture, TheFontAndTheIconTableLoadFromTheBundle) {
  auto* font = static_cast<rGUIFont*>(resources->requestResource(&rGUIFont::DTI, "gui\\font\\kw2font", sResource::REQUEST_NOW));
  ASSERT_NE(font, nullptr);
  auto* icons = static_cast<rGUIIconInfo*>(
      resources->requestResource(&rGUIIconInfo::DTI, kxSampleIconPath, sResource::REQUEST_NOW));
  ASSERT_NE(icons, nullptr);
  // With two pages or more, the loop below also covers page lookups past index 0.
  EXPECT_GE(font->getTextureNum(), 2u);
  for (u32 p = 0; p < font->getTextureNum(); ++p) EXPECT_NE(font->getTexture(p), nullptr) << p;
  // Letters, digits and the punctuation of dialogue.
  const std::string drawn = " !\"'(),-./:;?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The cast to u8 keeps a signed char from widening into a huge code. The characters here are
  // ASCII, so each byte is its own code.
  for (char c : drawn) EXPECT_NE(font->findGlyph(u8(c)), nullptr) << c;
  // The space has to be present as a glyph, since a line of text looks it up like a letter, but it
  // carries no ink and is marked blank.
  EXPECT_TRUE(font->findGlyph(' ')->mBlank);
  // Every icon of the table has its glyph in the font.
  for (const char* name : {"heart", "arrow_right"}) {
    // The answer 0xffffffff stands for a name the table does not have. It is ruled out first, so
    // that a missing name is not reported as a missing glyph.
    const u32 code = sGUI::getIconCode(name, icons);
    ASSERT_NE(code, 0xffffffffu) << name;
    EXPECT_NE(font->findGlyph(code), nullptr) << name;
  }
  // Text quads sample v = mY from the texture's first row: the top row of
  // "A" (".###.") is the first row GL keeps.
  const rGUIFont::GLYPH* a = font->findGlyph('A');
  // The glyph is used for its page and position from here on, so a null has to end the test.
  ASSERT_NE(a, nullptr);
  const nDraw::Texture* page = font->getTexture(a->mPage);
  // The page's upload may still be waiting in the ring, as in readTexel; it has to reach GL before
  // the page is attached.
  render->getRing().drain();
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         static_cast<const cGLTexture*>(page->getGLObject())->getName(), 0);
  u8 ink[4], empty[4];
  const s32 row = s32(a->mY);
  // In the row ".###." column 0 is empty and column 1 has ink, so the texel at mX + 1 has to be
  // opaque and the one at mX clear. Reading both shows that the glyph starts exactly at mX, which
  // one inked texel alone could not tell.
  kxtest::readPixel(s32(a->mX + 1), row, ink);
  kxtest::readPixel(s32(a->mX), row, empty);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  // The binding calls above bypassed the state cache, so it starts over here too.
  render->getStateCache().init(getGLAllocator());
  // Only alpha is compared, because it is what separates ink from empty ground.
  EXPECT_EQ(ink[3], 255);
  EXPECT_EQ(empty[3], 0);
  font->release();
  icons->release();
}

// Runs the font source parser over good and bad texts, then checks where it places the glyphs of a
// longer source on their pages.
TEST(KxSampleFont, BadSourcesAreRefusedWithTheirNumber) {
  const std::string head = "name f\\a\nsize 3\nascent 2\ndescent 1\npage 8 8\n";
  struct Case {
    std::string text;
    const char* error;  // null: the source is good
  };
  const Case cases[] = {
      {head + "glyph A\n#.\n##\n.#\nglyph space\n..\n..\n..\n", nullptr},
      {head + "glyph U+3042\n#\n#\n#\n", nullptr},
      {"glyph A\n#\n#\n#\n", "line 1: the settings"},
      {head + "glyph AB\n#\n#\n#\n", "line 6: a glyph is"},
      {head + "glyph A\n#\n#\n", "line 9: the image ends"},
      {head + "glyph A\n#\n#x\n#\n", "line 8: an image row"},
      {head + "glyph A\n#\n##\n#\n", "line 8: the rows of an image"},
      {head + "glyph A\n########\n#\n#\n", "line 7: the image is wider"},
      {head + "glyph A\n#\n#\n#\nglyph A\n#\n#\n#\n", "line 10: the glyph A is given twice"},
      {head + "colour 3\n", "line 6: unknown setting"},
      {"size 0\n", "line 1: the size"},
      {"page 8 8 8\n", "line 1: more values"},
      {head, "line 5: the font has no glyphs"},
      // A '#' ends a setting's line but is ink in an image row; CRLF ends read as LF ones.
      {"name f\\a\r\nsize 3\r\nascent 2\r\ndescent 1\r\npage 8 8  # texels\r\nglyph A  # a\r\n#.\r\n##\r\n.#\r\n",
       nullptr},
      {"name f\\a\r\nsize 3\r\nascent 2\r\ndescent 1\r\npage 8 8\r\nglyph A\r\n#.\r\n#\r\n", "line 8: the rows of an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A builder and an error string of its own for each case keep the glyphs and messages of one
    // case out of the next.
    KxGfdBuilder font;
    std::string error;
    const bool ok = kxParseFontSource(c.text, &font, &error);
    // The parser's message is printed on a mismatch, which tells why a text meant to be good was
    // refused.
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error) {
      // A search with rfind from position 0 can match only at the start, so this is a prefix test:
      // the line number and first words must agree, while the rest of the message may be reworded
      // freely.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // Two 2-wide glyphs and their gaps fit a shelf of an 8-texel page, two
  // shelves a page: the third starts the next shelf, the fifth the next page.
  std::string text = head;
  // Seven glyphs, each 2 texels wide and 3 high. With a gap of one texel a glyph takes 3 x 4, so
  // two fill a shelf (a third would need 9 of the 8 texels) and two shelves fill the 8 rows: a to
  // d go on page 0, e to g on page 1.
  for (char c = 'a'; c <= 'g'; ++c) text += std::string("glyph ") + c + "\n#.\n.#\n##\n";
  KxGfdBuilder font;
  std::string error;
  ASSERT_TRUE(kxParseFontSource(text, &font, &error)) << error;
  // The counts are asserted first because the checks below index straight into both lists.
  ASSERT_EQ(font.glyphs.size(), 7u);
  ASSERT_EQ(font.pages.size(), 2u);
  // The second glyph stands after the first one's two texels and the gap: 2 + 1 = 3.
  EXPECT_EQ(font.glyphs[1].x, 3u);
  EXPECT_EQ(font.glyphs[2].x, 0u);
  // The next shelf starts below three rows of image and one row of gap.
  EXPECT_EQ(font.glyphs[2].y, 4u);
  EXPECT_EQ(font.glyphs[3].page, 0u);
  EXPECT_EQ(font.glyphs[4].page, 1u);
  EXPECT_EQ(font.glyphs[4].y, 0u);
  // The source gives no advance, and the glyph gets its width plus one: 2 + 1 = 3.
  EXPECT_EQ(font.glyphs[0].advanceX, 3u);
  // The alpha byte of a texel is at (row * 8 + column) * 4 + 3. Row 0 of the image is "#.", so
  // byte 3 is ink; row 1 is ".#", so byte 35, its column 0, is empty.
  EXPECT_EQ(font.pages[0].rgba[3], 255);          // (0, 0) of "a"
  EXPECT_EQ(font.pages[0].rgba[(1 * 8 + 0) * 4 + 3], 0);  // (0, 1)
}

// Checks the lines of the icon list, a name and a code each, for what is refused and then for the
// values a good list yields.
TEST(KxSampleIcons, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A code may be written as U+ and hexadecimal digits or as a plain decimal number. Blank lines
  // and comments pass, and are still counted for the line numbers. U+110000 is refused because
  // Unicode ends at U+10FFFF, one below it.
  const Case cases[] = {
      {"heart U+E000  # the heart\n\nstar 57345\n", nullptr},
      {"heart\n", "line 1: an icon is"},
      {"heart U+E000\nstar U+XYZ\n", "line 2: the code"},
      {"heart -1\n", "line 1: the code"},
      {"heart U+110000\n", "line 1: the code"},
      {"heart 1 2\n", "line 1: more fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KxGiiBuilder icons;
    std::string error;
    const bool ok = kxParseIconList(c.text, &icons, &error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  KxGiiBuilder icons;
  std::string error;
  // Parsed again outside the table, whose cases compare only success and message and not the icons
  // themselves.
  ASSERT_TRUE(kxParseIconList("heart U+E000\nstar 57345\n", &icons, &error));
  ASSERT_EQ(icons.icons.size(), 2u);
  EXPECT_EQ(icons.icons[1].first, "star");
  // Decimal 57345 is 0xE001, the code right after the first icon's U+E000.
  EXPECT_EQ(icons.icons[1].second, 0xe001u);
}

// The shader system finds its package in the bundle as the game's start-up
// makes it: through the resource manager, by its name. It is the package
// data/shader compiles to, and the passes that bring the picture to the
// screen are built.
TEST_F(SampleBundleFixture, TheShaderSystemSetsUpFromTheBundlesPackage) {
  // Compiles the shader sources again during the test, so the file in the bundle can be held
  // against what the sources give now. This relies on the same sources compiling to the same bytes
  // each time.
  std::vector<u8> compiled;
  std::string error;
  // The compiler's message goes into the failure, since a broken shader source would otherwise
  // look like a broken bundle.
  ASSERT_TRUE(kxtools::shaderPackageBytes(&compiled, &error, KX_DATA_FOLDER "/shader")) << error;
  // The bundle keeps its game files below "resource", and this path leads there directly: the file
  // is read as plain bytes and not through the resource manager.
  const std::string file =
      KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/resource/" + kxtools::SHADER_PACKAGE_FILE);
  // The string is made from a pair of iterators, so zero bytes inside the package are kept and a
  // difference in length counts as a difference.
  EXPECT_EQ(file, std::string(compiled.begin(), compiled.end())) << "the bundle is older than data/shader";

  // A local object, so it is gone before TearDown deletes the resource manager and render system
  // it was set up with.
  sShader shader(u8(0));
  ASSERT_TRUE(shader.isReady()) << "no package at " << sShader::PACKAGE_PATH;
  // Looks for the package without loading it. If the shader system had read the file by some other
  // way, the manager would not hold it and this would be null.
  cResource* r = resources->requestResource(&rShader::DTI, sShader::PACKAGE_PATH, sResource::REQUEST_FIND);
  ASSERT_NE(r, nullptr) << "the shader system did not take it from the resource manager";
  r->release();
  render->getRing().drain();  // the programs are compiled and linked there
  for (const auto& [set, technique] : {std::pair{"TSystem", "Copy"}, std::pair{"TFilter", "Copy"},
                                       std::pair{"TCombinedFilter", "Default"}, std::pair{"TMaterialNull", "Default"}}) {
    const u32 handle = shader.getHandle(set);
    // A handle of 0 means the set is not there. Turning that into index -1 lets the one check
    // below catch a missing set and a missing technique alike.
    const s32 index = handle ? shader.getTechniqueIndex(handle, technique) : -1;
    ASSERT_GE(index, 0) << set << "/" << technique;
    const nDraw::Program* program = shader.getProgram(handle, u32(index));
    // The tests run from left to right, so a null program, or one without a GL program yet, fails
    // the check instead of being called.
    EXPECT_TRUE(program && program->getCurrentGLProgram() && program->getCurrentGLProgram()->isLinked())
        << set << "/" << technique << " is not linked";
  }
}

// Every layout of the source is in the bundle and sets up through the
// resource manager as the game's units take it, with every file it names
// found in the bundle.
TEST_F(SampleBundleFixture, EveryListedLayoutSetsUpFromTheBundleWithItsFiles) {
  // Made ahead of the first layout request, since setting up a layout uses these tables, and
  // deleted after the last layout has been released.
  sGUI* gui = new sGUI();  // the property tables and the path rules
  std::vector<KxSampleLayout> layouts;
  std::string error;
  ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
      << error;
  // Without this an empty source would let the loop pass without checking a single layout.
  ASSERT_FALSE(layouts.empty());
  using H = nGUI::LayoutHeader;
  for (const KxSampleLayout& want : layouts) {
    SCOPED_TRACE(want.path);
    // The path comes from the source, so a layout added there is covered without a change to this
    // test.
    auto* layout = kxCast<rGUI>(resources->requestResource(&rGUI::DTI, want.path.c_str(), sResource::REQUEST_NOW));
    ASSERT_NE(layout, nullptr) << "not in the bundle, or refused";
    EXPECT_TRUE(layout->isSetup());
    EXPECT_NE(layout->getLayoutId(), 0u);
    EXPECT_GT(layout->getCount(H::TABLE_ANIMATION), 0u);
    // A layout without flow commands may leave its start empty; one that has them must say where
    // to begin, and the reader must have turned that into a pointer.
    if (layout->getCount(H::TABLE_FLOW)) {
      EXPECT_NE(layout->getHeader()->mpStartFlow, nullptr);
    }
    for (u32 i = 0; i < layout->getCount(H::TABLE_TEXTURE); ++i) {
      const nGUI::TextureInfo& t = layout->getTableAs<nGUI::TextureInfo>(H::TABLE_TEXTURE)[i];
      // A texture may be listed without a file, written as "-" in the source, and then has nothing
      // to load. Only entries with a path must have a texture.
      if (t.mpPath) {
        EXPECT_NE(t.mpTexture, nullptr) << t.mpPath;
      }
    }
    for (u32 table : {u32(H::TABLE_FONT), u32(H::TABLE_MESSAGE), u32(H::TABLE_LAYOUT_REF)})
      for (u32 i = 0; i < layout->getCount(table); ++i) {
        // Fonts, messages and references to other layouts are stored as the same kind of record,
        // which is why one loop can go over the three tables.
        const nGUI::FileInfo& f = layout->getTableAs<nGUI::FileInfo>(table)[i];
        EXPECT_NE(f.mpResource, nullptr) << f.mpPath;
      }
    for (u32 i = 0; i < layout->getCount(H::TABLE_RESOURCE); ++i) {
      // Other resources have a record type of their own, so their table is read apart from the
      // three above.
      const nGUI::ResourceInfo& r = layout->getTableAs<nGUI::ResourceInfo>(H::TABLE_RESOURCE)[i];
      EXPECT_NE(r.mpResource, nullptr) << r.mpPath;
    }
    // Frees the layout before the next one, so one iteration does not hold on to what another
    // loaded.
    layout->release();
  }
  // The title's message window is the bundle's own layout.
  auto* title = kxCast<rGUI>(resources->requestResource(&rGUI::DTI, "gui\\layout\\title", sResource::REQUEST_NOW));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->getLayoutRef(1), nullptr);
  // The title is still held and refers to the message window, so the manager has to know the
  // window already. The find returns the object it holds, and the comparison shows that the title
  // refers to that very one.
  cResource* window = resources->requestResource(&rGUI::DTI, "gui\\layout\\message_window", sResource::REQUEST_FIND);
  EXPECT_EQ(title->getLayoutRef(1)->mpResource, window);
  // The find gives null when nothing is loaded under the path, and there is then no reference to
  // give back.
  if (window) window->release();
  title->release();
  // The message test's text instance shows its label in the bundle's font, under its shadow.
  auto* test = kxCast<rGUI>(resources->requestResource(&rGUI::DTI, "UI\\test\\ui_message", sResource::REQUEST_NOW));
  ASSERT_NE(test, nullptr);
  {
    // The block ends the unit's life before the layout it was built from is released further down.
    uGUI unit;
    unit.setResource(test);
    auto* text = kxCast<cGUIInstMessage>(unit.getInstance(3));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getMessageIndexName(), "TITLE");
    // The space is counted as well: six letters, one space and five letters make 12.
    EXPECT_EQ(cGUIMessageAnalyzer::countChars(text->getChain(), nullptr, true), 12);  // "Sample Court"
    EXPECT_NE(kxCast<cGUIFontFilterShadow>(text->getFilter(text->getFontFilter0())), nullptr);
    // A style id takes the style's colour, keeping the alpha; 0 and ~0 only store the id.
    auto* styles = kxCast<rGUIStyle>(
        resources->requestResource(&rGUIStyle::DTI, "UI\\0_system\\00_message\\style", sResource::REQUEST_NOW));
    ASSERT_NE(styles, nullptr);
    // Style ids are looked up in the style file the GUI system holds, so it has to be set before
    // the text is given an id.
    gui->setStyle(styles);
    // A value other than 255 is needed here: with full alpha the test could not tell a kept alpha
    // from one taken over from the style.
    text->setAlpha(128);
    text->setFontStyleId(2);
    EXPECT_EQ(text->getColor(), KxColor(255, 64, 64, 128));
    // Going back to id 0 stores the id but leaves style 2's colour in place, so the colour is
    // expected unchanged below.
    text->setFontStyleId(0);
    EXPECT_EQ(text->getFontStyleId(), 0u);
    EXPECT_EQ(text->getColor(), KxColor(255, 64, 64, 128));
    EXPECT_NE(text->getStyle("Thought"), nullptr);
    // The GUI system lets go of the style file before the test's reference does, and so does not
    // keep a pointer to a resource that may be freed.
    gui->setStyle(nullptr);
    styles->release();
  }
  test->release();
  delete gui;
}

// What the common GUIs, the start-up, the title and every screen it and the
// sample story open load, by the paths the classes ask for (the game runs
// in English, so a path's language code becomes "eng"): each file is in the
// built bundle and its reader takes it. The absences below are known; one
// that the bundle gains must leave the list.
TEST_F(SampleBundleFixture, EveryScreenOfTheTitleAndTheStoryFindsItsFilesInTheBundle) {
  // The test collects the paths first and loads them in a second pass, so one missing file does
  // not hide the others: the absences are gathered and reported together at the end.
  sGUI* gui = new sGUI();
  // Must come before the first path is added, because the language code is put in while the paths
  // are being collected.
  gui->setLanguageIdForProperty(1, 0);  // English
  struct File {
    const KxDTI* type;
    std::string path;
  };
  std::vector<File> files;
  // The path is built in a local buffer and stored as a std::string, since the buffer ends with
  // the call. A failed ASSERT here leaves only this lambda: that path is not added, and the test
  // carries on as failed.
  auto add = [&](const KxDTI* type, const char* path) {
    char local[sGUI::PATH_SIZE];
    ASSERT_TRUE(gui->replaceLanguagePath(local, path, 0)) << path;
    files.push_back({type, local});
  };
  // This helper and the next only fix the resource type, so that a screen's paths can be listed in
  // one call.
  auto layouts = [&](std::initializer_list<const char*> paths) {
    for (const char* p : paths) add(&rGUI::DTI, p);
  };
  auto messages = [&](std::initializer_list<const char*> paths) {
    for (const char* p : paths) add(&rGUIMessage::DTI, p);
  };
  // The common GUIs.
  layouts({uBackBtnGUI::LAYOUT_PATH, uSkipGUI::LAYOUT_PATH, uLoadingIconGUI::LAYOUT_PATH, uSysMsgGUI::LAYOUT_PATH});
  // Three variants times four kinds ask for twelve paths; kind 3 is not among them.
  for (s32 variant = 0; variant < 3; ++variant)
    for (s32 kind : {0, 1, 2, 4}) add(&rGUI::DTI, uScreenFrameGUI::getDesignPath(variant, kind));
  messages({uBackBtnGUI::MESSAGE_PATH, uSkipGUI::MESSAGE_PATH, uScreenFrameGUI::TITLE_MESSAGES_ENG,
            uScreenFrameGUI::UI_MESSAGES_ENG, uSysMsgGUI::MSG_PATH_ENG});
  // The start-up check, the logo and the title with its wallpapers.
  layouts({uCheckMainGUI::LAYOUT_PATH, uDrologoGUI::LAYOUT_PATH, uDrovinLogoGUI::LAYOUT_PATH, uIOSTitleGUI::LAYOUT_PATH,
           uIOSTitleMainGUI::LAYOUT_PATH, uIOSTitleTapScreenGUI::LAYOUT_PATH});
  // The wallpapers are an array of the class, so a layout added to it is checked here without a
  // change.
  for (const char* p : uIOSWallpaperGUI::LAYOUTS) add(&rGUI::DTI, p);
  messages({uCheckMainGUI::MESSAGE_PATH, uIOSTitleGUI::TITLE_MESSAGES, uIOSTitleGUI::UI_MESSAGES});
  for (u32 e = 0; e < uIOSTitleGUI::EPISODE_NUM; ++e) {
    // The class keeps a printf pattern here and not a path, and the episode number fills it. The
    // buffer holds 31 characters and the end mark; snprintf would cut a longer name short, and the
    // cut path would then show up as missing.
    char path[32];
    std::snprintf(path, sizeof path, uIOSTitleGUI::CHAPTER_MESSAGES, e);
    add(&rGUIMessage::DTI, path);
  }
  // The options with the credits, the manual, the save and load screen, the
  // game-over screen and the extras.
  layouts({uIOSOptionGUI::LAYOUT_PATH, uCreditScrTextGUI::LAYOUT_PATH, uCreditTextGUI::LAYOUT_PATH,
           uIOSManualGUI::LAYOUT_PATH, uSaveLoadGUI::LAYOUT_PATH, uGameOverGUI::LAYOUT_PATH,
           uIOSExtraIndexGUI::LAYOUT_PATH, uIOSExtraGalleryGUI::LAYOUT_PATH, uIOSExtraWallpaperGUI::LAYOUT_PATH,
           uIOSExtraEvtcutGUI::LAYOUT_PATH, uIOSExtraCostumeGUI::LAYOUT_PATH,
           uIOSExtraCostumeGUI::uCheckGUI::LAYOUT_PATH});
  messages({uIOSOptionGUI::INTERFACE_MESSAGES, uIOSOptionGUI::OPTION_MESSAGES, uCreditTextGUI::JOB_PATH,
            uCreditTextGUI::NAME_PATH, uIOSManualGUI::MSG_PATH_ENG, uSaveLoadGUI::SAVELOAD_MESSAGES,
            uSaveLoadGUI::TITLE_MESSAGES, uGameOverGUI::MESSAGE_PATH, uIOSExtraCostumeGUI::NAME_MESSAGE_PATH,
            uIOSExtraCostumeGUI::uCheckGUI::UI_MESSAGE_PATH});
  for (const char* p : uCreditScrTextGUI::MESSAGE_PATH) add(&rGUIMessage::DTI, p);
  // The story: the script player, its window, name tag, next icon, backlog,
  // captions, event and text cuts, thumbnails, close-ups and subtitles.
  layouts({uScriptPlayer::kLayoutPath, uMsgWndGUI::LAYOUT_PATH, uNameTagGUI::LAYOUT_PATH, uNextIconGUI::LAYOUT_PATH,
           uBackLogGUI::LAYOUT_PATH, uMsgCaptionGUI::LAYOUT_PATH, uEventcutGUIImpl::LAYOUT_PATH,
           uTextcutGUIImpl::LAYOUT_PATH, uThumbnailGUI::LAYOUT_PATH, uBigFaceBgGUI::GUI_PATH,
           uSubtitlesGUI::LAYOUT_PATH});
  messages({uMsgWndGUI::NAME_MESSAGES, uBackLogGUI::UI_MESSAGES});
  // The captions name their files in a table. A row that does not exist or names no file is passed
  // over, and a file named by several rows is simply asked for again.
  for (s32 row = 0; row < uMsgCaptionGUI::ROW_NUM; ++row)
    if (const uMsgCaptionGUI::Row* r = uMsgCaptionGUI::getRow(row); r && r->file) add(&rGUIMessage::DTI, r->file);
  // The courtroom: testimony, gauge, objections, its entrance, the panels and
  // the court record.
  layouts({uTestimonyGUI::LAYOUT_PATH, uMentalGaugeGUI::LAYOUT_PATH, uObjectionGUI::LAYOUT_PATH,
           uCourtInDemoGUI::LAYOUT_PATH, uSubBtnGUI::LAYOUT_PATH, uSubPanelPageClearGUI::PATH_SINGLE,
           uSubPanelPageClearGUI::PATH_DOUBLE, uSubPanelButtonGUI::PATH, uSubPanelChoiceGUI::LAYOUT,
           uPageNoGUI::LAYOUT, uCourtFileGUI::uBase::LAYOUT, uCourtFileGUI::uUnder::LAYOUT,
           uCourtFileGUI::uPlate::LAYOUT, uCourtFileGUI::uObject::LAYOUT, nCourtThumbnail::LAYOUT});
  messages({uSubBtnGUI::MESSAGE_PATH, uCourtFileGUI::uBase::CAPTION_MESSAGES, uCourtFileGUI::uPlate::UI_MESSAGES,
            uCourtFileGUI::uPlate::NAME_MESSAGES, uCourtFileGUI::uPlate::CAPTION_MESSAGES});

  // Not made yet: the later chapters' caption texts, which no sample script asks for.
  const std::set<std::string> known = {"msg\\Caption_05_eng", "msg\\Caption_09_eng", "msg\\Caption_10_eng"};
  // A set, so a path that was collected more than once is reported once.
  std::set<std::string> missing;
  for (const File& f : files) {
    cResource* r = resources->requestResource(f.type, f.path.c_str(), sResource::REQUEST_NOW);
    // A file that loads as another class counts as missing too, since the screen asking for it
    // could not use it. The null test has to stand first, because the class is asked of the
    // object.
    if (!r || !r->getDTI()->isKindOf(f.type))
      missing.insert(f.path);
    // The release stands outside the test above, so that a resource of the wrong class is given
    // back as well.
    if (r) r->release();
  }
  // The two loops together hold the list of known absences exact. A path missing without being
  // listed fails here; a listed one fails in the next loop once its file exists, and also when no
  // screen above asks for it any longer, since it cannot then be in the missing set.
  for (const std::string& path : missing)
    EXPECT_TRUE(known.count(path)) << path << " is missing from the bundle";
  for (const std::string& path : known)
    EXPECT_TRUE(missing.count(path)) << path << " is in the bundle now: it leaves the known absences";
  delete gui;
}

// Names of the source become the indexes the reader links by, flow commands
// named before they are given among them.
TEST(KxSampleLayouts, ASourceBecomesALayoutTheReaderLinks) {
  // One source that uses nearly each kind of line. "start go" and the jump of "back" name a
  // command that is defined further down, so names can be resolved only after the layout has been
  // read to its end. A "-" stands for nothing: no texture path, no called command, no target of a
  // case.
  const char* text =
      "layout ui\\a\n"
      "id 0x10\nscreen 960 640\nframe-rate 30\nbase-z 2\nflags 3d\nstart go\n"
      "texture 1 bg - \ntexture 2 rt ui\\rt render-target\n"
      "animation 4 anim\nsequence 0 idle 20\nsequence 1 push 5\n"
      "object 1 root cGUIObjRoot\nobject 2 a cGUIObjNull root\n  init PosX float 3\n  loop push\n"
      "  init-in push Visible bool false\n"
      "  track push Label text\n    key 0 step hello world\n"
      "  track idle PosX float\n    key 0 linear 0\n    key 4 curve 1 0 1 2 3 4 5 6 7 0 1 2 3 4 5 6 7\n"
      "object 3 b cGUIObjNull a\n"
      "instance 1 top cGUIInstNull\ninstance 2 leaf cGUIInstNull top\n  init Alpha float 0.5\n"
      "variable 7 count cGUIVarInt 1 0 9\nvariable 8 level cGUIVarFloat 0.5 0 1\n"
      "flow 1 back jump go\n"
      "flow 2 go play until count then pick\n"
      "  event set count 3\n  event property leaf Alpha level\n  track leaf Alpha float\n    key 0 linear 1\n"
      "  execute top leaf\n"
      "flow 3 pick branch\n  case back variable count == 3 count > 0\n  case - always\n"
      "flow 4 many list back go\nflow 5 sub call - back\nflow 6 end return\nflow 7 rest play 1\n  execute top\n";
  std::vector<KxSampleLayout> layouts;
  std::string error;
  ASSERT_TRUE(kxParseLayoutSource(text, &layouts, &error)) << error;
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].path, "ui\\a");
  rGUI layout;
  // The built bytes stay in a variable of their own, because the stream is given a pointer into
  // them.
  const std::string bytes = layouts[0].layout.build();
  // The const_cast only satisfies the constructor's parameter; the stream is opened as readable
  // and the layout is loaded from it.
  KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(layout.load(&stream));
  using H = nGUI::LayoutHeader;
  EXPECT_EQ(layout.getLayoutId(), 0x10u);
  EXPECT_EQ(layout.getScreenWidth(), 960);
  // The file stores a mode and not the rate itself: 30 frames a second is mode 1.
  EXPECT_EQ(layout.getFrameRateMode(), 1u);
  EXPECT_EQ(layout.getBaseZ(), 2u);
  EXPECT_TRUE(layout.is3D());
  // Textures are looked up by id here: 2 is "rt", whose render-target word became kind 1.
  EXPECT_EQ(layout.getTexture(2)->mKind, 1u);
  EXPECT_EQ(layout.getTexture(1)->mpPath, nullptr);
  // Tables are indexed by place while the source gives ids, so objects[1] is the object with id 2,
  // "a". Links are places as well: its child 2 is the third object, "b", with id 3.
  const auto* objects = layout.getTableAs<nGUI::ObjectInfo>(H::TABLE_OBJECT);
  EXPECT_EQ(objects[1].mChild, 2u);
  // Sequences keep the order of the source, so [0] is "idle" and [1] is "push". The lowest flag
  // bit is the loop that the line "loop push" asked for.
  EXPECT_EQ(objects[1].mpSequences[1].mFlags & 1, 1);
  // A sequence's own initial value stands in that sequence's block alone.
  EXPECT_EQ(objects[1].mpSequences[0].mInitValueNum, 0u);
  ASSERT_EQ(objects[1].mpSequences[1].mInitValueNum, 1u);
  EXPECT_STREQ(objects[1].mpSequences[1].mpInitValues[0].mpName, "Visible");
  // The value is stored as raw bytes of its type; a bool takes one byte.
  EXPECT_EQ(*static_cast<const u8*>(objects[1].mpSequences[1].mpInitValues[0].mpValue), 0u);
  // For a text track the values are pointers to strings. The rest of the key's line is one value,
  // so the space in "hello world" does not split it.
  EXPECT_STREQ(static_cast<const char* const*>(objects[1].mpSequences[1].mpTracks[0].mpValues)[0], "hello world");
  // The second key of "idle" is the curve key at frame 4. After its value 1 come two runs of eight
  // numbers, and the last number of the second run, 7, has to arrive as y[7].
  ASSERT_NE(objects[1].mpSequences[0].mpTracks[0].mpKeys[1].mpCurve, nullptr);
  EXPECT_EQ(objects[1].mpSequences[0].mpTracks[0].mpKeys[1].mpCurve->y[7], 7.0f);
  const auto* variables = layout.getTableAs<nGUI::VariableInfo>(H::TABLE_VARIABLE);
  f32 level;
  // A variable's first value is a bare 32-bit cell whatever its type. Copying the bytes reads it
  // as a float without a cast between pointer types.
  std::memcpy(&level, &variables[1].mInit, 4);
  EXPECT_EQ(level, 0.5f);

  const auto* flows = layout.getTableAs<nGUI::FlowInfo>(H::TABLE_FLOW);
  // The start names "go", the second command given, so it must point at place 1 and not at id 1.
  EXPECT_EQ(layout.getHeader()->mpStartFlow, &flows[1]);
  EXPECT_EQ(flows[0].mpTarget, &flows[1]);
  // The mask takes the low 32 bits of the field as the place in the table of plays.
  const auto& play = layout.getTableAs<nGUI::FlowSequenceInfo>(H::TABLE_FLOW_SEQUENCE)[flows[1].mSequenceIndex & 0xFFFFFFFF];
  EXPECT_EQ(play.mEndKind, 3u);
  // The play ends on the variable "count", and what is stored is the variable's id, 7. The event
  // below stores its variable by place instead, so the two numbers must not be mixed up.
  EXPECT_EQ(play.mEndParam, 7);
  EXPECT_EQ(play.mpNext, &flows[2]);
  ASSERT_EQ(play.mEventNum, 2u);
  EXPECT_EQ(play.mpEvents[0].mValue, 3);
  // The target of the property event is the instance "leaf", kept by its id 2; its value is taken
  // from the variable "level", which has id 8 but stands at place 1.
  EXPECT_EQ(play.mpEvents[1].mId, 2u);
  EXPECT_EQ(play.mpEvents[1].mValue, 1);  // the variable's place
  ASSERT_EQ(play.mTrackNum, 1u);
  // A play's tracks lie together in one table that the layout shares, and the play keeps only the
  // first place and the count. The track drives instance 2, "leaf".
  EXPECT_EQ(layout.getTableAs<nGUI::Track>(H::TABLE_TRACK)[play.mFirstTrack].mInstanceId, 2u);
  const auto* instances = layout.getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  // Instances are linked by place, like the objects: "top" at place 0 has "leaf" at place 1 as its
  // child, and "leaf" has none.
  EXPECT_EQ(instances[0].mChild, 1u);
  EXPECT_EQ(instances[1].mChild, KxGuiBuilder::NONE);
  const nGUI::FlowBranchInfo* branch = flows[2].mpBranch;
  ASSERT_EQ(branch->mNum, 2u);
  // The first case goes to "back" and has two conditions in one line, count == 3 and count > 0.
  // The second of them has operator 5 for ">" and names "count" by its id 7.
  EXPECT_EQ(branch->mpCases[0].mpTarget, &flows[0]);
  ASSERT_EQ(branch->mpCases[0].mConditionNum, 2u);
  EXPECT_EQ(branch->mpCases[0].mpConditions[1].mOperator, 5u);
  EXPECT_EQ(branch->mpCases[0].mpConditions[1].mId, 7u);
  // A case written "- always" has no command to go on to, so its target stays null.
  EXPECT_EQ(branch->mpCases[1].mpTarget, nullptr);
  ASSERT_EQ(flows[3].mpList->mNum, 2u);
  // The list "back go" keeps its order, so the second entry is "go".
  EXPECT_EQ(flows[3].mpList->mpRefs[1].mpFlow, &flows[1]);
  // In "call - back" the called command is left out and only the return is given; the two must not
  // change places.
  EXPECT_EQ(flows[4].mpCall->mpCall, nullptr);
  EXPECT_EQ(flows[4].mpCall->mpReturn, &flows[0]);
  // Execute tracks keyed at the plays' command ids: top runs in both, leaf only in "go".
  ASSERT_EQ(layout.getHeader()->mCount[(0x08C - 0x028) / 4], 2u);
  // There is one track for each instance that some execute line names, and one key in it for each
  // play. The plays are "go" with id 2 and "rest" with id 7, so both tracks have keys at frames 2
  // and 7, even that of "leaf", which "rest" does not name.
  const nGUI::Track* executes = layout.getHeader()->mpExecuteTracks;
  for (u32 i = 0; i < 2; ++i) {
    ASSERT_EQ(executes[i].mKeyCount, 2u);
    EXPECT_EQ(executes[i].mpKeys[0].getFrame(), 2u);
    EXPECT_EQ(executes[i].mpKeys[1].getFrame(), 7u);
  }
  EXPECT_EQ(executes[0].mInstanceId, 1u);
  EXPECT_EQ(executes[1].mInstanceId, 2u);
}

// Follows a child line through the parser, the builder and the reader to the two words stored with
// the object.
TEST(KxSampleLayouts, AChildAnimationNamesItsLayoutAndAnimation) {
  // The first child line leaves out the layout, the second gives both numbers. No layout-ref 2 is
  // declared in this text, and the source is still expected to parse and load.
  const char* text =
      "layout ui\\a\nanimation 1 a\nsequence 0 s 10\nobject 1 root cGUIObjRoot\n"
      "object 2 own cGUIObjChildAnimationRoot root\n  child - 3\n"
      "object 3 ref cGUIObjChildAnimationRoot root\n  child 2 7\n";
  std::vector<KxSampleLayout> layouts;
  std::string error;
  ASSERT_TRUE(kxParseLayoutSource(text, &layouts, &error)) << error;
  ASSERT_EQ(layouts.size(), 1u);
  rGUI layout;
  const std::string bytes = layouts[0].layout.build();
  KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(layout.load(&stream));
  ASSERT_EQ(layout.getCount(nGUI::LayoutHeader::TABLE_OBJECT), 3u);
  const auto* objects = layout.getTableAs<nGUI::ObjectInfo>(nGUI::LayoutHeader::TABLE_OBJECT);
  struct Want {
    s32 layout, animation;
  };
  // A left-out layout is stored as -1, so "child - 3" becomes -1 and 3, and "child 2 7" becomes 2
  // and 7.
  const Want want[] = {{-1, 3}, {2, 7}};
  for (u32 i = 0; i < 2; ++i) {
    // The root stands at place 0 and has no child line, hence the i + 1.
    ASSERT_NE(objects[i + 1].mpExtra, nullptr);
    s32 words[2];
    // The extra data is untyped, so the two words are copied out and not read through a cast
    // pointer.
    std::memcpy(words, objects[i + 1].mpExtra, sizeof words);
    EXPECT_EQ(words[0], want[i].layout);
    EXPECT_EQ(words[1], want[i].animation);
  }
}

// Goes through the refusals of the layout parser, with good texts between them so that a parser
// refusing too much fails as well.
TEST(KxSampleLayouts, BadLinesAreRefusedWithTheirNumber) {
  const std::string head = "layout ui\\a\nanimation 1 a\nsequence 0 s 10\nobject 1 root cGUIObjRoot\n";
  struct Case {
    std::string text;
    const char* error;  // null: the source is good
  };
  const Case cases[] = {
      {head + "object 2 b cGUIObjNull root  # a child\n\nlayout ui\\b\n", nullptr},
      {"# nothing\n", "line 2: the source has no layouts"},
      {"animation 1 a\n", "line 1: a layout starts"},
      {head + "layout ui\\a\n", "line 5: the layout ui\\a is given twice"},
      {head + "colour 3\n", "line 5: unknown keyword colour"},
      {head + "screen 0 10\n", "line 5: the screen"},
      {head + "frame-rate 50\n", "line 5: the frame rate"},
      {head + "flags shiny\n", "line 5: unknown flag"},
      {head + "texture 1 bg a\\b round\n", "line 5: a texture's kind"},
      {head + "resource cGUIObjNull a\\b\n", "line 5: cGUIObjNull is no resource class"},
      {head + "filter 1 cGUIFontFilterBorder 2 0x1 0xFF000000\n", nullptr},
      {head + "filter 1 cGUIObjNull 1\n", "line 5: cGUIObjNull is no font filter class"},
      {head + "filter 1 cGUIFontFilterShadow 2 -1 0\n", "line 5: a filter's parameters are whole numbers"},
      {head + "filter 1 cGUIFontFilterShadow 2 0x100000000 0\n", "line 5: a filter's parameters are whole numbers"},
      {"layout ui\\a\nanimation 1 a\nobject 1 root cGUIObjNull\n", "line 3: an animation's first object"},
      {head + "object 2 b cGUIObjNull\n", "line 5: an object names its parent"},
      {head + "object 2 b cGUIObjNull nobody\n", "line 5: an object names its parent"},
      {head + "object 2 b cGUIInstNull root\n", "line 5: cGUIInstNull is no GUI object class"},
      {head + "object 1 root cGUIObjNull root\n", "line 5: the object root is given twice"},
      {"layout ui\\a\nsequence 0 s 10\n", "line 2: a sequence belongs"},
      {head + "init PosX float 1.5x\n", "line 5: an initial value is"},
      {head + "init PosX colour 1\n", "line 5: an initial value is"},
      {head + "init PosX bool yes\n", "line 5: an initial value is"},
      {head + "track other PosX float\n", "line 5: no sequence other"},
      {head + "key 0 linear 1\n", "line 5: a key belongs to a track"},
      {head + "track s PosX float\nkey 5 linear 1\nkey 4 linear 2\n", "line 7: keys go in frame order"},
      {head + "track s PosX float\nkey 0 bouncy 1\n", "line 6: a key is"},
      {head + "track s PosX float\nkey 16777216 step 1\n", "line 6: a key is"},
      {head + "track s PosX float\nkey 0 curve 1 0 0\n", "line 6: a curve key's value"},
      {head + "instance 1 top uGUI\n", "line 5: uGUI is no GUI instance class"},
      {head + "instance 1 top cGUIInstNull\ninstance 2 leaf cGUIInstNull nobody\n", "line 6: an instance's parent"},
      {head + "variable 1 v cGUIVariable 0 0 1\n", "line 5: cGUIVariable is no GUI variable class"},
      {head + "variable 1 v cGUIVarInt 0 0\n", "line 5: a variable's values"},
      {head + "flow 1 a jump nowhere\n", "line 5: no flow command nowhere"},
      {head + "flow 1 a jump\n", "line 5: a jump names"},
      {head + "flow 1 a play until nothing\n", "line 5: until names a variable"},
      {head + "flow 1 a play 10 next b\n", "line 5: a play's next command follows then"},
      {head + "flow 1 a play 10\nflow 2 a return\n", "line 6: the flow command a is given twice"},
      {head + "flow 1 a play 10 then b\n", "line 5: no flow command b"},
      {head + "flow 1 a wait\n", "line 5: unknown flow command kind wait"},
      {head + "flow 1 a branch\n", "line 5: a branch has cases"},
      {head + "flow 1 a branch\ncase a variable nothing == 1\n", "line 6: a condition names a variable"},
      {head + "variable 1 v cGUIVarInt 0 0 1\nflow 1 a branch\ncase a variable v =~ 1\n", "line 7: a condition is an operator (=="},
      {head + "flow 1 a branch\ncase a language < 1\n", "line 6: a condition is an operator (== !=)"},
      {head + "flow 1 a branch\ncase a variable\n", "line 6: a variable case has conditions"},
      {head + "flow 1 a return\ncase a always\n", "line 6: a case belongs to a branch"},
      {head + "flow 1 a list a -\n", "line 5: a list names commands"},
      {head + "flow 1 a return\nevent set v 1\n", "line 6: an event belongs to a play"},
      {head + "variable 1 v cGUIVarInt 0 0 1\nflow 1 a play 1\nevent set w 1\n", "line 7: the event's variable"},
      {head + "flow 1 a return\ntrack top PosX float\n", "line 6: a track belongs"},
      {head + "flow 1 a play 1\ntrack top PosX float\n", "line 6: no instance top"},
      {head + "start nowhere\n", "line 5: no flow command nowhere"},
      {head + "instance 1 top cGUIInstNull\nflow 1 a return\nexecute top\n", "line 7: execute belongs to a play"},
      {head + "flow 1 a play 1\nexecute top\n", "line 6: no instance top"},
      {head + "flow 1 a play 1\nexecute\n", "line 6: execute names the instances"},
      {head + "object 2 b cGUIObjChildAnimationRoot root\nchild - 1\n", nullptr},
      {head + "instance 1 top cGUIInstNull\nchild - 1\n", "line 6: a child animation belongs to an object"},
      {head + "object 2 b cGUIObjChildAnimationRoot root\nchild x 1\n", "line 6: a child's layout-ref"},
      {head + "object 2 b cGUIObjChildAnimationRoot root\nchild -\n", "line 6: a child animation is"},
      {head + "init-in s Visible bool false\n", nullptr},
      {head + "init-in other Visible bool false\n", "line 5: no sequence other"},
      {head + "init-in s Visible bool\n", "line 5: a sequence's initial value is"},
      {head + "instance 1 top cGUIInstNull\ninit-in s Visible bool false\n", "line 6: a sequence's initial value belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new list for each case: many of them define the same layout path, which may be given only
    // once in a source.
    std::vector<KxSampleLayout> layouts;
    std::string error;
    const bool ok = kxParseLayoutSource(c.text, &layouts, &error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error) {
      // As in the font table, the message has to begin with the expected text and may go on after
      // it.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

// Checks the texture list's parser first for its refusals, then for the values it stores, and last
// for the pixels made from each pattern.
TEST(KxDefaultTextures, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;  // null: the list is good
  };
  // A list with nothing but comments is good and simply empty, unlike a font or layout source. The
  // last line needs no line break at its end. The checks go through the fields from left to right,
  // so a line holding only a name is refused for its kind, and one with three colour values for
  // its colour.
  const Case cases[] = {
      {"# only a comment\n\n   \n", nullptr},
      {"a\\b 2d 4 2 RGBA8 1 2 3 4  # trailing comment", nullptr},
      {"a 2d 2 2 RGBA8 0 0 0 255\nb sphere 2 2 RGBA8 0 0 0 255", "line 2: the kind"},
      {"a 2d 0 2 RGBA8 0 0 0 255", "line 1: width and height"},
      {"a 2d 8192 2 RGBA8 0 0 0 255", "line 1: width and height"},
      {"a 2d -2 2 RGBA8 0 0 0 255", "line 1: width and height"},
      {"a cube 4 2 RGBA8 0 0 0 255", "line 1: a cube's faces are square"},
      {"a 2d 2 2 PVRTC4 0 0 0 255", "line 1: the format"},
      {"a 2d 2 2 RGBA8 0 0 256 255", "line 1: the colour"},
      {"a 2d 2 2 RGBA8 0 0 0", "line 1: the colour"},
      {"a 2d 2 2 RGBA8 0 0 0 255 9", "line 1: more fields"},
      {"a 2d 2 2 RGBA8 0 0 0 255 noise rows", "line 1: more fields"},
      {"a cube 2 2 RGBA8 0 0 0 255 rows", "line 1: a pattern fills a 2d texture"},
      {"a 2d 2 2 RGBA8 0 0 0 255 halves 1 2 3", "line 1: halves take a second colour"},
      {"a 2d 2 2 RGBA8 0 0 0 255 halves 1 2 3 4 5", "line 1: more fields"},
      {"a", "line 1: the kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<KxDefaultTexture> list;
    std::string error;
    const bool ok = kxParseTextureList(c.text, &list, &error);
    // Success must agree with the table both ways, so a bad line that slips through fails even
    // though it leaves no message.
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  std::vector<KxDefaultTexture> list;
  std::string error;
  ASSERT_TRUE(kxParseTextureList("a\\b 2d 4 2 RGBA8 1 2 3 4", &list, &error));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, "a\\b");
  EXPECT_FALSE(list[0].cube);
  EXPECT_EQ(list[0].width, 4u);
  EXPECT_EQ(list[0].height, 2u);
  // Copying the four bytes into a vector lets them be compared, and printed on a failure, as one
  // value.
  EXPECT_EQ(std::vector<u8>(list[0].colour, list[0].colour + 4), (std::vector<u8>{1, 2, 3, 4}));
  // A line that names no pattern is filled evenly.
  EXPECT_EQ(list[0].pattern, KxDefaultTexture::SOLID);
  // The patterns: the mask's rows alternate from the first; the noise stays
  // within the colour and is the same every build.
  list.clear();
  ASSERT_TRUE(kxParseTextureList("m 2d 2 2 RGBA8 200 100 50 255 rows\nn 2d 8 8 RGBA8 255 128 255 255 noise", &list,
                                 &error));
  ASSERT_EQ(list.size(), 2u);
  // Two texels a row: the first row has the listed colour, the second is opaque black.
  EXPECT_EQ(list[0].pixels(), (std::vector<u8>{200, 100, 50, 255, 200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  const std::vector<u8> noise = list[1].pixels();
  // Asks for the pixels a second time: noise taken from a running random state would differ
  // between the calls.
  EXPECT_EQ(noise, list[1].pixels());
  std::set<u8> reds;
  // Four bytes a texel, so i is at red. The listed colour is the upper bound: green may not pass
  // 128, while alpha stays at 255.
  for (size_t i = 0; i < noise.size(); i += 4) {
    reds.insert(noise[i]);
    EXPECT_LE(noise[i + 1], 128);
    EXPECT_EQ(noise[i + 3], 255);
  }
  // The 8 x 8 texture has 64 texels. More than 16 different reds among them rule out an even fill
  // and a simple pattern of a few colours.
  EXPECT_GT(reds.size(), 16u) << "noise, not a colour";
  // Halves: the left columns the colour, the right ones the second colour.
  list.clear();
  ASSERT_TRUE(kxParseTextureList("h 2d 4 1 RGBA8 9 8 7 255 halves 1 2 3 4", &list, &error)) << error;
  ASSERT_EQ(list.size(), 1u);
  // Four columns split into two and two. The second colour brings its own alpha, 4, and does not
  // take over the first one's 255.
  EXPECT_EQ(list[0].pixels(), (std::vector<u8>{9, 8, 7, 255, 9, 8, 7, 255, 1, 2, 3, 4, 1, 2, 3, 4}));
}

// The figure and its motion list load from the bundle as the game asks for
// them, and the model unit plays the idle motion's keys on its joints.
TEST_F(SampleBundleFixture, TheFigureAndItsMotionListLoadAndPlay) {
  // The source is parsed again here to give the expected numbers, so the figure can be changed
  // without touching most of this test, as long as the bundle is built from the same text.
  KxModelSample want;
  std::string error;
  ASSERT_TRUE(kxParseModelSample(KxTestFileRoot::readFile(KX_DATA_FOLDER "/models/figure.txt"), &want, &error))
      << error;
  auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, want.modelPath.c_str(), sResource::REQUEST_NOW));
  ASSERT_NE(model, nullptr);
  auto* list = static_cast<rMotionList*>(
      resources->requestResource(&rMotionList::DTI, want.listPath.c_str(), sResource::REQUEST_NOW));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(model->isLoaded());
  EXPECT_TRUE(list->isLoaded());
  // Asserted and not merely expected, because the joints are looked up further down.
  ASSERT_EQ(model->mJointNum, want.joints.size());
  // Its one skin group is the source's palette.
  ASSERT_FALSE(want.palette.empty());
  // The group is read at index 0 next, so it has to exist.
  ASSERT_EQ(model->getSkinGroupNum(), 1u);
  ASSERT_EQ(model->getSkinGroups()[0].count, want.palette.size());
  // Compared place by place: the group must keep the order in which the palette lists its joints,
  // and not just the same set.
  for (u32 k = 0; k < want.palette.size(); ++k) EXPECT_EQ(model->getSkinGroups()[0].joints[k], want.palette[k]) << k;
  ASSERT_EQ(list->getMotionNum(), want.motions.size());
  for (u32 i = 0; i < list->getMotionNum(); ++i) {
    // A motion may be null in the list, and its frame count is read on the next line.
    ASSERT_NE(list->getMotion(i), nullptr) << i;
    EXPECT_EQ(list->getMotion(i)->frameNum, want.motions[i].frames);
    EXPECT_EQ(list->getMotion(i)->loopFrame, want.motions[i].loop);
  }

  {
    // The unit lives in a block of its own so that it is destroyed before the list and the model
    // are released.
    uModel unit;
    unit.setModel(model);
    unit.setMotionList(list, 0);
    ASSERT_EQ(unit.getJointNum(), want.joints.size());
    // The arms are each other's mirror image.
    EXPECT_EQ(unit.getJointFromNo(3)->mSymmetry, 4u);
    // The link has to hold in both directions, from joint 4 back to joint 3 as well.
    EXPECT_EQ(unit.getJointFromNo(4)->mSymmetry, 3u);
    // If the motion does not start, the joints keep their pose and the checks below would say
    // nothing about sampling.
    ASSERT_TRUE(unit.setMainMotion(0x0000, 0, 0, 0, 1));
    // Frames 0 to 20: the last update samples the second key of the arm.
    for (int n = 0; n <= 20; ++n) unit.move();
    // The expected pose is the source's own: the first track of the first motion, which has to be
    // the rotation of an arm.
    const KxModelSample::Track& arm = want.motions[0].tracks[0];
    // Guards the fixed count of updates above. If the source's second key moves to another frame,
    // this fails before a pose is compared at the wrong time.
    ASSERT_EQ(arm.keys[1].frame, 20u);
    // The source gives angles in degrees. A turn of 20 about x, for instance, is the quaternion
    // (sin 10, 0, 0, cos 10), about (0.174, 0, 0, 0.985). The sine of the full 20 degrees is
    // 0.342, which leaves room above the bound of 0.3 used at the end.
    const std::array<f32, 4> q = kxSampleRotation(arm.keys[1].value);
    const KxQuaternion& got = unit.getJointFromNo(arm.joint)->mQuat;
    // The joint's quaternion is divided by its length, so that only the rotation is compared and
    // not the scale of its four numbers. The sign is not evened out: the opposite quaternion is
    // the same rotation and would still fail here.
    const f32 l = std::sqrt(got.x * got.x + got.y * got.y + got.z * got.z + got.w * got.w);
    EXPECT_NEAR(got.x / l, q[0], 2e-3f);
    EXPECT_NEAR(got.y / l, q[1], 2e-3f);
    EXPECT_NEAR(got.z / l, q[2], 2e-3f);
    EXPECT_NEAR(got.w / l, q[3], 2e-3f);
    // Over the first twenty frames the arm swings 20 degrees about x.
    EXPECT_GT(unit.getJointFromNo(arm.joint)->getWorldMatrix().m[1][2], 0.3f);
  }
  list->release();
  model->release();
}

// Covers the model source's refusals in a table, the limit of 32 joints with texts built in a
// loop, and the order in which a key's three angles are applied.
TEST(KxModelSample, BadSourcesAreRefusedWithTheirNumber) {
  const std::string head = "model m\\a\njoint 0 - 0 1 0 0.5\njoint 1 0 0 1 0 0.5\nlist m\\a\nmotion 10 0\n";
  struct Case {
    const char* text;
    const char* error;  // null: the source is good
  };
  // Several cases stand on either side of a limit. Frames of the 10-frame motion run from 0 to 9,
  // so a key at 9 passes and one at 10 does not, while an event may last 10 frames but not 11. A
  // loop frame has to lie below the frame count, so "motion 5 5" fails. The root may be moved but
  // not scaled. A track without keys and a box outside the palette are reported without a line
  // number.
  const Case cases[] = {
      {"track rotation 1\nkey 0 0 0 0\nkey 9 90 0 0\ntrack translation root\nkey 0 0 0 0\n", nullptr},
      {"joint 1 0 0 0 0 1\n", "line 6: the joint number is taken"},
      {"joint 2 7 0 0 0 1\n", "line 6: the parent is not an earlier joint"},
      {"joint 2 0 0 0 1\n", "line 6: the radius"},
      {"joint 2 0 0 0 0 -1\n", "line 6: the radius"},
      {"motion 0 -\n", "line 6: the frame count"},
      {"motion 5 5\n", "line 6: the loop frame"},
      {"track twist 1\n", "line 6: the channel"},
      {"track scale root\n", "line 6: the root has no scale"},
      {"track rotation 9\n", "line 6: the joint is not in the model"},
      {"key 0 0 0 0\n", "line 6: a key before a track"},
      {"track rotation 1\nkey 1 0 0 0\n", "line 7: keys start at frame 0"},
      {"track rotation 1\nkey 0 0 0 0\nkey 0 0 0 0\n", "line 8: keys start at frame 0 and rise"},
      {"track rotation 1\nkey 0 0 0 0\nkey 10 0 0 0\n", "line 8: the key frame is inside the motion"},
      {"track rotation 1\nkey 0 0 0 nan\n", "line 7: a key has three numbers"},
      {"track rotation 1\n", "a track without keys"},
      {"wobble\n", "line 6: unknown line"},
      {"material red 255 0 0\nbox 1 4 red 0 0.5 0 0.1 0.5 0.1\n", nullptr},
      {"material red 256 0 0\n", "line 6: the colour is three numbers 0-255"},
      {"material red 1 2 3\nmaterial red 1 2 3\n", "line 7: the material name is taken"},
      {"material red 1 2 3 6\nbox 1 0 red 0 0 0 1 1 1\n", nullptr},
      {"material red 1 2 3 0\n", "line 6: a material's clips are a number 1-16"},
      {"material red 1 2 3 17\n", "line 6: a material's clips are a number 1-16"},
      {"material red 1 2 3 6 6\n", "line 6: more fields than a material has"},
      {"box 1 0 red 0 0 0 1 1 1\n", "line 6: the box's material is not listed before it"},
      {"material red 1 2 3\nbox 7 0 red 0 0 0 1 1 1\n", "line 7: the box's joint is not in the model"},
      {"material red 1 2 3\nbox 1 128 red 0 0 0 1 1 1\n", "line 7: the part number is 0-127"},
      {"material red 1 2 3\nbox 1 0 red 0 0 0 1 0 1\n", "line 7: the half sizes are three numbers above 0"},
      {"material red 1 2 3\nbox 1 0 red 0 0 0 1 1 1 1\n", "line 7: more fields than a box has"},
      {"palette 1 0\nmaterial red 1 2 3\nbox 1 0 red 0 0 0 1 1 1\n", nullptr},
      {"palette\n", "line 6: a palette line is"},
      {"palette 0 7\n", "line 6: a palette joint is not an earlier joint"},
      {"palette 0 x\n", "line 6: a palette joint is a joint number"},
      {"palette 1 1\n", "line 6: a palette joint is listed twice"},
      {"palette 0\npalette 1\n", "line 7: a second palette line"},
      {"palette 0\nmaterial red 1 2 3\nbox 1 0 red 0 0 0 1 1 1\n", "a box's joint is not in the palette"},
      {"event 0 4 3\nevent 0 0 7\nevent 3 1 10\n", nullptr},
      {"event 4 1 1\n", "line 6: the event group is 0-3"},
      {"event 0 x 1\n", "line 6: the event bits are a number"},
      {"event 0 1 11\n", "line 6: an event lasts 1 frame to the motion's length"},
      {"event 0 1 0\n", "line 6: an event lasts 1 frame to the motion's length"},
      {"event 0 1 1 1\n", "line 6: more fields than an event has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KxModelSample sample;
    std::string error;
    // The head goes in front of each text here, good or bad, so no case can begin without a model
    // line; that refusal has its own check at the end.
    const bool ok = kxParseModelSample(head + c.text, &sample, &error);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // A skin group of the file holds 32 joints: a 33rd is refused in the
  // source rather than dropped from the built model.
  {
    std::string many = "model m\\a\njoint 0 - 0 1 0 0.5\n", palette = "palette 0";
    std::string boxes = "material red 1 2 3\nbox 0 0 red 0 0 0 1 1 1\n";
    for (u32 j = 1; j < 33; ++j) {
      many += "joint " + std::to_string(j) + " 0 0 1 0 0.5\n";
      palette += " " + std::to_string(j);
      boxes += "box " + std::to_string(j) + " 0 red 0 0 0 1 1 1\n";
    }
    const std::string tail = "list m\\a\nmotion 10 0\n";
    KxModelSample sample;
    std::string error;
    // The joints themselves are accepted; it is the palette line with its 33 entries that is
    // refused.
    EXPECT_FALSE(kxParseModelSample(many + palette + "\n" + tail, &sample, &error));
    EXPECT_EQ(error, "line 35: the palette holds at most 32 joints");
    KxModelSample boxed;
    // Without a palette line the joints that have boxes are counted instead, so the refusal comes
    // at the box of the 33rd joint.
    EXPECT_FALSE(kxParseModelSample(many + boxes + tail, &boxed, &error));
    EXPECT_EQ(error, "line 68: the boxes follow more than 32 joints");
  }
  KxModelSample sample;
  std::string error;
  // Parsed without the head, since the model line is what has to be absent.
  EXPECT_FALSE(kxParseModelSample("joint 0 - 0 0 0 1\n", &sample, &error));
  EXPECT_EQ(error, "line 1: a joint before the \"model\" line");
  // A 90-degree turn about x, then one about z: (1/2, 1/2, 1/2, 1/2).
  const std::array<f32, 4> q = kxSampleRotation({90, 0, 90});
  const f32 h = std::sqrt(0.5f) * std::sqrt(0.5f);
  EXPECT_NEAR(q[0], h, 1e-6f);
  EXPECT_NEAR(q[1], h, 1e-6f);
  EXPECT_NEAR(q[2], h, 1e-6f);
  EXPECT_NEAR(q[3], h, 1e-6f);
}

// A property whose name holds a space is written in double quotes (the
// bundle's menus set their instances' "Mouse Reaction" so).
TEST(KxSampleLayouts, QuotedPropertyNamesMayHoldSpaces) {
  // The head ends with the root object; the loop puts an instance behind it, so that the line
  // under test sets a property of that instance.
  const std::string head = "layout ui\\a\nanimation 1 a\nsequence 0 s 10\nobject 1 root cGUIObjRoot\n";
  struct Case {
    std::string line;
    bool ok;
  };
  // Quotes are allowed around a name that needs none. A quote that is not closed is refused, and
  // so is an empty name.
  const Case cases[] = {{"init \"Mouse Reaction\" bool true\n", true},
                        {"init \"Visible\" bool true\n", true},
                        {"init \"Mouse Reaction bool true\n", false},
                        {"init \"\" bool true\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<KxSampleLayout> layouts;
    std::string error;
    // Only success is compared, since a line that parses leaves no message; the message is printed
    // when the outcome is the wrong one.
    EXPECT_EQ(kxParseLayoutSource(head + "instance 2 top cGUIInstNull\n" + c.line, &layouts, &error), c.ok) << error;
  }
}

}  // namespace
