// Shortest decimal text of a float that reads back as the same float. Our own
// because not every standard library has floating-point std::to_chars (the
// browser build's does not), and the text must be the same on every platform.
#pragma once
#include <string>

namespace pf {

// "0.1", "3.5e-07": the fewest significant digits that round-trip.
std::string ShortestFloatText(float f);
// The same in fixed notation, never an exponent: "0.0000002", "12.25".
std::string ShortestFixedFloatText(float f);

}  // namespace pf
