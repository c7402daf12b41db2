#pragma once
// The sample bundle's camera lists come from a readable list
// (data/cameras.txt). A list is a "list <path>" line, then its cut slots in
// order, each a "cut" line followed by its tracks and curve, or an "empty"
// line:
//   cut  <frames>  <fov type>  <near>  <far>  [pan <4 limits>]  [fade <4 percentages>]
//   eye|target  <format>  [<x> <y> <z> <frames>]...
//   rotation  <format>  [<x> <y> <z> <w> <frames>]...
//   fov  <format>  <base>  <scale>  [<value> <frames>]...
//   empty
// A key's frames count to the next key, 0 for the last; formats 1 and 2 take
// their constant from the first key. '#' starts a comment.
#include <string>
#include <vector>

#include "tools/builders/LcmBuilder.h"

struct KxCameraListSample {
  std::string path;  // the resource path the game requests
  kxtest::LcmBuilder file;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseCameraList(const std::string& text, std::vector<KxCameraListSample>* out, std::string* error);
