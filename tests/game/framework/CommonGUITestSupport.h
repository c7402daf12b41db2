#pragma once
// The common GUIs' world: builder layouts of the frame parts, the back
// button and the skip guide, their message files, and a fixture with the
// input systems on the headless view, the unit hub, the device system and a
// resource root, run frame by frame on the stepped clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/sResource.h"
#include "engine/framework/sDevice.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uScreenFrameGUI.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/framework/AppInputSystems.h"
#include "tests/engine/framework/InputFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"

// A message object that keeps the last text it was given.
class cGUIObjMessageProbe : public cGUIObjMessage {
  KX_DECLARE_DTI(cGUIObjMessageProbe)
 public:
  void setMessagePage(const char* text, u32 length, u32 page) override {
    cGUIObjMessage::setMessagePage(text, length, page);
    mText.assign(text, length);
  }
  std::string mText;
};

namespace commongui {

using V = KxGuiBuilder::Value;

// The instance and object ids a frame part of a kind looks up.
struct PartIds {
  u32 frame, status, battery, title, caption;
};
inline PartIds partIds(s32 kind) {
  switch (kind) {
    case 1:
      return {5, 4, 6, 53, 54};
    case 2:
      return {6, 5, 7, 53, 54};
    default:
      return {6, 4, 5, 46, 52};
  }
}
constexpr u32 ASPECT_INSTANCE = 10, NULL_R_INSTANCE = 11, CLOCK_OBJECT = 33;

// Every sequence a frame part switches to.
inline std::vector<u32> batterySequences() {
  std::vector<u32> ids;
  for (u32 id = 1000050; id <= 1000063; ++id) ids.push_back(id);
  return ids;
}

struct FrameLook {
  std::string messageClass = "cGUIObjMessageProbe";
  f32 width = 64, height = 64;            // the frame's picture
  KxColor frameColour{200, 40, 40, 255};
  // The gauge's colour per battery sequence (index id - 1000050); none: no gauge.
  std::vector<KxColor> gauge;
  u32 font = KxGuiBuilder::NONE;  // the font slot of the texts
};

inline V colourValue(const KxColor& c) { return V::v4(c.r, c.g, c.b, c.a); }

// The start command jumps to "main", which never ends: off the start
// command the unit's clock runs and its instances play.
inline void mainFlow(KxGuiBuilder& b) {
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
}

// A frame part's design file: the frame picture with the status (title and
// caption) and battery (gauge and clock) instances inside it, the aspect
// instance and "Null_R".
inline KxGuiBuilder frameLayout(s32 kind, const FrameLook& look = {}) {
  const PartIds ids = partIds(kind);
  KxGuiBuilder b;
  if (look.font != KxGuiBuilder::NONE) b.font(look.font, "gui\\font\\frame");
  auto& frame = b.animation(1, "frame");
  frame.sequence(0, "still", 10);
  frame.object(100, "root", "cGUIObjRoot");
  frame.object(101, "face", "cGUIObjPolygon", 0)
      .init("Size", V::v4(look.width, look.height, 0, 0))
      .init("VertexColor", colourValue(look.frameColour));

  auto text = [&](KxGuiBuilder::Animation& a, u32 id, const char* name, f32 x, f32 y) {
    auto& o = a.object(id, name, look.messageClass, 0).init("PosX", V::f(x)).init("PosY", V::f(y));
    o.init("Size", V::v4(200, 20, 0, 0));
  };
  auto& status = b.animation(2, "status");
  status.sequence(1000001, "day", 10).sequence(1000002, "part", 10);
  status.object(200, "root", "cGUIObjRoot");
  text(status, ids.title, "title", 0, 0);
  text(status, ids.caption, "caption", 0, 20);

  auto& battery = b.animation(3, "battery");
  for (u32 id : batterySequences()) battery.sequence(id, "b" + std::to_string(id), 10);
  battery.object(300, "root", "cGUIObjRoot");
  text(battery, CLOCK_OBJECT, "clock", 0, 0);
  if (!look.gauge.empty()) {
    auto& g = battery.object(301, "gauge", "cGUIObjPolygon", 0).init("PosY", V::f(24)).init("Size", V::v4(24, 12, 0, 0));
    const auto seqs = batterySequences();
    for (u32 s = 0; s < seqs.size(); ++s) {
      const KxColor c = look.gauge[s % look.gauge.size()];
      g.track(s, "VertexColor", nGUI::VALUE_VECTOR).key(0, nGUI::KEY_STEP, colourValue(c)).key(9, nGUI::KEY_STEP, colourValue(c));
    }
  }

  b.instance(ids.frame, "frame", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  b.instance(ids.status, "status", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(1000001))
      .init("PosX", V::f(4))
      .init("PosY", V::f(4));
  b.instance(ids.battery, "battery", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(3))
      .init("SequenceId", V::i(1000050))
      .init("PosX", V::f(4))
      .init("PosY", V::f(60));
  b.instance(ASPECT_INSTANCE, "a_aspect_r", "cGUIInstAnimation").init("AnimationId", V::i(2)).init("SequenceId", V::i(1000001));
  b.instance(NULL_R_INSTANCE, "Null_R", "cGUIInstNull");
  mainFlow(b);
  for (u32 id : {ids.frame, ids.status, ids.battery, ASPECT_INSTANCE, NULL_R_INSTANCE})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

// The back button (instance 21, 40 x 20 at 20, 30) with its sequences; the
// pressed and decide sequences last `decideFrames`.
inline KxGuiBuilder backButtonLayout(u32 decideFrames = 4, KxColor face = KxColor(255, 255, 255, 255)) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(1, "show", 3).sequence(2, "show2", 3).sequence(3, "hide", 3).sequence(7, "off", 3);
  a.sequence(10006, "pressed", decideFrames).sequence(10009, "decide", decideFrames);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(40, 20, 0, 0)).init("VertexColor", colourValue(face));
  b.instance(21, "back", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(1))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(20))
      .init("PosY", V::f(30));
  mainFlow(b);
  b.executeTrack(21, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

// The skip guide: instance 3 with its text object 3.
inline KxGuiBuilder skipLayout(bool withText = true) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "guide");
  a.sequence(1, "show", 10).sequence(10012, "hidden", 10);
  a.object(100, "root", "cGUIObjRoot");
  if (withText) a.object(3, "text", "cGUIObjMessageProbe", 0).init("Size", V::v4(100, 20, 0, 0));
  b.instance(3, "guide", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  mainFlow(b);
  b.executeTrack(3, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

// A message file whose message i is prefix + i.
inline std::string messages(const std::string& name, const std::string& prefix, u32 count) {
  KxGmdBuilder b;
  b.setName(name);
  for (u32 i = 0; i < count; ++i) b.add(prefix + std::to_string(i));
  return b.build();
}

inline std::string nativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return "nativeIOS/" + path;
}

// The camera system whose layout the tests set, and the story.
inline sAppCamera& testLayout() { return *sAppCamera::get(); }
inline uScreenFrameGUI::cStory& testStory() {
  static uScreenFrameGUI::cStory story;
  return story;
}

}  // namespace commongui

class CommonGUITest : public InputTest {
 protected:
  using InputTest::touch;
  // One touch (id 7) through the headless view: phase 0 begins, 1 moves, any other ends.
  void touch(s32 phase, f64 x, f64 y) {
    const iOSTouch t{7, x, y, phase};
    if (phase == 0)
      mpView->touchesBegan(&t, 1);
    else if (phase == 1)
      mpView->touchesMoved(&t, 1);
    else
      mpView->touchesEnded(&t, 1);
  }

  void SetUp() override {
    InputTest::SetUp();
    if (HasFatalFailure()) return;
    commongui::testStory() = {};
    uScreenFrameGUI::setStoryReader([] { return &commongui::testStory(); });
    native::setGestureSet(3);
    nativeSetResourceRoot(mRoot.path().c_str());
    mpManager = new sResource;
    mpGui = new sGUI;
    mpCamera = new sAppCamera;
    mpCamera->getViewport(2)->mRegion = KxRect(0, 0, s32(viewWidth()), s32(viewHeight()));
    mInput.create();
    mpUnits = new sAppUnit;
    mpDevice = sDevice::create();
    mpDevice->setBatteryLevel(100);
    mpDevice->setBatteryCharging(false);
    mpDevice->setDateTime({2026, 12, 24, 9, 5, 0});
  }
  void TearDown() override {
    delete mpUnits;
    sDevice::destroy();
    mInput.destroy();
    delete mpCamera;
    delete mpGui;
    delete mpManager;
    nativeSetResourceRoot(nullptr);
    uScreenFrameGUI::setStoryReader(nullptr);
    InputTest::TearDown();
  }

  bool write(const std::string& path, const std::string& bytes) { return mRoot.write(commongui::nativePath(path), bytes); }
  // A frame start, the input systems and the three unit passes.
  void frame(u32 padBits = 0) {
    frameStart(33);
    mInput.update(padBits);
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
    // The draw pass fits a GUI to its viewport; these tests draw nothing.
    if (mpFitted) mpFitted->fitLayout(mpCamera->getViewport(2)->mRegion);
  }
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frame();
  }
  static u32 padBit(u32 entry) { return sAppPad::ENTRY_MASK[entry]; }

  KxTestFileRoot mRoot;
  sResource* mpManager = nullptr;
  sGUI* mpGui = nullptr;
  sAppCamera* mpCamera = nullptr;
  AppInputSystems mInput;
  sAppUnit* mpUnits = nullptr;
  sDevice* mpDevice = nullptr;
  uGUI* mpFitted = nullptr;
};
