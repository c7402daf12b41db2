// The sprite units and the screen texture: their property lists and what
// each draw leaves in the screen primitive recorder.
#include <gtest/gtest.h>

#include "engine/core/sResource.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/model/uActorModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/nPrimShape.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "game/framework/uAppSprite.h"
#include "game/framework/uIdSprite.h"
#include "game/framework/uScreenTexture.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxAppScope.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

// One recorded primitive as the shaders will read it.
struct Vertex {
  // Packet data is copied straight into this struct, so the order and width of its members must
  // match what the recorder writes.
  f32 x, y, z;
  // Scene quads carry their whole-byte colour here; the checks on screen primitives don't read it.
  u8 shown[4];
  // Texture coordinates in fixed point, with 4096 for 1.0. The checks read only the first two.
  u16 uv[4];
  u8 colour[4];
  // For screen primitives the halved alpha sits in the last byte here, apart from the halved red,
  // green and blue in the field above.
  u8 colour1[4];
};
// 12 + 4 + 8 + 4 + 4 bytes. Padding or a wider member would shift each vertex after the first in
// the copy that drawn() makes.
static_assert(sizeof(Vertex) == 32);
struct Recorded {
  u32 type;
  u32 texture;   // texture-state index
  u32 priority;  // key bits 12-26
  u32 layer;     // key bits 27-31
  std::vector<Vertex> v;
};

// Turns a texture coordinate into the recorded fixed point: 0.25 gives 1024 and 1.0 gives 4096.
constexpr u16 fixed(f32 v) { return u16(v * 4096); }

class SpriteDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If setup stops here, gtest still calls TearDown. That is why the pointers below start as
    // null and TearDown tests render before it uses the ring.
    KX_REQUIRE_GL();
    app = new kxtest::AppScope;
    render = new sRender;
    scene = new sScene;
    primitive = new sPrimitive;
    primitive->setFrameSliceNum(1);
    primitive->beginFrame();
  }
  // Undoes SetUp in reverse order. Textures are released and the ring drained while the render
  // system still exists.
  void TearDown() override {
    for (rTexture* t : textures) t->release();
    delete primitive;
    delete scene;
    if (render) render->getRing().drain();
    delete render;
    delete app;
  }
  // A loaded texture of w x h texels; the test holds one reference.
  rTexture* texture(u32 w, u32 h) {
    KxTexBuilder b;
    b.width = w;
    b.height = h;
    const u8 red[4] = {255, 0, 0, 255};
    b.data = KxTexBuilder::solid(w, h, 1, red);
    std::string file = b.build();
    auto* t = new rTexture;
    KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(t->load(&stream));
    render->getRing().drain();
    // Hands the reference from new to the list that TearDown releases, so a test must not release
    // the returned texture itself.
    textures.push_back(t);
    return t;
  }
  // A texture that holds no texels.
  rTexture* emptyTexture() {
    // Never loaded, but listed like the others so that TearDown releases it.
    textures.push_back(new rTexture);
    return textures.back();
  }
  // What one draw of the unit recorded.
  std::vector<Recorded> drawn(cUnit* unit) {
    // Starts a fresh recording, so a test can call this repeatedly and see only the packets of its
    // latest draw.
    primitive->beginFrame();
    unit->draw(&draw);
    std::vector<Recorded> out;
    const cPrim* prim = primitive->getRecorder(draw.getSliceIndex());
    // No recorder for the slice counts as nothing drawn, the same as an empty list.
    if (!prim) return out;
    // getRecorder gives a const pointer but getList needs a mutable one. The list is only read
    // here.
    cPrimTagList& list = const_cast<cPrim*>(prim)->getList();
    for (u32 i = 0; i < list.getTopCount(); ++i) {
      const cPrimPacket* p = list.getTopKeys()[i].packet;
      // Unpacks the two packed words. State holds the type in bits 0-4 and the texture index in
      // bits 16-25; value1 is the vertex count. A sort key of (10 << 27) | (5 << 12) gives layer
      // 10 and priority 5.
      Recorded r{u32(p->state & 0x1f), u32(p->state >> 16) & 0x3ff, u32(p->sort >> 12) & 0x7fff,
                 u32(p->sort >> 27) & 0x1f, std::vector<Vertex>(p->value1)};
      std::memcpy(r.v.data(), p->data, p->value1 * sizeof(Vertex));
      out.push_back(r);
    }
    return out;
  }
  // Corners come in strip order: (x0, y0), (x1, y0), (x0, y1), (x1, y1). The size check must be
  // fatal because the loop indexes four vertices, but it leaves only this helper, and the calling
  // test runs on.
  static void expectCorners(const Recorded& r, f32 x0, f32 y0, f32 x1, f32 y1, f32 z = 0) {
    ASSERT_EQ(r.v.size(), 4u);
    const f32 want[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(r.v[i].x, want[i][0]) << "corner " << i;
      EXPECT_FLOAT_EQ(r.v[i].y, want[i][1]) << "corner " << i;
      EXPECT_FLOAT_EQ(r.v[i].z, z) << "corner " << i;
    }
  }
  // Uses the same corner order as expectCorners, so a flipped or rotated texture fails even when
  // the positions are right.
  static void expectTexCoords(const Recorded& r, u16 u0, u16 v0, u16 u1, u16 v1) {
    ASSERT_EQ(r.v.size(), 4u);
    const u16 want[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(r.v[i].uv[0], want[i][0]) << "corner " << i;
      EXPECT_EQ(r.v[i].uv[1], want[i][1]) << "corner " << i;
    }
  }
  // The colour at half scale and the alpha halved.
  static void expectColour(const Recorded& r, KxColor c) {
    // Rounds up: 255 gives 128, 200 gives 100 and 0 stays 0. The sum is done in int, so 255 + 1
    // does not wrap.
    auto half = [](u8 v) { return u8((v + 1) / 2); };
    // Passes on an empty vertex list, so callers check the corners first.
    for (const Vertex& v : r.v) {
      EXPECT_EQ(v.colour[0], half(c.r));
      EXPECT_EQ(v.colour[1], half(c.g));
      EXPECT_EQ(v.colour[2], half(c.b));
      EXPECT_EQ(v.colour1[3], half(c.a));
    }
  }
  // A scene quad's colour in whole bytes after the position, unlit.
  static void expectSceneColour(const Recorded& r, KxColor c) {
    for (const Vertex& v : r.v) {
      EXPECT_EQ(v.shown[0], c.r);
      EXPECT_EQ(v.shown[1], c.g);
      EXPECT_EQ(v.shown[2], c.b);
      EXPECT_EQ(v.shown[3], c.a);
      // The OR is zero only if all six bytes are. The fourth byte of each colour is left
      // unchecked.
      EXPECT_EQ(v.colour[0] | v.colour[1] | v.colour[2] | v.colour1[0] | v.colour1[1] | v.colour1[2], 0);
    }
  }

  kxtest::AppScope* app = nullptr;
  sRender* render = nullptr;
  sScene* scene = nullptr;
  sPrimitive* primitive = nullptr;
  cDraw draw;
  // Holds one reference to each texture the helpers made, until TearDown.
  std::vector<rTexture*> textures;
};

// The names and types a property list holds, in order.
std::vector<std::pair<std::string, u16>> entries(KxObject* object) {
  KxPropertyList list;
  // Reaches the object's own override, so the result shows where a class puts its entries relative
  // to those of its base.
  object->registerProperties(&list);
  std::vector<std::pair<std::string, u16>> out;
  for (const KxProperty* e = list.getFirst(); e; e = e->getNewer()) out.emplace_back(e->getName(), e->getType());
  return out;
}
std::vector<std::pair<std::string, u16>> unitEntries() {
  uIdSprite plain;
  KxPropertyList list;
  // The qualified name bypasses the sprite's override, so only the entries of cUnit are listed;
  // the sprite is just an object to call it on.
  plain.cUnit::registerProperties(&list);
  std::vector<std::pair<std::string, u16>> out;
  for (const KxProperty* e = list.getFirst(); e; e = e->getNewer()) out.emplace_back(e->getName(), e->getType());
  return out;
}

TEST(Sprites, PropertyListsFollowTheirBasesOrLeadThem) {
  // The resource manager registers the "resource" property type.
  sResource resources;
  auto sprite = unitEntries();
  const std::vector<std::pair<std::string, u16>> own = {
      {"mColor", KX_PROP_COLOR}, {"mDestX", KX_PROP_F32},   {"mDestY", KX_PROP_F32},      {"mDestW", KX_PROP_F32},
      {"mDestH", KX_PROP_F32},   {"mSrcX", KX_PROP_S32},    {"mSrcY", KX_PROP_S32},       {"mSrcW", KX_PROP_S32},
      {"mSrcH", KX_PROP_S32},    {"mSprite3D", KX_PROP_BOOL}, {"mWorldPos", KX_PROP_VECTOR3}};
  uIdSprite idSprite;
  auto got = entries(&idSprite);
  // The resource type's number is read from the list rather than assumed: it is the type of the
  // first entry after the unit's. A list too short for that gives 0.
  const u16 texType = got.size() > sprite.size() ? got[sprite.size()].second : 0;
  const KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(texType);
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(handler->getTypeName(), "resource");
  sprite.emplace_back("mpTexture", texType);
  // Expected order for the plain sprite: unit entries, texture, then its own. The list is used
  // again below as the tail of the app sprite's.
  sprite.insert(sprite.end(), own.begin(), own.end());
  EXPECT_EQ(got, sprite);

  std::vector<std::pair<std::string, u16>> app = {
      {"mpParent", KX_PROP_CLASSREF}, {"mOffset", KX_PROP_VECTOR3}, {"mDualDisp", KX_PROP_BOOL}};
  // The app sprite is the other way round: its own three entries lead and the whole sprite list
  // follows.
  app.insert(app.end(), sprite.begin(), sprite.end());
  uAppSprite appSprite;
  EXPECT_EQ(entries(&appSprite), app);

  // The model's own properties are not listed.
  std::vector<std::pair<std::string, u16>> screen = {
      {"mRect", KX_PROP_RECTF}, {"mpTexture", texType}, {"mPri", KX_PROP_S32}};
  const auto units = unitEntries();
  screen.insert(screen.end(), units.begin(), units.end());
  uScreenTexture screenTexture;
  EXPECT_EQ(entries(&screenTexture), screen);

  EXPECT_EQ(KxDTI::findByName("uIdSprite"), &uIdSprite::DTI);
  EXPECT_EQ(uAppSprite::DTI.getParent(), &uIdSprite::DTI);
  EXPECT_EQ(uScreenTexture::DTI.getParent(), &uModel::DTI);
  // The list type is spelled out because the three pointers have different types and none could be
  // deduced.
  for (cUnit* u : std::initializer_list<cUnit*>{&idSprite, &appSprite, &screenTexture}) EXPECT_EQ(u->getDrawMode(), 1u);
  EXPECT_EQ(screenTexture.mRect, (KxRectF{100, 100, 700, 700}));
  EXPECT_EQ(screenTexture.mPri, 0);
}

TEST_F(SpriteDrawTest, ANewSpriteDrawsAWhiteSquareAtTheOriginAtTheAutomaticPriority) {
  uIdSprite sprite;
  const auto r = drawn(&sprite);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, nPrim::TYPE_SCREEN_QUAD);
  // Index 0 is what an untextured draw records; the textured tests expect any other value.
  EXPECT_EQ(r[0].texture, 0u);
  EXPECT_EQ(r[0].priority, nPrim::getAutoPriority());
  EXPECT_EQ(r[0].layer, 10u);
  expectCorners(r[0], 0, 0, 64, 64);
  expectColour(r[0], KxColor(255, 255, 255, 255));
}

// What draws nothing: an invisible colour, a scene sprite without a texture
// and a texture without texels.
TEST_F(SpriteDrawTest, InvisibleOrUntexturableSpritesDrawNothing) {
  // A flat, visible sprite without a texture is not a case here, because it does draw: the white
  // square of the test above.
  struct Case {
    const char* what;
    bool in3D;
    int texture;  // 0 none, 1 one of 128 x 64 texels, 2 one without texels
    u8 alpha;
  };
  const Case cases[] = {
      {"flat, alpha 0", false, 0, 0},          {"flat textured, alpha 0", false, 1, 0},
      {"in the scene, alpha 0", true, 1, 0},   {"in the scene, no texture", true, 0, 255},
      {"in the scene, no texels", true, 2, 255}, {"flat, no texels", false, 2, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uIdSprite sprite;
    sprite.mSprite3D = c.in3D;
    sprite.mColor.a = c.alpha;
    // Case 0 skips the call, so the sprite keeps the state of having no texture at all, unlike
    // case 2.
    if (c.texture) sprite.setTexture(c.texture == 1 ? texture(128, 64) : emptyTexture());
    EXPECT_TRUE(drawn(&sprite).empty());
  }
}

TEST_F(SpriteDrawTest, TexturedSpritesCutTheirTexelRectangleOutOfTheTexture) {
  rTexture* tex = texture(128, 64);
  struct Case {
    const char* what;
    bool in3D;
    s32 srcX;
    f32 x0, y0, x1, y1, z;
    u32 type;
  };
  // Source (32, 16, 64, 32) of 128 x 64: a quarter to three quarters both ways.
  // A source x of 65568 is 32 once packed into 16 bits.
  const Case cases[] = {
      {"flat", false, 32, 10, 20, 40, 60, 0, nPrim::TYPE_SCREEN_SPRITE},
      {"flat, packed", false, 65536 + 32, 10, 20, 40, 60, 0, nPrim::TYPE_SCREEN_SPRITE},
      // At the world position plus the offset; the height goes down.
      {"in the scene", true, 32, 110, 220, 140, 180, 5, nPrim::TYPE_SCENE_QUAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uIdSprite sprite;
    sprite.setTexture(tex);
    sprite.mSprite3D = c.in3D;
    // Only the scene case uses this: x runs from 100 + 10 = 110 to 140, y from 200 + 20 = 220 down
    // to 180, and z is 5. The flat cases stay at (10, 20) to (40, 60).
    sprite.mWorldPos = KxVector3(100, 200, 5);
    sprite.mDestX = 10, sprite.mDestY = 20, sprite.mDestW = 30, sprite.mDestH = 40;
    sprite.mSrcX = c.srcX, sprite.mSrcY = 16, sprite.mSrcW = 64, sprite.mSrcH = 32;
    // Four different values, so swapped channels show up. Halved they are 100, 50, 25 and 64.
    sprite.mColor = KxColor(200, 100, 50, 128);
    const auto r = drawn(&sprite);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, c.type);
    EXPECT_NE(r[0].texture, 0u);
    expectCorners(r[0], c.x0, c.y0, c.x1, c.y1, c.z);
    // 32 / 128 and 16 / 64 are both 0.25; (32 + 64) / 128 and (16 + 32) / 64 are both 0.75.
    expectTexCoords(r[0], fixed(0.25f), fixed(0.25f), fixed(0.75f), fixed(0.75f));
    if (c.in3D)
      expectSceneColour(r[0], sprite.mColor);
    else
      expectColour(r[0], sprite.mColor);
  }
}

TEST_F(SpriteDrawTest, AnAppSpriteFollowsALiveModelAndDrawsItsOwnSourceRectangle) {
  uActorModel model;
  model.mPos = KxVector3(1, 2, 3);
  model.mOffsetPos = KxVector3(10, 20, 30);
  uAppSprite sprite;
  sprite.setParent(&model);
  sprite.mOffset = KxVector3(100, 200, 300);
  sprite.move();
  EXPECT_EQ(sprite.mWorldPos, KxVector3()) << "a flat sprite stays";
  sprite.mSprite3D = true;
  sprite.move();
  // Sum of position, actor offset and sprite offset: 1 + 10 + 100 = 111, and likewise for y and z.
  EXPECT_EQ(sprite.mWorldPos, KxVector3(111, 222, 333));
  // Moved before the kill so that following would show: the sprite would then land at (109, 218,
  // 327).
  model.mPos = KxVector3(-1, -2, -3);
  model.kill();
  sprite.move();
  EXPECT_EQ(sprite.mWorldPos, KxVector3(111, 222, 333)) << "a dying model is not followed";

  // Its draw rectangle replaces the sprite's source before the draw.
  sprite.mSprite3D = false;
  sprite.setTexture(texture(128, 64));
  // Set only to be overwritten: the draw copies the draw rectangle over it, so it reads 0
  // afterwards.
  sprite.mSrcX = 32;
  auto r = drawn(&sprite);
  ASSERT_EQ(r.size(), 1u);
  expectTexCoords(r[0], 0, 0, fixed(0.5f), fixed(1.0f));
  EXPECT_EQ(sprite.mSrcX, 0);
  sprite.mDrawSrcX = 64;
  r = drawn(&sprite);
  ASSERT_EQ(r.size(), 1u);
  // The source is 64 texels wide, so starting at 64 of 128 it covers the right half: 0.5 to 1.0.
  expectTexCoords(r[0], fixed(0.5f), 0, fixed(1.0f), fixed(1.0f));
}

TEST_F(SpriteDrawTest, TheScreenTextureIsAWhiteQuadOverItsRectangleAtItsPriority) {
  uScreenTexture screen;
  auto r = drawn(&screen);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, nPrim::TYPE_SCREEN_QUAD);
  EXPECT_EQ(r[0].texture, 0u);
  EXPECT_EQ(r[0].layer, 10u);
  expectCorners(r[0], 100, 100, 700, 700);
  expectTexCoords(r[0], 0, 0, fixed(1), fixed(1));
  expectColour(r[0], KxColor(255, 255, 255, 255));

  screen.setTexture(texture(4, 4));
  screen.setRect(KxRectF{0, 10, 20, 30});
  const struct {
    s32 pri;
    u32 key;
  } priorities[] = {{0, 0}, {5, 5}, {32766, 32766}, {0x7fff, nPrim::getAutoPriority()}, {40000, 32766}, {-3, 0}};
  // 0x7fff selects the automatic priority, so ordinary values are clamped to 0 through 32766.
  // Merely masked to the key's 15 bits, 40000 would become 7232 and -3 would become 32765.
  for (const auto& p : priorities) {
    SCOPED_TRACE(p.pri);
    screen.setPriority(p.pri);
    r = drawn(&screen);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].priority, p.key);
    EXPECT_NE(r[0].texture, 0u);
    expectCorners(r[0], 0, 10, 20, 30);
  }
}

}  // namespace
