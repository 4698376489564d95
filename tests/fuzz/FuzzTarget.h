#pragma once

#include <cstddef>
#include <cstdint>

// The entry libFuzzer calls with each input; every fuzz target defines it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
