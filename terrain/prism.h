#pragma once

// The vertical attraction of simple bodies of unit density (1 g/cm³) at the origin, in mGal, for
// a frame with z up: a positive value pulls down, as mass below the origin does. Lengths in
// metres.

// G times 1 g/cm³, in mGal per metre: 6.674e-11 m³/(kg s²) · 1000 kg/m³ · 1e5 mGal/(m/s²).
inline constexpr double kUnitDensityGMgalPerM = 6.674e-11 * 1000.0 * 1e5;

// The right rectangular prism x1…x2, y1…y2, z1…z2 (x1 < x2, y1 < y2, z1 < z2), by the closed
// formula: the sum over its corners of ±(x ln(y + r) + y ln(x + r) − z atan(xy / (z r))).
// Exact wherever the origin lies outside the prism or on its surface, also on an edge or a
// corner. Far away (beyond some hundred times its size) the corner terms cancel and digits are
// lost: VerticalLineMass is the form for that.
double PrismAttraction(double x1, double x2, double y1, double y2, double z1, double z2);

// 1/r of the point (x, y, z) seen from the origin, with its second derivatives (the Hessian
// without the factor), which the line masses' corrections use.
struct InverseDistance {
  double f = 0;            // 1/r
  double fxx = 0, fyy = 0, fzz = 0, fxy = 0, fxz = 0, fyz = 0;
};
InverseDistance InverseDistanceAt(double x, double y, double z);

// A column of unit density with a rectangular cross-section ax × ay centred at (x, y), between
// z1 and z2: the vertical line mass G·ax·ay·(1/r(z2) − 1/r(z1)) with the correction of its
// cross-section, (ax² ∂²/∂x² + ay² ∂²/∂y²)/24 of the same. Its relative error is of the order
// (a/s)⁴ at horizontal distance s.
double CorrectedLineMass(double x, double y, double ax, double ay, double z1, double z2);
