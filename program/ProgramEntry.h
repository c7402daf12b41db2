#pragma once
// The program entry: builds the game's procedure, hands it to the platform
// shell, sets memory up and runs the application loop.
int programEntry(int argc, char** argv);
