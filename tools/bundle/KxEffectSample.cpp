/*
 * Turns a line-based effects list into textures, animations, vertex and null sets, effect lists,
 * 2D effects, strips and models, then writes them to the bundle. Each line's first word either
 * starts a new resource or adds to one already started. Two pointers hold the open effect list and
 * the open 2D effect; opening one closes the other, and the other resource lines close both,
 * except a model line. Entry lines of a list need their joint declared before them. The whole text
 * is parsed into one sample set before the first file is written.
 */
#include "tools/bundle/KxEffectSample.h"

#include <sstream>

#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleGeneratorFilter.h"
#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/cParticleGeneratorModel.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/effect/generator/cParticleGeneratorTrail.h"
#include "engine/effect/generator/nDrawParam.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffect2DRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/rVertices.h"
#include "engine/model/rModel.h"
#include "engine/render/rMaterial.h"
#include "engine/render/rTexture.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// Bounds the edges of textures and animation sheets, so the largest texture takes 4096 x 4096 x 4
// bytes, or 64 MiB.
constexpr u32 kSizeMax = 4096;

// The longest path accepted has 63 characters; the word is stored before its length is tested, so
// a failed call can still change `path`.
bool readPath(std::istream& in, std::string* path) { return bool(in >> *path) && path->size() < 64; }

// Asking before optional fields takes only blanks from the stream, so the fields can still be read
// after it.
bool atEnd(std::istream& in) { return (in >> std::ws).eof(); }

// One particle held on the joint for as long as the unit plays.
kxtest::EflEntry heldEntry(u8 joint, u8 type) {
  kxtest::EflEntry e;
  e.joint = joint;
  e.type = type;
  // A single burst of one particle into a pool of one. Callers that need other behaviour overwrite
  // parts afterwards, as the trail does with its emitter and life.
  e.emitter = kxtest::EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0);
  e.emission = 0;
  e.life = 0;
  return e;
}

// A joint record that places the joint at the unit: scale 1 on each axis, no
// offset, the rest rotation the identity and no parent joint.
kxtest::EflBlock plainJoint() {
  kxtest::EflBlock j(112);
  // The three scales are 8 bytes apart, at 8, 16 and 24, and the four bytes after each are left as
  // the block made them.
  for (u32 axis = 0; axis < 3; ++axis) j.f32at(8 + axis * 8, 1.0f);
  j.u32at(44, 0xffffffffu);
  j.f32at(60, 1.0f);
  j.u32at(92, 0xffffffffu);
  return j;
}

// What a drawn sample particle takes: point sampling, alpha blending, scale
// 1 and opaque white.
kxtest::EflBlock& drawnParticle(kxtest::EflBlock& p) {
  // The same block is returned, so callers chain their own fields, such as a size or paths, onto
  // it.
  return p.u32at(0, 0x40).u32at(4, 1).f32at(48, 1.0f).u32at(32, 0xffffffffu);
}

// The sparks of a billboard line: a few at a time, each on one of four
// points of a ring around the joint in its XY plane, fading in and out
// while they show the sheet's frames in turn.
bool readSparks(std::istream& in, kxtest::EflEntry* e) {
  // Runs only for a billboard line with fields after its animation path, and then all six are
  // required. It replaces the emitter and edits the draw block in place, so the caller has to fill
  // `draw` first; the texture and animation paths put there stay.
  f32 size = 0, radius = 0;
  u32 interval = 0, fadeIn = 0, keep = 0, fadeOut = 0;
  // Written as !(size > 0) and not size <= 0, so that a size which is not a number is refused too.
  if (!kxReadSourceFloat(in, &size) || !(size > 0) || !kxReadSourceFloat(in, &radius) ||
      !kxReadSourceNumber(in, 0, 0xffff, &interval) || !kxReadSourceNumber(in, 0, 0xffff, &fadeIn) ||
      !kxReadSourceNumber(in, 0, 0xffff, &keep) || !kxReadSourceNumber(in, 0, 0xffff, &fadeOut) || !atEnd(in))
    return false;
  kxtest::EflEmitterBlock emitter;
  // A pool of 16 leaves room for several sparks to live at once. The interval was limited to
  // 0xffff above, so its narrowing loses nothing.
  emitter.capacity(16).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).interval(u16(interval), 0).shape(6, 0, 4);
  for (u32 axis = 0; axis < 3; ++axis) emitter.shapeScale(axis, 1, 0);
  // The same radius at both offsets makes the ring a circle; the float between them is not touched
  // here.
  emitter.f32at(cEmitterBlock::SHAPE_PARAMS, radius).f32at(cEmitterBlock::SHAPE_PARAMS + 8, radius);
  e->emitter = emitter;
  e->emission = 0;  // bursts: one particle every interval
  kxtest::EflBlock& d = *e->draw;
  // The flags are combined in 64 bits, but the word written below takes only the low 32, so a flag
  // above them would be lost here.
  const u64 pattern = nDrawParam::PATTERN_ANIMATE | nDrawParam::PATTERN_LOOP;
  d.u8at(0, 1)  // drawn in the views' main pass
      .u32at(nDrawParam::COLOR_A, 0xffffffffu)
      .f32at(nDrawParam::SIZE, size)
      .f32at(nBillboardParam::ASPECT, 1.0f)
      .u32at(nDrawParam::PATTERN_WORD, u32(pattern))
      .f32at(nDrawParam::PATTERN_SPEED, 0.25f);
  e->life = 1;
  e->lifeBlock = kxtest::EflLifeBlock().phases(fadeIn, keep, fadeOut);
  return true;
}

// One quad held at its joint for the unit's life: white, in the plane of
// the axis code, turned about the joint's Z, optionally turned toward the
// camera and lit.
kxtest::EflEntry samplePolygon(u8 joint, const std::string& texture, f32 halfWidth, f32 halfHeight, u32 plane,
                               f32 degrees, u32 facing, u32 lit) {
  namespace Q = nPolygonParam;
  kxtest::EflEntry e;
  e.joint = joint;
  e.type = 2;
  e.emission = 0;
  e.life = 0;  // lives as long as the unit
  e.emitter = kxtest::EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0)
                  .childWord(0, 6);
  kxtest::EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], texture);
  d.lightValue(lit);
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
  // The mode word packs three values: the plane in the low bits, a 6 from bit 8 and the facing
  // from bit 20. Plane 2 with facing 3 gives 0x300602. The facing needs four bits at most, as the
  // parser holds it to 0-15.
  d.u32at(Q::MODE, plane | 6u << 8 | facing << 20).f32at(Q::WIDTH, halfWidth).f32at(Q::HEIGHT, halfHeight);
  // The line gives degrees and the block takes radians, so 90 is stored as about 1.5708.
  d.f32at(Q::ANGLE + 16, degrees * 3.14159265f / 180.0f);
  for (u32 i = 0; i < 4; ++i) d.f32at(Q::CORNER_FACTORS + 4 * i, 1.0f);
  e.draw = d;
  return e;
}

}  // namespace

// Resources are added to `out` as their lines parse, so a failed call leaves the earlier ones in
// it.
bool kxParseEffectSamples(const std::string& text, KxEffectSamples* out, std::string* error) {
  // Both pointers lead into the last element of a vector in `out`, and growth of that vector would
  // leave them dangling. They stay good because each is set again right after the push that can
  // move its elements. Null means no such resource is open, and the lines that add to one test for
  // it before use.
  kxtest::EflBuilder* list = nullptr;
  kxtest::E2dBuilder* effect2d = nullptr;
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "texture") {
      KxEffectSamples::Texture t;
      u32 cols = 0, rows = 0;
      // The order of the tests matters: the column and row counts are known to be 1-16 before they
      // divide the sizes. A width of 64 with 5 columns fails, since 64 % 5 is 4.
      if (!readPath(in, &t.path) || !kxReadSourceNumber(in, 1, kSizeMax, &t.file.width) ||
          !kxReadSourceNumber(in, 1, kSizeMax, &t.file.height) || !kxReadSourceNumber(in, 1, 16, &cols) ||
          !kxReadSourceNumber(in, 1, 16, &rows) || t.file.width % cols || t.file.height % rows)
        return src.fail("texture <path> <width> <height> <cols> <rows>, the sizes whole cells");
      // One RGBA colour for each cell, row by row, so 4 columns and 2 rows need 32 numbers on the
      // line.
      std::vector<u8> colour(cols * rows * 4);
      for (u8& c : colour) {
        u32 v = 0;
        if (!kxReadSourceNumber(in, 0, 255, &v)) return src.fail("red green blue alpha for every cell");
        c = u8(v);
      }
      if (!atEnd(in)) return src.fail("a texture line ends after its cells' colours");
      const u32 w = t.file.width, h = t.file.height, cw = w / cols, ch = h / rows;
      t.file.data.resize(u64(w) * h * 4);
      // Each texel takes the colour of the cell it lies in. In a 64 x 32 texture of 4 x 2 cells,
      // each cell is 16 x 16; texel (20, 17) lies in column 1 of row 1, which is cell 5, so its
      // bytes come from colour[20] to colour[23].
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          for (u32 k = 0; k < 4; ++k) t.file.data[(u64(y) * w + x) * 4 + k] = colour[((y / ch) * cols + x / cw) * 4 + k];
      out->textures.push_back(std::move(t));
      // A new resource closes the open list and 2D effect, so an entry line after this one fails
      // instead of joining an earlier list.
      list = nullptr;
      effect2d = nullptr;
    } else if (word == "animation") {
      KxEffectSamples::Animation a;
      u32 cols = 0, rows = 0, w = 0, h = 0;
      if (!readPath(in, &a.path) || !kxReadSourceNumber(in, 1, 16, &cols) || !kxReadSourceNumber(in, 1, 16, &rows) ||
          !kxReadSourceNumber(in, 1, kSizeMax, &w) || !kxReadSourceNumber(in, 1, kSizeMax, &h) || !atEnd(in))
        return src.fail("animation <path> <cols> <rows> <width> <height>");
      a.file.animations = {kxtest::EanBuilder::sheet(cols, rows, w, h)};
      out->animations.push_back(std::move(a));
      list = nullptr;
      effect2d = nullptr;
    } else if (word == "vertices") {
      KxEffectSamples::Vertices v;
      if (!readPath(in, &v.path)) return src.fail("vertices <path> and x y z triples");
      for (;;) {
        KxVector3 p;
        // A failed read of x ends the triples, since their number is not given on the line; once x
        // is read, y and z have to follow.
        if (!kxReadSourceFloat(in, &p.x)) break;
        if (!kxReadSourceFloat(in, &p.y) || !kxReadSourceFloat(in, &p.z)) return src.fail("x y z triples");
        v.file.vertices.push_back(p);
      }
      if (!in.eof() || v.file.vertices.empty()) return src.fail("vertices <path> and x y z triples");
      out->vertices.push_back(std::move(v));
      list = nullptr;
      effect2d = nullptr;
    } else if (word == "nulls") {
      KxEffectSamples::Nulls n;
      u32 count = 0;
      if (!readPath(in, &n.path) || !kxReadSourceNumber(in, 0, 0xffffffffu, &n.file.type) ||
          !kxReadSourceNumber(in, 0, 255, &count) || !atEnd(in))
        return src.fail("nulls <path> <type> <count up to 255>");
      // The argument is a byte and wraps: record 1 gets 16, record 15 gets 240 and record 16 gets
      // 0 again.
      for (u32 i = 0; i < count; ++i) n.file.records.push_back(kxtest::NlsBuilder::pattern(u8(i * 16)));
      out->nulls.push_back(std::move(n));
      list = nullptr;
      effect2d = nullptr;
    } else if (word == "list") {
      KxEffectSamples::List l;
      f32 fps = 0.0f;
      if (!readPath(in, &l.path) || !kxReadSourceFloat(in, &fps) || !(fps > 0.0f) || !atEnd(in))
        return src.fail("list <path> <frame rate above 0>");
      l.file.baseFps = fps;
      out->lists.push_back(std::move(l));
      list = &out->lists.back().file;
      effect2d = nullptr;
    } else if (word == "joint") {
      if (!list) return src.fail("a joint follows a list line");
      if (!atEnd(in)) return src.fail("a joint line is one word");
      // Entries name joints by their order in the list, so the first joint line makes joint 0.
      list->joints.push_back(plainJoint());
    } else if (word == "billboard") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0;
      std::string texture, animation;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !readPath(in, &animation))
        return src.fail("billboard <joint> <texture path> <animation path>");
      // Only joints declared so far count: after two joint lines, 0 and 1 are accepted and 2 is
      // not. The other entry lines repeat this test, which keeps an entry from naming a joint its
      // list lacks.
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      kxtest::EflEntry e;
      e.joint = u8(joint);
      e.type = 0;
      // The builder's stock blocks serve for the short form of the line; the longer form replaces
      // or changes them in readSparks.
      e.emitter = kxtest::EflBlock::emitter();
      e.draw = kxtest::EflBlock::draw(animation, texture);
      e.lifeBlock = kxtest::EflBlock(64);
      e.motion = kxtest::EflBlock::motion();
      if (!atEnd(in) && !readSparks(in, &e))
        return src.fail("billboard ... [<size> <ring radius> <interval> <fade in> <keep> <fade out>]");
      list->entries.push_back(std::move(e));
    } else if (word == "effect2d") {
      KxEffectSamples::Effect2D e;
      f32 fps = 0.0f;
      if (!readPath(in, &e.path) || !kxReadSourceFloat(in, &fps) || !(fps > 0.0f) || !atEnd(in))
        return src.fail("effect2d <path> <frame rate above 0>");
      e.file.baseFps = fps;
      e.file.settings.u8at(0, 1);  // drawn in the views' main pass, as the GUIs are
      out->effects2d.push_back(std::move(e));
      effect2d = &out->effects2d.back().file;
      list = nullptr;
    } else if (word == "sprite2d") {
      if (!effect2d) return src.fail("a sprite2d line follows an effect2d line");
      std::string texture, animation;
      u32 pool = 0, perFrame = 0;
      f32 size = 0.0f;
      if (!readPath(in, &texture) || !readPath(in, &animation) || !kxReadSourceNumber(in, 1, 0xffff, &pool) ||
          !kxReadSourceNumber(in, 0, 0xffff, &perFrame))
        return src.fail("sprite2d <texture path> <animation path> <pool 1-65535> <per frame> [<size>]");
      // The size may be left out and then stays 0, which is written to the block all the same.
      if (!atEnd(in) && (!kxReadSourceFloat(in, &size) || !(size >= 0.0f) || !atEnd(in)))
        return src.fail("a sprite2d size is one number of cells, 0 or more");
      kxtest::E2dEntry e;
      e.emission = 1;
      e.kind = nEffect2D::KIND_SPRITE;
      kxtest::EflBlock emitter = kxtest::E2dBuilder::emitter(pool);
      emitter.u32at(32, kxtest::E2dBuilder::ranged(u16(perFrame))).u32at(40, kxtest::E2dBuilder::ranged(1));
      e.emitter = emitter;
      e.particle = kxtest::E2dBuilder::particle(texture, animation);
      // One size goes to both fields, 368 and 384; the ribbon below sets only 384, to its width.
      drawnParticle(*e.particle).f32at(368, size).f32at(384, size);
      effect2d->entries.push_back(std::move(e));
    } else if (word == "ribbon2d") {
      if (!effect2d) return src.fail("a ribbon2d line follows an effect2d line");
      std::string texture, animation;
      u32 points = 0;
      f32 length = 0, width = 0, x = 0, y = 0;
      // A ribbon needs two points to have a length, and 255 is the most that fits the byte
      // `points` is later cast to. The length, x and y may be negative, as only the width is
      // checked.
      if (!readPath(in, &texture) || !readPath(in, &animation) || !kxReadSourceNumber(in, 2, 255, &points) ||
          !kxReadSourceFloat(in, &length) || !kxReadSourceFloat(in, &width) || !(width >= 0.0f) ||
          !kxReadSourceFloat(in, &x) || !kxReadSourceFloat(in, &y) || !atEnd(in))
        return src.fail("ribbon2d <texture path> <animation path> <points 2-255> <length> <width> <x> <y>");
      kxtest::E2dEntry e;
      e.emission = 0;
      e.kind = nEffect2D::KIND_RIBBON;
      e.emitter = kxtest::E2dBuilder::emitter(1);
      e.emitter->f32at(16, x).f32at(20, y);
      e.particle = kxtest::E2dBuilder::points(nEffect2D::KIND_RIBBON, nEffect2D::SHAPE_RAY, u8(points));
      drawnParticle(*e.particle).path(nEffect2D::P_TEXTURE_PATH[0], texture).path(nEffect2D::P_ANIM_PATH, animation);
      e.particle->f32at(384, width).f32at(432 + 16, length);
      // Held in its life until the effect is asked to end.
      e.lifeMode = 1;
      e.life = kxtest::EflBlock(16).u32at(4, kxtest::E2dBuilder::ranged(1)).u16at(12, 1);
      effect2d->entries.push_back(std::move(e));
    } else if (word == "strip") {
      KxEffectSamples::Strip st;
      if (!readPath(in, &st.path) || !kxReadSourceNumber(in, 0, 255, &st.file.jointNum) || !atEnd(in))
        return src.fail("strip <path> <skin joints>");
      out->strips.push_back(std::move(st));
      list = nullptr;
      effect2d = nullptr;
    } else if (word == "stripvertex") {
      // The last strip stays open whatever lines come between, because the test looks at the
      // strips and not at the two pointers.
      if (out->strips.empty()) return src.fail("a strip vertex follows a strip line");
      kxtest::EfsBuilder& b = out->strips.back().file;
      u32 part = 0, j0 = 0, j1 = 0, w1 = 0;
      kxtest::EfsVertex v;
      // The part may be at most the number of parts there are, so parts are made in order with no
      // gaps. With two parts, 0 and 1 add to those and 2 makes a third.
      if (!kxReadSourceNumber(in, 0, u32(b.parts.size()), &part) || !kxReadSourceFloat(in, &v.position.x) ||
          !kxReadSourceFloat(in, &v.position.y) || !kxReadSourceFloat(in, &v.position.z) ||
          !kxReadSourceNumber(in, 0, 31, &j0) || !kxReadSourceNumber(in, 0, 31, &j1) ||
          !kxReadSourceNumber(in, 0, 255, &w1) || !atEnd(in))
        return src.fail("stripvertex <part> <x> <y> <z> <j0> <j1> <w1>, the part the next one or before it");
      v.joints = {u8(j0), u8(j1), 0, 0};
      v.weights = {u8(w1), 0, 0};
      if (part == b.parts.size()) b.parts.emplace_back();
      b.parts[part].vertices.push_back(v);
    } else if (word == "stripbillboard") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0;
      std::string texture, animation, strip;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !readPath(in, &animation) ||
          !readPath(in, &strip) || !atEnd(in))
        return src.fail("stripbillboard <joint> <texture path> <animation path> <strip path>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      kxtest::EflEntry e;
      e.joint = u8(joint);
      e.type = 0;
      // Here the emitter, not the draw block, carries the strip's path, since the strip's vertices
      // are where the particles are placed.
      e.emitter = kxtest::EflBlock::emitter(~0u, ~0u, strip);
      // One particle a frame on the vertices in order, shape scale 1, skinned.
      e.emitter->u16at(12, 64).u32at(72, 1).u32at(80, 1);
      e.emitter->u8at(124, 0).u8at(125, 1 | 1u << 6);
      for (u32 axis = 0; axis < 3; ++axis) e.emitter->f32at(136 + 8 * axis, 1.0f);
      e.emitter->f32at(64, 1.0f);
      e.draw = kxtest::EflBlock::draw(animation, texture);
      e.emission = 2;
      e.life = 0;
      e.updateMode = 0;
      list->entries.push_back(std::move(e));
    } else if (word == "filter") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0;
      f32 rgb[3] = {}, strength = 0;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !kxReadSourceFloat(in, &rgb[0]) ||
          !kxReadSourceFloat(in, &rgb[1]) || !kxReadSourceFloat(in, &rgb[2]) || !kxReadSourceFloat(in, &strength) ||
          !atEnd(in))
        return src.fail("filter <joint> <red> <green> <blue> <strength>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      kxtest::EflEntry e = heldEntry(u8(joint), 9);
      kxtest::EflDrawBlock d;
      // A radial blur centred on the particle, at full strength up to 100,000 units from the eye.
      d.u8at(cParticleGeneratorFilter::D_MODE_3D, 1)
          .f32at(cParticleGeneratorFilter::D_START_Z, 100000.0f)
          .f32at(cParticleGeneratorFilter::D_END_Z, 200000.0f)
          .f32at(cParticleGeneratorFilter::D_BLUR_STRENGTH, strength)
          .f32at(nDrawParam::SIZE, 1.0f);
      for (u32 k = 0; k < 3; ++k) d.f32at(cParticleGeneratorFilter::D_BLUR_COLOR + 4 * k, rgb[k]);
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "polygon") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0, plane = 0, facing = 0, lit = 0;
      std::string texture;
      f32 halfWidth = 0, halfHeight = 0, degrees = 0;
      // Both half sizes have to be above 0, and the limits on plane and facing keep each inside
      // its own bits of the mode word that samplePolygon packs.
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !kxReadSourceFloat(in, &halfWidth) ||
          !(halfWidth > 0) || !kxReadSourceFloat(in, &halfHeight) || !(halfHeight > 0) ||
          !kxReadSourceNumber(in, 0, 5, &plane) || !kxReadSourceFloat(in, &degrees) ||
          !kxReadSourceNumber(in, 0, 15, &facing) || !kxReadSourceNumber(in, 0, 1, &lit) || !atEnd(in))
        return src.fail(
            "polygon <joint> <texture path> <half width> <half height> <plane 0-5> <angle about z> <facing 0-15> "
            "<lit 0-1>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      list->entries.push_back(samplePolygon(u8(joint), texture, halfWidth, halfHeight, plane, degrees, facing, lit));
    } else if (word == "model") {
      KxEffectSamples::Model m;
      f32 half = 0;
      u32 rgb[3] = {};
      if (!readPath(in, &m.path) || !kxReadSourceFloat(in, &half) || !(half > 0) ||
          !kxReadSourceNumber(in, 0, 255, &rgb[0]) || !kxReadSourceNumber(in, 0, 255, &rgb[1]) ||
          !kxReadSourceNumber(in, 0, 255, &rgb[2]) || !atEnd(in))
        return src.fail("model <path> <half size above 0> <red> <green> <blue>");
      m.file = kxtest::ModBuilder::square("shard", half, 32);
      // An unlit decal: the shard shows its diffuse colour, which the particles
      // replace with theirs, whatever lights the scene has.
      const u8 black[3] = {0, 0, 0};
      // The material starts black; the loop below overwrites its first three floats with the
      // line's colour as fractions, so 255 becomes 1 and 51 becomes 0.2.
      kxtest::MrlMaterial material = kxtest::MrlBuilder::flatColour("shard", 20, black);
      material.className = "nDraw::MaterialNonSkinDecal";
      for (u32 k = 0; k < 3; ++k) material.entries[0].data[k] = f32(rgb[k]) / 255.0f;
      material.entries[0].data[14] = material.entries[0].data[15] = 1.0f;  // the base UV scale
      kxtest::MrlBuilder f;
      f.addMaterial(material);
      // The material is built now and kept as bytes, whereas the model's builder is kept and run
      // when the files are written.
      m.materials = f.build();
      out->models.push_back(std::move(m));
    } else if (word == "modelparticles") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0;
      std::string model, mode;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &model) || !(in >> mode) ||
          (mode != "units" && mode != "direct") || !atEnd(in))
        return src.fail("modelparticles <joint> <model path> <units|direct>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      kxtest::EflEntry e;
      e.joint = u8(joint);
      e.type = 5;
      // Four particles at once on a ring of radius 40 around the joint, kept.
      kxtest::EflEmitterBlock emitter;
      emitter.capacity(16).baseScale(1, 0).countRange(4, 0).burstLength(1, 0).bursts(1, 0).shape(6, 0, 4);
      for (u32 axis = 0; axis < 3; ++axis) emitter.shapeScale(axis, 1, 0);
      emitter.f32at(cEmitterBlock::SHAPE_PARAMS, 40.0f).f32at(cEmitterBlock::SHAPE_PARAMS + 8, 40.0f);
      e.emitter = emitter;
      e.emission = 0;
      e.life = 0;
      kxtest::EflDrawBlock d;
      d.passMask(1);
      d.path(nEffectList::DRAW_MODEL_PATH, model);
      // Tinted orange, drawn over the scene with alpha blending; scale 1, no part track.
      d.u8at(3, 1).u8at(nDrawParam::COLOR_MODE, 0).u32at(nDrawParam::COLOR_A, 0xff3080ffu).f32at(nDrawParam::SIZE, 1.0f);
      d.f32at(nDrawParam::SHADER_PARAM, 1.0f);
      for (u32 axis = 0; axis < 3; ++axis) d.f32at(nModelParam::SCALE + 8 * axis, 1.0f);
      // Only "units" writes the ownership field; "direct" leaves it as the draw block made it.
      if (mode == "units") d.u16at(cDrawBlock::OWNERSHIP, 1);
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "ribbon" || word == "line") {
      // A still rigid ribbon (textured) or line (untextured) of n points
      // along the joint's X axis from -half length to +half length at a height.
      if (!list) return src.fail("an entry follows a list line");
      const bool ribbon = word == "ribbon";
      u32 joint = 0, points = 0;
      std::string texture;
      f32 half = 0, width = 0, y = 0;
      const bool ok = kxReadSourceNumber(in, 0, 255, &joint) && (!ribbon || readPath(in, &texture)) &&
                      kxReadSourceNumber(in, 2, 255, &points) && kxReadSourceFloat(in, &half) && half > 0 &&
                      (!ribbon || (kxReadSourceFloat(in, &width) && width > 0)) && kxReadSourceFloat(in, &y) &&
                      atEnd(in);
      if (!ok)
        return src.fail(ribbon ? "ribbon <joint> <texture path> <points 2-255> <half length> <half width> <height>"
                               : "line <joint> <points 2-255> <half length> <height>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      kxtest::EflEntry e = heldEntry(u8(joint), ribbon ? 1 : 4);
      e.updateMode = 7;  // it stays where it is born
      // A line's shape parameters lie where a texture path would.
      kxtest::EflBlock d = kxtest::EflBlock::draw("", ribbon ? texture : "");
      d.u8at(0, 1);  // drawn in the views' main pass
      d.u32at(nDrawParam::COLOR_A, 0xffffffffu).u32at(nDrawParam::COLOR_B, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
      // The code below sets the same shape fields for both kinds, but they start at a different
      // offset in each, so it works from `params` alone.
      const u32 params = ribbon ? nPolylineParam::SHAPE_PARAMS : nLineTypeParam::SHAPE_PARAMS;
      if (ribbon) {
        // The point count goes into bits 8-15, so 5 points add 0x500; the limit of 255 keeps it
        // from running into the next byte.
        d.u32at(nPolylineParam::RIBBON, LINE_RIGID | points << 8);
        d.f32at(nPolylineParam::HEAD_WIDTH, width).f32at(nPolylineParam::REPEAT, 1.0f);
      } else {
        d.u32at(nLineTypeParam::LINE, LINE_RIGID | points << 8);
      }
      for (u32 k = 0; k < 3; ++k) d.f32at(params + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
      d.u32at(params + nLineParam::RIGID_MODE, 6u << 8);  // no facing
      // The points are spread evenly with both ends included. Five points and a half length of 10
      // give x values of -10, -5, 0, 5 and 10. The divisor is points - 1, so the minimum of 2
      // points also rules out a division by zero.
      for (u32 i = 0; i < points; ++i) {
        const u32 q = params + nLineParam::RIGID_POINTS + 16 * i;
        d.f32at(q, -half + 2.0f * half * f32(i) / f32(points - 1)).f32at(q + 4, y).f32at(q + 8, 0.0f);
      }
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "texline") {
      // A still rigid textured line of n points along the joint's X axis from
      // -half length to +half length at a height, red to blue along it.
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0, points = 0;
      std::string texture, animation;
      f32 half = 0, y = 0;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !readPath(in, &animation) ||
          !kxReadSourceNumber(in, 2, 255, &points) || !kxReadSourceFloat(in, &half) || !(half > 0) ||
          !kxReadSourceFloat(in, &y) || !atEnd(in))
        return src.fail("texline <joint> <texture path> <animation path> <points 2-255> <half length> <height>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      namespace T = nTexlineParam;
      kxtest::EflEntry e = heldEntry(u8(joint), 3);
      e.updateMode = 7;  // it stays where it is born
      kxtest::EflDrawBlock d;
      d.passMask(1);
      d.path(nEffectList::DRAW_TEXTURE_PATH[0], texture).path(nEffectList::DRAW_ANIM_PATH, animation);
      d.u8at(3, 1);  // alpha blending
      // Red is in the lowest byte of these colour words: 0xff2020ff is the red end, and 0xffff4020
      // below is the blue one. The A and B colours of each end are equal.
      d.u32at(nDrawParam::COLOR_A, 0xff2020ffu).u32at(nDrawParam::COLOR_B, 0xff2020ffu).f32at(nDrawParam::SIZE, 1.0f);
      d.u32at(T::SECOND_COLOR_A, 0xffff4020u).u32at(T::SECOND_COLOR_B, 0xffff4020u);
      d.u32at(T::LINE, LINE_RIGID | points << 8 | 1u << 24);  // a linear gradient
      for (u32 k = 0; k < 3; ++k) d.f32at(T::SHAPE_PARAMS + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
      d.u32at(T::SHAPE_PARAMS + nLineParam::RIGID_MODE, 6u << 8);  // no facing
      for (u32 i = 0; i < points; ++i) {
        const u32 q = T::SHAPE_PARAMS + nLineParam::RIGID_POINTS + 16 * i;
        d.f32at(q, -half + 2.0f * half * f32(i) / f32(points - 1)).f32at(q + 4, y).f32at(q + 8, 0.0f);
      }
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "trail") {
      // One white trail that a particle drags along the joint's X axis, born
      // again at the joint when its life ends, fading toward its tail.
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0, points = 0, interval = 0, life = 0;
      std::string texture;
      f32 speed = 0, width = 0;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) ||
          !kxReadSourceNumber(in, 2, 255, &points) || !kxReadSourceNumber(in, 1, 255, &interval) ||
          !kxReadSourceFloat(in, &speed) || !kxReadSourceNumber(in, 1, 0xffff, &life) ||
          !kxReadSourceFloat(in, &width) || !(width > 0) || !atEnd(in))
        return src.fail("trail <joint> <texture path> <points 2-255> <interval 1-255> <speed> <life frames> <width>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      namespace T = nTrailParam;
      kxtest::EflEntry e = heldEntry(u8(joint), 26);
      // Endless bursts into a pool of one: a new particle when the last one's life ends.
      e.emitter = kxtest::EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(0, 0);
      e.updateMode = 1;
      // Unlike the still ribbon and lines, this entry has a motion block, because the particle has
      // to move to drag the trail out.
      kxtest::EflMotionBlock motion;
      motion.direction(0, 0).f32at(cMotionBlock::SPEED, speed);
      e.motion = motion;
      e.life = 1;
      // All of the life is spent in the middle phase with no fade at either end; the fading is
      // that of the trail itself, set in the draw block.
      e.lifeBlock = kxtest::EflLifeBlock().phases(0, life, 0);
      kxtest::EflDrawBlock d;
      d.passMask(1);
      d.path(nEffectList::DRAW_TEXTURE_PATH[0], texture);
      d.u8at(3, 1);  // alpha blending
      d.u32at(nDrawParam::COLOR_A, 0xffffffffu).u32at(nDrawParam::COLOR_B, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
      // Timing on with no hold: the alpha falls over the history's span.
      d.u16at(T::CAPACITY, u16(points)).u16at(T::TRAIL, u16(T::TIMING << 8)).u16at(T::INTERVAL, u16(interval));
      d.f32at(T::LENGTH_SCALE, 1.0f).f32at(T::WIDTH, width);
      // The fade covers the whole stored history: 20 points at an interval of 3 give 60. The
      // largest case, 255 x 255, is 65025.
      d.u32at(T::FADE_OUT, points * interval);
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "lensflare") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0, edge = 0, pivot = 0;
      std::string texture, animation;
      f32 scale = 0;
      std::vector<f32> positions;
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !readPath(in, &animation) ||
          !kxReadSourceNumber(in, 0, 0xffff, &edge) || !kxReadSourceNumber(in, 0, 0xffff, &pivot) ||
          !kxReadSourceFloat(in, &scale) || !(scale > 0))
        return src.fail(
            "lensflare <joint> <texture path> <animation path> <edge fade pixels> <pivot texels> <scale> "
            "<element position>...");
      // The size is tested before the read, so once the limit is reached a further number stays on
      // the line and the end check below refuses it.
      for (f32 f = 0; positions.size() < cParticleGeneratorLensFlare::MAX_ELEMENTS && kxReadSourceFloat(in, &f);)
        positions.push_back(f);
      if (positions.empty() || !atEnd(in)) return src.fail("a lensflare line ends with 1-255 element positions");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      using F = cParticleGeneratorLensFlare;
      kxtest::EflEntry e = heldEntry(u8(joint), 7);  // the light
      kxtest::EflDrawBlock d;
      d.passMask(1);
      // This entry type keeps its paths at offsets of its own, not at those the texline and
      // polygonstrip entries use.
      d.path(nEffectList::DRAW_T7_ANIM_PATH, animation).path(nEffectList::DRAW_T7_TEXTURE_PATH, texture);
      // The element count is in the low half and the fade width in the high half: 4 elements and
      // 32 pixels give 0x200004.
      d.u32at(F::D_WORD, u32(positions.size()) | edge << 16).f32at(nDrawParam::SIZE, 1.0f);
      // Element j shows frame j of the pattern's four, pivoted at the point.
      for (u32 j = 0; j < positions.size(); ++j) {
        // Each element takes E_SIZE bytes, and its frame goes in from bit 8, starting over after
        // four: element 5 shows frame 1, stored as 0x100.
        const u32 at = F::D_ELEMENTS + F::E_SIZE * j;
        d.u32at(at + F::E_WORD, (j % 4) << 8).u32at(at + F::E_COLOUR, 0xffffffffu);
        d.u16at(at + F::E_PIVOT, u16(pivot)).u16at(at + F::E_PIVOT + 2, u16(pivot));
        d.f32at(at + F::E_SCALE, scale).f32at(at + F::E_POSITION, positions[j]);
      }
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else if (word == "polygonstrip") {
      if (!list) return src.fail("an entry follows a list line");
      u32 joint = 0, n = 0, pieces = 0;
      std::string texture, animation;
      f32 width = 0;
      // The limits on the cross-sections and pieces matter because both go into one word below,
      // the first at the bottom and the second from bit 24: 8 cross-sections and 3 pieces give
      // 0x3000008.
      if (!kxReadSourceNumber(in, 0, 255, &joint) || !readPath(in, &texture) || !readPath(in, &animation) ||
          !kxReadSourceNumber(in, 2, 255, &n) || !kxReadSourceNumber(in, 1, 255, &pieces) ||
          !kxReadSourceFloat(in, &width) || !(width > 0) || !atEnd(in))
        return src.fail(
            "polygonstrip <joint> <texture path> <animation path> <cross-sections 2-255> <pieces 1-255> "
            "<width above 0>");
      if (joint >= list->joints.size()) return src.fail("the entry's joint is not one of the list's");
      using St = cParticleGeneratorPolygonStrip;
      // Its band trails behind wherever the unit goes.
      kxtest::EflEntry e = heldEntry(u8(joint), 15);
      // Not the mode 7 that keeps the ribbon and lines where they are born, as this band has to
      // follow the unit.
      e.updateMode = 0;
      kxtest::EflDrawBlock d;
      d.passMask(1);
      d.path(nEffectList::DRAW_TEXTURE_PATH[0], texture).path(nEffectList::DRAW_ANIM_PATH, animation);
      d.u32at(nDrawParam::COLOR_A, 0xffffffffu).u32at(nDrawParam::COLOR_B, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
      // Across the joint's Y, centred on the particle.
      d.u32at(St::D_STRIP_WORD, n | pieces << 24).u32at(St::D_AXES, 2 | 6u << 8).f32at(St::D_PIVOT, 0.5f);
      d.f32at(St::D_WIDTH, width);
      e.draw = d;
      list->entries.push_back(std::move(e));
    } else {
      // An unknown word ends the parse; it is not skipped, so a misspelt line cannot silently drop
      // an entry.
      return src.fail(
          "a line starts with texture, animation, vertices, nulls, list, joint, billboard, effect2d, sprite2d, "
          "ribbon2d, strip, stripvertex, stripbillboard, filter, polygon, model, modelparticles, ribbon, line, "
          "lensflare or polygonstrip");
    }
  }
  return true;
}

bool writeSampleEffects(KxBundle& bundle) {
  KxEffectSamples s;
  if (!bundle.parseSource("effects.txt", [&](const std::string& text, std::string* error) {
        return kxParseEffectSamples(text, &s, error);
      }))
    return false;
  for (const auto& t : s.textures)
    if (!bundle.writeResource(&rTexture::DTI, t.path.c_str(), t.file.build())) return false;
  if (!bundle.writeEach(&rEffectAnim::DTI, s.animations) || !bundle.writeEach(&rVertices::DTI, s.vertices) ||
      !bundle.writeEach(&rNulls::DTI, s.nulls) || !bundle.writeEach(&rEffectList::DTI, s.lists) ||
      !bundle.writeEach(&rEffectStrip::DTI, s.strips))
    return false;
  for (auto& m : s.models) {
    // Held in a variable because the pointer and the size have to come from the same build.
    const std::vector<u8> b = m.file.build();
    // The model and its material share one path and differ in resource type.
    if (!bundle.writeResource(&rModel::DTI, m.path.c_str(), b.data(), b.size()) ||
        !bundle.writeResource(&rMaterial::DTI, m.path.c_str(), m.materials.data(), m.materials.size()))
      return false;
  }
  return bundle.writeEach(&rEffect2D::DTI, s.effects2d);
}
