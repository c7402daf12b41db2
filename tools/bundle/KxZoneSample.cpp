// The sample room's zone layout (data/zone/room.txt).
#include "engine/collision/rZone.h"
#include "tools/builders/ZonBuilder.h"
#include "tools/bundle/KxBundle.h"

bool writeSampleZones(KxBundle& bundle) {
  kxtest::ZonBuilder room;
  if (!bundle.parseSource("zone/room.txt", [&](const std::string& text, std::string* error) {
        return room.readSource(text, error);
      }))
    return false;
  // build() runs only after parseSource has returned true, since it makes the bytes from what
  // readSource gathered in room; on false nothing is written.
  const std::vector<u8> bytes = room.build();
  return bundle.writeResource(&rZone::DTI, "zone\\sample\\room", bytes.data(), bytes.size());
}
