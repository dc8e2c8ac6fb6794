// tovrel-map-bench: measures the result picture of a large result file.
//
//   build/bin/tovrel-map-bench [--points N] [--size WxH] [--repeat R]
//
// Writes a result file of N points (default 300,000) through the run's own writer: points spread
// over a square at the example's point density, d near 2.67 with a few wild values, one point in
// eight below its minimum. Then it times, R times (default 5), reading the file back, preparing
// the picture, drawing it into a QImage of the given size (default 1600x1000) and writing that as
// PNG, and prints the fastest and the median of each step. Not a test: the figures depend on the
// machine.

#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_values.h"
#include "options/program_command_line.h"
#include "results/result_file.h"
#include "results/result_file_reader.h"
#include "view/map_transform.h"
#include "view/picture_painter.h"
#include "view/result_picture.h"

namespace {

// The wall clock and the process's CPU time: on a machine shared with other work the wall time of
// a step may include waiting, its CPU time does not.
struct Stamp {
  double wall;
  double cpu;
};

Stamp Now() {
  timespec wall{};
  timespec cpu{};
  clock_gettime(CLOCK_MONOTONIC, &wall);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return {static_cast<double>(wall.tv_sec) + static_cast<double>(wall.tv_nsec) * 1e-9,
          static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9};
}

struct Span {
  double wall;
  double cpu;
};

Span Between(const Stamp& from, const Stamp& to) {
  return {to.wall - from.wall, to.cpu - from.cpu};
}

// The example's 2.2 points per km².
constexpr double kPointsPerSquareMetre = 2.2e-6;

bool WriteResult(const std::string& path, long points) {
  auto file = OpenResultFile(path);
  if (!file) return false;
  WriteResultHeader(*file);
  std::mt19937_64 random(1);
  const double side = std::sqrt(static_cast<double>(points) / kPointsPerSquareMetre);
  std::uniform_real_distribution<double> position(0, side);
  std::normal_distribution<double> spread(0, 0.08);
  std::uniform_real_distribution<double> unit(0, 1);
  for (long i = 0; i < points; ++i) {
    const PointRecord point{500000 + position(random),
                            5000000 + position(random),
                            static_cast<double>(i + 1),
                            12.5,
                            40.25,
                            3.5};
    DiskRingResult result;
    result.n = 12;
    result.N = 200;
    if (unit(random) < 0.125) {
      result.n = 3;
    } else {
      result.p_nte = 10;
      result.P_nte = 12;
      result.p_faa = 30;
      result.P_faa = 35.34;
      result.p_pom = 2;
      result.P_pom = 2;
      result.d = 2.67 + spread(random) + (unit(random) < 0.02 ? 4 * (unit(random) - 0.5) : 0);
    }
    WriteResultLine(*file, point, result);
  }
  CloseResultFile(*file);
  return true;
}

struct Times {
  std::vector<Span> read, prepare, draw, png, total;
};

void Report(const char* step, const std::vector<Span>& spans) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const Span& s : spans) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("| %s | %.3f s | %.3f s | %.3f s |\n", step, wall.front(), wall[wall.size() / 2],
              cpu[cpu.size() / 2]);
}

struct BenchOptions {
  long points = 300000;
  int width = 1600;
  int height = 1000;
  int repeat = 5;
};

ProgramCommandLine CommandLineOf(BenchOptions& o) {
  Option size{"--size", {}, "WxH", "the picture's size in pixels (default 1600x1000)", nullptr};
  size.apply = [&o](std::string_view value) -> std::string {
    const std::size_t x = value.find('x');
    const std::optional<int> w = ParseWholeNumber<int>(value.substr(0, x));
    const std::optional<int> h =
        x == std::string_view::npos ? std::nullopt : ParseWholeNumber<int>(value.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1) {
      return "--size takes a width and a height in pixels, 1600x1000, not '" +
             std::string(value) + "'";
    }
    o.width = *w;
    o.height = *h;
    return {};
  };
  return {"tovrel-map-bench",
          {},
          0,
          0,
          "Times reading, preparing, drawing and saving the picture of a large result file: the\n"
          "fastest and the median of each step.\n",
          {WholeNumberOption<long>("--points", "N", "points of the result file (default 300000)",
                                   o.points, 1),
           std::move(size),
           WholeNumberOption<int>("--repeat", "R", "runs of each step (default 5)", o.repeat, 1)},
          {}};
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions options;
  std::vector<std::string_view> operands;
  if (const std::optional<int> status =
          TakeCommandLine(CommandLineOf(options), argc, argv, TOVREL_VERSION, operands)) {
    return *status;
  }
  const long points = options.points;
  const int width = options.width;
  const int height = options.height;
  const int repeat = options.repeat;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);

  char pattern[] = "/tmp/tovrel-map-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("tovrel-map-bench: mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  const std::string result = (dir / "result.dat").string();
  if (!WriteResult(result, points)) {
    std::perror("tovrel-map-bench: writing the result file");
    return 1;
  }

  Times times;
  for (int r = 0; r < repeat; ++r) {
    const Stamp t0 = Now();
    auto table = std::make_shared<const ResultTable>(ReadResultFile(result));
    const Stamp t1 = Now();
    const ResultPicture picture = PrepareResultPicture(table, "result.dat", {});
    const Stamp t2 = Now();
    QImage image(width, height, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      DrawResultPicture(painter, QRectF(image.rect()), picture, DefaultDataWindow(picture));
    }
    const Stamp t3 = Now();
    QImageWriter((dir / "map.png").c_str(), "png").write(image);
    const Stamp t4 = Now();
    times.read.push_back(Between(t0, t1));
    times.prepare.push_back(Between(t1, t2));
    times.draw.push_back(Between(t2, t3));
    times.png.push_back(Between(t3, t4));
    times.total.push_back(Between(t0, t4));
  }
  std::filesystem::remove_all(dir);

  std::printf("%ld points, picture %dx%d, %d runs\n", points, width, height, repeat);
  std::printf("| step | fastest wall | median wall | median CPU |\n|---|---:|---:|---:|\n");
  Report("read the result file", times.read);
  Report("prepare (ranges, figures, histogram)", times.prepare);
  Report("draw into the image", times.draw);
  Report("write the PNG", times.png);
  Report("all of it", times.total);
  return 0;
}
