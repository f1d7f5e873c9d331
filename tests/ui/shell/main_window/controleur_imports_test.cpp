// The import series: ranks as runs start, the queue taken in order, and a
// refused run ending the series with the waiting runs dropped.
#include "ui/shell/controleur_imports.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

ImportOptions dossier(const char* chemin) {
    ImportOptions o;
    o.sourceFolder = QString::fromUtf8(chemin);
    return o;
}

TEST(ControleurImports, ALoneRunIsOneOfOneAndQueuedRunsComeInOrder) {
    ControleurImports c;
    c.commencer();
    EXPECT_EQ(c.rang(), 1);
    EXPECT_EQ(c.total(), 1);
    c.mettreEnFile(dossier("/b"));
    c.mettreEnFile(dossier("/c"));
    EXPECT_EQ(c.total(), 3);
    EXPECT_EQ(c.enAttente(), 2);
    for (const char* attendu : {"/b", "/c"}) {
        std::optional<ImportOptions> o = c.suivante();
        ASSERT_TRUE(o);
        EXPECT_EQ(o->sourceFolder, QString::fromUtf8(attendu));
        c.commencer();
    }
    EXPECT_EQ(c.rang(), 3);
    EXPECT_FALSE(c.suivante().has_value());
    EXPECT_EQ(c.rang(), 0);
    EXPECT_EQ(c.total(), 0);
}

TEST(ControleurImports, ARefusedRunEndsTheSeriesAndDropsTheWaitingOnes) {
    ControleurImports c;
    EXPECT_EQ(c.abandonnerSerie(), 0);
    c.commencer();
    c.mettreEnFile(dossier("/b"));
    c.mettreEnFile(dossier("/c"));
    ASSERT_TRUE(c.suivante());
    EXPECT_EQ(c.abandonnerSerie(), 1);
    EXPECT_TRUE(c.fileVide());
    EXPECT_EQ(c.total(), 0);
    c.commencer();
    EXPECT_EQ(c.rang(), 1);
    EXPECT_EQ(c.total(), 1);
}

} // namespace
} // namespace vantorel
