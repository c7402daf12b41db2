/*
 * Writes the header and then appends everything else in reading order, so no offsets need
 * patching. Count overrides change the stated number alone, never what is written.
 */
#include "tools/builders/ObcBuilder.h"

#include "engine/collision/rCollisionObj.h"
#include "tools/builders/ModBuilder.h"

using namespace nCollisionObj;

namespace kxtest {

std::vector<u8> ObcBuilder::build() const {
  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_RECORD_NUM, recordNumField.value_or(u32(records.size())));
  put32(file, H_PARTS_NUM, partsNumField.value_or(u32(parts.size())));
  for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
  auto add32 = [&](u32 v) {
    file.resize(file.size() + 4);
    put32(file, file.size() - 4, v);
  };
  auto addF32 = [&](f32 v) {
    file.resize(file.size() + 4);
    putF32(file, file.size() - 4, v);
  };
  for (const ObcPart& p : parts) {
    add32(p.geometryNumField.value_or(u32(p.geometries.size())));
    add32(p.partWord);
    for (f32 v : p.box) addF32(v);
    for (const ObcGeometry& g : p.geometries) add32(g.word);
    for (const ObcGeometry& g : p.geometries) {
      add32(g.type);
      // A list of another length is written as it is; just the empty one is filled to the type's
      // own count.
      if (g.values.empty())
        for (u32 i = 0; i < shapeFloats(g.type); ++i) addF32(0.0f);
      for (f32 v : g.values) addF32(v);
    }
  }
  // Cutting comes last and never lengthens the file.
  if (cutAt && *cutAt < file.size()) file.resize(*cutAt);
  return file;
}

}  // namespace kxtest
