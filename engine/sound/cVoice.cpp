#include "engine/sound/cVoice.h"

#include "engine/sound/rSoundSource.h"

bool sSound::VoiceRef::isLoop() const { return mpVoice->mpSource && mpVoice->mpSource->isLoop(); }
