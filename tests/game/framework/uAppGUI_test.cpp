// The game's GUI base over layouts the builder wrote into a resource root:
// the localised load of its setup, the lookups that print what is missing,
// sequences, hit tests, visibility, the screen layout, the decide input,
// texture changes and the UTF-8 copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxCharCode.h"
#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "game/framework/uAppGUI.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/KxTexBuilder.h"

// A GUI that remembers how its play was switched.
class uAppGUITestUnit : public uAppGUI {
  // The override notes each switch of play before handing it on, so a test can check both the
  // final state and how often setup switched play. The calls made inside setup() and setupPlay()
  // reach it because setPlay is virtual.
  KX_DECLARE_DTI(uAppGUITestUnit)
 public:
  using uAppGUI::uAppGUI;
  void setPlay(bool on) override {
    mPlayCalls.push_back(on);
    uAppGUI::setPlay(on);
  }
  std::vector<bool> mPlayCalls;
};
KX_DEFINE_DTI(uAppGUITestUnit, uAppGUI, 0);

namespace {

using V = KxGuiBuilder::Value;
constexpr u32 N = KxGuiBuilder::NONE;

// The debug output hook below is a lambda without captures, so it reaches the running test's
// `printed` string through this pointer. It is null between tests, and the hook then drops the
// text.
std::string* gPrinted = nullptr;

// Two buttons of one animation at x 10 and 100, a child animation object in
// the first animation, a variable and three flow commands: the start
// sequence, "open" (ends at frame 10) and "loop" (never ends).
KxGuiBuilder buttonLayout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 10).sequence(1, "push", 20);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f));
  // The extra data of a child animation root is two 32-bit values in a row: -1, then 2, the id of
  // the "inner" animation built below. They are copied in with memcpy because the target is a
  // plain byte vector.
  std::vector<u8> child(8);
  const s32 own = -1, animation = 2;
  std::memcpy(child.data(), &own, 4);
  std::memcpy(child.data() + 4, &animation, 4);
  // ChildSequenceId 3 is the "still" sequence of animation 2, not a sequence of the button
  // animation, which has just 0 and 1.
  a.object(102, "child", "cGUIObjChildAnimationRoot", 0).init("ChildSequenceId", V::i(3)).extraData(child);
  auto& inner = b.animation(2, "inner");
  inner.sequence(3, "still", 5);
  inner.object(200, "root", "cGUIObjRoot");
  inner.object(201, "square", "cGUIObjPolygon", 0).init("Size", V::v4(4.0f, 4.0f, 0.0f, 0.0f));
  b.instance(2, "ok", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(10.0f))
      .init("PosY", V::f(50.0f));
  b.instance(3, "cancel", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(100.0f))
      .init("PosY", V::f(50.0f));
  b.instance(4, "group", "cGUIInstNull");
  // The last argument is the parent's index in build order, not its id: ok is 0, cancel 1 and
  // group 2, so this hangs under "group", whose id is 4. Adding an instance ahead of the group
  // would shift that index.
  b.instance(5, "inGroup", "cGUIInstNull", 2);
  b.variable(7, "count", "cGUIVarInt", 3, 0, 10);
  b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  // Execute is switched on from frame 0 for the four instances. Without it the hit tests would
  // find nothing, as they skip instances that are not enabled.
  for (u32 id : {2u, 3u, 4u, 5u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.flow(1, "open", nGUI::FLOW_SEQUENCE, 1);
  auto& open = b.flowSequence();
  // With end kind 0 the sequence stops on its end frame: after nine frames it still runs, the
  // tenth ends it. The sequences of end kind 2 loop instead, and isSequenceEnd() answers true for
  // them from the start.
  open.endKind = 0;
  open.endFrame = 10;
  b.flow(2, "loop", nGUI::FLOW_SEQUENCE, 2);
  b.flowSequence().endKind = 2;
  b.setStartFlow(0);
  return b;
}

class AppGUITest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    // Without a renderer nothing more is set up. `gui` then stays null, which TearDown can still
    // delete.
    if (!render) return;
    gui = new sGUI();
    // This has to come before make(), whose setup() turns the "_jpn" path into the form of the
    // current language and looks for the "_eng" file.
    gui->setLanguageIdForProperty(1, 0);  // English
    gPrinted = &printed;
    nativeSetDebugOutput([](int level, const char* text) {
      // Other levels are dropped, so the exact comparisons of `printed` see nothing but error
      // text.
      if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
    });
  }
  void TearDown() override {
    // The hook goes first, so nothing printed during the teardown is added to `printed`. The units
    // then go before the GUI system they were created under, and the base fixture goes last.
    nativeSetDebugOutput(nullptr);
    gPrinted = nullptr;
    units.clear();
    delete gui;
    GUIResourceFixture::TearDown();
  }
  // A unit over the layout written at the English form of `path`, set up as
  // its first pass does, playing and fitted to the view.
  uAppGUITestUnit* make(const KxGuiBuilder& b, const char* path = "ui\\test\\buttons_jpn") {
    // The file name is derived from the resource path: "ui\test\buttons_jpn" becomes
    // "ui/test/buttons_eng.gui". The path must contain "_jpn", since replace() throws when find()
    // has found nothing.
    std::string file = path;
    for (char& c : file)
      if (c == '\\') c = '/';
    file.replace(file.find("_jpn"), 4, "_eng");
    if (!writeNative(file + ".gui", b.build())) return nullptr;
    // The unit gets the path as given, still "_jpn", so finding the English file is left to its
    // setup(). The vector owns the unit; the returned pointer stays good until TearDown, even when
    // more units are added, because the vector moves just the owning pointers.
    units.push_back(std::make_unique<uAppGUITestUnit>(path));
    uAppGUITestUnit* u = units.back().get();
    u->setup();
    frame(u);
    return u;
  }
  // The step is a count of frames passed in one call: frame(u, 9.0f) moves the sequence on by nine
  // frames in a single update. The layout is fitted after the animation, so it uses the values of
  // the new frame.
  static void frame(uGUI* u, f32 step = 1.0f) {
    u->updateAnimation(step);
    u->fitLayout(KxRect(0, 0, 320, 480));
  }

  sGUI* gui = nullptr;
  std::string printed;
  std::vector<std::unique_ptr<uAppGUITestUnit>> units;
};

TEST_F(AppGUITest, SetupLoadsTheLayoutOfTheCurrentLanguageAndHoldsOneReference) {
  uAppGUITestUnit* u = make(buttonLayout(), "ui\\test\\bigfont_jpn");
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->getResource(), nullptr);
  EXPECT_STREQ(u->getResource()->getPath(), "ui\\test\\bigfont_eng");
  EXPECT_EQ(u->getResource()->getRefCount(), 1);  // the requester's reference went back
  // The view is a bit mask: 4 is the bit of view 2, where the GUI is drawn by default.
  EXPECT_EQ(u->getDrawView(), 4u);
  EXPECT_EQ(u->getDrawMode(), 1u);
  EXPECT_TRUE(u->isPlay());
  // One entry means that setup switched play on once; a second call would fail here even though
  // isPlay() would look the same.
  EXPECT_EQ(u->mPlayCalls, std::vector<bool>{true});
  EXPECT_EQ(printed, "");
}

TEST_F(AppGUITest, AMissingLayoutIsPrintedAndTheUnitGoesOnEmpty) {
  struct Case {
    const char* path;
    bool play;
    const char* printed;
  } cases[] = {
      {"ui\\test\\missing_jpn", true, "GUIリソースのロードに失敗しました！, ui\\test\\missing_eng\n"},
      {"ui\\test\\missing_jpn", false, "GUIリソースのロードに失敗しました！, ui\\test\\missing_eng\n"},
      {nullptr, true, ""},  // no path: nothing is loaded, play is still switched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "null");
    printed.clear();
    uAppGUITestUnit u(c.path);
    // setupPlay() is called directly to choose the play flag. Both flags must be passed on to
    // setPlay() although no layout was loaded. The message names the path after the language
    // change, "missing_eng", without an extension.
    u.setupPlay(c.play);
    EXPECT_EQ(u.getResource(), nullptr);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(u.mPlayCalls, std::vector<bool>{c.play});
    // Lookups on the empty unit answer null.
    EXPECT_EQ(u.getInstance<cGUIInstance>("ok"), nullptr);
  }
}

TEST_F(AppGUITest, LookupsAnswerTheElementOrPrintWhatIsMissingAndNull) {
  uAppGUITestUnit* u = make(buttonLayout());
  ASSERT_NE(u, nullptr);
  cGUIInstance* ok = u->getInstance(2);
  cGUIInstance* group = u->getInstance(4);
  ASSERT_NE(ok, nullptr);
  cGUIObject* child = uAppGUI::getObject<cGUIObjChildAnimationRoot>(ok, 102);
  ASSERT_NE(child, nullptr);
  printed.clear();
  // An element of the wrong class is reported just like a missing one, with the class that was
  // asked for. An instance without an animation is treated as no instance in the object lookups.
  // The messages for variables end without a line break, unlike the others, and the comparison is
  // exact.
  struct Case {
    const char* what;
    // Returning the common base lets one table hold lookups of objects, instances and variables;
    // the loop just asks whether the result is null.
    std::function<KxObject*()> lookup;
    bool found;
    const char* printed;
  } cases[] = {
      {"object by id", [&] { return uAppGUI::getObject<cGUIObjPolygon>(ok, 101); }, true, ""},
      {"object by name", [&] { return uAppGUI::getObject<cGUIObjPolygon>(ok, "face"); }, true, ""},
      {"object missing", [&] { return uAppGUI::getObject<cGUIObjPolygon>(ok, 999); }, false,
       "uAppGUI::getObject() cGUIObjPolygon is null.\nid=999\n"},
      {"object of another class", [&] { return uAppGUI::getObject<cGUIObjPolygon>(ok, 102); }, false,
       "uAppGUI::getObject() cGUIObjPolygon is null.\nid=102\n"},
      {"object name missing", [&] { return uAppGUI::getObject<cGUIObjPolygon>(ok, "nose"); }, false,
       "uAppGUI::getObject() cGUIObjPolygon is null.\nname=nose\n"},
      {"object of no instance", [&] { return uAppGUI::getObject<cGUIObjPolygon>(nullptr, 101); }, false,
       "uAppGUI::getObject() Instance is null.\ncGUIObjPolygon:id=101\n"},
      {"object of an instance without animation", [&] { return uAppGUI::getObject<cGUIObjPolygon>(group, "face"); },
       false, "uAppGUI::getObject() Instance is null.\ncGUIObjPolygon:name=face\n"},
      {"instance", [&] { return u->getInstance<cGUIInstAnimation>("cancel"); }, true, ""},
      {"instance missing", [&] { return u->getInstance<cGUIInstAnimation>("help"); }, false,
       "uAppGUI::getInstance() cGUIInstAnimation is null.\nname=help\n"},
      {"instance of another class", [&] { return u->getInstance<cGUIInstAnimation>("group"); }, false,
       "uAppGUI::getInstance() cGUIInstAnimation is null.\nname=group\n"},
      {"child object", [&] { return uAppGUI::getChildObj<cGUIObjPolygon>(child, 201); }, true, ""},
      {"child object missing", [&] { return uAppGUI::getChildObj<cGUIObjPolygon>(child, 5); }, false,
       "uAppGUI::getChildObj() cGUIObjPolygon is null.\nid=5\n"},
      {"child of no child root", [&] { return uAppGUI::getChildObj<cGUIObjPolygon>(nullptr, 201); }, false,
       "uAppGUI::getChildObj() Child root obj is null.\ncGUIObjPolygon:id=201\n"},
      {"variable by id", [&] { return u->getVarPointer<cGUIVarInt>(7); }, true, ""},
      {"variable by name", [&] { return u->getVarPointer<cGUIVarInt>("count"); }, true, ""},
      {"variable missing", [&] { return u->getVarPointer<cGUIVarInt>(8); }, false,
       "uAppGUI::getVarPointer() cGUIVarInt not found.\nid=8"},
      {"variable of another class", [&] { return u->getVarPointer<cGUIVarFloat>("count"); }, false,
       "uAppGUI::getVarPointer() cGUIVarFloat not found.\nname=count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printed.clear();
    // The lookup has to run before the text is compared, since the call itself does the printing.
    EXPECT_EQ(c.lookup() != nullptr, c.found);
    EXPECT_EQ(printed, c.printed);
  }
}

TEST_F(AppGUITest, PlaySequenceStartsAKnownSequenceAndLeavesStateAloneForAnUnknownOne) {
  uAppGUITestUnit* u = make(buttonLayout());
  ASSERT_NE(u, nullptr);
  // Two more frames move the sequence away from its first frame, so a failed playSequence() that
  // restarted it would show in the frame number.
  frame(u, 2.0f);
  const nGUI::FlowInfo* flow = u->getFlow();
  const f32 sequenceFrame = u->getSequenceFrame();
  ASSERT_NE(flow, nullptr);
  EXPECT_FALSE(u->playSequence(99u));
  EXPECT_FALSE(u->playSequence("shut"));
  EXPECT_FALSE(u->playSequence(static_cast<const char*>(nullptr)));
  EXPECT_EQ(u->getFlow(), flow);
  EXPECT_EQ(u->getSequenceFrame(), sequenceFrame);
  EXPECT_TRUE(u->isPlay());
  EXPECT_TRUE(u->isSequenceEnd());  // the start sequence never ends: it loops

  // Stopped, an unknown sequence does not switch play on.
  u->pause();
  EXPECT_FALSE(u->playSequence(99u));
  EXPECT_FALSE(u->isPlay());

  // The steps build on each other on one unit and must stay in this order. "open" starts at frame
  // 0, stands at 9 after the second step, and reaches its end at 10. There is then no current
  // command, yet the unit still plays. "loop" counts as ended at once.
  struct Step {
    const char* what;
    std::function<void()> act;
    u32 flowId;  // N: no current command
    bool end;
  } steps[] = {
      {"open by name", [&] { EXPECT_TRUE(u->playSequence("open")); }, 1, false},
      {"nine frames", [&] { frame(u, 9.0f); }, 1, false},
      {"its end frame", [&] { frame(u, 1.0f); }, N, true},
      {"loop by id", [&] { EXPECT_TRUE(u->playSequence(2u)); }, 2, true},
      {"open again by id", [&] { EXPECT_TRUE(u->playSequence(1u)); }, 1, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    // The unit was paused just before the first step, so starting a known sequence must also have
    // switched play on again.
    EXPECT_TRUE(u->isPlay());
    // No current command is mapped to N, so that it can stand in the table beside the real ids.
    EXPECT_EQ(u->getFlow() ? u->getFlow()->mId : N, s.flowId);
    EXPECT_EQ(u->isSequenceEnd(), s.end);
  }
  EXPECT_EQ(u->getSequenceFrame(), 0.0f);  // the first frame is applied at once
}

TEST_F(AppGUITest, InstanceSequencesAreReadByIdAndName) {
  uAppGUITestUnit* u = make(buttonLayout());
  ASSERT_NE(u, nullptr);
  auto* ok = kxCast<cGUIInstAnimation>(u->getInstance(2));
  ASSERT_NE(ok, nullptr);
  // With "push" playing, the "idle" row shows that getSequenceId() looks a name up and does not
  // answer the sequence now playing: it gives 0 while the current one is 1.
  ok->setSequenceId(1);
  cGUIInstance* group = u->getInstance(4);
  struct Case {
    cGUIInstance* instance;
    const char* name;
    s32 id;
    s32 current;  // a sequence id isCurrentSequence answers true for
  } cases[] = {
      {ok, "push", 1, 1},
      {ok, "idle", 0, 1},
      {ok, "none", -1, 1},
      {group, "push", -1, -1},  // no animation: it plays sequence -1
      {nullptr, "push", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uAppGUI::getSequenceId(c.instance, c.name), c.id);
    EXPECT_TRUE(uAppGUI::isCurrentSequence(c.instance, c.current));
    // For the group and for no instance this asks about sequence 0, so "no animation" is not
    // mistaken for the first sequence.
    EXPECT_FALSE(uAppGUI::isCurrentSequence(c.instance, c.current + 1));
  }
}

TEST_F(AppGUITest, HitTestsFindOnlyEnabledActiveInstances) {
  uAppGUITestUnit* u = make(buttonLayout());
  ASSERT_NE(u, nullptr);
  cGUIInstance* ok = u->getInstance(2);
  cGUIInstance* cancel = u->getInstance(3);
  struct Case {
    s32 x, y;
    s32 id;
  } cases[] = {{20, 60, 2}, {115, 60, 3}, {80, 60, -1}, {20, 200, -1}};
  // The faces are 40 wide and 20 high. Reaching right and down from their positions they cover x
  // 10 to 50 and x 100 to 140, both at y 50 to 70, so x 80 falls in the gap and y 200 below both.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const KxPoint at{c.x, c.y};
    EXPECT_EQ(u->getHitObjectId(at), c.id);
    EXPECT_EQ(u->getHitObjectIdAuto(at), c.id);
    EXPECT_EQ(u->getHitObjectId3D(at), -1);  // not drawn through a camera
    EXPECT_EQ(u->isHitObject(ok, at), c.id == 2);
    EXPECT_EQ(u->checkHitObject(ok, at), c.id == 2);
    EXPECT_EQ(u->isHitInstanceObject(ok, 101, at), c.id == 2);
    // Both instances use the same animation, so object 101 exists in each. The instance passed
    // along decides which of the two faces is tested. This form takes the object itself, the one
    // above its id.
    EXPECT_EQ(u->checkHitInstanceObject(cancel, uAppGUI::getObject<cGUIObjPolygon>(cancel, 101), at), c.id == 3);
  }
  // The two calls differ for a null instance: isHitObject() answers no, checkHitObject() yes. A
  // caller that swaps one for the other changes what happens when there is no instance.
  EXPECT_FALSE(u->isHitObject(nullptr, {20, 60}));
  EXPECT_TRUE(u->checkHitObject(nullptr, {20, 60}));  // no instance counts as hit
  EXPECT_FALSE(u->isHitInstanceObject(nullptr, 101, {20, 60}));
  EXPECT_FALSE(u->isHitInstanceObject(ok, 999, {20, 60}));
  // The point lies outside the 320 x 480 view, so the base class puts no limit on the touch area.
  EXPECT_TRUE(u->isTouchArea({-5, 9999}));
  // Only instances with Execute (bit 3) and Active (bit 24) are hit.
  for (bool enable : {false, true}) {
    // Each pass leaves exactly one of the two flags on: first Active alone, then Execute alone.
    // Both fail, so both flags are needed.
    ok->setEnable(enable);
    ok->setActive(!enable);
    EXPECT_FALSE(u->checkHitObject(ok, {20, 60}));
    EXPECT_NE(u->getHitObjectId({20, 60}), 2);
  }
}

TEST_F(AppGUITest, AnInstanceIsVisibleOnlyWithItsWholeParentChain) {
  uAppGUITestUnit* u = make(buttonLayout());
  ASSERT_NE(u, nullptr);
  cGUIInstance* group = u->getInstance(4);
  cGUIInstance* inGroup = u->getInstance(5);
  ASSERT_NE(inGroup, nullptr);
  // The cases below mean something only if the parent link was really built, so it is asserted
  // first.
  ASSERT_EQ(inGroup->getParent(), group);
  struct Case {
    bool groupVisible, childVisible, result;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    group->setVisible(c.groupVisible);
    inGroup->setVisible(c.childVisible);
    EXPECT_EQ(uAppGUI::isVisibleInstance(inGroup), c.result);
  }
  EXPECT_FALSE(uAppGUI::isVisibleInstance(nullptr));
}

TEST_F(AppGUITest, ChangedTexturesTakeTheNewReferenceBeforeReleasingTheOld) {
  KxGuiBuilder b = buttonLayout();
  b.texture(0, "picture", "ui\\test\\first");
  uAppGUITestUnit* u = make(b);
  ASSERT_NE(u, nullptr);
  rGUI* layout = u->getResource();
  KxTexBuilder t;
  // The sides differ so that swapped inverse sizes would be noticed. At four bytes a pixel the
  // data is 8 * 4 * 4 = 128 bytes.
  t.width = 8;
  t.height = 4;
  t.data.assign(8 * 4 * 4, 255);
  ASSERT_TRUE(writeNative("ui/test/second.tex", t.build()));
  auto* second = static_cast<rTexture*>(mpManager->requestResource(&rTexture::DTI, "ui\\test\\second", 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getRefCount(), 1);

  uAppGUI::changeTexture(layout, 0, second);
  nGUI::TextureInfo* entry = layout->getTexture(0);
  EXPECT_EQ(entry->mpTexture, second);
  // One reference is the test's from the request, the other belongs to the layout's entry.
  EXPECT_EQ(second->getRefCount(), 2);
  EXPECT_FLOAT_EQ(entry->mInvWidth, 1.0f / 8);
  EXPECT_FLOAT_EQ(entry->mInvHeight, 1.0f / 4);
  // The entry's own texture again: kept, not freed, one reference for the entry.
  second->release();
  ASSERT_EQ(second->getRefCount(), 1);
  // The entry now holds the last reference. Releasing the old texture before adding to the new one
  // would take the count from 1 to 0 and free the texture that is about to be stored.
  uAppGUI::changeTexture(layout, 0, second);
  EXPECT_EQ(entry->mpTexture, second);
  EXPECT_EQ(second->getRefCount(), 1);
  // Nothing without a layout, a texture or the entry.
  uAppGUI::changeTexture(nullptr, 0, second);
  uAppGUI::changeTexture(layout, 0, nullptr);
  // The layout has a single texture entry, 0, so index 9 must be turned away without touching it.
  uAppGUI::changeTexture(layout, 9, second);
  EXPECT_EQ(entry->mpTexture, second);
  EXPECT_EQ(second->getRefCount(), 1);

  // A GPU texture in its place: the resource's reference goes back, the GPU
  // texture gains the entry's.
  auto* gpu = new nDraw::Texture(16, 2, 1, 2, 0, nullptr);
  ASSERT_EQ(gpu->getRefCount(), 1);
  // The test takes a reference of its own again, so `second` can still be read after the entry
  // lets go of it: the count goes from 2 to 1 instead of to 0.
  second->addRef();
  uAppGUI::changeDrawTexture(layout, 0, gpu);
  EXPECT_EQ(second->getRefCount(), 1);
  // An entry holds one kind of texture at a time, so the resource pointer is cleared when the GPU
  // texture moves in.
  EXPECT_EQ(entry->mpTexture, nullptr);
  EXPECT_EQ(entry->mpDrawTexture, gpu);
  EXPECT_EQ(gpu->getRefCount(), 2);
  EXPECT_FLOAT_EQ(entry->mInvWidth, 1.0f / 16);
  EXPECT_FLOAT_EQ(entry->mInvHeight, 1.0f / 2);
  // As with the resource above, the entry is left with the last reference, so setting the same
  // texture again fails if the release comes first.
  gpu->release();
  ASSERT_EQ(gpu->getRefCount(), 1);
  uAppGUI::changeDrawTexture(layout, 0, gpu);  // its own again
  EXPECT_EQ(entry->mpDrawTexture, gpu);
  EXPECT_EQ(gpu->getRefCount(), 1);
  uAppGUI::changeDrawTexture(layout, 9, gpu);
  uAppGUI::changeDrawTexture(layout, 0, nullptr);
  EXPECT_EQ(entry->mpDrawTexture, gpu);
  // This gives back the reference added before the GPU texture was set.
  second->release();
}

// Shift-JIS "あいう" (3 x 2 bytes) is "あいう" in UTF-8 (3 x 3 bytes).
const char kSjis[] = "\x82\xa0\x82\xa2\x82\xa4";

TEST(AppGUIText, CopyUtf8TextConvertsShiftJisAndAlwaysTerminatesWithinTheBuffer) {
  // The conversion rows below depend on this text being recognised as Shift-JIS, so that is
  // checked first.
  ASSERT_EQ(detectCharCode(kSjis, -1), KX_CHARCODE_SJIS);
  struct Case {
    const char* what;
    const char* text;
    // The size includes the terminator. Size 4 leaves room for "Hel". The converted text needs 9 +
    // 1 = 10 bytes; with 9, eight are left for text, which hold two characters of three bytes, and
    // with 3 not even one fits.
    s32 size;
    const char* result;
  } cases[] = {
      {"ascii", "Hello", 16, "Hello"},
      {"ascii cut", "Hello", 4, "Hel"},
      {"size 1", "Hello", 1, ""},
      {"utf-8 copied", "\xe3\x81\x82x", 16, "\xe3\x81\x82x"},
      {"shift-jis converted", kSjis, 16, "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86"},
      {"shift-jis exactly fits", kSjis, 10, "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86"},
      {"shift-jis ends at a whole character", kSjis, 9, "\xe3\x81\x82\xe3\x81\x84"},
      {"shift-jis in too little room", kSjis, 3, ""},
      {"shift-jis size 1", kSjis, 1, ""},
      {"null text", nullptr, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[24];
    // The fill shows a missing terminator as extra Zs in the text, and a write too far as a
    // changed Z. The largest size used is 16, so at least eight of the 24 bytes lie beyond it.
    std::memset(buffer, 'Z', sizeof buffer);
    uAppGUI::copyUtf8Text(c.text, buffer, c.size);
    EXPECT_STREQ(buffer, c.result);
    for (size_t i = size_t(c.size); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << "wrote past the size at " << i;
  }
  // No buffer, or no room: nothing is written.
  char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
  uAppGUI::copyUtf8Text("abc", buffer, 0);
  uAppGUI::copyUtf8Text("abc", buffer, -3);
  EXPECT_EQ(buffer[0], 'Z');
  // There is no result to compare here: the call just has to return without writing through the
  // null pointer.
  uAppGUI::copyUtf8Text("abc", nullptr, 4);
}

}  // namespace
