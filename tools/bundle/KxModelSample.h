#pragma once
// The sample bundle's skeletal model and its motion list come from one
// readable source (data/models/figure.txt):
//   model <path>                       the model file ("mod") the game requests
//   joint <number> <parent|-> <x> <y> <z> <radius> [<mirror number>]
//                                      joints in order, parents first; x y z is
//                                      the rest offset from the parent
//   list <path>                        the motion list ("lmt")
//   motion <frames> <loop frame|->     a new motion in the next slot ("-": no loop)
//   track <rotation|translation|scale> <joint number|root>
//                                      a new track of the last motion
//   key <frame> <x> <y> <z>            a key of the last track; rotations in
//                                      degrees about x, then y, then z
//   event <group> <bits> <frames>      the next entry of an event group (0-3) of
//                                      the last motion: the bits (a number) are
//                                      current for that many frames after the
//                                      group's entries before it
//   sequence <group> <e0> ... <e5>     the six numbers of an event group's header
//                                      (0-65535), which name what its bits play
//                                      or show
//   material <name> <r> <g> <b> [<clips>]
//                                      a flat colour (0-255) of the model's
//                                      material file (its path is the model's),
//                                      with that many empty animation clips
//                                      (1-16) for a caller that picks one by number
//   box <joint> <part> <material> <x> <y> <z> <half x> <half y> <half z>
//                                      a box skinned to the joint, its centre
//                                      x y z from the joint's rest place, drawn
//                                      as the part number (0-127) shows it
//   palette <joint number>...          the skin palette: the joints the skin
//                                      joints 0, 1, ... of the model's one skin
//                                      group name (at most 32); without it the
//                                      group lists the boxes' joints as they
//                                      are first used. A model without boxes
//                                      needs it for a strip to be skinned on it.
// Keys start at frame 0 and rise, inside the motion. '#' starts a comment line.
// A model without boxes has joints only (and no material file).
#include <array>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {
class ModBuilder;
}

struct KxModelSample {
  struct Joint {
    u32 number = 0;
    s32 parent = -1;  // index of the parent, -1 for a root
    std::array<f32, 3> offset{};
    f32 radius = 0;
    s32 mirror = -1;  // joint number of the mirror image, -1 none
  };
  struct Key {
    u32 frame = 0;
    std::array<f32, 3> value{};
  };
  struct Track {
    u8 usage = 0;  // 0-4 as the motion list's track usages
    u32 joint = 0;  // joint number; 0 for the root tracks
    std::vector<Key> keys;
  };
  struct Motion {
    u32 frames = 1;
    s32 loop = -1;
    std::vector<Track> tracks;
    // Per event group: (bits, frames) in order.
    std::array<std::vector<std::array<u32, 2>>, 4> events;
    std::array<std::array<u16, 6>, 4> sequences{};
  };
  struct Material {
    std::string name;
    std::array<u8, 3> colour{};
    u32 clips = 0;
  };
  struct Box {
    u32 joint = 0;  // index into joints
    u32 part = 0;
    u32 material = 0;  // index into materials
    std::array<f32, 3> centre{}, half{};
  };
  std::string modelPath, listPath;
  std::vector<Joint> joints;
  std::vector<Motion> motions;
  std::vector<Material> materials;
  std::vector<Box> boxes;
  std::vector<u32> palette;  // indices into joints; empty: from the boxes

  // The floats of a material's "CBMaterial" block in the engine's shader
  // package (diffuse and transparency, emissive, edge highlight, UV offset,
  // scale and rotation: five registers).
  static constexpr u32 MATERIAL_FLOATS = 20;
  // Bytes of a vertex of the package's "IAMaterialSkin" layout.
  static constexpr u32 SKIN_VERTEX_BYTES = 40;

  // The model file's bytes and the motion list's.
  std::string buildModel() const;
  std::string buildList() const;
  // The material file ("mrl") of the boxes' colours, unlit: each draws its
  // colour as its emissive one. Empty for a model without materials.
  std::string buildMaterials() const;

 private:
  // The joints of the one skin group: the palette, or the boxes' joints.
  std::vector<u8> skinJoints() const;
  void addBoxes(kxtest::ModBuilder& b, const std::vector<std::array<f32, 3>>& world) const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseModelSample(const std::string& text, KxModelSample* out, std::string* error);
// The rotation of a key: degrees about x, then y, then z, as x, y, z, w.
std::array<f32, 4> kxSampleRotation(const std::array<f32, 3>& degrees);
