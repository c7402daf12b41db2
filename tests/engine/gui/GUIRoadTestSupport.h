#pragma once
// Game frames of the GUI road on a game thread, the ticks on this one.
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/sGUI.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestThreads.h"

namespace kxtest {

// Each frame as the main system orders its systems: the main system, then
// `input` (the input systems a test has), the GUI system's frame, the render
// frame, the units' three passes and the recording.
template <class Input>
void runGUIFrames(sRender* render, sMain* main, sGUI* gui, sUnit* units, int frames, Input input) {
  runGameFrames(render, frames, [&] {
    main->signalFrame();
    main->update();
    input();
    gui->beginFrame();
    render->beginFrame();
    units->update();
    units->updateSecond();
    units->updateThird();
    render->update();  // locks and unlocks the GUI buffers around the recording
  });
}

}  // namespace kxtest
