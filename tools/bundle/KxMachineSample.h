#pragma once
// The sample state machine and machine list: sources in the engine's XML
// object form made into binary "fsm" and "fsl" files by the resources' own
// writers.
#include <string>

// The files' bytes; empty (with the reason in `error`) when the source is not
// a sound machine (a root cluster, a tree-shaped graph) or list (at least one
// record, each with a sound machine).
std::string kxMachineFile(const std::string& xml, std::string* error);
std::string kxMachineListFile(const std::string& xml, std::string* error);
