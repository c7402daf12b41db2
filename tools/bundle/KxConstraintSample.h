#pragma once
// The sample bundle's constraint files come from a readable list
// (data/constraints/figure.txt): spring chains ("ctc") written with the
// spring-chain builder and chain-collision shapes ("ccl") written with the
// chain builder. The file's head describes every line.
#include <string>
#include <vector>

#include "tools/builders/ChainBuilder.h"
#include "tools/builders/CtcBuilder.h"

struct KxConstraintSample {
  struct Chain {
    std::string path;
    kxtest::CtcBuilder file;
  };
  struct Shapes {
    std::string path;
    kxtest::ChainBuilder file = kxtest::ChainBuilder::ccl({});
  };
  std::vector<Chain> chains;
  std::vector<Shapes> shapes;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseConstraintSample(const std::string& text, KxConstraintSample* out, std::string* error);
