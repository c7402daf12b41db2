// The puzzle box's archive: the treasure box's model, materials and motion
// list (data/models/puzzlebox.txt) and its camera list (data/cameras.txt),
// written by their own writers first and packed here in the order the
// loader needs them, in both language variants the game may ask for.
#include <string>

#include "engine/core/rArchive.h"
#include "engine/model/rCameraList.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/render/rMaterial.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/bundle/KxBundle.h"

bool writeSamplePuzzleBox(KxBundle& bundle) {
  struct Member {
    const KxDTI* type;
    const char* path;
  };
  // The materials before the model that names them.
  const Member members[] = {{&rMaterial::DTI, "puzzle\\treasure"},
                            {&rModel::DTI, "puzzle\\treasure"},
                            {&rMotionList::DTI, "puzzle\\puzzle_mot"},
                            {&rCameraList::DTI, "puzzle\\treasure_mobile_cam"}};
  KxArchiveBuilder archive;
  for (const Member& m : members) {
    std::string bytes;
    if (!bundle.readResource(m.type, m.path, &bytes)) return false;
    archive.add(m.path, m.type->getId(), bytes);
  }
  const std::string bytes = archive.build();
  for (const char* path : {"archive\\puzzlebox_eng", "archive\\puzzlebox_jpn"})
    if (!bundle.writeResource(&rArchive::DTI, path, bytes)) return false;
  return true;
}
