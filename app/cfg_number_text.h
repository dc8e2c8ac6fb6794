#pragma once

#include <string>

// A radius as the settings put it back into its field: the general format with 15 significant
// digits. Zero gives "0"; NAN, INF and -INF stand for values that are not finite. Otherwise the
// value is rounded to 15 significant digits and trailing zeros are dropped; magnitudes from
// 0.0001 up to below 1E15 are written in fixed notation, all others as digits, "E" and the
// exponent ("1E-5", "1E15", "1.23456789012346E17"). `decimalSeparator` is the only decimal mark
// written; there are no thousands separators and no plus signs.
std::string RenderCfgNumber(double value, char decimalSeparator);
