#pragma once
// The objection combo's archive of the sample bundle, from one readable
// source (data/combo.txt):
//   archive <archive path>                 the archive the combo's command adds
//   route <timeline path> <frames> <model source>
//                                          the thinking route: units 0-2 are
//                                          models of the source's model (a
//                                          data/models file; its material's clips
//                                          are the levels shown), unit 3 a
//                                          motion camera
//   stage <timeline path> <frames>         the stage: unit 0 an effect
//   rotation <timeline path> <frames>      the cards' rotation: no units
// Each line once. The combo steps to its frame marks, so the route runs past
// frame 1120, the stage past 2050 and the rotation past 1150.
// '#' starts a comment.
#include <string>

#include "engine/core/KxTypes.h"

struct KxComboSample {
  static constexpr u32 ROUTE_MIN_FRAMES = 1121, STAGE_MIN_FRAMES = 2051, ROTATION_MIN_FRAMES = 1151;
  static constexpr u32 ROUTE_MODELS = 3;
  struct Timeline {
    std::string path;
    u32 frames = 0;
  };
  std::string archive, modelSource;
  Timeline route, stage, rotation;

  std::string buildRoute(const std::string& modelPath) const;
  std::string buildStage() const;
  std::string buildRotation() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseComboSample(const std::string& text, KxComboSample* out, std::string* error);
