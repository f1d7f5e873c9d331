// The AI tools' switches are read at each call, and a switch set to an empty
// text is told apart from one that is unset where that means something (an
// empty cache folder turns the cache off).

#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/options_ia.h"

namespace vantorel::ai {
namespace {

TEST(OptionsIATest, ReadAtEachCallAndUnsetToldFromEmpty) {
    const char* noms[] = {"ARL_CACHE_MODELES", "ARL_DELAIS_ESSAIS_MS", "ARL_MODELE_NAFNET", "ARL_ORT_VERBOSE",
                          "ARL_DEFLOU_PROCESSEUR"};
    for (const char* n : noms) unsetenv(n);
    OptionsIA o = lireOptionsIA();
    EXPECT_FALSE(o.cacheModeles.has_value());
    EXPECT_FALSE(o.delaisEssaisMs.has_value());
    EXPECT_FALSE(o.deflouProcesseur.has_value());
    EXPECT_TRUE(o.modeleNafnet.empty());
    EXPECT_FALSE(o.ortVerbeux);

    setenv("ARL_CACHE_MODELES", "", 1);
    setenv("ARL_DELAIS_ESSAIS_MS", "10,20", 1);
    setenv("ARL_MODELE_NAFNET", "/tmp/n.onnx", 1);
    setenv("ARL_ORT_VERBOSE", "", 1);  // set at all: verbose
    setenv("ARL_DEFLOU_PROCESSEUR", "0", 1);
    o = lireOptionsIA();
    ASSERT_TRUE(o.cacheModeles.has_value());
    EXPECT_EQ(*o.cacheModeles, "");
    EXPECT_EQ(o.delaisEssaisMs.value_or("?"), "10,20");
    EXPECT_EQ(o.modeleNafnet, "/tmp/n.onnx");
    EXPECT_TRUE(o.ortVerbeux);
    EXPECT_EQ(o.deflouProcesseur.value_or("?"), "0");

    for (const char* n : noms) unsetenv(n);
    EXPECT_FALSE(lireOptionsIA().cacheModeles.has_value()) << "read again, not kept from the first call";
}

}  // namespace
}  // namespace vantorel::ai
