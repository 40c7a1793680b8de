#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;

// Fills a note combo the way every note choice of the program looks: one
// entry per note index of notes, in the given order (highest first), named
// by the application-wide FrequencyConverter; octave bands counted from the
// top, a new band after each C, shaded from the colour-table entry "Note
// Combo High" to "Note Combo Low" with white for every second band; the Cs
// bold. With musicalSharps every "#" of a name becomes U+266F. position is
// made current when it is not negative. The combo's signals are blocked
// while it is filled. GUI thread only.
void fillNoteComboEntries(QComboBox* combo, const std::vector<int32_t>& notes, bool musicalSharps, int position);

// The eleven band colours (packed RGB, red in the low byte) the bands use:
// band k is white for odd k, the gradient at k / 11 for even k.
std::vector<uint32_t> noteComboBandColors();
