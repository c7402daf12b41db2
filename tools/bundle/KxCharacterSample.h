#pragma once
// The bundle's characters ("chr") come from readable sources
// (data/characters/*.txt):
//   character <path>                   the character file the game requests
//   model <path>                       the model it names
//   list <path>                        the motion list it names
//   action <number> <timeline path> <frames> <loop|once>
//                                      the next action (numbered 0, 1, 2 ...)
//                                      and the timeline ("sdl") written for it
//   key <controller>.<property>[<element>] <frame> <value> [linear]
//                                      a key of the last action's timeline on a
//                                      property of the character's motion
//                                      controller ("mMotionCtrl") or action
//                                      controller ("mActionCtrl"); keys of one
//                                      property rise in frame, inside the action
// '#' starts a comment line. The character file is written with the engine's
// own writer; it names its model, list and timelines by class and path.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxCharacterSample {
  struct Key {
    std::string controller, property;
    u32 element = 0;
    u8 type = 0;  // the timeline's track type of the property
    u8 kind = 0;  // the key kind
    u32 frame = 0;
    f32 value = 0;
  };
  struct Action {
    std::string timeline;
    u32 frames = 1;
    bool loop = false;
    std::vector<Key> keys;
  };
  std::string path, modelPath, listPath;
  std::vector<Action> actions;

  // The action's timeline: its first unit is the character on its move line.
  std::string buildTimeline(const Action& action) const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseCharacterSample(const std::string& text, KxCharacterSample* out, std::string* error);
