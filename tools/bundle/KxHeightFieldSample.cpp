// The sample courtyard's ground as a height field (data/collision/ground.txt).
#include "engine/collision/rCollisionHeightField.h"
#include "tools/bundle/KxBundle.h"
#include "tools/builders/SbchBuilder.h"

// The builder parses the source itself and keeps the result, so build() must come after a
// successful parseSource. A bad source returns false before anything is written.
bool writeSampleHeightFields(KxBundle& bundle) {
  kxtest::SbchBuilder ground;
  if (!bundle.parseSource("collision/ground.txt", [&](const std::string& text, std::string* error) {
        return ground.readSource(text, error);
      }))
    return false;
  const std::vector<u8> bytes = ground.build();
  return bundle.writeResource(&rCollisionHeightField::DTI, "collision\\sample\\ground", bytes.data(), bytes.size());
}
