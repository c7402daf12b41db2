/*
 * Writes one spring-chain file into a zeroed buffer: header fields at fixed offsets, then a
 * running position that steps through the group records and on into the node records. The buffer
 * is sized from the real lists, so a count override changes only the number written, never the
 * layout.
 */
#include "tools/builders/CtcBuilder.h"

#include "engine/constraint/nConstraintFile.h"
#include "tools/builders/ModBuilder.h"

using namespace nConstraintFile;

namespace kxtest {

// Counts the nodes really held and ignores the count overrides, because build() sizes the buffer
// with it.
u32 CtcBuilder::nodeNum() const {
  u32 n = 0;
  for (const CtcGroup& g : groups) n += u32(g.nodes.size());
  return n;
}

std::vector<u8> CtcBuilder::build() const {
  const u32 nodes = nodeNum();
  // Has to match the steps of `at` below, record for record: a new record kind needs its size
  // added here as well.
  std::vector<u8> file(CTC_GROUPS_AT + u64(groups.size()) * GROUP_RECORD_SIZE + u64(nodes) * NODE_RECORD_SIZE, 0);
  put32(file, CTC_MAGIC_AT, magic);
  put32(file, CTC_VERSION_AT, version);
  put32(file, CTC_ID_AT, id);
  put32(file, CTC_PRI_AT, pri);
  const u64 h = CTC_HEADER_AT;
  put32(file, h + HDR_GROUP_NUM_AT, groupNumField.value_or(u32(groups.size())));
  put32(file, h + HDR_NODE_NUM_AT, nodeNumField.value_or(nodes));
  put32(file, h + HDR_ATTR_AT, attr);
  putF32(file, h + HDR_STEP_TIME_AT, stepTime);
  putF32(file, h + HDR_GRAVITY_SCALING_AT, gravityScaling);
  putF32(file, h + HDR_GLOBAL_DAMPING_AT, globalDamping);
  putF32(file, h + HDR_GLOBAL_TRANS_FORCE_AT, globalTransForceCoef);
  putF32(file, h + HDR_SPRING_SCALING_AT, springScaling);
  putF32(file, h + HDR_WIND_SCALING_AT, windScaling);
  put8(file, h + HDR_SOLVE_STR_AT, solveStrNum);
  put8(file, h + HDR_SOLVE_ANG_AT, solveAngNum);
  put8(file, h + HDR_SOLVE_MDL_COL_AT, solveMdlColNum);
  put8(file, h + HDR_SOLVE_SEL_COL_AT, solveSelColNum);
  put8(file, h + HDR_SOLVE_SCR_COL_AT, solveScrColNum);
  put8(file, h + HDR_SOLVE_CHN_COL_AT, solveChnColNum);
  put8(file, h + HDR_RESERVED_AT, reserved[0]);
  put8(file, h + HDR_RESERVED_AT + 1, reserved[1]);

  u64 at = CTC_GROUPS_AT;
  for (const CtcGroup& g : groups) {
    put32(file, at + GRP_NODE_NUM_AT, g.nodeNumField.value_or(u32(g.nodes.size())));
    put32(file, at + GRP_ATTR_AT, g.attr);
    put32(file, at + GRP_COL_ATTRIBUTE_AT, g.colAttribute);
    put32(file, at + GRP_COL_GROUP_AT, g.colGroup);
    put32(file, at + GRP_COL_TYPE_AT, g.colType);
    for (u32 k = 0; k < 3; ++k) putF32(file, at + GRP_GRAVITY_AT + 4 * k, g.gravity[k]);
    putF32(file, at + GRP_DAMPING_AT, g.damping);
    putF32(file, at + GRP_TRANS_FORCE_AT, g.transForceCoef);
    putF32(file, at + GRP_SPRING_AT, g.springCoef);
    putF32(file, at + GRP_WIND_AT, g.windCoef);
    putF32(file, at + GRP_LIMIT_FORCE_AT, g.limitForce);
    putF32(file, at + GRP_FRICTION_AT, g.frictionCoef);
    putF32(file, at + GRP_REFLECT_AT, g.reflectCoef);
    at += GROUP_RECORD_SIZE;
  }
  // Runs over the groups a second time because all group records come before the first node. `at`
  // is not reset: with groups of 3 and 1 nodes, the second group's node lies after 2 group records
  // and 3 node records.
  for (const CtcGroup& g : groups)
    for (const CtcNode& n : g.nodes) {
      put8(file, at + NODE_JOINT_NO_AT, n.jointNo);
      put8(file, at + NODE_ATTR_AT, n.attr);
      put8(file, at + NODE_ATTACH_AT, n.attach);
      put8(file, at + NODE_ROT_MODE_AT, n.rotMode);
      put8(file, at + NODE_ANGLE_MODE_AT, n.angleMode);
      put8(file, at + NODE_REF_JNT_NO_AT, n.refJntNo);
      put8(file, at + NODE_SHAPE_OBJECT_AT, n.shapeObject);
      put8(file, at + NODE_SHAPE_SCROLL_AT, n.shapeScroll);
      putF32(file, at + NODE_R_AT, n.r);
      // Sixteen floats of four bytes in array order; the default is the identity matrix.
      for (u32 k = 0; k < 16; ++k) putF32(file, at + NODE_ANGLE_AXIS_AT + 4 * k, n.angleAxis[k]);
      putF32(file, at + NODE_ANGLE_LIMIT_AT, n.angleLimit);
      putF32(file, at + NODE_MASS_AT, n.mass);
      putF32(file, at + NODE_ELASTIC_AT, n.elasticCoef);
      at += NODE_RECORD_SIZE;
    }
  // Comes last, so the counts above still describe the uncut file, and a cutAt past the end does
  // nothing.
  if (cutAt && *cutAt < file.size()) file.resize(*cutAt);
  return file;
}

}  // namespace kxtest
