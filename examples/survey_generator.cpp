#include "examples/survey_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "points/point_file_format.h"

namespace {

constexpr double kCentreX = 500000;
constexpr double kCentreY = 5400000;
constexpr double kBouguerMGalPerM = 0.04193;  // 2 pi G times 1 g/cm3, per metre of rock

// SplitMix64: small, fast and the same on every platform, unlike the standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) noexcept : state_(seed) {}

  std::uint64_t Next() noexcept {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double Uniform() noexcept { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) noexcept { return low + (high - low) * Uniform(); }
  // Standard normal, by Box and Muller.
  double Normal() noexcept {
    const double u = 1.0 - Uniform();  // in (0, 1]
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }

 private:
  std::uint64_t state_;
};

// One plane undulation: amplitude * cos(k . (p - centre) + phase).
struct Wave {
  double kx;
  double ky;
  double phase;
  double amplitude;

  double At(double x, double y) const {
    return amplitude * std::cos(kx * (x - kCentreX) + ky * (y - kCentreY) + phase);
  }
};

std::vector<Wave> MakeWaves(Random& random, int count, double shortestM, double longestM,
                            double totalAmplitude) {
  std::vector<Wave> waves;
  double sumOfSquares = 0;
  for (int i = 0; i < count; ++i) {
    // Wavelengths evenly spread on a log scale; longer waves carry more relief, as in real terrain.
    const double t = (i + random.Uniform()) / count;
    const double wavelength = shortestM * std::pow(longestM / shortestM, t);
    const double direction = random.Uniform(0, std::numbers::pi);
    const double k = 2 * std::numbers::pi / wavelength;
    const double amplitude = wavelength / longestM;
    waves.push_back({k * std::cos(direction), k * std::sin(direction),
                     random.Uniform(0, 2 * std::numbers::pi), amplitude});
    sumOfSquares += amplitude * amplitude / 2;
  }
  // Scale to the wanted standard deviation of the sum.
  const double scale = totalAmplitude / std::sqrt(sumOfSquares);
  for (Wave& wave : waves) wave.amplitude *= scale;
  return waves;
}

double Sum(const std::vector<Wave>& waves, double x, double y) {
  double total = 0;
  for (const Wave& wave : waves) total += wave.At(x, y);
  return total;
}

}  // namespace

double SurveyDensityAt(const SurveyPlan& plan, double x) {
  return plan.eastDensity && x >= kCentreX ? *plan.eastDensity : plan.density;
}

double SurveyContactX() { return kCentreX; }

double SurveySideM(const SurveyPlan& plan) {
  return 1000.0 * std::sqrt(static_cast<double>(plan.points) / plan.pointsPerKm2);
}

void SurveyExtentM(const SurveyPlan& plan, double& widthM, double& heightM) {
  if (plan.shape == SurveyShape::kTraverse) {
    widthM = 2 * plan.halfWidthM;
    heightM = 1000.0 * static_cast<double>(plan.points) / plan.stationsPerKm;
  } else {
    widthM = heightM = SurveySideM(plan);
  }
}

bool WriteSurvey(const SurveyPlan& plan, std::FILE* out) {
  Random random(plan.seed);
  // The landscape and the fields depend on the seed only, not on the survey's size.
  const std::vector<Wave> terrain = MakeWaves(random, 24, 2000, 40000, 180);
  const std::vector<Wave> known = MakeWaves(random, 3, 60000, 150000, 0.4);
  const double gradientX = random.Uniform(-0.8, 0.8);  // mGal per km
  const double gradientY = random.Uniform(-0.8, 0.8);
  const Wave broad{2 * std::numbers::pi / 250000, 2 * std::numbers::pi / 320000,
                   random.Uniform(0, 2 * std::numbers::pi), 6};

  double widthM = 0;
  double heightM = 0;
  SurveyExtentM(plan, widthM, heightM);
  const double west = std::round(kCentreX - widthM / 2);
  const double south = std::round(kCentreY - heightM / 2);
  const double stationSpacingM = 1000 / plan.stationsPerKm;

  if (std::fprintf(out, "%.*s\n", static_cast<int>(kPointFileHeading.size()),
                   kPointFileHeading.data()) < 0) {
    return false;
  }
  for (std::int64_t i = 0; i < plan.points; ++i) {
    // Centimetres, as a surveyor's coordinates are given.
    const double x = std::round((west + random.Uniform() * widthM) * 100) / 100;
    // A traverse's stations follow the road from south to north, one per spacing.
    const double along = plan.shape == SurveyShape::kTraverse
                             ? (static_cast<double>(i) + random.Uniform()) * stationSpacingM
                             : random.Uniform() * heightM;
    const double y = std::round((south + along) * 100) / 100;
    const double height = std::max(150.0, 620 + Sum(terrain, x, y));
    const double nte = std::round(kBouguerMGalPerM * height * 1000) / 1000;
    const double pom = std::round(Sum(known, x, y) * 1000) / 1000;
    const double trend =
        gradientX * (x - kCentreX) / 1000 + gradientY * (y - kCentreY) / 1000 + broad.At(x, y);
    const double faa =
        SurveyDensityAt(plan, x) * nte + trend + pom + plan.noiseMGal * random.Normal();
    if (std::fprintf(out, "%.2f %.2f %lld %.3f %.3f %.3f\n", x, y, static_cast<long long>(i + 1),
                     nte, faa, pom) < 0) {
      return false;
    }
  }
  return true;
}
