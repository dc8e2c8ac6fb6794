#pragma once

#include <string>

#include "results/result_file_reader.h"

// The texts of the picture, without any toolkit.

// `value` with `decimals` decimals and '.', as printf's "%.<decimals>f" writes it in the classic
// locale whatever the process's locale, so the figures are the companion's to the last digit; "?"
// where it does not fit.
std::string FixedText(double value, int decimals);

// The tooltip of a point: its number, x, y, d, n and N, and se(d) where the file gives it.
std::string PointDescription(const ResultRecord& record, bool withSe);
