#pragma once
#include <cstdint>

// Colours packed as red in bits 0-7, green 8-15, blue 16-23, the top byte 0
// (the layout of the colour table).

// The colour of a frequency seen as light: the frequency is raised by whole
// octaves into the visible band (760 nm and shorter) and the wavelength
// becomes a colour by wavelengthToColor. Octaves of one pitch share their
// colour. A frequency of 0 or less (or not a number) gives 0.
uint32_t frequencyToColor(double frequency);

// The colour of light of that wavelength in nm: the usual piecewise-linear
// spectrum from violet (380 nm) to deep red (780 nm), dimmed towards both
// ends of the band. Beyond 780 nm, well below 380 nm (where the dimming has
// reached nothing) and for a wavelength that is not a number: black.
uint32_t wavelengthToColor(double nm);
