// The sample evidence's archive "archive\evidence_clock": the clock's decal
// model and materials (data/investigation/evidence.txt), the evidence case's
// motion list (data/models/evidence_case.txt), the clock's fingerprint file
// (data/investigation/fingerprints.txt), all after their own writers, and
// the face's collision mesh (data/collision/clock.txt), built here.
#include <string>

#include "engine/collision/rCollision.h"
#include "engine/core/rArchive.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "game/investigation/rFinger.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/SbcBuilder.h"
#include "tools/bundle/KxBundle.h"

bool writeSampleEvidenceArchive(KxBundle& bundle) {
  struct Member {
    const KxDTI* type;
    const char* path;
  };
  // The materials before the model that names them.
  const Member members[] = {{&rMaterial::DTI, "evidence\\sample\\clock"},
                            {&rModel::DTI, "evidence\\sample\\clock"},
                            {&rMotionList::DTI, "evidence\\sample\\case"},
                            {&rFinger::DTI, "evidence\\sample\\clock"}};
  KxArchiveBuilder archive;
  for (const Member& m : members) {
    std::string bytes;
    if (!bundle.readResource(m.type, m.path, &bytes)) return false;
    archive.add(m.path, m.type->getId(), bytes);
  }
  kxtest::SbcBuilder face;
  if (!bundle.parseSource("collision/clock.txt", [&](const std::string& text, std::string* error) {
        return face.readSource(text, error);
      }))
    return false;
  const std::vector<u8> mesh = face.build();
  archive.add("evidence\\sample\\clock", rCollision::DTI.getId(), std::string(mesh.begin(), mesh.end()));
  return bundle.writeResource(&rArchive::DTI, "archive\\evidence_clock", archive.build());
}
