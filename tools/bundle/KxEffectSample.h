#pragma once
// The sample bundle's effect files come from a readable list
// (data/effects.txt), one resource a line, and the entries of a list on the
// lines after its list line:
//   texture    <path> <width> <height> <cols> <rows> <red green blue alpha per cell>
//   animation  <path> <cols> <rows> <width> <height>   one animation of the cells, row by row
//   vertices   <path> [<x> <y> <z>]...
//   nulls      <path> <type> <count>                    records of counting bytes
//   list       <path> <frame rate>
//   joint                                               a joint at the unit, unscaled
//   billboard  <joint> <texture path> <animation path>  a billboard entry
//              [<size> <ring radius> <interval> <fade in> <keep> <fade out>]
//                                                       with sparks: one every <interval> + 1 frames on
//                                                       four points of a ring, white, fading in and out
//   effect2d   <path> <frame rate>                      a 2D effect
//   sprite2d   <texture path> <animation path> <pool> <per frame> [<size>]
//                                                       an endless stream of sprites of the 2D effect above,
//                                                       white, <size> cells wide and high (0 unless given)
//   ribbon2d   <texture path> <animation path> <points> <length> <width> <x> <y>
//                                                       one white ribbon of the 2D effect above along x,
//                                                       <width> pixels to each side, held until the end
//   strip      <path> <skin joints>                     a strip mesh, built for that many model joints
//   stripvertex <part> <x> <y> <z> <j0> <j1> <w1>       a vertex of the strip above, in part <part> (the
//                                                       next part or one before it), on skin joints j0 and
//                                                       j1 with j1's weight w1 of 255, normal +Y
//   stripbillboard <joint> <texture path> <animation path> <strip path>
//                                                       a billboard entry born on the strip's vertices in
//                                                       order and pinned there, skinned on a model parent
//   filter     <joint> <red> <green> <blue> <strength>  a radial-blur entry: one particle on the joint for
//                                                       as long as the unit plays, the blur centred on it
//   polygon    <joint> <texture path> <half width> <half height> <plane 0-5> <angle about z> <facing 0-15> <lit 0-1>
//                                                       a polygon entry of one white quad held at the joint, in
//                                                       the plane of the axis code, turned by the angle (degrees),
//                                                       turned toward the camera by the facing type, lit or not
//   texline    <joint> <texture path> <animation path> <points 2-255> <half length> <height>
//                                                       a textured-line entry of one still rigid line along
//                                                       x at the height, red to blue along its length
//   trail      <joint> <texture path> <points 2-255> <interval 1-255> <speed> <life frames> <width>
//                                                       a trail entry: one particle flying along x from the joint,
//                                                       a point left every <interval> frames, born again when its
//                                                       life ends, white and fading toward its tail
//   model      <path> <half size> <red> <green> <blue>  a square model of one flat-coloured material of
//                                                       the effect materials, 2 x <half size> across, facing -Z
//   modelparticles <joint> <model path> <units|direct> a model entry: a ring of four particles, each showing
//                                                       the model, through model units or the direct draw
// '#' starts a comment.
#include <string>
#include <vector>

#include "tools/builders/E2dBuilder.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EfsBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/NlsBuilder.h"
#include "tools/builders/VtsBuilder.h"

struct KxEffectSamples {
  struct Texture {
    std::string path;
    KxTexBuilder file;
  };
  struct Animation {
    std::string path;
    kxtest::EanBuilder file;
  };
  struct Vertices {
    std::string path;
    kxtest::VtsBuilder file;
  };
  struct Nulls {
    std::string path;
    kxtest::NlsBuilder file;
  };
  struct List {
    std::string path;
    kxtest::EflBuilder file;
  };
  std::vector<Texture> textures;
  std::vector<Animation> animations;
  std::vector<Vertices> vertices;
  std::vector<Nulls> nulls;
  std::vector<List> lists;
  struct Effect2D {
    std::string path;
    kxtest::E2dBuilder file;
  };
  std::vector<Effect2D> effects2d;
  struct Strip {
    std::string path;
    kxtest::EfsBuilder file;
  };
  std::vector<Strip> strips;
  struct Model {
    std::string path;
    kxtest::ModBuilder file;
    std::vector<u8> materials;  // its material file, at the model's path
  };
  std::vector<Model> models;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseEffectSamples(const std::string& text, KxEffectSamples* out, std::string* error);
