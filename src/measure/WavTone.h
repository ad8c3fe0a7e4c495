#pragma once
// The prompt tones of the measurement dialog, made by the program itself: a
// sine tone as a 16-bit mono PCM WAV file in memory.
#include <string>

namespace measure {

// A tone of `frequencyHz` lasting `milliseconds`, faded in and out over a few
// milliseconds so that it starts and ends without a click.
std::string MakeToneWav(int frequencyHz, int milliseconds, int sampleRate = 22050);

// The two prompts: a long tone when the person is to step on the analyser,
// a short one with each stage of the segmental measurement.
inline std::string LongBeepWav() { return MakeToneWav(880, 700); }
inline std::string ShortBeepWav() { return MakeToneWav(1320, 150); }

}  // namespace measure
