// Runs the package's init and fini around the test program, as main() does
// around the application.
#include "QuorvexPackage.h"

#include <gtest/gtest.h>

namespace {
class TQuorvexEnvironment : public ::testing::Environment {
public:
  void SetUp() override { QuorvexPackageInit(); }
  void TearDown() override { QuorvexPackageFini(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TQuorvexEnvironment);
} // namespace
