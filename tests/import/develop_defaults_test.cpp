/*
 * Runs each reader of import defaults against a table of stored settings. Every case goes through
 * poser, which writes or removes one key, and then calls the function under test, which has to
 * find that key by itself. All cases share one settings store, so a value stays there until
 * another case overwrites or removes it.
 */
#include "import/develop_defaults.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QVariant>

#include "tests/import/import_test_support.h"

using namespace vantorel;

namespace {

// Sets `cle` to `valeur` (removed when invalid) for one case.
void poser(const QString& cle, const QVariant& valeur) {
    // Has to come first: a QSettings built without arguments takes its file from the application's
    // names and from the folder set up there.
    arl_import::application();
    QSettings s;
    // An invalid variant stands for a key never written. Removing it matters because the previous
    // case left its own value behind.
    if (valeur.isValid()) s.setValue(cle, valeur);
    else s.remove(cle);
    s.sync();
}

}  // namespace

TEST(DevelopDefaults, DemosaicOnlyCanonicalNamesPass) {
    const struct {
        QVariant stocke;
        const char* attendu;
    } cas[] = {{QVariant(), "menon"},          {QStringLiteral("auto"), "auto"},
               {QStringLiteral("dcb"), "dcb"}, {QStringLiteral("aahd"), "aahd"},
               {QStringLiteral("menon"), "menon"}, {QStringLiteral("Menon"), "menon"},
               {QStringLiteral("amaze"), "menon"}, {QStringLiteral("menon-ca"), "menon"},
               {QStringLiteral("rcd"), "menon"}, {QStringLiteral("VNG"), "menon"},
               {QStringLiteral(""), "menon"},  {QStringLiteral("xtrans"), "menon"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stocke.toString().toStdString());
        poser(QStringLiteral("rendu/dematricage"), c.stocke);
        EXPECT_EQ(dematricagePourNouveauxImports(), QString::fromLatin1(c.attendu));
    }
}

// Both ends of the range count as inside it, and a value beyond them is dropped, not clamped:
// -1.0001 gives 0.0, not -1.0.
TEST(DevelopDefaults, ExposureKeepsOnlyFiniteValuesWithinOneStop) {
    const struct {
        QVariant stocke;
        double attendu;
    } cas[] = {{QVariant(), 0.0},          {1.0, 1.0},   {-1.0, -1.0}, {0.35, 0.35}, {1.5, 0.0},
               {-1.0001, 0.0},             {QStringLiteral("0.5"), 0.5}, {QStringLiteral("beaucoup"), 0.0},
               {QStringLiteral("nan"), 0.0}, {QStringLiteral("inf"), 0.0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stocke.toString().toStdString());
        poser(QStringLiteral("rendu/expositionImports"), c.stocke);
        EXPECT_DOUBLE_EQ(expositionPourNouveauxImports(), c.attendu);
    }
}

// "yes" and "2" would be true under QVariant::toBool, so that conversion alone does not pass this
// table.
TEST(DevelopDefaults, LensCorrectionsOnlyForTrueOrOne) {
    const struct {
        QVariant stocke;
        bool attendu;
    } cas[] = {{QVariant(), false},  {true, true},   {false, false}, {QStringLiteral("TRUE"), true},
               {QStringLiteral("1"), true}, {1, true}, {QStringLiteral("yes"), false},
               {QStringLiteral("2"), false}, {QStringLiteral(""), false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stocke.toString().toStdString());
        poser(QStringLiteral("import/correctionsObjectifAuto"), c.stocke);
        EXPECT_EQ(correctionsObjectifPourNouveauxImports(), c.attendu);
    }
}

TEST(DevelopDefaults, NoLookProfileWhateverTheSettingsHold) {
    poser(QStringLiteral("profilLook/id"), QStringLiteral("portrait"));
    poser(QStringLiteral("import/profilLook"), QStringLiteral("portrait"));
    EXPECT_TRUE(profilLookPourNouveauxImports().isEmpty());
}
