// Spirit vision's timelines and archive (data/spirit_archive.txt): kind 0's
// places, the common and kind texts and the layouts of its panels, cursor
// and GUIs, written by their own writers first. The movie stays a file of
// its own: the platform's player reads it by name.
#include "tools/bundle/KxBundle.h"

bool writeSampleSpirit(KxBundle& bundle) { return writeTimelinesAndArchives(bundle, "spirit_archive.txt"); }
