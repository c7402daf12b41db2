// The sample room's collision mesh in BVH and grid form (data/collision/room.txt)
// and the probe course (data/collision/slope.txt).
#include "engine/collision/rCollision.h"
#include "tools/bundle/KxBundle.h"
#include "tools/builders/SbcBuilder.h"

// Both sources are parsed and all three forms built before the first write, so a bad source means
// none of the three is written.
bool writeSampleCollision(KxBundle& bundle) {
  kxtest::SbcBuilder room;
  if (!bundle.parseSource("collision/room.txt", [&](const std::string& text, std::string* error) {
        return room.readSource(text, error);
      }))
    return false;
  // One parsed room is built twice. Only the two kinds change between the builds, 1 for the bvh
  // data and 2 for the grid data, so both forms come from the same source geometry.
  room.partKind = room.rootKind = 1;
  const std::vector<u8> bvh = room.build();
  room.partKind = room.rootKind = 2;
  const std::vector<u8> grid = room.build();
  kxtest::SbcBuilder slope;
  if (!bundle.parseSource("collision/slope.txt", [&](const std::string& text, std::string* error) {
        return slope.readSource(text, error);
      }))
    return false;
  const std::vector<u8> course = slope.build();
  return bundle.writeResource(&rCollision::DTI, "collision\\sample\\room", bvh.data(), bvh.size()) &&
         bundle.writeResource(&rCollision::DTI, "collision\\sample\\room_grid", grid.data(), grid.size()) &&
         bundle.writeResource(&rCollision::DTI, "collision\\sample\\slope", course.data(), course.size());
}
