// The window's behaviour cases against the in-memory fakes (the Qt implementations run the same
// cases in tests/app).
#include "support/Layers.h"
#include "support/ui/FakeHarness.h"

INSTANTIATE_TEST_SUITE_P(Fake, UiConformance, ::testing::Values(UiHarnessFactory{"fakes", &MakeFakeHarness}),
                         [](const auto&) { return std::string("fakes"); });
