#pragma once
// The sample bundle's fingerprint files come from a readable list
// (data/investigation/fingerprints.txt). A file is a "file <path>" line
// (the evidence model's path, which the investigation requests as "fng"),
// then its lines in any order:
//   tuning   <dust radius> <remove radius> <camera z> <pan speed> <start motion>
//            <powder> <few> <some> <minimum>
//   print    <hit id> <x> <y> <pixels> <person file> [change <person file>] [tuto] [image <path>]
//   profile  <person file> shown|hidden [image <path>]
//   order    prints|profiles <record number>...
// Records are numbered in the order given; without an order line a table
// offers every record in that order. '#' starts a comment.
#include <string>
#include <vector>

#include "tools/builders/FngBuilder.h"

struct KxFingerprintSample {
  std::string path;  // the resource path the game requests
  kxtest::FngBuilder file;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseFingerprints(const std::string& text, std::vector<KxFingerprintSample>* out, std::string* error);
