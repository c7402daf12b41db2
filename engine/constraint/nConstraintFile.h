#pragma once
// The byte layouts of the constraint resource files, written once: the
// readers check and set up their records with these offsets and the file
// builders write them. All values are little-endian.
#include "engine/core/KxTypes.h"

namespace nConstraintFile {

// ---- "chn" and "ccl": a 16-byte header, then the payload kept raw.
constexpr u32 CHN_MAGIC = 0x004E4843;  // "CHN\0"
constexpr u32 CCL_MAGIC = 0x004C4343;  // "CCL\0"
constexpr u32 CHAIN_VERSION = 0x80618;
constexpr u32 CHAIN_MAGIC_AT = 0;
constexpr u32 CHAIN_VERSION_AT = 4;
constexpr u32 CHAIN_WORD3_AT = 8;   // "chn": payload bytes; "ccl": record count
constexpr u32 CHAIN_WORD4_AT = 12;  // "chn": not used; "ccl": payload bytes
constexpr u32 CHAIN_HEADER_SIZE = 16;
static_assert(CHAIN_WORD4_AT + 4 == CHAIN_HEADER_SIZE);

// A "ccl" record: one model-collision shape on one or two joints.
constexpr u32 CCL_RECORD_SIZE = 64;
constexpr u32 CCL_JOINT_AT = 4;    // u8, the shape's (first) joint number
constexpr u32 CCL_JOINT2_AT = 6;   // u8, the capsule's second joint number
constexpr u32 CCL_TYPE_AT = 8;     // u8, CCL_SPHERE, CCL_CAPSULE or CCL_BOX
constexpr u32 CCL_POINT_AT = 16;   // f32 x 3: centre or first capsule point
constexpr u32 CCL_POINT2_AT = 32;  // f32 x 3: second capsule point or box half-extents
constexpr u32 CCL_RADIUS_AT = 44;  // f32
constexpr u32 CCL_ANGLES_AT = 48;  // f32 x 3: box rotation in radians
constexpr u8 CCL_SPHERE = 0, CCL_CAPSULE = 1, CCL_BOX = 3;
static_assert(CCL_POINT_AT + 12 <= CCL_POINT2_AT && CCL_POINT2_AT + 12 <= CCL_RADIUS_AT);
static_assert(CCL_RADIUS_AT + 4 == CCL_ANGLES_AT && CCL_ANGLES_AT + 12 <= CCL_RECORD_SIZE);

// ---- "ctc": magic, version, id, priority, the 44-byte header, then G group
// records and N node records.
constexpr u32 CTC_MAGIC = 0x00435443;  // "CTC\0"
constexpr u32 CTC_VERSION = 22;
constexpr u32 CTC_MAGIC_AT = 0;
constexpr u32 CTC_VERSION_AT = 4;
constexpr u32 CTC_ID_AT = 8;
constexpr u32 CTC_PRI_AT = 12;
constexpr u32 CTC_HEADER_AT = 16;
constexpr u32 CTC_HEADER_SIZE = 44;
constexpr u32 CTC_GROUPS_AT = CTC_HEADER_AT + CTC_HEADER_SIZE;
static_assert(CTC_GROUPS_AT == 60);
// The unit keeps its groups in an array of at most this many.
constexpr u32 CTC_GROUP_MAX = 255;

// Header fields, from the start of the header block (file offset - 16).
constexpr u32 HDR_GROUP_NUM_AT = 0;
constexpr u32 HDR_NODE_NUM_AT = 4;
constexpr u32 HDR_ATTR_AT = 8;
constexpr u32 HDR_STEP_TIME_AT = 12;
constexpr u32 HDR_GRAVITY_SCALING_AT = 16;
constexpr u32 HDR_GLOBAL_DAMPING_AT = 20;
constexpr u32 HDR_GLOBAL_TRANS_FORCE_AT = 24;
constexpr u32 HDR_SPRING_SCALING_AT = 28;
constexpr u32 HDR_WIND_SCALING_AT = 32;
constexpr u32 HDR_SOLVE_STR_AT = 36;  // six u8 iteration counts follow in turn
constexpr u32 HDR_SOLVE_ANG_AT = 37;
constexpr u32 HDR_SOLVE_MDL_COL_AT = 38;
constexpr u32 HDR_SOLVE_SEL_COL_AT = 39;
constexpr u32 HDR_SOLVE_SCR_COL_AT = 40;
constexpr u32 HDR_SOLVE_CHN_COL_AT = 41;
constexpr u32 HDR_RESERVED_AT = 42;  // 2 bytes
static_assert(HDR_RESERVED_AT + 2 == CTC_HEADER_SIZE);

// A group record: one chain of nodes.
constexpr u32 GROUP_RECORD_SIZE = 80;
constexpr u32 GRP_NODE_NUM_AT = 0;
constexpr u32 GRP_ATTR_AT = 4;  // bits 0-7 collision, 8-23 force
constexpr u32 GRP_COL_ATTRIBUTE_AT = 8;
constexpr u32 GRP_COL_GROUP_AT = 12;
constexpr u32 GRP_COL_TYPE_AT = 16;
constexpr u32 GRP_RESERVED0_AT = 20;  // 12 bytes
constexpr u32 GRP_GRAVITY_AT = 32;    // f32 x 3
constexpr u32 GRP_RESERVED1_AT = 44;  // 4 bytes
constexpr u32 GRP_DAMPING_AT = 48;
constexpr u32 GRP_TRANS_FORCE_AT = 52;
constexpr u32 GRP_SPRING_AT = 56;
constexpr u32 GRP_WIND_AT = 60;
constexpr u32 GRP_LIMIT_FORCE_AT = 64;
constexpr u32 GRP_FRICTION_AT = 68;
constexpr u32 GRP_REFLECT_AT = 72;
constexpr u32 GRP_RESERVED2_AT = 76;  // 4 bytes
static_assert(GRP_RESERVED0_AT + 12 == GRP_GRAVITY_AT && GRP_GRAVITY_AT + 12 == GRP_RESERVED1_AT);
static_assert(GRP_RESERVED2_AT + 4 == GROUP_RECORD_SIZE);

// A node record: one joint of a chain.
constexpr u32 NODE_RECORD_SIZE = 96;
constexpr u32 NODE_JOINT_NO_AT = 0;  // eight u8 fields follow in turn
constexpr u32 NODE_ATTR_AT = 1;
constexpr u32 NODE_ATTACH_AT = 2;
constexpr u32 NODE_ROT_MODE_AT = 3;
constexpr u32 NODE_ANGLE_MODE_AT = 4;
constexpr u32 NODE_REF_JNT_NO_AT = 5;
constexpr u32 NODE_SHAPE_OBJECT_AT = 6;
constexpr u32 NODE_SHAPE_SCROLL_AT = 7;
constexpr u32 NODE_R_AT = 8;
constexpr u32 NODE_RESERVED0_AT = 12;    // 4 bytes
constexpr u32 NODE_ANGLE_AXIS_AT = 16;   // f32 x 16, row by row
constexpr u32 NODE_ANGLE_LIMIT_AT = 80;
constexpr u32 NODE_MASS_AT = 84;
constexpr u32 NODE_ELASTIC_AT = 88;
constexpr u32 NODE_RESERVED1_AT = 92;  // 4 bytes
static_assert(NODE_ANGLE_AXIS_AT + 64 == NODE_ANGLE_LIMIT_AT && NODE_RESERVED1_AT + 4 == NODE_RECORD_SIZE);

}  // namespace nConstraintFile
