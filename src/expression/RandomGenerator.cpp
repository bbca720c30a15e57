#include "expression/RandomGenerator.h"

#include <cmath>

namespace kr {

double TRandomGenerator::NextGaussian() {
    double u1, s;
    do {
        u1 = 2.0 * NextUniform() - 1.0;
        double u2 = 2.0 * NextUniform() - 1.0;
        s = u1 * u1 + u2 * u2;
        // s == 0 cannot follow from this recurrence, but would make ln(s)/s meaningless.
    } while (s >= 1.0 || s == 0.0);
    return u1 * std::sqrt(-2.0 * std::log(s) / s);
}

} // namespace kr
