// GUI object trees built from builder layouts that the layout resource set
// up: frames, loops and sequences, drawing order, visibility and hits, the 2D
// transforms, the scissor mask, child animations and the polygon and texture
// objects' state. Drawing to the screen is the frame-road test's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGuiBuilder.h"

// A grouping node that logs what the walks do with it.
class cGUITestProbe : public cGUIObjNull {
  KX_DECLARE_DTI(cGUITestProbe)
 public:
  // One pointer serves all probes, because the tree builder creates them and a test can't hand
  // each one a log. It is null except while drawLog runs, and log() then writes nothing.
  static std::vector<std::string>* spLog;
  void onHide() override { ++mHidden; }
  void drawBegin(nGUI::Draw*) override { log("begin"); }
  void draw(nGUI::Draw*) override { log("draw"); }
  void drawEnd(nGUI::Draw*) override { log("end"); }
  // Only x decides the hit; y, the ray and the scale are ignored. The default range runs from 1 to
  // 0 and so is empty: a probe hits nothing until a test widens it.
  bool hitTest(const KxVector2& p, const KxRay*, f32) override { return p.x >= mHitFrom && p.x <= mHitTo; }
  // An entry is the word, one space and the object's id, for example "begin 5". The priority cases
  // cut the id out at character 6, so the format must stay in step with them.
  void log(const char* what) {
    if (spLog) spLog->push_back(std::string(what) + " " + std::to_string(getId()));
  }
  u32 mHidden = 0;
  f32 mHitFrom = 1.0f, mHitTo = 0.0f;
};
// Defining the type information under this name lets a layout record ask for the probe by the
// string "cGUITestProbe".
KX_DEFINE_DTI(cGUITestProbe, cGUIObjNull, 0);
std::vector<std::string>* cGUITestProbe::spLog = nullptr;

// Answers a resolution-adjust mode of its own, as message objects may.
class cGUITestAdjusted : public cGUIObjNull {
  KX_DECLARE_DTI(cGUITestAdjusted)
 public:
  // The answer differs from the mode 2 that the matrix test stores with setResolutionAdjust, so
  // the two scales can be told apart in one result.
  u32 getResolutionAdjust() const override { return 3; }
};
KX_DEFINE_DTI(cGUITestAdjusted, cGUIObjNull, 0);

// Stands in as the unit that owns a tree. It records animation events, and its inherited
// resolution-adjust scales feed the matrix test.
class uGUITestEvents : public uGUI {
  KX_DECLARE_DTI(uGUITestEvents)
 public:
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override {
    // A row is {instance, animation, argument}. The argument is cast to s32 so that a whole row
    // can be compared as one vector.
    mEvents.push_back({instanceId, animationId, s32(argument)});
  }
  std::vector<std::vector<s32>> mEvents;
};
KX_DEFINE_DTI(uGUITestEvents, uGUI, 0);

namespace {

using V = KxGuiBuilder::Value;
constexpr u32 N = KxGuiBuilder::NONE;

// Owns the two things buildTree hands out: the root, and the table that comes back through the out
// parameter. Copying is deleted because two copies would free both twice.
struct Tree {
  cGUIObjRoot* root = nullptr;
  cGUIObject** table = nullptr;
  Tree() = default;
  Tree(const Tree&) = delete;
  ~Tree() { reset(); }
  // Nulling both pointers lets a test reset a tree early; the destructor then repeats the call
  // with nulls.
  void reset() {
    delete root;
    cGUIObjRoot::freeTable(table);
    root = nullptr;
    table = nullptr;
  }
  // The index is the record's position in the animation, not the object's id: in the first test
  // index 1 is id 101. The cast makes the result null when the object isn't a T, which tests use
  // to check the class.
  template <class T = cGUIObject>
  T* at(u32 i) const {
    return kxCast<T>(root->getTableObject(i));
  }
};

class GUIObjectTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    // Without a renderer the sGUI isn't created and gui stays null, so the delete in TearDown does
    // nothing.
    if (!render) return;
    gui = new sGUI();
  }
  void TearDown() override {
    // The order matters: trees were built from the layouts and so go first, then the layouts, then
    // the sGUI. The base fixture comes last, as it was set up first.
    trees.clear();
    layouts.clear();
    delete gui;
    GUIResourceFixture::TearDown();
  }
  // The fixture keeps ownership and the caller gets a plain pointer, valid until layouts is
  // cleared. Null means the bytes didn't load.
  rGUI* load(const KxGuiBuilder& b) {
    auto r = std::make_unique<rGUI>();
    if (!loadBytes(*r, b.build())) return nullptr;
    layouts.push_back(std::move(r));
    return layouts.back().get();
  }
  // The animation is chosen by id. With a null layout the root stays null, so a test can assert on
  // t.root alone. Each Tree has its own allocation, so earlier references survive when the vector
  // grows.
  Tree& build(rGUI* layout, u32 animation = 1, uGUI* owner = nullptr) {
    trees.push_back(std::make_unique<Tree>());
    Tree& t = *trees.back();
    if (layout) t.root = cGUIObjRoot::buildTree(layout, layout->getAnimation(animation), owner, &t.table);
    return t;
  }
  // Frames advance by `delta` through the root's update.
  static void step(Tree& t, f32 delta, u32 n = 1) {
    // These are n separate updates, not one of n * delta. Loop wraps and key events are handled
    // per update, so the split changes results.
    for (u32 i = 0; i < n; ++i) t.root->updateObjects(delta);
  }
  static std::vector<std::string> drawLog(Tree& t) {
    std::vector<std::string> log;
    cGUITestProbe::spLog = &log;
    nGUI::Draw draw;
    // Matrices are brought up to date before drawing, as in a frame. The false asks for no forced
    // recompute, unlike the tests that pass true.
    t.root->updateMatrices(KxMatrix::IDENTITY, false);
    t.root->drawObjects(&draw);
    // The log is a local of this function, so the shared pointer must be cleared before it goes
    // out of scope.
    cGUITestProbe::spLog = nullptr;
    return log;
  }

  sGUI* gui = nullptr;
  std::vector<std::unique_ptr<rGUI>> layouts;
  std::vector<std::unique_ptr<Tree>> trees;
};

TEST_F(GUIObjectTest, ATreeIsBuiltFromTheRecordsWithLinksSlotsAndClasses) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  // Sequences have an id and a position. track() takes the position and setSequence() the id, so
  // the leaf's tracks at position 1 play under sequence 6.
  a.sequence(5, "idle", 10).sequence(6, "push", 20);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "panel", "cGUIObjPolygon", 0).track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_STEP, V::f(1.0f));
  a.object(102, "group", "", 0);  // no class: a grouping node
  // The last argument is the parent's index in the record list: 2 is the group, so the leaf hangs
  // below it and not directly below the root.
  a.object(103, "leaf", "cGUIObjNull", 2)
      .track(1, "PosY", nGUI::VALUE_FLOAT)
      .key(0, nGUI::KEY_STEP, V::f(2.0f));
  a.objects[3].track(1, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_STEP, V::f(3.0f));
  rGUI* layout = load(b);
  ASSERT_NE(layout, nullptr);
  uGUITestEvents owner;
  Tree& t = build(layout, 1, &owner);
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->getAnimationId(), 1);
  EXPECT_EQ(t.root->getObjectCount(), 4u);
  EXPECT_EQ(t.root->getId(), 100);
  EXPECT_NE(t.at<cGUIObjPolygon>(1), nullptr);
  EXPECT_EQ(t.at(2)->getDTI(), &cGUIObjNull::DTI);
  EXPECT_EQ(t.root->getChild(), t.at(1));
  EXPECT_EQ(t.at(1)->getNext(), t.at(2));
  EXPECT_EQ(t.at(2)->getParent(), t.root);
  EXPECT_EQ(t.at(2)->getChild(), t.at(3));
  EXPECT_EQ(t.at(3)->getParent(), t.at(2));
  // Slot shares follow each other: the panel has one, the leaf two.
  EXPECT_EQ(t.at(3)->getTrackSlots(), t.at(1)->getTrackSlots() + 1);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(t.at(i)->getOwner(), &owner) << i;
  EXPECT_EQ(t.root->getObject(103), t.at(3));
  EXPECT_EQ(t.root->getObject(100), t.root);  // by id the root itself counts
  EXPECT_EQ(t.root->getObject("leaf"), t.at(3));
  EXPECT_EQ(t.root->getObject("root"), nullptr);  // by name it never does
  EXPECT_EQ(t.root->getObject(999), nullptr);
  EXPECT_EQ(t.root->getSequenceIdByName("push"), 6);
  EXPECT_EQ(t.root->getSequenceIdByName("none"), -1);
  // Tracks write at the sequence's frame 0 (a single key only on a direct set).
  t.root->setSequence(6);
  t.at(3)->setFrame(true, 1.0f);
  EXPECT_FLOAT_EQ(kxCast<cGUIObj2D>(t.at(3))->getPositionY(), 2.0f);
  EXPECT_FLOAT_EQ(kxCast<cGUIObj2D>(t.at(3))->getPositionX(), 3.0f);
  EXPECT_EQ(t.at(3)->getTrackCount(), 2u);
  // The count covers the current sequence only. The panel's one track belongs to sequence 5, so
  // under sequence 6 it has none, while it still keeps its slot share.
  EXPECT_EQ(t.at(1)->getTrackCount(), 0u);
}

TEST_F(GUIObjectTest, FramesAdvanceLoopAndStayFixed) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "play", 100).sequence(1, "other", 100);
  a.object(1, "root", "cGUIObjRoot");
  auto& o = a.object(2, "obj", "cGUIObjNull", 0);
  // One loop flag per sequence; both sequences loop for this object. Only sequence 0 gets a loop
  // start, at frame 50.
  o.loop = {1, 1};
  o.sequenceInit(0, "LoopStartFrame", V::i(50));
  o.track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f)).key(99, nGUI::KEY_LINEAR, V::f(99.0f));
  o.track(1, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f)).key(99, nGUI::KEY_LINEAR, V::f(99.0f));
  auto& plain = a.object(3, "plain", "cGUIObjNull", 0);
  plain.track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f)).key(99, nGUI::KEY_LINEAR, V::f(99.0f));
  rGUI* layout = load(b);
  ASSERT_NE(layout, nullptr);

  struct Case {
    const char* name;
    bool loop, fix, set;
    f32 setTo;
    u32 updates;
    f32 delta;
    f32 want;
  };
  // The sequence has 100 frames, so its end is 99 and end + 1 is 100. Looping goes back by the 50
  // frames from 50 to 99: two updates of 60.5 give 121, and 121 - 50 = 71. The result isn't
  // brought back to frame 50 itself. An update that lands exactly on 100 wraps to 50, but
  // setFrame(100) stays there, and 100.5 becomes 50.5.
  const Case cases[] = {
      {"an update reaching end + 1 continues at the loop start", true, false, false, 0, 2, 50.0f, 50.0f},
      {"a loop past the end wraps by the frame count", true, false, false, 0, 2, 60.5f, 71.0f},
      {"setFrame at end + 1 keeps the frame", true, false, true, 100.0f, 0, 0, 100.0f},
      {"setFrame past end + 1 wraps", true, false, true, 100.5f, 0, 0, 50.5f},
      {"the update after setFrame does not advance", true, false, true, 20.0f, 1, 5.0f, 20.0f},
      {"the second one does", true, false, true, 20.0f, 2, 5.0f, 25.0f},
      {"without Loop the frame runs on", false, false, false, 0, 3, 60.0f, 180.0f},
      {"65535 no longer advances", false, false, true, 65535.0f, 3, 1.0f, 65535.0f},
      {"FixFrame keeps the frame", false, true, false, 0, 3, 10.0f, 0.0f},
      {"setFrame without force leaves a FixFrame object alone", false, true, true, 40.0f, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree& t = build(layout);
    ASSERT_NE(t.root, nullptr);
    // Index 1 is the looping object and index 2 the one without a loop flag, so a case picks its
    // behaviour by picking the object.
    cGUIObject* obj = c.loop ? t.at(1) : t.at(2);
    t.root->setSequence(0);
    // This comes before the first update, so the frame is held at 0 from the start.
    if (c.fix) obj->setFixFrame(true);
    step(t, 0.0f);  // the first update takes the frame to 0
    // Not forced: a FixFrame object ignores this call, whereas the forced call further down does
    // move one.
    if (c.set) obj->setFrame(false, c.setTo);
    step(t, c.delta, c.updates);
    EXPECT_FLOAT_EQ(obj->getFrame(), c.want);
  }

  // A FixFrame object keeps its frame through a change of sequence.
  Tree& t = build(layout);
  t.root->setSequence(0);
  t.at(2)->setFixFrame(true);
  // The forced set writes the track too: the linear key pair runs from 0 to 99 over as many
  // frames, so frame 30 gives PosX 30. Sequence 1 has no track for this object, so that value is
  // still there at the end.
  t.at(2)->setFrame(true, 30.0f);
  t.root->setSequence(1);
  step(t, 5.0f, 2);
  EXPECT_FLOAT_EQ(t.at(2)->getFrame(), 30.0f);
  EXPECT_FLOAT_EQ(kxCast<cGUIObj2D>(t.at(2))->getPositionX(), 30.0f);
}

TEST_F(GUIObjectTest, SelectingSequencesRestartsOnlyOnAChange) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "a", 30).sequence(1, "b", 30);
  a.object(1, "root", "cGUIObjRoot");
  auto& o = a.object(2, "obj", "cGUIObjNull", 0);
  o.track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0.0f)).key(10, nGUI::KEY_LINEAR, V::f(10.0f));
  rGUI* layout = load(b);
  Tree& t = build(layout);
  ASSERT_NE(t.root, nullptr);
  t.root->setSequence(0);
  // Unlike after setFrame, the first update after setSequence does advance: two updates of 4 give
  // frame 8.
  step(t, 4.0f, 2);
  EXPECT_FLOAT_EQ(t.at(1)->getFrame(), 8.0f);
  t.root->setSequence(0);  // the current one: nothing restarts
  EXPECT_FLOAT_EQ(t.at(1)->getFrame(), 8.0f);
  t.root->setSequence(77);  // not in the table: no current sequence, no object changes
  EXPECT_EQ(t.root->getSequence(), nullptr);
  EXPECT_EQ(t.root->getSequenceId(), -1);
  EXPECT_FLOAT_EQ(t.at(1)->getFrame(), 8.0f);
  // The lost sequence doesn't undo what its tracks wrote: the linear track had reached 8 at frame
  // 8.
  EXPECT_FLOAT_EQ(kxCast<cGUIObj2D>(t.at(1))->getPositionX(), 8.0f);
  t.root->setSequence(1);  // no tracks: the object is no longer animated
  EXPECT_EQ(t.root->getSequenceId(), 1);
  EXPECT_FALSE(t.at(1)->getFlags() & cGUIObject::FLAG_ANIMATED);
}

// Priorities order siblings, hiding takes a subtree out of the list and the
// hit search, and the draw list has room for every object even when the
// record counts none as drawable.
TEST_F(GUIObjectTest, TheDrawListFollowsPriorityVisibilityAndDrawability) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "idle", 10);
  a.drawObjects = 0;  // the record's count says none
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "a", "cGUITestProbe", 0);
  a.object(3, "b", "cGUITestProbe", 0);
  a.object(4, "c", "cGUITestProbe", 0);
  a.object(5, "b1", "cGUITestProbe", 2);
  rGUI* layout = load(b);
  Tree& t = build(layout);
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->getDrawListCapacity(), 11u);
  t.root->setSequence(0);
  for (u32 i = 1; i <= 4; ++i) t.at(i)->setDrawable(true);
  // Ids are the table index plus one. An object's end comes after its children's entries, so probe
  // 5 sits between "draw 3" and "end 3".
  EXPECT_EQ(drawLog(t), (std::vector<std::string>{"begin 2", "draw 2", "end 2", "begin 3", "draw 3", "begin 5", "draw 5",
                                                   "end 5", "end 3", "begin 4", "draw 4", "end 4"}));

  struct Case {
    const char* name;
    u32 priority[3];  // of a, b, c
    std::vector<s32> order;
  };
  // Ids 2, 3 and 4 get the three priorities in turn. With {3, 1, 2} the ascending order is 3, 4,
  // 2. In the last case 70000 is cut to 65535 and ties with object 3, so 2 stays ahead of 3;
  // uncut, the order would be 4, 3, 2.
  const Case cases[] = {
      {"higher priorities draw later", {3, 1, 2}, {3, 4, 2}},
      {"equal priorities keep their order", {1, 1, 0}, {4, 2, 3}},
      {"priorities above 65535 count as 65535", {70000, 65535, 0}, {4, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree& s = build(layout);
    s.root->setSequence(0);
    for (u32 i = 0; i < 3; ++i) {
      s.at(i + 1)->setDrawable(true);
      s.at(i + 1)->setPriority(c.priority[i]);
    }
    step(s, 1.0f);
    std::vector<s32> order;
    for (const std::string& e : drawLog(s))
      if (e.rfind("begin", 0) == 0 && e != "begin 5") order.push_back(std::stoi(e.substr(6)));
    EXPECT_EQ(order, c.order);
  }
  EXPECT_EQ(t.at(1)->getPriority(), 0u);
  t.at(1)->setPriority(70000);
  EXPECT_EQ(t.at(1)->getPriority(), 65535u);

  // Hiding b: onHide over its subtree, which leaves the list and the hit search.
  auto* b1 = t.at<cGUITestProbe>(4);
  // Only b1 gets a range that holds x = 5, so a hit can come from it alone. findHit answers with
  // the object's id, or -1 for none.
  b1->mHitFrom = 0.0f, b1->mHitTo = 10.0f;
  EXPECT_EQ(t.root->findHit({5, 0}, nullptr, 1.0f), 5);
  t.at(2)->setVisible(false);
  EXPECT_EQ(t.at<cGUITestProbe>(2)->mHidden, 1u);
  // One call on b reaches its child as well, and each object is told once.
  EXPECT_EQ(b1->mHidden, 1u);
  EXPECT_EQ(drawLog(t), (std::vector<std::string>{"begin 2", "draw 2", "end 2", "begin 4", "draw 4", "end 4"}));
  EXPECT_EQ(t.root->findHit({5, 0}, nullptr, 1.0f), -1);
  // Not drawable: no entries, but the children still draw.
  t.at(2)->setVisible(true);
  t.at(2)->setDrawable(false);
  EXPECT_EQ(drawLog(t), (std::vector<std::string>{"begin 2", "draw 2", "end 2", "begin 5", "draw 5", "end 5", "begin 4",
                                                   "draw 4", "end 4"}));
}

TEST_F(GUIObjectTest, KeyFrameEventsReachTheOwningUnit) {
  KxGuiBuilder b;
  auto& a = b.animation(3, "anim");
  a.sequence(0, "idle", 30);
  // The key's own value is 0, yet the owner receives 7: the argument comes from the digits in the
  // track's name, "Event07".
  a.object(1, "root", "cGUIObjRoot")
      .track(0, "Event07", nGUI::VALUE_EVENT)
      .key(4, nGUI::KEY_TRIGGER, V::inl(nGUI::VALUE_EVENT, 0));
  rGUI* layout = load(b);
  uGUITestEvents owner;
  Tree& t = build(layout, 3, &owner);
  ASSERT_NE(t.root, nullptr);
  t.root->setInstanceId(12);
  t.root->setSequence(0);
  // The frames are 2, 4, 6 and 8. The key at frame 4 fires once, on the update that reaches it,
  // and the two later updates don't repeat it.
  step(t, 2.0f, 4);
  EXPECT_EQ(owner.mEvents, (std::vector<std::vector<s32>>{{12, 3, 7}}));
  // A direct set onto the key's frame fires it once more.
  t.root->setFrame(true, 4.0f);
  EXPECT_EQ(owner.mEvents.size(), 2u);
}

TEST_F(GUIObjectTest, AnchorRectanglesFollowTheControlPoint) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "obj", "cGUIObjNull", 0);
  rGUI* layout = load(b);
  Tree& t = build(layout);
  ASSERT_NE(t.root, nullptr);
  auto* o = t.at<cGUIObj2D>(1);
  struct Case {
    u32 controlPoint;
    bool is3D;
    KxRectF want;
  };
  // The low two bits place x and the next two place y: 0 puts the near edge at the origin, 1 the
  // centre, 2 the far edge, and 3 leaves that axis of the rectangle untouched. For 100 x 50, point
  // 5 (1 and 1) gives -50..50 and -25..25, and 10 (2 and 2) gives -100..0 and -50..0. A 3D object
  // has y pointing up, so top and bottom change sign or place: point 5 gives top 25 and bottom
  // -25.
  const Case cases[] = {
      {0, false, {0, 0, 100, 50}},     {5, false, {-50, -25, 50, 25}}, {10, false, {-100, -50, 0, 0}},
      {5, true, {-50, 25, 50, -25}},   {8, true, {0, 50, 100, 0}},     {3 | 4, false, {7, -25, 9, 25}},
      {12 | 2, false, {-100, 7, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlPoint);
    o->set3D(c.is3D);
    o->setControlPoint(c.controlPoint);
    KxRectF r{7, 7, 9, 9};  // what anchor 3 leaves as the caller set it
    o->getAnchorRect(&r, 100, 50);
    EXPECT_EQ(r, c.want);
  }
  o->set3D(false);
  o->setControlPoint(5);
  t.root->updateMatrices(KxMatrix::IDENTITY, true);
  KxVector3 c[4];
  // The last argument scales the rectangle about the object's origin: -50..50 by -25..25 becomes
  // -100..100 by -50..50. Corners 0 and 2 are opposite each other.
  o->getCorners(c, 100, 50, 2.0f);
  EXPECT_EQ(c[0], KxVector3(-100, -50, 0));
  EXPECT_EQ(c[2], KxVector3(100, 50, 0));
  EXPECT_TRUE(cGUIObj2D::isInsideQuad(c, 4, {99, 49}));
  EXPECT_FALSE(cGUIObj2D::isInsideQuad(c, 4, {101, 0}));
  // The first two corners coincide, so one edge has no length and gives no side to test against.
  // Such a quad must report no hit.
  const KxVector3 degenerate[4] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
  EXPECT_FALSE(cGUIObj2D::isInsideQuad(degenerate, 4, {0.5f, 0.5f}));
}

// World matrices under the reference switches, the resolution-adjust scale
// and the device orientation.
TEST_F(GUIObjectTest, WorldMatricesComposeUnderTheReferenceSwitches) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "idle", 10);
  a.object(1, "root", "cGUIObjRoot");
  // The scales 2 and 3 differ on purpose, so that a mix-up of the axes shows in the expected
  // positions.
  a.object(2, "parent", "cGUIObjNull", 0).init("PosX", V::f(100)).init("PosY", V::f(10)).init("SclX", V::f(2));
  a.objects[1].init("SclY", V::f(3));
  a.object(3, "child", "cGUIObjNull", 1).init("PosX", V::f(5)).init("PosY", V::f(7));
  rGUI* layout = load(b);
  ASSERT_NE(layout, nullptr);
  struct Case {
    const char* name;
    u32 scaleX, scaleY;
    bool refPosition;
    KxVector3 origin, xAxis;  // the child's translation and row 0
  };
  // Bit 0 of the mode applies the parent's scale to the position and bit 1 to the size. With the
  // parent at (100, 10), scale (2, 3), and the child at (5, 7): scaled, 100 + 5 * 2 = 110 and 10 +
  // 7 * 3 = 31; unscaled, 105 and 17. Without the reference position the parent's translation
  // drops out but its scale stays: 5 * 2 = 10 and 7 * 3 = 21.
  const Case cases[] = {
      {"mode 3: position and size follow the parent's scale", 3, 3, true, {110, 31, 0}, {2, 0, 0}},
      {"mode 1: only the position", 1, 1, true, {110, 31, 0}, {1, 0, 0}},
      {"mode 2: only the size", 2, 2, true, {105, 17, 0}, {2, 0, 0}},
      {"mode 0: neither", 0, 0, true, {105, 17, 0}, {1, 0, 0}},
      {"no ReferencePosition: from the origin", 3, 3, false, {10, 21, 0}, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree& t = build(layout);
    t.root->setSequence(0);
    auto* child = t.at<cGUIObj2D>(2);
    child->setReferenceScaleX(c.scaleX);
    child->setReferenceScaleY(c.scaleY);
    child->setReferencePosition(c.refPosition);
    t.root->updateMatrices(KxMatrix::IDENTITY, true);
    const KxMatrix& m = child->getWorldMatrix();
    EXPECT_EQ(KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]), c.origin);
    EXPECT_EQ(KxVector3(m.m[0][0], m.m[0][1], m.m[0][2]), c.xAxis);
    // The recompute clears the dirty flag and leaves the changed flag set on the object.
    EXPECT_FALSE(child->getFlags() & cGUIObject::FLAG_MATRIX_DIRTY);
    EXPECT_TRUE(child->getFlags() & cGUIObject::FLAG_MATRIX_CHANGED);
  }

  // A zero parent row is used as it is: no division by zero.
  {
    Tree& t = build(layout);
    t.root->setSequence(0);
    kxCast<cGUIObjNull>(t.at(1))->setScaleX(0.0f);
    t.root->updateMatrices(KxMatrix::IDENTITY, true);
    const KxMatrix& m = t.at(2)->getWorldMatrix();
    for (u32 r = 0; r < 4; ++r)
      for (u32 k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(m.m[r][k])) << r << k;
  }

  // The owning unit's resolution-adjust scales: the stored mode's divides the
  // parent's scale out, the answered mode's is applied (a message object may
  // answer one of its own).
  {
    KxGuiBuilder own;
    auto& oa = own.animation(1, "anim");
    oa.sequence(0, "idle", 10);
    oa.object(1, "root", "cGUIObjRoot");
    oa.object(2, "adjusted", "cGUITestAdjusted", 0).init("PosX", V::f(100)).init("PosY", V::f(10));
    oa.objects[1].init("SclX", V::f(2)).init("SclY", V::f(3));
    uGUITestEvents owner;
    owner.setResolutionAdjustScale(2, {2.0f, 0.5f});
    owner.setResolutionAdjustScale(3, {4.0f, 4.0f});
    Tree& t = build(load(own), 1, &owner);
    ASSERT_NE(t.root, nullptr);
    t.root->setSequence(0);
    t.root->setResolutionAdjust(2);
    t.root->updateMatrices(KxMatrix::IDENTITY, false);  // a changed mode recomputes the tree by itself
    const KxMatrix& m = t.at(1)->getWorldMatrix();
    // Mode 2 is stored and mode 3 answered, so the factor per axis is the mode 3 scale over the
    // mode 2 scale: x 4 / 2 = 2, y 4 / 0.5 = 8. The position becomes 100 * 2 = 200 and 10 * 8 =
    // 80, and the scales 2 * 2 = 4 and 3 * 8 = 24.
    EXPECT_EQ(KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]), KxVector3(200, 80, 0));
    EXPECT_FLOAT_EQ(m.m[0][0], 4.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 24.0f);
  }

  // Without ReferenceRotation a 2D object's axes are the orientation's, not the parent's.
  for (u32 kind : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(kind);
    main->setDeviceOrientation(kind);
    // The sGUI starts a frame after the change and before its orientation matrix is compared.
    gui->beginFrame();
    Tree& t = build(layout);
    t.root->setSequence(0);
    // A quarter turn of the parent would swap the child's axes if it were inherited.
    kxCast<cGUIObj2D>(t.at(1))->setRotationZ(90.0f);
    auto* child = t.at<cGUIObj2D>(2);
    child->setReferenceRotation(false);
    // Scale mode 0 on both axes keeps the parent's scale of 2 and 3 out of the rows, so they can
    // be compared with the orientation's directly.
    child->setReferenceScaleX(0);
    child->setReferenceScaleY(0);
    t.root->updateMatrices(KxMatrix::IDENTITY, true);
    const KxMatrix& o = gui->getOrientationMatrix();
    const KxMatrix& m = child->getWorldMatrix();
    for (u32 r = 0; r < 2; ++r)
      for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], o.m[r][k], 1e-6f) << r << k;
  }
  main->setDeviceOrientation(1);
  gui->beginFrame();
}

// The scissor mask against the back end's scissor: its own rectangle without
// an enclosing one, the intersection inside one, and an empty enclosing
// rectangle staying empty rather than reading as no scissor.
TEST_F(GUIObjectTest, ScissorMasksNestByTheBackEndsScissorState) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "idle", 10);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "outer", "cGUIObjScissorMask", 0).init("Size", V::v4(100, 100, 0, 0));
  a.object(3, "inner", "cGUIObjScissorMask", 1).init("Size", V::v4(40, 40, 0, 0));
  a.object(4, "innermost", "cGUIObjScissorMask", 2).init("Size", V::v4(20, 20, 0, 0));
  rGUI* layout = load(b);
  struct Case {
    const char* name;
    f32 innerX;
    KxRect innerWant, innermostWant;
  };
  // The outer mask covers 0..100. At x = 80 the inner one covers 80..120 and is cut to 80..100,
  // and the innermost starts there too and is cut the same way. At x = 150 nothing overlaps, so
  // the width collapses to 0 while the y range stays. The innermost must then also get width 0.
  const Case cases[] = {
      {"overlapping masks intersect", 80, {80, 0, 100, 40}, {80, 0, 100, 20}},
      {"disjoint masks give an empty rectangle", 150, {0, 0, 0, 40}, {0, 0, 0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree& t = build(layout);
    t.root->setSequence(0);
    kxCast<cGUIObj2D>(t.at(2))->setPositionX(c.innerX);
    // Makes the innermost mask start at the inner one's x. The inner mask doesn't need this, since
    // its own parent sits at the origin.
    kxCast<cGUIObj2D>(t.at(3))->setReferencePosition(true);
    t.root->updateMatrices(KxMatrix::IDENTITY, false);
    nGUI::Draw draw;
    std::vector<KxRect> seen;
    auto* outer = t.at<cGUIObjScissorMask>(1);
    auto* inner = t.at<cGUIObjScissorMask>(2);
    auto* innermost = t.at<cGUIObjScissorMask>(3);
    // The masks are called by hand in the order a draw would nest them, and ended in reverse. Each
    // drawEnd must put back the state its drawBegin met, down to no scissor at all after the outer
    // one.
    outer->drawBegin(&draw);
    EXPECT_EQ(draw.getScissor(), KxRect(0, 0, 100, 100));
    EXPECT_TRUE(draw.isScissorEnable());
    inner->drawBegin(&draw);
    EXPECT_EQ(draw.getScissor(), c.innerWant);
    innermost->drawBegin(&draw);
    EXPECT_EQ(draw.getScissor(), c.innermostWant);
    innermost->drawEnd(&draw);
    inner->drawEnd(&draw);
    EXPECT_EQ(draw.getScissor(), KxRect(0, 0, 100, 100));
    outer->drawEnd(&draw);
    EXPECT_FALSE(draw.isScissorEnable());
  }
  // Hit tests: the mask prunes its subtree outside its rectangle, also when disabled.
  Tree& t = build(layout);
  t.root->setSequence(0);
  t.root->updateMatrices(KxMatrix::IDENTITY, false);
  auto* outer = t.at<cGUIObjScissorMask>(1);
  EXPECT_TRUE(outer->hitTest({100, 100}, nullptr, 1.0f));   // borders included
  EXPECT_FALSE(outer->hitTest({101, 50}, nullptr, 1.0f));
  EXPECT_TRUE(outer->hitTest({120, 50}, nullptr, 1.5f));    // grown by 25 each side
  outer->setEnableScissor(false);
  nGUI::Draw draw;
  outer->drawBegin(&draw);
  EXPECT_FALSE(draw.isScissorEnable());
  // The scissor is off, yet the point outside the outer rectangle still finds nothing: switching
  // it off changes drawing, not the hit search.
  EXPECT_EQ(t.root->findHit({150, 50}, nullptr, 1.0f), -1);
  EXPECT_EQ(t.root->findHit({10, 10}, nullptr, 1.0f), 4);  // the innermost: nothing drawn above it
}

// Child animations: of the own layout and of a referenced one, driven by
// "ChildSequenceId"; one that would play itself gives no child tree.
TEST_F(GUIObjectTest, ChildAnimationsPlayAndNeverRecurse) {
  // The extra data is two 32-bit integers: the index of the layout reference, where -1 means the
  // object's own layout, and the animation's id, where -1 names none.
  auto childExtra = [](s32 layout, s32 animation) {
    std::vector<u8> e(8);
    std::memcpy(e.data(), &layout, 4);
    std::memcpy(e.data() + 4, &animation, 4);
    return e;
  };
  KxGuiBuilder sub;
  {
    auto& a = sub.animation(1, "sub");
    a.sequence(0, "s0", 10).sequence(4, "s4", 20);
    a.object(1, "root", "cGUIObjRoot");
    // The track is at position 1, which is sequence 4. It moves 2 units a frame: 40 over 20
    // frames.
    a.object(2, "moving", "cGUIObjNull", 0)
        .track(1, "PosX", nGUI::VALUE_FLOAT)
        .key(0, nGUI::KEY_LINEAR, V::f(0.0f))
        .key(20, nGUI::KEY_LINEAR, V::f(40.0f));
  }
  KxGuiBuilder b;
  b.layoutRef(0, "gui\\sub");
  auto& a = b.animation(1, "main");
  a.sequence(0, "idle", 60);
  a.object(1, "root", "cGUIObjRoot");
  auto& c = a.object(2, "child", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(0, 1));
  c.init("PosX", V::f(100.0f));
  c.track(0, "ChildSequenceId", nGUI::VALUE_INT).key(0, nGUI::KEY_STEP, V::i(4)).key(25, nGUI::KEY_STEP, V::i(0));
  // The next four objects are each refused a child for a different reason: playing its own
  // animation, naming no animation, naming a layout reference that doesn't exist, and having no
  // extra data.
  a.object(3, "self", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(-1, 1));
  a.object(4, "none", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(-1, -1));
  a.object(5, "missing", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(9, 1));
  a.object(6, "plain", "cGUIObjChildAnimationRoot", 0);
  a.object(7, "cross", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(-1, 2));
  // Animation 2 plays animation 1, which plays animation 2.
  auto& back = b.animation(2, "back");
  back.object(1, "root", "cGUIObjRoot");
  back.object(2, "again", "cGUIObjChildAnimationRoot", 0).extraData(childExtra(-1, 1));
  // Both layouts are written as files because the main one refers to the other by path, which the
  // resource manager has to resolve.
  ASSERT_TRUE(writeNative("gui/sub.gui", sub.build()));
  ASSERT_TRUE(writeNative("gui/main.gui", b.build()));
  // The request must complete at once, as the layout is checked and built from right below. It
  // isn't held in layouts, so the test releases it itself.
  auto* layout = static_cast<rGUI*>(mpManager->requestResource(&rGUI::DTI, "gui\\main", sResource::REQUEST_NOW));
  ASSERT_NE(layout, nullptr);
  ASSERT_TRUE(layout->isSetup());
  {
    Tree& t = build(layout);
    ASSERT_NE(t.root, nullptr);
    auto* child = t.at<cGUIObjChildAnimationRoot>(1);
    ASSERT_NE(child->getChildRoot(), nullptr);
    // main 1 -> main 2 -> main 1 is refused at the second main 1.
    auto* cross = t.at<cGUIObjChildAnimationRoot>(6);
    ASSERT_NE(cross->getChildRoot(), nullptr);
    auto* again = kxCast<cGUIObjChildAnimationRoot>(cross->getChildRoot()->getTableObject(1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getChildRoot(), nullptr);
    for (u32 i : {2u, 3u, 4u, 5u}) {
      auto* c2 = t.at<cGUIObjChildAnimationRoot>(i);
      EXPECT_EQ(c2->getChildRoot(), nullptr) << i;
      EXPECT_TRUE(c2->isChildAnimationEnd()) << i;
      EXPECT_EQ(c2->getChildSequenceId(), 1u) << i;  // the stored id without a child
      EXPECT_FALSE(c2->hitTest({0, 0}, nullptr, 1.0f)) << i;
      EXPECT_TRUE(cGUIObject::isZeroBox(c2->getBounds())) << i;
    }

    t.root->setInstanceId(9);
    // The id set on the outer root is passed on to the child tree's root.
    EXPECT_EQ(child->getChildRoot()->getInstanceId(), 9);
    t.root->setSequence(0);
    EXPECT_EQ(child->getChildSequenceId(), 4u);  // the track's first key selected it
    // Four updates of 2 bring the child to frame 8, where its track gives 8 * 2 = 16. Added to the
    // object's own 100, that puts the world x at 116.
    step(t, 2.0f, 4);
    EXPECT_FLOAT_EQ(child->getChildFrame(), 8.0f);
    auto* moving = kxCast<cGUIObj2D>(child->getChildRoot()->getTableObject(1));
    EXPECT_FLOAT_EQ(moving->getPositionX(), 16.0f);
    EXPECT_FALSE(child->isChildAnimationEnd());
    // The child tree follows the object's matrix.
    t.root->updateMatrices(KxMatrix::IDENTITY, false);
    EXPECT_FLOAT_EQ(moving->getWorldMatrix().m[3][0], 116.0f);
    // Paused: no advance, but the matrix still follows.
    child->setChildAnimationPlay(false);
    child->setPositionX(200.0f);
    // The outer tree still advances while the child is paused, here from frame 8 to 10. The key at
    // 25 is reached later from there.
    step(t, 2.0f);
    t.root->updateMatrices(KxMatrix::IDENTITY, false);
    EXPECT_FLOAT_EQ(child->getChildFrame(), 8.0f);
    EXPECT_FLOAT_EQ(moving->getWorldMatrix().m[3][0], 216.0f);
    // A direct frame on the child tree.
    child->setChildFrame(true, 20.0f);
    EXPECT_TRUE(child->isChildAnimationEnd());
    EXPECT_FLOAT_EQ(moving->getPositionX(), 40.0f);
    // The track's key at frame 25 selects sequence 0 and restarts the child's time.
    child->setChildAnimationPlay(true);
    // 10 + 15 reaches the key at frame 25. The child starts sequence 0 from 0 and advances by the
    // same 15, past that sequence's 10 frames, since it doesn't loop.
    step(t, 15.0f);
    EXPECT_EQ(child->getChildSequenceId(), 0u);
    EXPECT_FLOAT_EQ(child->getChildFrame(), 15.0f);
  }
  // The trees were built from this layout, so they must be gone before it is released.
  trees.clear();
  layout->release();
}

TEST_F(GUIObjectTest, ABuildPathDeeperThanEightGivesNoTree) {
  // Animation k plays animation k + 1 of the same layout; ten deep.
  KxGuiBuilder b;
  for (u32 k = 1; k <= 10; ++k) {
    auto& a = b.animation(k, "level");
    a.object(1, "root", "cGUIObjRoot");
    // Filling with 0xff leaves the layout index at -1, the own layout; only the animation id is
    // overwritten. All the ids differ, so it is the depth limit that ends the chain and not the
    // check against recursion.
    std::vector<u8> e(8, 0xff);
    const u32 next = k + 1;
    std::memcpy(e.data() + 4, &next, 4);
    a.object(2, "child", "cGUIObjChildAnimationRoot", 0).extraData(e);
  }
  rGUI* layout = load(b);
  Tree& t = build(layout);
  ASSERT_NE(t.root, nullptr);
  // Counts the trees that exist, the outer one included. The break skips the loop's increment, so
  // the last tree without a child isn't counted twice.
  u32 depth = 1;
  for (cGUIObjRoot* r = t.root; r; ++depth) {
    auto* c = kxCast<cGUIObjChildAnimationRoot>(r->getTableObject(1));
    r = c ? c->getChildRoot() : nullptr;
    if (!r) break;
  }
  EXPECT_EQ(depth, cGUIObjRoot::MAX_BUILD_DEPTH);
}

TEST_F(GUIObjectTest, PolygonColourSettersKeepDrawabilityInStep) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "idle", 10);
  a.object(1, "root", "cGUIObjRoot");
  auto& p = a.object(2, "poly", "cGUIObjPolygon", 0);
  p.track(0, "VertexColor", nGUI::VALUE_VECTOR)
      .key(0, nGUI::KEY_LINEAR, V::v4(0, 0, 0, 0))
      .key(10, nGUI::KEY_LINEAR, V::v4(200, 100, 50, 255));
  p.track(0, "Size", nGUI::VALUE_VECTOR)
      .key(0, nGUI::KEY_STEP, V::v4(100, 50, 0, 0))
      .key(10, nGUI::KEY_STEP, V::v4(100, 50, 0, 0));
  a.object(3, "kid", "cGUITestProbe", 1);
  rGUI* layout = load(b);
  Tree& t = build(layout);
  ASSERT_NE(t.root, nullptr);
  auto* poly = t.at<cGUIObjPolygon>(1);
  t.at(2)->setDrawable(true);
  t.root->setSequence(0);
  EXPECT_EQ(poly->getSize(), (KxFloat2{{100, 50}}));
  EXPECT_FALSE(poly->isDrawable());  // every corner's alpha is 0
  // No entries for it, but its child still draws.
  EXPECT_EQ(drawLog(t), (std::vector<std::string>{"begin 3", "draw 3", "end 3"}));
  step(t, 5.0f);
  // Frame 5 lies halfway between the keys at 0 and 10. Half of 255 is 127.5, which is cut to 127.
  EXPECT_EQ(poly->getVertexColorRB(), KxColor(100, 50, 25, 127));
  EXPECT_TRUE(poly->isDrawable());
  // Becoming drawable means the list made earlier lacks this object, so the root is marked to
  // rebuild it.
  EXPECT_EQ(t.root->getState() & cGUIObjRoot::STATE_REBUILD_DRAW_LIST, cGUIObjRoot::STATE_REBUILD_DRAW_LIST);

  poly->setVertexAlpha(128);
  for (KxColor c : {poly->getVertexColorLT(), poly->getVertexColorRT(), poly->getVertexColorLB(), poly->getVertexColorRB()})
    EXPECT_EQ(c, KxColor(100, 50, 25, 128));
  // The alpha of the argument is ignored: it is 0 here and the corners keep 128.
  poly->setVertexRGB(KxColor(1, 2, 3, 0));
  EXPECT_EQ(poly->getVertexColorRB(), KxColor(1, 2, 3, 128));
  // This setter does write alpha, but on the two lower corners only. The upper ones still have
  // 128, so the polygon stays drawable until they are set to 0 as well.
  poly->setVertexColorDown(KxColor(9, 9, 9, 0));
  EXPECT_EQ(poly->getVertexColorLB(), KxColor(9, 9, 9, 0));
  EXPECT_EQ(poly->getVertexColorLT(), KxColor(1, 2, 3, 128));
  EXPECT_TRUE(poly->isDrawable());
  poly->setVertexColorUp(KxColor(9, 9, 9, 0));
  EXPECT_FALSE(poly->isDrawable());

  // Bounds and hit tests of the placed quad.
  poly->setControlPoint(5);
  poly->setPositionX(200.0f);
  t.root->updateMatrices(KxMatrix::IDENTITY, false);
  const KxAABB box = poly->getBounds();
  EXPECT_EQ(box.minpos, KxVector3(150, -25, 0));
  EXPECT_EQ(box.maxpos, KxVector3(250, 25, 0));
  EXPECT_TRUE(poly->hitTest({249, 24}, nullptr, 1.0f));
  EXPECT_FALSE(poly->hitTest({251, 0}, nullptr, 1.0f));
  // A 3D quad is hit by its ray.
  poly->set3D(true);
  // The first ray meets the quad's plane at its centre and the second at x = 260, outside 250 but
  // inside the 275 that a scale of 1.5 gives. The third runs parallel to the plane and never meets
  // it. Without a ray a 3D object can't be hit.
  const KxRay down{{200, 0, 10}, {0, 0, -1}};
  const KxRay aside{{260, 0, 10}, {0, 0, -1}};
  const KxRay flat{{200, 0, 10}, {1, 0, 0}};
  EXPECT_TRUE(poly->hitTest({0, 0}, &down, 1.0f));
  EXPECT_FALSE(poly->hitTest({0, 0}, &aside, 1.0f));
  EXPECT_TRUE(poly->hitTest({0, 0}, &aside, 1.5f));
  EXPECT_FALSE(poly->hitTest({0, 0}, &flat, 1.0f));
  EXPECT_FALSE(poly->hitTest({0, 0}, nullptr, 1.0f));
}

TEST_F(GUIObjectTest, TextureSettersAndTheTileCount) {
  KxGuiBuilder b;
  b.textureWithoutFile(0, "none");
  auto& a = b.animation(1, "anim");
  a.sequence(0, "idle", 10);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "tex", "cGUIObjTexture", 0).init("Texture", V::i(0)).init("Tiling", V::i(1));
  a.objects[1].init("mTextureRect", V::v4(0, 0, 32, 32));
  rGUI* layout = load(b);
  Tree& t = build(layout);
  t.root->setSequence(0);
  auto* tex = t.at<cGUIObjTexture>(1);
  EXPECT_EQ(tex->getTiling(), 1u);
  EXPECT_EQ(tex->getTextureEntry(), nullptr);  // an entry without a texture counts as none
  EXPECT_EQ(tex->getTextureId(), 0u);
  tex->setTiling(3);  // ignored
  EXPECT_EQ(tex->getTiling(), 1u);
  EXPECT_EQ(tex->getTextureRect(), (KxFloat4{{0, 0, 32, 32}}));

  struct Case {
    f32 w, h, gx, gy;
    u32 tiles;
  };
  // The count is the columns times the rows, each rounded up, from the size's absolute value: 100
  // / 32 gives 4 columns and 32 / 32 one row. At four vertices a tile, 16384 tiles use 65536
  // vertices, which is all that 16-bit indices can address. Sizes that give no usable count, NaN
  // among them, yield 0.
  const Case cases[] = {
      {100, 32, 32, 32, 4},           // 3.125 columns round up
      {96, 32, 32, 32, 3},            // no fraction
      {-64, 64, 32, 32, 4},           // the extent's size counts
      {0, 32, 32, 32, 0},             // no tiles: nothing is drawn
      {16384, 1, 1, 1, 16384},        // the last count the 16-bit indices reach
      {16385, 1, 1, 1, 0},            // refused
      {1e30f, 1e30f, 1, 1, 0},        // 64-bit count, refused
      {NAN, 32, 32, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    tex->setSize(KxFloat2{{c.w, c.h}});
    EXPECT_EQ(tex->countTiles(c.gx, c.gy), c.tiles);
  }
}

// A texture set's rectangles must lie in the extra pool and its vertices in
// the layout's vertex data; otherwise it keeps count 0.
TEST_F(GUIObjectTest, TextureSetExtraDataIsBoundedByThePoolAndTheVertexData) {
  // The count is written as given, apart from how many rectangles follow, so a case can claim more
  // than the data holds. Rectangle i spans i * 10 to i * 10 + 8 in x and 0 to 8 in y, which leaves
  // gaps of 2.
  auto extra = [](u32 count, u32 first, u32 rects) {
    std::vector<u8> e(8 + rects * 16);
    std::memcpy(e.data(), &count, 4);
    std::memcpy(e.data() + 4, &first, 4);
    for (u32 i = 0; i < rects; ++i) {
      const f32 r[4] = {f32(i * 10), 0, f32(i * 10 + 8), 8};
      std::memcpy(e.data() + 8 + i * 16, r, 16);
    }
    return e;
  };
  struct Case {
    const char* name;
    u32 count, first, rects, vertices;
    u32 want;
  };
  // Two rectangles need 6 * 2 - 2 = 10 vertices: from vertex 3 they end exactly at 13, from vertex
  // 4 they'd need 14. The large count times 6 is 2^32 + 2, which in 32 bits would read as 2 and
  // seem to fit.
  const Case cases[] = {
      {"two rectangles and 10 vertices", 2, 0, 2, 10, 2},
      {"vertices from the first vertex on", 2, 3, 2, 13, 2},
      {"vertices past the data", 2, 4, 2, 13, 0},
      {"rectangles past the pool", 3, 0, 2, 100, 0},
      {"a count that wraps 6 x count", 0x2AAAAAABu, 0, 2, 100, 0},
      {"no rectangles", 0, 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxGuiBuilder b;
    auto& a = b.animation(1, "anim");
    a.object(1, "root", "cGUIObjRoot");
    a.object(2, "set", "cGUIObjTextureSet", 0).extraData(extra(c.count, c.first, c.rects));
    // A vertex takes 24 bytes. The contents don't matter here, only how many there are.
    b.vertexData(std::vector<u8>(c.vertices * 24, 0));
    rGUI* layout = load(b);
    ASSERT_NE(layout, nullptr);
    Tree& t = build(layout);
    ASSERT_NE(t.root, nullptr);
    auto* set = t.at<cGUIObjTextureSet>(1);
    EXPECT_EQ(set->getRectCount(), c.want);
    if (c.want) {
      t.root->updateMatrices(KxMatrix::IDENTITY, false);
      // x = 14 lies in the second rectangle, 10..18, and x = 9 in the gap after the first. Hits
      // are tested per rectangle and not against the overall bounds, which would include 9.
      EXPECT_TRUE(set->hitTest({14, 4}, nullptr, 1.0f));
      EXPECT_FALSE(set->hitTest({9, 4}, nullptr, 1.0f));
      EXPECT_EQ(set->getBounds().maxpos, KxVector3(18, 8, 0));
    }
    // The tree must go before its layout. The emptied Tree stays in trees until TearDown.
    t.reset();
    layouts.clear();
  }
}

}  // namespace
