#pragma once

// Tests, benchmarks and fuzz targets name the program's types and functions without the
// namespace of their layer; each of them includes this after its other headers.
namespace reader {}
namespace catalog {}
namespace writer {}
namespace controller {}

using namespace reader;      // NOLINT(google-build-using-namespace)
using namespace catalog;     // NOLINT(google-build-using-namespace)
using namespace writer;      // NOLINT(google-build-using-namespace)
using namespace controller;  // NOLINT(google-build-using-namespace)
