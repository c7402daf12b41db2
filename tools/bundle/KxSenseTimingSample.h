#pragma once
// The sample bundle's spirit vision sense timings come from a readable list
// (data/spirit.txt): "file <path>" starts a file, "sense <slot> <names>"
// gives a sense info's names, "timing <frame> <sense> <action> [comment]"
// the next timing; each file is written with the resource's own writer.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxSenseTimingSample {
  struct Sense {
    u32 slot = 0;
    std::vector<std::string> names;
  };
  struct Timing {
    s32 frame = -1, senseNo = -1;
    u32 action = 0;
    std::string comment;
  };
  std::string path;
  std::vector<Sense> senses;
  std::vector<Timing> timings;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseSenseTimingList(const std::string& text, std::vector<KxSenseTimingSample>* out, std::string* error);
// The resource's file; empty when it cannot be written.
std::string kxSenseTimingFile(const KxSenseTimingSample& sample);
