// Any bytes given to the height field's loader load or fail cleanly, the
// field left empty on failure; a loaded field is walked with boxes and
// segments over and past its grid, every reported cell below the cell count
// and met once per walk, and every cell's geometry, normals and attributes
// read through the queries. The field is then saved and read back, and the
// resource loaded again from the same bytes.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rCollisionHeightFieldFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

struct Walk {
  const rCollisionHeightField* field;
  std::set<u32> seen;
  f32 sum = 0;
  s32 onCell(u32 x, u32 z, u32 cell, void*, const GridStamp*) {
    check(cell < field->getCellNum());
    check(seen.insert(cell).second);
    rCollisionHeightField::CellGeometry g;
    check(field->getCellGeometry(cell, &g));
    sum += g.triangle[0].v[0].y + g.triangle[1].v[2].y;
    if (const SbcAttribute* a = field->getTriangleAttribute(s32(x), s32(z), cell & 1)) sum += f32(a->flags & 1);
    sum += field->getTriangleNormal(s32(x), s32(z), 0).y;
    return 1;
  }
};

void use(const rCollisionHeightField& field) {
  const cGridCollision* grid = field.getGrid();
  check(grid != nullptr);
  const KxAABB all = grid->getBox();
  KxGeomAABB box;
  box.mAABB = {{all.minpos.x - 1, all.minpos.y - 1, all.minpos.z - 1}, {all.maxpos.x + 1, all.maxpos.y + 1, all.maxpos.z + 1}};
  KxGeomLineSegment seg;
  seg.mLineSegment = {all.minpos, all.maxpos};
  KxGeomLineSegment cross;
  cross.mLineSegment = {{all.maxpos.x + 5, all.minpos.y, all.minpos.z - 5}, {all.minpos.x - 5, all.maxpos.y, all.maxpos.z}};
  const KxGeometry* shapes[] = {&box, &seg, &cross};
  for (const KxGeometry* shape : shapes) {
    Walk w{&field};
    field.traverse(shape, &w, &Walk::onCell, nullptr, 0);
    volatile f32 sink = w.sum;
    (void)sink;
  }
  for (s32 z = -1; z <= s32(grid->getCellNumZ()); ++z)
    for (s32 x = -1; x <= s32(grid->getCellNumX()); ++x) {
      const s32 cell = field.getCell(x, z);
      check(cell < s32(field.getCellNum()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  std::vector<u8> bytes(data, data + size);
  rCollisionHeightField field;
  field.addRef();
  for (int round = 0; round < 2; ++round) {
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    if (!field.load(&stream)) {
      check(field.getCellNum() == 0 && field.getHeightNum() == 0 && field.getAttributeNum() == 0 &&
            !field.getGrid() && !field.getCells());
      return 0;
    }
    use(field);
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  check(field.save(&out));
  rCollisionHeightField again;
  again.addRef();
  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  check(again.load(&in));
  check(again.getCellNum() == field.getCellNum() && again.getHeightNum() == field.getHeightNum());
  return 0;
}
