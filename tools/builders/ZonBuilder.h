#pragma once
// Writes zone layout files ("zon") as the reader expects them: the header,
// the directory computed from the layout, the contents pool's object block
// and the elements' extension blocks (through the engine's object writer),
// the element records with their shape records (through the shape classes'
// own writers), the group managers with their index arrays and grid
// sections (through GrcoBuilder), the layout grid with its item boxes and the
// two tables. One field can be broken for the bad-file tables, and the file
// can be cut short.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxShape.h"
#include "engine/core/KxTypes.h"
#include "tools/builders/GrcoBuilder.h"

namespace nZone {
class ShapeInfoBase;
}

namespace kxtest {

class ZonBuilder {
 public:
  enum class Break {
    None,
    Magic,
    Version,
    NameLength,       // a name of 512 bytes
    ElementCount,     // the element count far past the file
    ManagerCount,     // the manager count far past the file
    IndexCount,       // the first manager's first index count far past the file
    ListCount,        // the directory lists one contents list more than the pool block
    ListClass,        // the pool block's last list is an object of another class
    TableCount,       // the first table's count far past the file
    GridCellCount,    // the directory's cell count far past the file (first manager grid, else the layout grid)
    ManagerGridCells, // the first manager grid's directory cell count one more than its section's
    ManagerGridIndex, // the first manager grid's directory index count one more than its section's
    ManagerGridItem,  // the first manager grid lists an item past the manager's index count
    LayoutGridCells,  // the layout grid's directory cell count one more than its section's
    LayoutGridItem,   // the layout grid lists an item past the element count
    Extension,        // the first extension block holds an object of another class
  };

  struct Element {
    u32 code = 0;             // the directory's type code; above 11 no shape record
    std::vector<u8> shape;    // the shape record; empty: the code's default shape
    s32 priority = 512;
    s32 poolId = -1;
    s32 groupNo = -1;
    u8 enable = 1;
    u32 index = 0, layoutGroupIndex = 0, indexOfLayoutGroup = 0;
    u32 uniqueId = 0xFFFFFFFF;
    s32 groupId = -1;
    bool extend = false;      // a cZoneExtendObject follows
  };
  struct Contents {
    std::string name, category;
    bool use = false;
  };
  struct List {
    s32 groupId = -1;
    std::vector<Contents> contents;
  };
  struct Manager {
    u32 word0 = 0;
    s32 word1 = -1;
    std::vector<u32> index0, index1;
    // Kind 1: a grid over the boxes of the manager's items (one per entry
    // of index0) when it has cells.
    std::optional<GrcoBuilder> grid;
  };

  u32 kind = 2;
  std::string name;
  u8 fileTag[4] = {'z', 't', 'a', 'g'};
  u32 fileWord = 6143;
  std::vector<List> lists;
  std::vector<Element> elements;
  std::vector<Manager> managers;
  // Kind 2: the grid over the elements' boxes (one item per element); an
  // empty grid without cells when not given.
  std::optional<GrcoBuilder> grid;
  std::vector<u32> table1, table2;
  Break breakField = Break::None;
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;

  // A layout from a text source; # starts a comment. Lines:
  //   kind K | name NAME | tag FOUR | word W
  //   list GROUP [NAME/CATEGORY ...]          a contents list
  //   zone UNIQUEID POOLID GROUPNO PRIORITY [extend]   starts an element
  //   area X0 Z0 X1 Z1 X2 Z2 X3 Z3 BOTTOM HEIGHT | box X0 Y0 Z0 X1 Y1 Z1 |
  //   sphere X Y Z R | panel (X Y Z) x4 | global     the element's shape
  //   decay D                                  the element's shape's decay
  //   grid NX NZ X0 Z0 X1 Z1                   kind 2: the grid over the elements
  //   table1 W... | table2 W...
  // False with a message for a line it cannot read.
  bool readSource(const std::string& text, std::string* error);

  // A shape's record as its class writes it.
  static std::vector<u8> shapeRecord(nZone::ShapeInfoBase& shape);
  // The index count a grid's directory record gives: the packed index array's length.
  static u32 gridIndexNum(const GrcoBuilder& grid);
  static u32 gridCellNum(const GrcoBuilder& grid) { return grid.cellNumX * grid.cellNumZ; }
};

}  // namespace kxtest
