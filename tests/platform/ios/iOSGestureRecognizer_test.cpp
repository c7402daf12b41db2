// Recognisers fed with touches as the view feeds them, on a stepped clock:
// the tap chains of both gesture sets, long presses, swipes, pinches and
// rotations, failure requirements and disabling.
#include "platform/ios/iOSGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ios/iOSView.h"

namespace {

using R = iOSGestureRecognizer;

// Every action is written to one log as "<name><state>" with the state as a
// letter (b began, c changed, e ended, x cancelled); a recognised tap or
// swipe is its name alone.
struct Named {
  const char* name;
  std::string* log;
};

void logAction(void* target, R* r) {
  auto* n = static_cast<Named*>(target);
  static const char kState[] = "pbcexf";
  if (!n->log->empty()) *n->log += ' ';
  *n->log += n->name;
  if (r->getKind() != R::TAP && r->getKind() != R::SWIPE) *n->log += kState[r->getState()];
}

// The recognisers of one view, fed in their order as the view feeds them.
class Recognisers {
 public:
  R* add(const char* name, R::Kind kind) {
    mNames.push_back(new Named{name, &log});
    mList.push_back(new R(kind, &logAction, mNames.back()));
    return mList.back();
  }
  ~Recognisers() {
    for (R* r : mList) delete r;
    for (Named* n : mNames) delete n;
  }
  void down(u64 finger, f64 x, f64 y) { send(0, finger, x, y); }
  void move(u64 finger, f64 x, f64 y) { send(1, finger, x, y); }
  void up(u64 finger, f64 x, f64 y) { send(3, finger, x, y); }
  void cancel(u64 finger, f64 x, f64 y) { send(4, finger, x, y); }
  // Ticks the clock to t in display refreshes.
  void runTo(f64 t) {
    while (now + 1.0 / 60.0 <= t) tick(now + 1.0 / 60.0);
    tick(t);
  }
  void tap(f64 x, f64 y, u64 finger = 1) {
    down(finger, x, y);
    runTo(now + 0.05);
    up(finger, x, y);
  }
  // A finger moved from one point to another in even steps over a time.
  void drag(f64 x0, f64 y0, f64 x1, f64 y1, f64 seconds, u64 finger = 1) {
    down(finger, x0, y0);
    for (u32 i = 1; i <= 8; ++i) {
      runTo(now + seconds / 8);
      move(finger, x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    }
    up(finger, x1, y1);
  }

  std::string log;
  f64 now = 100.0;

 private:
  void tick(f64 t) {
    now = t;
    for (R* r : mList) r->advanceTime(t);
  }
  void send(s32 phase, u64 finger, f64 x, f64 y) {
    const iOSTouch t{finger, x, y, phase};
    for (R* r : mList) {
      switch (phase) {
        case 0: r->touchesBegan(&t, 1, now); break;
        case 1: r->touchesMoved(&t, 1, now); break;
        case 3: r->touchesEnded(&t, 1, now); break;
        default: r->touchesCancelled(&t, 1, now); break;
      }
    }
  }
  std::vector<R*> mList;
  std::vector<Named*> mNames;
};

// The engine's taps in gesture set 3: the double tap waits for the triple to
// fail, the single for the double.
void addTapChain(Recognisers& g, bool reversed) {
  R* t3 = nullptr;
  R* t2 = nullptr;
  R* t1 = nullptr;
  for (u32 i = 0; i < 3; ++i) {
    const u32 which = reversed ? i : 2 - i;
    R* r = g.add(which == 0 ? "T1" : which == 1 ? "T2" : "T3", R::TAP);
    r->numberOfTapsRequired = which + 1;
    (which == 0 ? t1 : which == 1 ? t2 : t3) = r;
  }
  t2->requireGestureRecognizerToFail(t3);
  t1->requireGestureRecognizerToFail(t2);
}

// A touch sequence played on a fresh set of recognisers, and the log it
// leaves once every wait has run out.
struct GestureCase {
  const char* name;
  void (*gesture)(Recognisers&);
  const char* log;
};

void expectLogs(void (*addSet)(Recognisers&), std::initializer_list<GestureCase> cases) {
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recognisers g;
    addSet(g);
    c.gesture(g);
    g.runTo(g.now + 1.0);
    EXPECT_EQ(g.log, c.log);
  }
}

TEST(iOSGestureRecognizer, TapChainFiresOnlyTheSequenceThatHappened) {
  struct Case {
    const char* name;
    std::vector<f64> taps;  // start times after the first
    const char* log;
  };
  const Case cases[] = {
      {"one", {0}, "T1"},
      {"two", {0, 0.2}, "T2"},
      {"three", {0, 0.2, 0.4}, "T3"},
      {"four: the fourth starts again", {0, 0.2, 0.4, 0.6}, "T3 T1"},
      {"a gap longer than the interval", {0, 0.45}, "T1 T1"},
  };
  for (bool reversed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", fed single first" : ""));
      Recognisers g;
      addTapChain(g, reversed);
      const f64 start = g.now;
      for (f64 t : c.taps) {
        g.runTo(start + t);
        g.tap(50, 50);
      }
      g.runTo(g.now + 1.0);
      EXPECT_EQ(g.log, c.log);
    }
  }
}

TEST(iOSGestureRecognizer, SingleTapWaitsForTheDoubleTapToRunOut) {
  Recognisers g;
  addTapChain(g, false);
  g.tap(50, 50);
  g.runTo(g.now + R::TAP_MAX_INTERVAL - 0.02);
  EXPECT_EQ(g.log, "");
  g.runTo(g.now + 0.04);
  EXPECT_EQ(g.log, "T1");
}

TEST(iOSGestureRecognizer, TapsFailOnMovementHoldingSpacingAndFingers) {
  const auto addSet = [](Recognisers& g) {
    addTapChain(g, false);
    g.add("F2", R::TAP)->numberOfTouchesRequired = 2;
  };
  expectLogs(addSet, {
      {"moved beyond the limit",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.move(1, 50 + R::TAP_MAX_MOVEMENT + 1, 50);
         g.up(1, 50 + R::TAP_MAX_MOVEMENT + 1, 50);
       },
       ""},
      {"moved within the limit",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.move(1, 50 + R::TAP_MAX_MOVEMENT - 1, 50);
         g.up(1, 50 + R::TAP_MAX_MOVEMENT - 1, 50);
       },
       "T1"},
      {"held too long",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.runTo(g.now + R::TAP_MAX_PRESS + 0.05);
         g.up(1, 50, 50);
       },
       ""},
      {"second tap far from the first",
       [](Recognisers& g) {
         g.tap(50, 50);
         g.runTo(g.now + 0.1);
         g.tap(50 + R::TAP_MAX_SEPARATION + 5, 50);
       },
       "T1"},  // the far tap ends the first sequence and goes with it, since the
              // recognisers start over only once every touch has lifted
      {"two fingers",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.down(2, 60, 50);
         g.up(1, 50, 50);
         g.up(2, 60, 50);
       },
       "F2"},
      {"cancelled",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.cancel(1, 50, 50);
       },
       ""},
  });
}

// Gesture set 1: L1, L2 after L1, T3 after L2, T2 after T3, the pinch after T2.
void addDefaultSet(Recognisers& g) {
  R* l1 = g.add("L1", R::LONG_PRESS);
  l1->minimumPressDuration = 1.0;
  R* l2 = g.add("L2", R::LONG_PRESS);
  l2->numberOfTapsRequired = 1;
  l2->minimumPressDuration = 1.0;
  l2->requireGestureRecognizerToFail(l1);
  R* t2 = g.add("T2", R::TAP);
  t2->numberOfTapsRequired = 2;
  R* t3 = g.add("T3", R::TAP);
  t3->numberOfTapsRequired = 3;
  t3->requireGestureRecognizerToFail(l2);
  t2->requireGestureRecognizerToFail(t3);
  g.add("P", R::PINCH)->requireGestureRecognizerToFail(t2);
}

TEST(iOSGestureRecognizer, DefaultSetTellsPressesTapsAndPinchesApart) {
  expectLogs(&addDefaultSet, {
      {"a held press",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.runTo(g.now + 1.2);
         g.move(1, 52, 50);
         g.up(1, 52, 50);
       },
       "L1b L1c L1e"},
      {"a press after a tap",
       [](Recognisers& g) {
         g.tap(50, 50);
         g.runTo(g.now + 0.15);
         g.down(1, 50, 50);
         g.runTo(g.now + 1.2);
         g.up(1, 50, 50);
       },
       "L2b L2e"},
      {"a press moved before it began",
       [](Recognisers& g) {
         g.down(1, 50, 50);
         g.move(1, 50 + R::LONG_PRESS_MOVEMENT + 1, 50);
         g.runTo(g.now + 1.2);
         g.up(1, 50 + R::LONG_PRESS_MOVEMENT + 1, 50);
       },
       ""},
      {"a double tap",
       [](Recognisers& g) {
         g.tap(50, 50);
         g.runTo(g.now + 0.15);
         g.tap(50, 50);
       },
       "T2"},
      {"a triple tap",
       [](Recognisers& g) {
         for (u32 i = 0; i < 3; ++i) {
           g.tap(50, 50);
           g.runTo(g.now + 0.15);
         }
       },
       "T3"},
      {"a single tap",
       [](Recognisers& g) { g.tap(50, 50); },
       ""},
      {"a pinch",
       [](Recognisers& g) {
         g.down(1, 100, 100);
         g.down(2, 200, 100);
         g.move(2, 220, 100);
         g.move(2, 250, 100);
         g.up(2, 250, 100);
         g.up(1, 100, 100);
       },
       "Pb Pc Pe"},
  });
}

TEST(iOSGestureRecognizer, SwipesNeedDistanceSpeedAndADirection) {
  struct Case {
    const char* name;
    f64 dx, dy, seconds;
    const char* log;
  };
  const Case cases[] = {
      {"right", 60, 0, 0.2, "right"},
      {"left", -60, 5, 0.2, "left"},
      {"up (towards the top of the view)", 0, -60, 0.2, "up"},
      {"down", 10, 60, 0.2, "down"},
      {"too short", 40, 0, 0.2, ""},
      {"too slow", 60, 0, 0.8, ""},
      {"diagonal", 60, 60, 0.2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recognisers g;
    for (u32 d : {1u, 2u, 4u, 8u})
      g.add(d == 1 ? "right" : d == 2 ? "left" : d == 4 ? "up" : "down", R::SWIPE)->setDirection(d);
    g.drag(100, 100, 100 + c.dx, 100 + c.dy, c.seconds);
    g.runTo(g.now + 1.0);
    EXPECT_EQ(g.log, c.log);
  }
  // Two fingers required: one finger does not swipe.
  Recognisers g;
  R* two = g.add("two", R::SWIPE);
  two->numberOfTouchesRequired = 2;
  g.drag(100, 100, 200, 100, 0.2);
  EXPECT_EQ(g.log, "");
}

TEST(iOSGestureRecognizer, PinchFollowsTheDistanceOfTwoTouches) {
  Recognisers g;
  R* p = g.add("P", R::PINCH);
  g.down(1, 100, 100);
  g.down(2, 200, 100);
  g.runTo(g.now + 0.1);
  g.move(2, 205, 100);  // closer to the start than the threshold
  EXPECT_EQ(g.log, "");
  g.runTo(g.now + 0.1);
  g.move(2, 250, 100);
  EXPECT_EQ(g.log, "Pb");
  EXPECT_FLOAT_EQ(p->getScale(), 1.5f);
  EXPECT_GT(p->getVelocity(), 0.0f);
  EXPECT_EQ(p->getNumberOfTouches(), 2u);
  f64 x, y;
  p->getLocationOfTouch(1, &x, &y);
  EXPECT_EQ(x, 250.0);
  g.runTo(g.now + 0.1);
  g.move(1, 150, 100);
  EXPECT_FLOAT_EQ(p->getScale(), 1.0f);
  EXPECT_LT(p->getVelocity(), 0.0f);
  // A third touch that takes the lifted one's place continues the scale.
  g.down(3, 50, 100);
  g.up(2, 250, 100);
  EXPECT_EQ(g.log, "Pb Pc");
  g.move(3, 0, 100);
  EXPECT_FLOAT_EQ(p->getScale(), 1.5f);
  g.up(3, 0, 100);
  EXPECT_EQ(g.log, "Pb Pc Pc Pe");
  g.up(1, 150, 100);
  // A new pinch starts at scale 1 again.
  g.down(1, 0, 0);
  g.down(2, 100, 0);
  g.move(2, 50, 0);
  EXPECT_FLOAT_EQ(p->getScale(), 0.5f);
  EXPECT_EQ(g.log, "Pb Pc Pc Pe Pb");
}

TEST(iOSGestureRecognizer, RotationTurnsClockwiseInViewPoints) {
  Recognisers g;
  R* r = g.add("R", R::ROTATION);
  g.down(1, 100, 100);
  g.down(2, 200, 100);
  // A quarter turn of the second finger around the first, in steps.
  for (u32 i = 1; i <= 6; ++i) {
    const f64 a = 3.14159265358979 / 2 * i / 6;
    g.runTo(g.now + 0.05);
    g.move(2, 100 + 100 * std::cos(a), 100 + 100 * std::sin(a));
  }
  EXPECT_EQ(g.log, "Rb Rc Rc Rc Rc Rc");
  EXPECT_NEAR(r->getRotation(), 3.14159265f / 2, 1e-4f);
  // Past the half turn the angle goes on growing instead of wrapping.
  for (u32 i = 1; i <= 6; ++i) {
    const f64 a = 3.14159265358979 / 2 + 3.14159265358979 * i / 6;
    g.move(2, 100 + 100 * std::cos(a), 100 + 100 * std::sin(a));
  }
  EXPECT_NEAR(r->getRotation(), 3 * 3.14159265f / 2, 1e-4f);
  g.cancel(2, 0, 0);
  EXPECT_EQ(g.log.substr(g.log.size() - 2), "Rx");
}

TEST(iOSGestureRecognizer, DisabledRecognisersSeeNothingAndCountAsFailed) {
  Recognisers g;
  R* p = g.add("P", R::PINCH);
  g.down(1, 100, 100);
  g.down(2, 200, 100);
  g.move(2, 250, 100);
  EXPECT_EQ(g.log, "Pb");
  p->setEnabled(false);
  EXPECT_EQ(g.log, "Pb Px") << "disabling a pinch in progress cancels it";
  g.move(2, 300, 100);
  g.up(2, 300, 100);
  g.up(1, 100, 100);
  EXPECT_EQ(g.log, "Pb Px");
  p->setEnabled(true);
  g.down(1, 100, 100);
  g.down(2, 200, 100);
  g.move(2, 300, 100);
  EXPECT_EQ(g.log, "Pb Px Pb");

  // A tap that waits for a disabled double tap goes ahead at once.
  Recognisers taps;
  R* twice = taps.add("T2", R::TAP);
  twice->numberOfTapsRequired = 2;
  taps.add("T1", R::TAP)->requireGestureRecognizerToFail(twice);
  twice->setEnabled(false);
  taps.tap(50, 50);
  EXPECT_EQ(taps.log, "T1");
  // Disabling the one it waits for lets it go ahead at its next tick.
  twice->setEnabled(true);
  taps.tap(50, 50);
  EXPECT_EQ(taps.log, "T1");
  twice->setEnabled(false);
  taps.runTo(taps.now + 1.0 / 60);
  EXPECT_EQ(taps.log, "T1 T1");
}

TEST(iOSGestureRecognizer, ARequirementThatGoesAwayIsNoLongerWaitedFor) {
  Recognisers g;
  R* twice = new R(R::TAP, nullptr, nullptr);
  twice->numberOfTapsRequired = 2;
  R* once = g.add("T1", R::TAP);
  once->requireGestureRecognizerToFail(twice);
  delete twice;
  EXPECT_EQ(once->getRequiredToFail(), nullptr);
  g.tap(50, 50);
  EXPECT_EQ(g.log, "T1");
}

}  // namespace
