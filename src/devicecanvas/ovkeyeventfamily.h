#pragma once

#include <QString>

// How the key events of a keypad model reach its key slots. The canvas
// dispatches by family; the virtual keypad asks which keys report a press
// and a release, so that a key of the other models acts once per press.
class OVKeyEventFamily
{
public:
    enum Family {
        None,               // no view takes its key events
        MappedPressRelease, // mapped codes, press and release honoured
        MappedClick,        // mapped codes, every event a click
        Direct,             // the code is the location, every event a click
        PageBar,            // "L6202L": page-bar keys and knobs
        SceneKeyKnob,       // scene keys and three knobs
        FourKnob,
        SixKnob,
        TwoByThreeKnob,
        ThreeByFive,        // codes 1 to 15 only
        ModeKeypad          // slot by position; display-mode codes
    };

    static Family of(const QString &model);
    // The locations 20 to 26 of the "Hesk-YV7" button row always click.
    static bool isSixKnobButtonRow(int location) { return location >= 20 && location <= 26; }
    // Whether the canvas honours press and release for the key at this
    // location, rather than clicking on every event. True for a model of no
    // family: nothing is known against reporting both.
    static bool honoursPressAndRelease(const QString &model, int location);
};
