/*
 * Holds a shown text back until it has shown in kSettleFrames normal frames in a row; the unit in
 * force is read through it.
 */
#include "meter_link/settled_unit.h"

void Settle(SettledText& s, const QString& shown) {
    if (s.runFrames > 0 && shown == s.run) {
        if (s.runFrames < kSettleFrames)
            ++s.runFrames;
    } else {
        // The very first text has nothing before it to be mistaken for.
        if (s.runFrames == 0)
            s.settled = shown;
        s.run = shown;
        s.runFrames = 1;
    }
    // Shown "V", "V", "A": runFrames goes 1, 2, then back to 1; settled stays "V" and inDoubt is
    // true until "A" has shown three times.
    if (s.runFrames >= kSettleFrames)
        s.settled = shown;
    s.inDoubt = shown != s.settled;
}

void SettleUnit(DisplayState& d) {
    Settle(d.Unit, d.DisplayUnitText);
}

const QString& UnitInForce(const DisplayState& d) {
    return d.Unit.inDoubt ? d.Unit.settled : d.DisplayUnitText;
}
