#pragma once

// The benchmarks run the point path itself (link::PointIngest); what is left of this header is
// the cell-key helper that bench_cell_memory includes it for. Include cell_keys.hpp instead.
#include "cell_keys.hpp"
