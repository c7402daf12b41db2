// GUI layouts: a builder layout set up in place, one corrupt layout per
// check refused whole, and the faults of the set-up: string values converted
// twice, records shared by owners of two classes, layouts that reference
// themselves.
#include "engine/gui/rGUI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"

// Classes the layouts name: an object and an instance with a float
// property each, and a font filter with one parameter of each kind read.
class cGUILayoutTestObj : public cGUIObj2D {
  KX_DECLARE_DTI(cGUILayoutTestObj)
 public:
  // The set-up finds a property by the name given here and binds the record to it. The method of
  // the base class is not called, so this adds PosX alone.
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_F32>("PosX", this, &mPosX);
  }
  f32 mPosX = 0.0f;
};
KX_DEFINE_DTI(cGUILayoutTestObj, cGUIObj2D, 0);

class cGUILayoutTestInst : public cGUIInstance {
  KX_DECLARE_DTI(cGUILayoutTestInst)
 public:
  // The instance's counterpart. An initial value or a track called Alpha can bind through this
  // class, while the object class above registers no such name.
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_F32>("Alpha", this, &mAlpha);
  }
  f32 mAlpha = 0.0f;
};
KX_DEFINE_DTI(cGUILayoutTestInst, cGUIInstance, 0);

class cGUILayoutTestFilter : public cGUIFontFilter {
  KX_DECLARE_DTI(cGUILayoutTestFilter)
 public:
  // A font filter record carries bare values without names, so they are matched by position: 7
  // goes to Width, 3 to Scale and -2 to Offset. Changing the order of these lines changes which
  // field gets which value.
  void registerFilterProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_U32>("Width", this, &mWidth);
    list->addField<KX_PROP_F32>("Scale", this, &mScale);
    list->addField<KX_PROP_S32>("Offset", this, &mOffset);
    list->addField<KX_PROP_CLASSREF>("Texture", this, &mpTexture);
  }
  u32 mWidth = 0;
  f32 mScale = 0.0f;
  s32 mOffset = 0;
  rTexture* mpTexture = nullptr;
};
KX_DEFINE_DTI(cGUILayoutTestFilter, cGUIFontFilter, 0);

namespace {

using H = nGUI::LayoutHeader;
using V = KxGuiBuilder::Value;

// Copies the bytes, since a pointer into the string need not be aligned for a u32. The caller must
// keep the offset plus 4 within the file.
u32 word(const std::string& f, u32 at) {
  u32 v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}

// Tracks in table order: 0 execute, 1 PosX, 2 Label (two texts), 3 Label
// (one text), 4 PosX with a curve key, 5 the flow sequence's Alpha, 6 its
// event keys.
// Initial values: 0 root, 1 child, 2 top instance. Objects: 0 root, 1 child.
KxGuiBuilder fullLayout() {
  // Many rows of EachCorruptLayoutIsRefused name records by number, so a track, key or value added
  // in the middle shifts what they break. The ten keys run in track order: 0 and 1 execute, 2 and
  // 3 the first PosX, 4 and 5 the two texts, 6 the single text, 7 the curve, 8 Alpha, 9 Fire.
  KxGuiBuilder b;
  b.setLayoutId(0x1122334455667788ull).setAttr(rGUI::ATTR_3D).setSettings(2 | 4 | (1u << 3)).setScreen(960, 640);
  b.executeTrack(2, "", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true)).key(1, nGUI::KEY_STEP, V::b(false));
  auto& a = b.animation(7, "button");
  a.sequence(0, "idle", 30).sequence(1, "push", 10);
  a.object(100, "root", "cGUIObjRoot");
  // The last argument is the parent's position in the animation, here the root at 0.
  auto& child = a.object(101, "child", "cGUILayoutTestObj", 0);
  child.init("PosX", V::f(2.0f));
  child.track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f)).key(10, nGUI::KEY_LINEAR, V::f(5.0f));
  child.track(0, "Label", nGUI::VALUE_STRING).key(0, nGUI::KEY_STEP, V::s("a")).key(5, nGUI::KEY_STEP, V::s("b"));
  child.track(1, "Label", nGUI::VALUE_STRING).key(0, nGUI::KEY_STEP, V::s("c"));
  // The curve's numbers do not fit in a key. They go into the pool for extra data, and the key
  // stores an offset that the set-up turns into a pointer.
  std::vector<f32> curve(16, 0.5f);
  child.track(1, "PosX", nGUI::VALUE_FLOAT).curveKey(0, curve, V::f(1.0f));
  // Added after the child's value and still entry 0, because the table follows the order of the
  // objects. The root's class has no property of this name, so the record must stay unbound
  // without failing the load.
  a.objects[0].init("Missing", V::f(1.0f));
  b.instance(1, "top", "cGUILayoutTestInst").init("Alpha", V::f(0.5f));
  b.instance(2, "leaf", "cGUIInstNull", 0);
  constexpr u32 N = KxGuiBuilder::NONE;
  // The last argument depends on the kind of the command: a flow sequence for the first, a command
  // for the jump, and an entry of the matching table for the list, branch and call below.
  b.flow(10, "start", nGUI::FLOW_SEQUENCE, 0).flow(11, "again", nGUI::FLOW_JUMP, 0);
  b.flow(12, "list", nGUI::FLOW_LIST, b.flowList({0, 1}));
  // The first case leads to command 1 under one condition. The second has neither target nor
  // conditions, so both its pointers must end up null.
  b.flow(13, "branch", nGUI::FLOW_BRANCH, b.flowBranch({{0, 1, {{5, 0, 5}}}, {1, N, {}}}));
  b.flow(14, "call", nGUI::FLOW_CALL, b.flowCall(N, 1));
  b.aux("aux").auxWithoutText();
  auto& flowSequence = b.flowSequence().event(2, 5, 0, "changed").event(3, 5, 7, "set");
  flowSequence.track(1, "Alpha", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f));
  flowSequence.track(1, "Fire", nGUI::VALUE_EVENT_KEY).key(0, nGUI::KEY_TRIGGER, V::raw(nGUI::VALUE_EVENT_KEY, 3));
  b.variable(5, "count", "cGUIVarInt", 1, 0, 9);
  b.textureWithoutFile(3, "none");
  // An empty record still takes a place in the filter table, so the real filter below is the
  // second entry.
  b.fontFilter("", 0, {});
  // The texture parameter names no class: it requests nothing.
  b.fontFilter("cGUILayoutTestFilter", 42, {7, 3, u32(-2), 0, N});
  // No such file is written, so the request fails. The load has to succeed all the same and leave
  // the slot null.
  b.resourceRef("rGUIMessage", "msg\\absent");
  b.vertexData(std::vector<u8>(48, 0x5A));
  return b;
}

class GUILayoutTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    // Without a renderer from the base fixture gui stays null. The base set-up has to run first,
    // since it decides this.
    if (!render) return;
    gui = new sGUI();
  }
  void TearDown() override {
    // Goes before the base class takes down what sGUI was created on top of. Deleting a null
    // pointer does nothing, so an early return from SetUp() is covered.
    delete gui;
    GUIResourceFixture::TearDown();
  }
  sGUI* gui = nullptr;
};

TEST_F(GUILayoutTest, ABuilderLayoutIsSetUpInPlace) {
  rGUI layout;
  // A new layout answers 1 here and 400 for the width. The file gives 2 and 960, so the values
  // further down can only have come from the load.
  EXPECT_EQ(layout.getBaseZ(), 1u);
  EXPECT_EQ(layout.getScreenWidth(), 400);
  ASSERT_TRUE(loadBytes(layout, fullLayout().build()));
  EXPECT_TRUE(layout.isSetup());
  EXPECT_EQ(layout.getLayoutId(), 0x1122334455667788ull);
  EXPECT_TRUE(layout.is3D());
  EXPECT_EQ(layout.getBaseZ(), 2u);
  EXPECT_EQ(layout.getFrameRateMode(), 1u);
  EXPECT_EQ(layout.getLanguageSettingNo(), 1u);
  EXPECT_EQ(layout.getDeviceOrientation(), 1u);
  EXPECT_EQ(layout.getScreenWidth(), 960);

  const nGUI::AnimationInfo* a = layout.getAnimation(7);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->mpName, "button");
  EXPECT_STREQ(a->mpSequences[1].mpName, "push");
  auto* objects = layout.getTableAs<nGUI::ObjectInfo>(H::TABLE_OBJECT);
  // The file stores a class as an id. After the set-up the same record points at the class itself,
  // while links between objects stay plain numbers.
  EXPECT_EQ(objects[0].mpClass, &cGUIObjRoot::DTI);
  EXPECT_EQ(objects[0].mChild, 1u);
  // Property names are bound through the owner's class table; a name the
  // class lacks binds none.
  EXPECT_EQ(objects[0].mpInitValues[0].mpProperty, nullptr);
  ASSERT_NE(objects[1].mpInitValues[0].mpProperty, nullptr);
  EXPECT_STREQ(objects[1].mpInitValues[0].mpProperty->mpName, "PosX");
  EXPECT_EQ(*static_cast<const f32*>(objects[1].mpInitValues[0].mpValue), 2.0f);
  const nGUI::ObjectSequenceInfo& idle = objects[1].mpSequences[0];
  ASSERT_EQ(idle.mTrackNum, 2);
  EXPECT_EQ(idle.mpTracks[0].mpKeys[1].getFrame(), 10u);
  ASSERT_NE(idle.mpTracks[0].mpProperty, nullptr);
  // Text values are changed in place: the file has an 8-byte slot with an offset for each text,
  // and the set-up writes the string's address over it. This is why slots must be aligned and why
  // no two tracks may overlap in them.
  const auto* texts = static_cast<const char* const*>(idle.mpTracks[1].mpValues);
  EXPECT_STREQ(texts[0], "a");
  EXPECT_STREQ(texts[1], "b");
  const nGUI::Track& curved = objects[1].mpSequences[1].mpTracks[1];
  ASSERT_NE(curved.mpKeys[0].mpCurve, nullptr);
  EXPECT_EQ(curved.mpKeys[0].mpCurve->y[7], 0.5f);

  auto* instances = layout.getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  EXPECT_EQ(instances[0].mpClass, &cGUILayoutTestInst::DTI);
  ASSERT_NE(instances[0].mpInitValues[0].mpProperty, nullptr);
  EXPECT_EQ(instances[0].mChild, 1u);
  // The commands use one slot of their record for different things, chosen by the kind of command.
  // A reader must check the kind before it picks a member.
  auto* flows = layout.getTableAs<nGUI::FlowInfo>(H::TABLE_FLOW);
  EXPECT_EQ(layout.getHeader()->mpStartFlow, &flows[0]);
  EXPECT_EQ(flows[0].mSequenceIndex & 0xFFFFFFFF, 0u);  // kept as a number
  EXPECT_EQ(flows[1].mpTarget, &flows[0]);
  ASSERT_EQ(flows[2].mpList->mNum, 2u);
  EXPECT_EQ(flows[2].mpList->mpRefs[1].mpFlow, &flows[1]);
  EXPECT_EQ(flows[3].mpBranch->mpCases[0].mpTarget, &flows[1]);
  EXPECT_EQ(flows[3].mpBranch->mpCases[0].mpConditions[0].mValue, 5);
  EXPECT_EQ(flows[3].mpBranch->mNum, 2u);
  // A case without conditions and target gets none for both.
  EXPECT_EQ(flows[3].mpBranch->mpCases[1].mpTarget, nullptr);
  EXPECT_EQ(flows[3].mpBranch->mpCases[1].mpConditions, nullptr);
  // A call of -1 gives none for the call alone.
  EXPECT_EQ(flows[4].mpCall->mpCall, nullptr);
  EXPECT_EQ(flows[4].mpCall->mpReturn, &flows[1]);
  // The sequence names its consecutive run of events.
  const auto* flowSequence = layout.getTableAs<nGUI::FlowSequenceInfo>(H::TABLE_FLOW_SEQUENCE);
  // The sequence stores a first event and a count. The set-up turns the first into a pointer, and
  // the count bounds the run.
  ASSERT_EQ(flowSequence->mEventNum, 2u);
  EXPECT_EQ(flowSequence->mpEvents, layout.getTableAs<nGUI::FlowEventInfo>(H::TABLE_FLOW_EVENT));
  EXPECT_STREQ(flowSequence->mpEvents[0].mpName, "changed");
  EXPECT_EQ(flowSequence->mpEvents[1].mValue, 7);
  EXPECT_STREQ(layout.getTableAs<nGUI::AuxInfo>(H::TABLE_AUX)[0].mpString, "aux");
  EXPECT_EQ(layout.getTableAs<nGUI::AuxInfo>(H::TABLE_AUX)[1].mpString, nullptr);
  EXPECT_EQ(layout.getHeader()->mpExecuteTracks, layout.getTableAs<nGUI::Track>(H::TABLE_TRACK));
  EXPECT_EQ(layout.getTableAs<nGUI::VariableInfo>(H::TABLE_VARIABLE)[0].mpClass, &cGUIVarInt::DTI);

  // A texture record without a file is still found by its id. A null record means the id is
  // unknown, while a null mpTexture means that there is nothing to draw.
  nGUI::TextureInfo* t = layout.getTexture(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mpTexture, nullptr);
  EXPECT_EQ(t->mpPath, nullptr);
  EXPECT_EQ(layout.replaceTexture(3, nullptr), nullptr);
  EXPECT_EQ(layout.getTexture(4), nullptr);

  // The empty record takes a none entry; the filter got its parameters.
  EXPECT_EQ(layout.getFontFilterNum(), 2u);
  // The cast is unchecked. It rests on id 42 being the filter that fullLayout() made of this
  // class.
  auto* filter = static_cast<cGUILayoutTestFilter*>(layout.getFontFilter(42));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->mWidth, 7u);
  // A float parameter is stored as a whole number and converted: the word 3 arrives as 3.0f, not
  // as the float with that bit pattern.
  EXPECT_EQ(filter->mScale, 3.0f);
  EXPECT_EQ(filter->mOffset, -2);
  EXPECT_EQ(filter->mpTexture, nullptr);
  // A resource that cannot be found leaves its slot none.
  EXPECT_EQ(layout.getTableAs<nGUI::ResourceInfo>(H::TABLE_RESOURCE)[0].mpResource, nullptr);
  // The empty record was given the id 0 as well, but there is no filter behind it to return.
  EXPECT_EQ(layout.getFontFilter(0), nullptr);

  ASSERT_NE(layout.getVertexBuffer(), nullptr);
  EXPECT_EQ(layout.getVertexBuffer()->getDataSize(), 48u);
  layout.unload();
  EXPECT_FALSE(layout.isSetup());
  EXPECT_EQ(layout.getAnimation(7), nullptr);
}

// One row per check: each layout is refused whole and keeps no block.
struct BadLayout {
  const char* what;
  // Gets the builder to damage, the bytes of the undamaged layout and the builder they came from.
  // Offsets are read from the last two, so a row can derive a wrong value from a right one.
  std::function<void(KxGuiBuilder&, const std::string& clean, const KxGuiBuilder& ref)> breakIt;
};

TEST_F(GUILayoutTest, EachCorruptLayoutIsRefused) {
  // The header has a directory with 8 bytes for each table, starting at 0x0A8. The entry of table
  // 2, for example, is at 0x0B8.
  auto dir = [](u32 t) { return 0x0A8 + 8 * t; };
  // Gives the position of a record's field in the file, for reading its present value with word().
  // The row with overlapping texts takes track 2's value offset this way and adds 8, so track 3
  // starts on track 2's second slot and "b" would be converted twice.
  auto at = [](const KxGuiBuilder& b, u32 t, u32 i, u32 field) {
    return b.tableOffset(t) + i * rGUI::recordSize(t) + field;
  };
  // A class that exists but is the wrong one for a root object, an instance, a font filter or a
  // resource. Rows using it test the check of the base class, while 0x1234567 tests an id that no
  // class has.
  const u32 nullClass = cGUIObjNull::DTI.getId();
  // Many rows use the first number that is out of range. There are three initial values, so a
  // start at 3 fails, and with five commands a jump to 5 does. Ten keys leave one from 9 on, but
  // track 1 has two. A key word keeps the frame in its low 24 bits and the kind above: frame 20 in
  // key 2 comes after frame 10 in key 3 and breaks the order.
  const BadLayout rows[] = {
      {"magic", [](auto& b, auto&, auto&) { b.breakHeader(0, 0x00495548); }},
      {"version", [](auto& b, auto&, auto&) { b.breakHeader(4, 141076); }},
      {"table inside the header", [&](auto& b, auto&, auto&) { b.breakHeader(dir(H::TABLE_OBJECT), 0x100); }},
      {"table not 8-aligned", [&](auto& b, auto&, auto& r) { b.breakHeader(dir(H::TABLE_OBJECT), r.tableOffset(H::TABLE_OBJECT) + 4); }},
      {"count past the block", [](auto& b, auto&, auto&) { b.breakHeader(0x030, 100000); }},
      {"tables overlap", [&](auto& b, auto&, auto& r) { b.breakHeader(dir(H::TABLE_SEQUENCE), r.tableOffset(H::TABLE_ANIMATION)); }},
      {"string past its pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_ANIMATION, 0, 16, 0xFFFFF); }},
      {"sibling outside the animation", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 1, 8, 5); }},
      {"object reached twice", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 1, 12, 1); }},
      {"first object not a root", [&](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 0, 24, nullClass); }},
      {"more tracks than reserved slots", [](auto& b, auto&, auto&) { b.breakByte(H::TABLE_OBJECT, 1, 5, 1); }},
      {"slots past the animation's total", [](auto& b, auto&, auto&) { b.breakByte(H::TABLE_ANIMATION, 0, 10, 1); }},
      {"initial values past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 1, 32, 3); }},
      {"sequence blocks past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 1, 40, 3); }},
      {"sequences past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_ANIMATION, 0, 24, 1); }},
      {"keys past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_TRACK, 1, 24, 9); }},
      {"keys out of order", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_KEY, 2, 0, 20 | 3u << 24); }},
      {"unknown interpolation kind", [](auto& b, auto&, auto&) { b.breakByte(H::TABLE_KEY, 2, 3, 9); }},
      {"curve outside the extra pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_KEY, 7, 8, 0xFFFF); }},
      {"value outside the word pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INIT_VALUE, 1, 24, 0xFFFFF); }},
      {"value not aligned", [&](auto& b, auto& f, auto& r) { b.breakRecord(H::TABLE_INIT_VALUE, 1, 24, word(f, at(r, H::TABLE_INIT_VALUE, 1, 24)) + 1); }},
      {"text offsets not 8-aligned", [&](auto& b, auto& f, auto& r) { b.breakRecord(H::TABLE_TRACK, 3, 32, word(f, at(r, H::TABLE_TRACK, 3, 32)) + 4); }},
      {"text outside the string pool", [&](auto& b, auto& f, auto& r) {
         // Track 3 has one text, and this is where its slot lies in the word pool. The track
         // record is left alone and the slot itself is overwritten, so the check on the value
         // range passes and the one on the string has to catch it.
         const u32 values = word(f, at(r, H::TABLE_TRACK, 3, 32));
         b.breakRecord(H::POOL_WORD, 0, values, 0xFFFFF);
       }},
      {"extra data outside its pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_OBJECT, 0, 48, 0xFFFFF); }},
      {"instance of an unknown class", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INSTANCE, 0, 32, 0x1234567); }},
      {"instance of a foreign class", [&](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INSTANCE, 0, 32, nullClass); }},
      {"instance reached twice", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INSTANCE, 1, 8, 0); }},
      {"top instance past the table", [](auto& b, auto&, auto&) { b.breakHeader(0x024, 2); }},
      {"instance values past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INSTANCE, 0, 40, 3); }},
      {"variable of a foreign class", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_VARIABLE, 0, 16, cGUIInstNull::DTI.getId()); }},
      {"flow sequence that does not exist", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW, 0, 24, 1); }},
      {"jump past the commands", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW, 1, 24, 5); }},
      {"flow sequence events past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_SEQUENCE, 0, 16, 3); }},
      {"flow sequence tracks past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_SEQUENCE, 0, 12, 6); }},
      {"list that does not exist", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW, 2, 24, 1); }},
      {"branch that does not exist", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW, 3, 24, 1); }},
      {"call that does not exist", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW, 4, 24, 1); }},
      {"list references past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_LIST, 0, 0, 3); }},
      {"reference to no command", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_REF, 1, 0, 9); }},
      {"branch cases past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_BRANCH, 0, 0, 3); }},
      {"case target past the commands", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_CASE, 0, 16, 9); }},
      {"case conditions past the table", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_CASE, 0, 4, 2); }},
      {"case counting conditions it has none of", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_CASE, 0, 24, KxGuiBuilder::NONE); }},
      {"call target past the commands", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_CALL, 0, 0, 9); }},
      {"event name past the pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_EVENT, 0, 16, 0xFFFFF); }},
      {"auxiliary text past the pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_AUX, 0, 48, 0xFFFFF); }},
      {"start command past the commands", [](auto& b, auto&, auto&) { b.breakHeader(0x0A0, 5); }},
      {"execute tracks past the table", [](auto& b, auto&, auto&) { b.breakHeader(0x08C, 7); }},
      {"font filter of an unknown class", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FONT_FILTER, 0, 8, 0x1234567); }},
      {"font filter of a foreign class", [&](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FONT_FILTER, 0, 8, nullClass); }},
      {"font filter resource not of the parameter's class", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FONT_FILTER, 0, 28, rGUIMessage::DTI.getId()); }},
      {"font filter resource of a class that is no resource", [&](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FONT_FILTER, 0, 28, nullClass); }},
      {"resource reference of a class that is no resource", [&](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_RESOURCE, 0, 4, nullClass); }},
      {"font filter values past the table", [](auto& b, auto&, auto&) { b.breakHeader(0x078, 3); }},
      {"vertex data past the block", [](auto& b, auto&, auto&) { b.breakHeader(0x090, 0x100000); }},
      {"extra data in the vertex data", [](auto& b, auto& f, auto& r) { b.breakRecord(H::TABLE_OBJECT, 0, 48, word(f, 0x1A0) - r.tableOffset(H::POOL_EXTRA)); }},
      {"vertex data without an offset", [](auto& b, auto&, auto&) { b.breakHeader(0x1A0, 0); }},
      {"table in the vertex data", [&](auto& b, auto& f, auto&) { b.breakHeader(dir(H::TABLE_FLOW_CONDITION), word(f, 0x1A0)); }},
      {"event key values outside the word pool", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_TRACK, 6, 32, 0xFFFFF); }},
      // Faults: string values converted twice, and a record bound for two classes.
      {"overlapping text ranges", [&](auto& b, auto& f, auto& r) { b.breakRecord(H::TABLE_TRACK, 3, 32, word(f, at(r, H::TABLE_TRACK, 2, 32)) + 8); }},
      {"initial value of two classes", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_INSTANCE, 0, 40, 1); }},
      {"track of an object and a flow sequence", [](auto& b, auto&, auto&) { b.breakRecord(H::TABLE_FLOW_SEQUENCE, 0, 12, 1); }},
  };
  const KxGuiBuilder reference = fullLayout();
  const std::string clean = reference.build();
  {
    // The undamaged layout has to load first. Otherwise each row could be refused for a reason
    // that has nothing to do with its change.
    rGUI good;
    ASSERT_TRUE(loadBytes(good, clean));
  }
  for (const BadLayout& row : rows) {
    SCOPED_TRACE(row.what);
    KxGuiBuilder b = fullLayout();
    row.breakIt(b, clean, reference);
    const std::string bad = b.build();
    // Guards the row itself: a change that wrote the value already there would test nothing.
    ASSERT_NE(bad, clean);
    rGUI layout;
    EXPECT_FALSE(loadBytes(layout, bad));
    EXPECT_FALSE(layout.isSetup());
    // A refused layout must not leave a half converted block, in which some fields are pointers
    // and others still offsets.
    EXPECT_EQ(layout.getHeader(), nullptr);
  }
}

// A table that counts no records is absent wherever its offset points (here
// into the vertex data): nothing becomes a reference into it, and indexes
// that would name its first record name none.
TEST_F(GUILayoutTest, ATableWithoutRecordsIsAbsentWhereverItPoints) {
  // The layout has a start command of 0 but no commands. The vertex bytes are 0x41 throughout, so
  // records read from there by mistake would be full of wild offsets.
  KxGuiBuilder base;
  base.vertexData(std::vector<u8>(512, 0x41)).setStartFlow(0);
  const u32 vertex = word(base.build(), 0x1A0);
  ASSERT_NE(vertex, 0u);
  for (u32 t = 0; t < H::TABLE_NUM; ++t) {
    // An offset of 0 means that the header has no count for this table, so the case under test
    // cannot be made for it.
    if (!rGUI::countOffset(t)) continue;  // the pools carry no count
    SCOPED_TRACE(t);
    KxGuiBuilder b = base;
    // Moves just the table's offset and leaves its count at 0. The same offset with records to
    // read is refused, as the row "table in the vertex data" shows.
    b.breakHeader(0x0A8 + 8 * t, vertex);
    rGUI layout;
    ASSERT_TRUE(loadBytes(layout, b.build()));
    EXPECT_EQ(layout.getTable(t), nullptr);
    EXPECT_EQ(layout.getCount(t), 0u);
    // Command 0 would be the first record of a table that is absent, so it has to become null and
    // not the address of the vertex data.
    EXPECT_EQ(layout.getHeader()->mpStartFlow, nullptr);
    EXPECT_EQ(layout.getHeader()->mpExecuteTracks, nullptr);
    EXPECT_EQ(layout.getFontFilterNum(), 0u);
  }
}

// Whatever a file holds in the slots the set-up and the units fill, nothing
// takes it for a property or a device texture (nor releases it on unload).
TEST_F(GUILayoutTest, RunTimeSlotsAreClearedWhateverTheFileHolds) {
  KxGuiBuilder b = fullLayout();
  b.breakRecord(H::TABLE_TEXTURE, 0, 56, 0x1000000).breakRecord(H::TABLE_TRACK, 0, 0, 0x1234);
  // Initial value 0 is the root's "Missing", which binds to no property. No binding will overwrite
  // the slot, so it is null only if the set-up clears it first.
  b.breakRecord(H::TABLE_INIT_VALUE, 0, 0, 0x5678);
  rGUI layout;
  ASSERT_TRUE(loadBytes(layout, b.build()));
  EXPECT_EQ(layout.getTexture(3)->mpDrawTexture, nullptr);
  EXPECT_EQ(layout.getHeader()->mpExecuteTracks[0].mpProperty, nullptr);
  EXPECT_EQ(layout.getTableAs<nGUI::InitValue>(H::TABLE_INIT_VALUE)[0].mpProperty, nullptr);
  layout.unload();
}

// Extra data is handed out as bare pointers: its readers bound their reads
// by the pool, which ends where the vertex data begins.
TEST_F(GUILayoutTest, ExtraDataReadsAreBoundedByThePool) {
  KxGuiBuilder b;
  // The object's 24 bytes and the instance's 8 have different contents, so the byte read back
  // below shows whose data the pointer leads to.
  b.animation(1, "a").object(1, "root", "cGUIObjRoot").extraData(std::vector<u8>(24, 0xA1));
  b.instance(1, "top", "cGUIInstNull").extraData(std::vector<u8>(8, 0xB2));
  b.vertexData(std::vector<u8>(48, 0x5A));
  rGUI layout;
  EXPECT_EQ(layout.getExtraDataEnd(), nullptr);
  ASSERT_TRUE(loadBytes(layout, b.build()));
  const void* object = layout.getTableAs<nGUI::ObjectInfo>(H::TABLE_OBJECT)[0].mpExtra;
  const void* instance = layout.getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE)[0].mpExtra;
  const u8* end = layout.getExtraDataEnd();
  ASSERT_NE(object, nullptr);
  ASSERT_NE(end, nullptr);
  // Extra data must not run into the vertex data, so the end of the pool is at or before its
  // start.
  EXPECT_LE(end, static_cast<const u8*>(layout.getHeader()->mpVertexData));
  EXPECT_EQ(layout.getExtraData(object, 24), object);
  EXPECT_EQ(layout.getExtraData(instance, 8), instance);
  EXPECT_EQ(*static_cast<const u8*>(layout.getExtraData(instance, 8)), 0xB2);
  // Counts the bytes from the instance's data to the end of the pool. A read of exactly that many
  // is allowed and one more gives null, which fixes the limit to the byte.
  const u32 left = u32(end - static_cast<const u8*>(instance));
  EXPECT_EQ(layout.getExtraData(instance, left), instance);
  EXPECT_EQ(layout.getExtraData(instance, left + 1), nullptr);
  // The end itself is a valid place to read nothing from. One byte further is outside even for a
  // size of 0, and the header is refused because it lies before the pool.
  EXPECT_EQ(layout.getExtraData(end, 0), end);
  EXPECT_EQ(layout.getExtraData(layout.getHeader(), 4), nullptr);
  EXPECT_EQ(layout.getExtraData(end + 1, 0), nullptr);
  layout.unload();
  EXPECT_EQ(layout.getExtraDataEnd(), nullptr);
  // With no block loaded there is no pool, so the answer is null even for a pointer that was
  // accepted before the unload.
  EXPECT_EQ(layout.getExtraData(object, 1), nullptr);
}

TEST_F(GUILayoutTest, AStringMustEndInsideTheStringPool) {
  KxGuiBuilder b;
  b.animation(1, "a").object(1, "root", "cGUIObjRoot");
  // Not const, because the same bytes are loaded once as they are and once with the last one
  // changed. The size stays equal, so the missing NUL is the one difference.
  std::string file = b.build();
  rGUI good;
  ASSERT_TRUE(loadBytes(good, file));
  // The string pool is the last table: its last NUL goes.
  file.back() = 'x';
  rGUI bad;
  EXPECT_FALSE(loadBytes(bad, file));
}

TEST_F(GUILayoutTest, ObjectsOfOneClassMayShareRecordsAndForeignObjectClassesCountAsNull) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "a");
  a.sequence(0, "s", 10);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "x", "cGUILayoutTestObj", 0).init("PosX", V::f(1.0f));
  a.object(3, "y", "cGUILayoutTestObj", 0).init("PosX", V::f(2.0f));
  // This names an instance class for an object. The load goes through with a null class, where an
  // instance of a foreign class makes the whole layout fail.
  a.object(4, "z", "cGUIInstNull", 0);
  // y shares x's initial value: one class, one binding.
  b.breakRecord(H::TABLE_OBJECT, 2, 32, 0);
  rGUI layout;
  ASSERT_TRUE(loadBytes(layout, b.build()));
  auto* objects = layout.getTableAs<nGUI::ObjectInfo>(H::TABLE_OBJECT);
  // Sharing works because both objects look the name up in the same class and get the same
  // property. An object and an instance sharing a value are refused, since one record cannot hold
  // two bindings.
  EXPECT_EQ(objects[2].mpInitValues, objects[1].mpInitValues);
  EXPECT_EQ(objects[3].mpClass, nullptr);  // made as cGUIObjNull
}

// The language- and keyword-specific file is taken when it is already
// loaded; otherwise the path is loaded as stored.
TEST_F(GUILayoutTest, ReferencedFilesTakeTheReplacedFileWhenPresent) {
  const std::string gmd = KxGmdBuilder().setName("m").add("A", "text").build();
  // The three files have the same contents, so the test can tell them apart only by path or by
  // pointer.
  for (const char* name : {"msg/court_eng.gmd", "msg/court_fre.gmd", "msg/trial_fre.gmd"})
    ASSERT_TRUE(writeNative(name, gmd));
  gui->setLanguageIdForProperty(2, 0);  // setting 0: French
  KxGuiBuilder b;
  b.message(1, "msg\\court_eng");
  const std::string file = b.build();
  // Gives the resource without taking a reference, so the pointer is good while the layout that
  // holds it lives.
  auto messageOf = [&](rGUI& layout) { return layout.getMessageFile(1)->mpResource; };
  {
    rGUI layout;
    ASSERT_TRUE(loadBytes(layout, file));
    ASSERT_NE(messageOf(layout), nullptr);
    // French is set, but no French file is loaded at this point. The layout must not go looking
    // for it on disk and takes the stored path.
    EXPECT_STREQ(messageOf(layout)->getPath(), "msg\\court_eng");
  }
  // Held by the test until the end, which is what makes the French file count as already loaded
  // for the layouts below.
  cResource* french = mpManager->requestResource(&rGUIMessage::DTI, "msg\\court_fre", sResource::REQUEST_NOW);
  ASSERT_NE(french, nullptr);
  {
    rGUI layout;
    ASSERT_TRUE(loadBytes(layout, file));
    EXPECT_EQ(messageOf(layout), french);
  }
  cResource* trial = mpManager->requestResource(&rGUIMessage::DTI, "msg\\trial_fre", sResource::REQUEST_NOW);
  ASSERT_NE(trial, nullptr);
  // Both replacements now apply to the stored path: court becomes trial and eng becomes fre, which
  // gives msg\trial_fre. The file court_fre is still loaded as well, so this also shows that the
  // keyword is not ignored.
  ASSERT_TRUE(gui->setFileKeywordsReplace("court", "trial", true));
  {
    rGUI layout;
    ASSERT_TRUE(loadBytes(layout, file));
    EXPECT_EQ(messageOf(layout), trial);
  }
  // The layouts are gone by now, each having ended with its block, so these are the references the
  // test itself took.
  french->release();
  trial->release();
}

// A layout already on this thread's set-up path gives none, so a load-now
// request never waits for its own load.
TEST_F(GUILayoutTest, SelfAndCyclicLayoutReferencesGiveNone) {
  // The shortest cycle is a layout that names itself. The pair below needs one step more, so
  // remembering just the layout being loaded would not be enough.
  KxGuiBuilder self;
  self.layoutRef(1, "ui\\self");
  KxGuiBuilder a, b;
  a.layoutRef(1, "ui\\b");
  b.layoutRef(1, "ui\\a");
  ASSERT_TRUE(writeNative("ui/self.gui", self.build()));
  ASSERT_TRUE(writeNative("ui/a.gui", a.build()));
  ASSERT_TRUE(writeNative("ui/b.gui", b.build()));

  auto* s = static_cast<rGUI*>(mpManager->requestResource(&rGUI::DTI, "ui\\self", sResource::REQUEST_NOW));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->getLayoutRef(1), nullptr);
  // The reference record is there and found by its id, but its resource is null. Users of a layout
  // reference must check for that.
  EXPECT_EQ(s->getLayoutRef(1)->mpResource, nullptr);

  auto* la = static_cast<rGUI*>(mpManager->requestResource(&rGUI::DTI, "ui\\a", sResource::REQUEST_NOW));
  ASSERT_NE(la, nullptr);
  // Loading a sets up b on the way, and b finds a already on the path. So the chain ends after one
  // step, with a pointing to b and b to nothing. The pointer is borrowed from a, which is why the
  // test does not release b.
  auto* lb = static_cast<rGUI*>(la->getLayoutRef(1)->mpResource);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->getLayoutRef(1)->mpResource, nullptr);
  la->release();
  s->release();
}

}  // namespace
