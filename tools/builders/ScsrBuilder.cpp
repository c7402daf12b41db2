/*
 * Serialises curves and directional shapes into two binary forms, each in two passes: the first
 * adds up where each block will lie and keeps the offsets in a member, the second fills a zeroed
 * buffer of that size, so bytes not written stay zero. The optional "Field" members replace only
 * the number written and never move the data, so a count or offset can be made to disagree with
 * it.
 */
#include "tools/builders/ScsrBuilder.h"

#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::vector<u8> ScsrBuilder::buildCurves() {
  const u64 tableAt = curveTableOffset();
  // Two curves with 3 and 1 points start at tableAt + 16 and tableAt + 56, and the buffer ends at
  // tableAt + 80.
  u64 at = tableAt + u64(curves.size()) * 8;
  mCurveAt.clear();
  for (const ScsrCurve& c : curves) {
    mCurveAt.push_back(at);
    at += 16 + u64(c.points.size()) * 8;
  }
  std::vector<u8> b(at, 0);
  put32(b, 0, curveMagic);
  put32(b, 4, curveVersion);
  put32(b, 8, entryCountField.value_or(u32(entries.size())));
  put32(b, 12, curveCountField.value_or(u32(curves.size())));
  for (size_t i = 0; i < entries.size(); ++i) {
    put16(b, 16 + i * 8 + 2, entries[i].volumeCurve);
    put16(b, 16 + i * 8 + 4, entries[i].sendCurve);
  }
  for (u32 i = 0; i < curves.size(); ++i) {
    auto field = curveOffsetField.find(i);
    put64(b, tableAt + u64(i) * 8, field != curveOffsetField.end() ? field->second : mCurveAt[i]);
    const ScsrCurve& c = curves[i];
    const u64 o = mCurveAt[i];
    put32(b, o, c.pointCountField.value_or(u32(c.points.size())));
    putF32(b, o + 4, c.range);
    putF32(b, o + 8, c.startValue);
    putF32(b, o + 12, c.endValue);
    for (size_t p = 0; p < c.points.size(); ++p) {
      putF32(b, o + 16 + p * 8, c.points[p].x);
      putF32(b, o + 20 + p * 8, c.points[p].value);
    }
  }
  return b;
}

std::vector<u8> ScsrBuilder::buildDirectional() {
  // The offset one past the last shape is where the points begin.
  const u64 pointsStart = shapeOffset(u32(shapes.size()));
  u64 at = pointsStart;
  mPointsAt.clear();
  for (const SdsrShape& s : shapes) {
    // A shape without points gets an all-ones offset; its point loop below does not run, so that
    // value is never used as a place to write.
    mPointsAt.push_back(s.points.empty() ? ~u64(0) : at);
    at += u64(s.points.size()) * 8;
  }
  std::vector<u8> b(at, 0);
  put32(b, 0, directionalMagic);
  put32(b, 4, directionalVersion);
  put32(b, 8, directionalEntryCountField.value_or(u32(directionalEntries.size())));
  put32(b, 12, shapeCountField.value_or(u32(shapes.size())));
  for (size_t i = 0; i < directionalEntries.size(); ++i) {
    const SdsrEntry& e = directionalEntries[i];
    const u64 o = 16 + i * 16;
    put32(b, o, e.id);
    const u64 shape = e.shape >= 0 ? shapeOffset(u32(e.shape)) : ~u64(0);
    put64(b, o + 8, e.shapeOffsetField.value_or(shape));
  }
  for (u32 i = 0; i < shapes.size(); ++i) {
    const SdsrShape& s = shapes[i];
    const u64 o = shapeOffset(i);
    put32(b, o, s.pointCountField.value_or(u32(s.points.size())));
    putF32(b, o + 4, s.value0);
    putF32(b, o + 8, s.valueOpposite);
    put64(b, o + 16, s.pointsOffsetField.value_or(mPointsAt[i]));
    for (size_t p = 0; p < s.points.size(); ++p) {
      putF32(b, mPointsAt[i] + p * 8, s.points[p].x);
      putF32(b, mPointsAt[i] + p * 8 + 4, s.points[p].value);
    }
  }
  return b;
}

}  // namespace kxtest
