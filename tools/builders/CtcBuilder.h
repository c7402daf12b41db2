#pragma once
// Writes spring-chain files ("ctc") as the reader expects them, field by
// field: magic, version, id and priority, the 44-byte header, the group
// records, then the node records of every group in group order (reserved
// bytes zero unless given). Any count, the magic and the version can be
// given wrong for the bad-file tables, and the file can be cut short.
#include <array>
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct CtcNode {
  u8 jointNo = 0;
  u8 attr = 0;
  u8 attach = 0;
  u8 rotMode = 0;
  u8 angleMode = 0;
  u8 refJntNo = 255;
  u8 shapeObject = 0;
  u8 shapeScroll = 0;
  f32 r = 0.0f;
  std::array<f32, 16> angleAxis{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  f32 angleLimit = 0.0f;
  f32 mass = 1.0f;
  f32 elasticCoef = 0.0f;
};

struct CtcGroup {
  u32 attr = 0;  // bits 0-7 collision, 8-23 force
  u32 colAttribute = 0, colGroup = 0, colType = 0;
  std::array<f32, 3> gravity{0.0f, -9.8f, 0.0f};
  f32 damping = 0.0f, transForceCoef = 0.0f, springCoef = 0.0f, windCoef = 0.0f;
  f32 limitForce = 0.0f, frictionCoef = 0.0f, reflectCoef = 0.0f;
  std::vector<CtcNode> nodes;
  // The node count written instead of nodes.size().
  std::optional<u32> nodeNumField;
};

class CtcBuilder {
 public:
  u32 magic = 0x00435443;  // "CTC" and a zero byte
  u32 version = 22;
  u32 id = 0, pri = 1000;
  u32 attr = 0;
  f32 stepTime = 1.0f / 60.0f, gravityScaling = 1.0f, globalDamping = 0.0f, globalTransForceCoef = 0.0f;
  f32 springScaling = 1.0f, windScaling = 1.0f;
  u8 solveStrNum = 1, solveAngNum = 1, solveMdlColNum = 0, solveSelColNum = 0, solveScrColNum = 0,
     solveChnColNum = 0;
  std::array<u8, 2> reserved{};
  std::vector<CtcGroup> groups;
  // The counts written instead of the true ones (G and N).
  std::optional<u32> groupNumField, nodeNumField;
  // The file ends after this many bytes.
  std::optional<size_t> cutAt;

  u32 nodeNum() const;
  std::vector<u8> build() const;
};

}  // namespace kxtest
