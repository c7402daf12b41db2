#pragma once
// The bundle's scenes come from a readable list (data/scenes/*.txt): the
// layout timeline a background row names, its camera list info, and the
// archives the scene loads for the layout and for each character.
//   layout <timeline path> <type 0-2>
//   camera <camera list path>          written by data/cameras.txt
//   info <camera list info path>
//   shot <camera index> <cut> <play type 0-5>, the indices 0, 1, 2 ... in order
//   bg <model path>                    written by data/models
//   archive <archive path>             the timeline, info, camera list and background
//   character <archive path> <character source>
//   collision <mesh path> <mesh source>   a data/collision source (optional)
//   param <layout parameter path>         with the hit lines (optional)
//   hit [<hit state 0-31>...]             hit group 0, 1, 2 ... in order, off in those states
// The layout's "Layout" unit takes the type, the info and its camera's list,
// the collision mesh and the parameters when given, and draws the
// background. '#' starts a comment.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxSceneSample {
  struct Shot {
    u32 cut = 0;
    s32 playType = 0;
  };
  struct CharacterArchive {
    std::string archive;
    std::string source;  // below the data folder
  };
  std::string layout;
  s32 type = 0;
  std::string cameraList, info, bg, archive;
  std::vector<Shot> shots;
  std::vector<CharacterArchive> characters;
  std::string collision, collisionSource;  // source below the data folder
  std::string param;
  std::vector<std::vector<u32>> hitsOff;  // by hit group, the states it is off in

  // The layout parameter file's bytes; empty when it cannot be written.
  std::string buildParameter() const;

  // The layout timeline's bytes.
  std::string buildLayout() const;
  // The camera list info's bytes; empty when it cannot be written.
  std::string buildInfo() const;
};

// False, with "line N: why" in error, at the first bad line or when a line
// the scene needs is missing.
bool kxParseSceneSample(const std::string& text, KxSceneSample* out, std::string* error);
