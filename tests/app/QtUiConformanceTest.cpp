// The window's behaviour cases against the Qt implementations on the offscreen platform (the
// in-memory fakes run the same cases in tests/controller).
#include "QtHarness.h"

INSTANTIATE_TEST_SUITE_P(Qt, UiConformance, ::testing::Values(UiHarnessFactory{"qt", &MakeQtHarness}),
                         [](const auto&) { return std::string("qt"); });
