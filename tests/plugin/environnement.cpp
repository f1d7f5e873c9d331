#include "plugin_test_support.h"

// One application object and private folders for the whole program.
const auto* const kEnvironnementPlugins = ::testing::AddGlobalTestEnvironment(new arl_plugin::Environnement);
