#pragma once
#include <cstdint>
#include <map>

// Temporary (negative) marker id -> the permanent id a save into the marker
// database gave it.
using MarkerIdMap = std::map<int64_t, int64_t>;
