// Writes the seed files of the rZone fuzz target with the zone builder: the
// sample room of the bundle's source, layouts of every kind with managers,
// grids in each storage form and tables, and one file of each refused field.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/ZonBuilder.h"

namespace {

using kxtest::GrcoBuilder;
using kxtest::ZonBuilder;

// Boxes stand in a row along x, each 5 wide and 10 apart, so none touch: item 3 spans x 30 to 35.
GrcoBuilder gridOver(u32 items, u32 nx, u32 nz) {
  GrcoBuilder g;
  for (u32 i = 0; i < items; ++i) g.items.push_back({{f32(i) * 10, 0, 0}, {f32(i) * 10 + 5, 5, 5}});
  g.cellNumX = nx;
  g.cellNumZ = nz;
  return g;
}

ZonBuilder layout(u32 kind) {
  ZonBuilder b;
  b.kind = kind;
  b.name = "seed";
  b.lists = {{0, {{"floor", "room", true}}}, {1, {{"desk", "furniture", false}}}};
  for (u32 code = 0; code < 13; ++code) {
    ZonBuilder::Element e;
    e.code = code;
    // Cycles through -1, 0 and 1; 0 and 1 are the numbers given to the two lists above, -1 matches
    // neither.
    e.poolId = s32(code % 3) - 1;
    e.index = code;
    e.uniqueId = code;
    e.extend = code % 5 == 1;
    b.elements.push_back(e);
  }
  ZonBuilder::Manager m;
  m.index0 = {0, 1, 2, 3};
  m.index1 = {4, 5};
  // Four items for the four entries of index0, as the layout's grid below has 13 for its 13
  // elements; change each pair together.
  m.grid = gridOver(4, 3, 2);
  ZonBuilder::Manager bare;
  bare.index0 = {6};
  b.managers = {m, bare};
  b.grid = gridOver(13, 4, 4);
  b.table1 = {1, 2};
  b.table2 = {3};
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "zon", [] {
    std::vector<std::string> seeds;
    auto add = [&](const ZonBuilder& b) {
      const std::vector<u8> v = b.build();
      seeds.emplace_back(v.begin(), v.end());
    };
    std::ifstream source(std::string(KX_DATA_FOLDER) + "/zone/room.txt");
    std::stringstream text;
    text << source.rdbuf();
    ZonBuilder room;
    // If the source can't be opened the text is empty; the other seeds are still written when the
    // room is refused.
    if (room.readSource(text.str(), nullptr)) add(room);
    for (u32 kind : {1u, 2u, 3u}) add(layout(kind));
    for (u32 form = 0; form < 3; ++form) {
      ZonBuilder b = layout(form == 2 ? 1 : 2);
      // Refers into b, so it must be set before b is built. Form 0 packs the layout grid, form 1
      // gives it index type 1, form 2 uses the first manager's grid with neither.
      GrcoBuilder& g = form == 2 ? *b.managers[0].grid : *b.grid;
      g.packed = form == 0;
      g.indexType = form == 1 ? 1 : 0;
      add(b);
    }
    ZonBuilder empty;
    add(empty);
    using B = ZonBuilder::Break;
    for (B field : {B::Magic, B::Version, B::NameLength, B::ElementCount, B::ManagerCount, B::IndexCount,
                    B::ListCount, B::ListClass, B::TableCount, B::GridCellCount, B::ManagerGridCells,
                    B::ManagerGridIndex, B::ManagerGridItem, B::LayoutGridCells, B::LayoutGridItem, B::Extension}) {
      // A fresh layout each time keeps one break per file; manager grid breaks take kind 1, as
      // form 2 does.
      ZonBuilder b = layout(field == B::ManagerGridCells || field == B::ManagerGridIndex || field == B::ManagerGridItem ? 1 : 2);
      b.breakField = field;
      add(b);
    }
    return seeds;
  });
}
