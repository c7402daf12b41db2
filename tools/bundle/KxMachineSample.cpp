// The sample state machines: the readable sources read into the resources
// and written with their own binary writers. With a resource manager the
// machines' condition-tree references are resolved, and a machine whose
// trees cannot be found is refused.
#include "tools/bundle/KxMachineSample.h"

#include <cstdio>

#include "engine/ai/rAIFSM.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "tools/bundle/KxBundle.h"

namespace {

// Reads from a copy, since the stream is given a writable pointer. The root name must fit the
// object passed in; a null result from the loader means failure.
bool readXml(const std::string& xml, const char* rootName, KxObject* root) {
  std::string copy = xml;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.loadXml(&in, rootName, root, KxSerializer::MODE_NORMAL, 1) != nullptr;
}

// Tests the pointer first, so a list record without a machine is refused here and needs no check
// by the caller.
bool soundMachine(const rAIFSM* fsm) {
  if (!fsm || !fsm->getRootCluster() || !fsm->isWellFormed()) return false;
  // Without a resource manager the condition tree is not asked for, so such a run accepts a
  // machine whose tree is unresolved.
  return !sResource::get() || fsm->getConditionTree();
}

// Serves both resource types; an empty string means failure, with the reason in error if one was
// given.
template <class R>
std::string written(R& resource, std::string* error) {
  KxMemoryStream out;
  if (!resource.save(&out)) {
    if (error) *error = "could not be written";
    return {};
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

std::string kxMachineFile(const std::string& xml, std::string* error) {
  rAIFSM fsm;
  if (!readXml(xml, "rAIFSM", &fsm) || !soundMachine(&fsm)) {
    if (error) *error = "is not a sound state machine";
    return {};
  }
  return written(fsm, error);
}

std::string kxMachineListFile(const std::string& xml, std::string* error) {
  rAIFSMList list;
  // An empty list is refused even when it loads.
  bool sound = readXml(xml, "rAIFSMList", &list) && list.isWellFormed() && list.getInfoNum() > 0;
  // The flag is part of the loop's condition, so the loop is skipped after a failed load and ends
  // at the first bad record.
  for (u32 i = 0; sound && i < list.getInfoNum(); ++i)
    sound = list.getInfo(i) && soundMachine(list.getInfo(i)->mpFSM);
  if (!sound) {
    if (error) *error = "is not a sound state-machine list";
    return {};
  }
  return written(list, error);
}

// Each row pairs a source with its converter, type and target path. Rows run in order, and the
// first failure ends the run with earlier files already written.
bool writeSampleMachines(KxBundle& bundle) {
  struct Sample {
    const char* source;
    std::string (*make)(const std::string&, std::string*);
    const KxDTI* type;
    const char* path;
  } const samples[] = {
      {"ai/machine.xml", &kxMachineFile, &rAIFSM::DTI, "ai\\sample\\machine"},
      {"ai/machines.xml", &kxMachineListFile, &rAIFSMList::DTI, "ai\\sample\\machines"},
  };
  for (const Sample& s : samples) {
    std::string text, error;
    if (!bundle.readSource(s.source, &text)) return false;
    const std::string bytes = s.make(text, &error);
    if (bytes.empty()) {
      std::fprintf(stderr, "kx_bundle: %s/%s %s\n", bundle.getDataFolder().c_str(), s.source, error.c_str());
      return false;
    }
    if (!bundle.writeResource(s.type, s.path, bytes)) return false;
  }
  return true;
}
