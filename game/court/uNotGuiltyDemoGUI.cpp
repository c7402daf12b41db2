#include "game/court/uNotGuiltyDemoGUI.h"

#include "game/framework/sAppResource.h"

KX_DEFINE_DTI(uNotGuiltyDemoGUI, uCourtDemoGUI, 0);

void uNotGuiltyDemoGUI::request(bool alternate, bool listedBg) {
  mAlternate = alternate;
  const char* archive = getArchivePath(alternate, listedBg);
  if (sAppResource* res = sAppResource::get()) res->addArchive(ARCHIVE_LIST, archive, true);
  start(archive);
}
