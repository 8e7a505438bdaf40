#pragma once

// The end of a program that played sounds. The sound framework's statics
// (Qt's PulseAudio engine among them) abort the program when they are
// destroyed while their own thread still answers the sound server, and a
// sound thread left behind may wake while they go. So once the sounds have
// been let go of, as the application object goes, the program ends without
// destroying the statics: its exit status and output are kept.
class SoundProcessEnd
{
public:
    // Once: as the application object goes, the program's exit is made to
    // skip the statics' destructors. Any thread.
    static void whenProgramEnds();
    // From now on the program's exit flushes its output and ends at once,
    // with its status, before the statics made so far are destroyed.
    static void skipStaticsAtExit();
};
