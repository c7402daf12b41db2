#pragma once
// The sample bundle's MIDI sequences come from a readable list
// (data/sequences.txt). A sequence is a "sequence <path> <ticks per quarter>"
// line, then its tracks, each a "track" line followed by its events at
// absolute ticks:
//   tempo    <tick>  <beats per minute>
//   marker   <tick>  <text>
//   program  <tick>  <channel 0-15>  <program 0-127>
//   control  <tick>  <channel>  <controller 0-127>  <value 0-127>
//   note     <tick>  <channel>  <key 0-127>  <velocity 1-127>  <length in ticks>
// '#' starts a comment.
#include <string>
#include <vector>

#include "tools/builders/MidBuilder.h"

struct KxSequenceSample {
  std::string path;  // the resource path the game requests
  kxtest::MidBuilder file;
  u32 notes = 0;
  std::vector<std::string> markers;  // in the order given
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseSequenceList(const std::string& text, std::vector<KxSequenceSample>* out, std::string* error);
