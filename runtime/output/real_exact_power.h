// Exact comparison of a double with a power of ten, by integer arithmetic:
// what decides the decimal exponent of a value that lies too near a power of
// ten for the extended approximations to tell.
#pragma once

#include <cstdint>

namespace rt {

// True when 10^j <= x, exactly, for a finite x > 0.
bool PowerOfTenAtMost(int32_t j, double x);

}  // namespace rt
