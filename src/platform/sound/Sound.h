#pragma once

#include <QString>

// Short sounds played the way a system sound is: fire and forget.
namespace sound {

// Starts playing a sound file (WAV) and returns at once. Nothing plays, and
// nothing is reported, when there is no audio output or the file holds no
// sound that can be played.
void playFile(const QString &path);

} // namespace sound
