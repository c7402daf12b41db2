#pragma once
// The main of every seed writer: `<program> <folder>` starts the engine as the
// fuzz targets do, makes the seeds and writes each to <folder>/<stem><n>.
#include <functional>
#include <string>
#include <vector>

// 0 when every seed is written, 2 on a wrong call, 1 when a file cannot be
// written. makeSeeds runs after the engine's start-up (the builders need it).
int kxWriteFuzzSeeds(int argc, char** argv, const char* stem,
                     const std::function<std::vector<std::string>()>& makeSeeds);
