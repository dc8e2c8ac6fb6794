#include "density/disk_ring_wide_sums.h"

#include <cstddef>

#include "density/disk_ring_arithmetic.h"
#include "density/disk_ring_estimate.h"
#include "density/disk_ring_lanes.h"

using namespace disk_ring;

#if !TOVREL_ESTIMATE_SSE2
bool wideDiskRingSums = false;
#else
namespace {

// Whether the processor and the system run AVX; AddRows then sums with SumZoneWide.
bool ProcessorHasAvx() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

// The three values of a row or a zone, and a zero, without reading beyond them.
__attribute__((target("avx"))) inline __m256d LoadThree(const double* p) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_load_sd(p + 2), 1);
}

}  // namespace

bool wideDiskRingSums = ProcessorHasAvx();

// SumZone's sums with the three of a row in one four-lane register: nte, faa and pom in lanes 0 to
// 2, lane 3 adding zeros (whose sum is exact, so never unsure). Lane by lane the operations are
// DoubleSums', so the sums and the unsure lanes are SumZone's, bit for bit; the spread's pairs are
// SumZone's own. Compiled for AVX alone and called only where the processor has it.
__attribute__((target("avx"))) void DiskRingEstimate::SumZoneWide(int zoneIndex,
                                                                  const NeighbourRow* const* rows,
                                                                  std::size_t count) {
  Zone& zone = zones_[zoneIndex];
  ZoneSpread& spread = spreads_[zoneIndex];
  static_assert(offsetof(Zone, pom) == offsetof(Zone, nte) + 2 * sizeof(double));
  static_assert(offsetof(NeighbourRow, pom) == offsetof(NeighbourRow, nte) + 2 * sizeof(double));
  __m256d sums = LoadThree(&zone.nte);
  __m128d spreadSums = _mm_loadu_pd(&spread.g);
  __m128d spreadSquares = _mm_loadu_pd(&spread.gg);
  __m128d spreadProduct = _mm_load_sd(&spread.gNte);
  const __m128d shift = _mm_set_pd(nte0_, g0_);
  const __m256d errorScale = _mm256_set1_pd(kErrorScale);
  const __m256d zero = _mm256_setzero_pd();
  for (std::size_t i = 0; i < count; ++i) {
    const NeighbourRow& row = *rows[i];
    const __m256d a = LoadThree(&row.nte);
    // DoubleSums of the row and the zone's sums.
    const __m256d s = _mm256_add_pd(a, sums);
    const __m256d bApprox = _mm256_sub_pd(s, a);
    const __m256d error = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bApprox)),
                                        _mm256_sub_pd(sums, bApprox));
    const __m256d d = _mm256_sub_pd(_mm256_add_pd(s, _mm256_mul_pd(error, errorScale)), s);
    const int unsure =
        _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(d, zero, _CMP_NEQ_UQ),
                                         _mm256_cmp_pd(_mm256_sub_pd(d, _mm256_add_pd(error, error)),
                                                       zero, _CMP_NEQ_UQ)));
    if (unsure == 0) [[likely]] {
      sums = s;
    } else {
      // ReferenceSum's sums; the zone is the disk or the ring, where an overflow is an error.
      alignas(32) double stored[4];
      _mm256_store_pd(stored, sums);
      for (int q = 0; q < 3; ++q) {
        stored[q] = Store(static_cast<long double>((&row.nte)[q]) + stored[q]);
        if (std::isinf(stored[q])) ThrowOverflow();
      }
      sums = _mm256_load_pd(stored);
    }
    const __m128d deltas = _mm_sub_pd(_mm_set_pd(row.nte, row.faa - row.pom), shift);  // dg, dnte
    spreadSums = _mm_add_pd(spreadSums, deltas);
    spreadSquares = _mm_add_pd(spreadSquares, _mm_mul_pd(deltas, deltas));
    spreadProduct =
        _mm_add_pd(spreadProduct, _mm_mul_pd(deltas, _mm_shuffle_pd(deltas, deltas, 1)));
  }
  _mm_storeu_pd(&zone.nte, _mm256_castpd256_pd128(sums));
  _mm_store_sd(&zone.pom, _mm256_extractf128_pd(sums, 1));
  zone.count += static_cast<std::uint32_t>(count);
  _mm_storeu_pd(&spread.g, spreadSums);
  _mm_storeu_pd(&spread.gg, spreadSquares);
  _mm_store_sd(&spread.gNte, spreadProduct);
}
#endif
