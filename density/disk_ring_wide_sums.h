#pragma once

// Whether DiskRingEstimate::AddRows sums with four-lane AVX (SumZoneWide): true where the
// processor and the system run it, unless the tests turn it off to run the two-lane sums on such
// a processor too. Either gives the same sums, bit for bit. Set only while no estimate runs.
extern bool wideDiskRingSums;
