/*
 * Feeds small character sources to the parser and checks the actions and keys it builds, or the
 * message it gives on refusal. A source has its character, model and list lines, then numbered
 * actions, each followed by its own keys. The property named in a key decides the track type,
 * whether an element index is needed and which values are allowed. Faults in a line are reported
 * with its number, while missing parts are reported for the source as a whole.
 */
#include "tools/bundle/KxCharacterSample.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/framework/rScheduler.h"

namespace {

// A key takes the track type of the controller property it names.
TEST(KxCharacterSample, KeysTakeTheirPropertysTrackType) {
  KxCharacterSample s;
  std::string error;
  // Keys belong to the last action line above them, so all four land on action 0 and none on
  // action 1. The last key's frame, 9, is the highest that a 10-frame action takes.
  ASSERT_TRUE(kxParseCharacterSample("character c\\a\nmodel m\\a\nlist l\\a\naction 0 t\\a 10 once\n"
                                     "key mMotionCtrl.MotionNo 0 2\nkey mMotionCtrl.Frame 0 1.5 linear\n"
                                     "key mMotionCtrl.PartsDisp[7] 3 0\nkey mActionCtrl.BlendNo1 9 1\n"
                                     "action 1 t\\b 5 loop\n",
                                     &s, &error))
      << error;
  ASSERT_EQ(s.actions.size(), 2u);
  const auto& k = s.actions[0].keys;
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0].type, rScheduler::TRACK_S32);
  EXPECT_EQ(k[1].type, rScheduler::TRACK_F32);
  EXPECT_EQ(k[1].kind, rScheduler::KEY_LINEAR);
  // PartsDisp is a switch kept per element: the [7] in the source becomes the key's element, and
  // the value must be 0 or 1.
  EXPECT_EQ(k[2].type, rScheduler::TRACK_BOOL);
  EXPECT_EQ(k[2].element, 7u);
  EXPECT_EQ(k[3].controller, "mActionCtrl");
  EXPECT_FALSE(s.actions[0].loop);
  EXPECT_TRUE(s.actions[1].loop);
}

TEST(KxCharacterSample, BadSourcesAreRefusedWithTheirNumber) {
  const std::string head = "character c\\a\nmodel m\\a\nlist l\\a\naction 0 t\\a 10 once\n";
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"model m\\b\n", "line 5: a second \"model\" line"},
      {"action 2 t\\b 10 once\n", "line 5: actions are numbered 0, 1, 2 ... in order"},
      {"action 1 t\\a 10 once\n", "line 5: the timeline path is taken"},
      {"action 1 t\\b 0 once\n", "line 5: an action line is"},
      {"action 1 t\\b 10 twice\n", "line 5: an action line is"},
      {"key MotionNo 0 1\n", "line 5: a key names <controller>.<property>"},
      {"key mMotionCtrl.Wobble 0 1\n", "line 5: \"mMotionCtrl.Wobble\" is no property"},
      {"key mSeCtrl.MotionNo 0 1\n", "line 5: \"mSeCtrl.MotionNo\" is no property"},
      {"key mActionCtrl.mScheduler 0 1\n", "line 5: \"mScheduler\" is not a number or a switch"},
      {"key mMotionCtrl.PartsDisp 0 1\n", "line 5: the property is keyed by element"},
      {"key mMotionCtrl.Speed[1] 0 1\n", "line 5: the property has no elements"},
      {"key mMotionCtrl.PartsDisp[x] 0 1\n", "line 5: an element is [<number 0-255>]"},
      {"key mMotionCtrl.PartsDisp[3 0 1\n", "line 5: an element is [<number>]"},
      {"key mMotionCtrl.Speed 10 1\n", "line 5: the key frame is inside the action"},
      {"key mMotionCtrl.MotionNo 0 1.5\n", "line 5: the property takes whole numbers"},
      {"key mMotionCtrl.PartsDisp[2] 0 2\n", "line 5: a switch is 0 or 1"},
      {"key mMotionCtrl.MotionNo 0 1 linear\n", "line 5: only a fraction's key may be \"linear\""},
      {"key mMotionCtrl.Speed 4 1\nkey mMotionCtrl.Speed 4 2\n", "line 6: keys of a property rise in frame"},
      {"wobble\n", "line 5: unknown line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KxCharacterSample s;
    std::string error;
    EXPECT_FALSE(kxParseCharacterSample(head + c.text, &s, &error));
    // Compares only the start of the message, because several expected texts stop before the
    // message's end.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  KxCharacterSample s;
  std::string error;
  EXPECT_FALSE(kxParseCharacterSample("key mMotionCtrl.Speed 0 1\n", &s, &error));
  EXPECT_EQ(error, "line 1: a key before an action");
  // Separate samples keep one failed parse from affecting the next; the error string is shared and
  // overwritten each time.
  KxCharacterSample noModel, noAction;
  EXPECT_FALSE(kxParseCharacterSample("character c\\a\nlist l\\a\naction 0 t 1 once\n", &noModel, &error));
  EXPECT_EQ(error, "a character needs its \"character\", \"model\" and \"list\" lines");
  EXPECT_FALSE(kxParseCharacterSample("character c\\a\nmodel m\\a\nlist l\\a\n", &noAction, &error));
  EXPECT_EQ(error, "a character needs an action");
}

}  // namespace
