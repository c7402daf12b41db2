#pragma once
// The sample story of data/story compiled as the bundle compiles it, for the
// seed writers of the readers its scripts go through.
#include <string>
#include <vector>

#include "tools/story/KxStoryCompiler.h"

// Every scene's script, and the list; empty when the source cannot be read.
std::vector<KxStoryScript> kxSampleStoryScripts(KxStoryList* list = nullptr);
// The argument text of every command tag in the scripts' messages, as the
// message analyzer hands it to the command readers.
std::vector<std::string> kxSampleStoryCommandArguments(const std::vector<KxStoryScript>& scripts);
