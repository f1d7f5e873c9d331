#include "tests/plugin/plugin_test_support.h"

// One application object and private folders for the whole program (named
// like the test files so that the test program is built with it).
const auto* const kEnvironnementPlugins = ::testing::AddGlobalTestEnvironment(new arl_plugin::Environnement);
