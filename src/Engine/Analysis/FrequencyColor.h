#pragma once
#include <cstdint>

// The colour of a frequency seen as light: the frequency is raised by whole
// octaves into the visible band (760 nm and shorter) and the wavelength
// becomes a colour by the usual piecewise-linear spectrum, dimmed towards
// both ends of the band. Packed as red in bits 0-7, green 8-15, blue 16-23.
// A frequency of 0 or less (or not a number) gives 0.
int32_t frequencyToColor(double frequency);
