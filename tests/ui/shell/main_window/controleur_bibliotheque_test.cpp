// The library's source and order: the album and folder go into the listing
// filter, and the sort key and direction are kept in the settings, an
// unknown stored key falling back to the capture date.
#include "ui/shell/controleur_bibliotheque.h"

#include "tests/ui/shell/main_window/application_fenetre.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

class ControleurBibliothequeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(ControleurBibliothequeTest, TheSourceAndOrderGoIntoTheFilter) {
    ControleurBibliotheque c;
    EXPECT_TRUE(c.sourceEntiere());
    c.setCollection(12);
    EXPECT_FALSE(c.sourceEntiere());
    c.choisirCle(2);
    c.choisirInverse(true);
    PhotoFilter f;
    f.searchText = "plage";
    c.appliquer(f);
    EXPECT_EQ(f.collectionId, 12);
    EXPECT_TRUE(f.folderPrefix.empty());
    EXPECT_EQ(f.sortKey, 2);
    EXPECT_TRUE(f.sortDescending);
    EXPECT_EQ(f.searchText, "plage");  // the rest of the filter stays

    c.setCollection(-1);
    c.setDossier(QStringLiteral("/photos/2024/"));
    EXPECT_FALSE(c.sourceEntiere());
    c.choisirInverse(false);
    c.appliquer(f);
    EXPECT_EQ(f.collectionId, -1);
    EXPECT_EQ(f.folderPrefix, "/photos/2024/");
    EXPECT_FALSE(f.sortDescending);
    c.setDossier(QString());
    EXPECT_TRUE(c.sourceEntiere());
}

TEST_F(ControleurBibliothequeTest, TheOrderIsStoredAndReadBackAnUnknownKeyBeingTheCaptureDate) {
    {
        ControleurBibliotheque c;
        c.choisirCle(3);
        c.choisirInverse(true);
    }
    ControleurBibliotheque relu;
    relu.chargerTri();
    EXPECT_EQ(relu.cleTri(), 3);
    EXPECT_TRUE(relu.inverse());

    for (const QVariant& stockee : {QVariant(4), QVariant(-1), QVariant(QStringLiteral("nom"))}) {
        ControleurBibliotheque c;
        c.choisirCle(1);
        QSettings().setValue(QStringLiteral("bibliotheque/triCle"), stockee);
        c.chargerTri();
        EXPECT_EQ(c.cleTri(), 0) << stockee.toString().toStdString();
    }
}

} // namespace
} // namespace vantorel
