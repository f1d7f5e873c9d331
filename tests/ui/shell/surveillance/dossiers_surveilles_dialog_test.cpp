// The watched-folders dialog offscreen over a real service: typed keywords
// stored split, a copy without destination stored as referenced in place,
// suspension through its button, removal, and the global checkbox.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/dossiers_surveilles.h"
#include "ui/shell/dossiers_surveilles_dialog.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

// Shared setup for the dialog tests: each one puts a dialog on this service, drives its widgets,
// then reads the result back from the service. Members are built in declaration order, so dir must
// stay first: the catalogue path, a and b are all derived from it. In the tests the dialog is
// declared after the bench and so is destroyed before the service it points to.
struct BancDialogue {
    QTemporaryDir dir;
    DossiersSurveilles service{dir.filePath("Photos.vtcat")};
    QString a = dir.filePath("a");
    QString b = dir.filePath("b");
    BancDialogue() {
        // Qt needs an application object before the first widget; each test creates its dialog
        // after this constructor.
        testsfenetre::application();
        QDir().mkpath(a);
        QDir().mkpath(b);
    }
    // Looks through the whole widget tree by object name and type, and returns null when either
    // does not match. Renaming a widget in the dialog therefore breaks these tests.
    template <typename T>
    static T* enfant(QWidget& w, const char* nom) {
        return w.findChild<T*>(QLatin1String(nom));
    }
};

TEST(DossiersSurveillesDialog, TypedKeywordsAreStoredSplitAndTrimmed) {
    BancDialogue banc;
    DossiersSurveillesDialog dlg(&banc.service);
    dlg.ajouterDossier(banc.a);
    ASSERT_EQ(dlg.selection(), banc.a);
    auto* mots = BancDialogue::enfant<QLineEdit>(dlg, "champMotsCles");
    ASSERT_NE(mots, nullptr);
    mots->setFocus();
    // Nothing is saved explicitly: the service is read right after the last key, so edits must
    // reach it as they are typed. The comma splits and its space is dropped, while the slash stays
    // inside the keyword, which gives two entries.
    QTest::keyClicks(mots, "voyage/espagne, portrait");
    ASSERT_EQ(banc.service.dossiers().size(), 1);
    EXPECT_EQ(banc.service.dossiers().front().motsCles, (QStringList{"voyage/espagne", "portrait"}));
    QTest::keyClicks(BancDialogue::enfant<QLineEdit>(dlg, "champAuteur"), "  Ana ");
    EXPECT_EQ(banc.service.dossiers().front().auteur, "Ana");
    // The stored keywords come back joined.
    dlg.lireOptionsDuReglage();
    EXPECT_EQ(mots->text(), "voyage/espagne, portrait");
}

TEST(DossiersSurveillesDialog, CopyWithoutDestinationStoresReferencedInPlace) {
    BancDialogue banc;
    DossiersSurveillesDialog dlg(&banc.service);
    dlg.ajouterDossier(banc.a);
    auto* copier = BancDialogue::enfant<QRadioButton>(dlg, "radioCopier");
    ASSERT_NE(copier, nullptr);
    copier->click();
    // The button keeps the user's choice although the stored setting still says no copy; the two
    // agree once a destination is given.
    ASSERT_TRUE(copier->isChecked());
    EXPECT_FALSE(banc.service.dossiers().front().copier);
    EXPECT_TRUE(banc.service.dossiers().front().destination.isEmpty());
    dlg.definirDestination(banc.b);
    EXPECT_TRUE(banc.service.dossiers().front().copier);
    EXPECT_EQ(banc.service.dossiers().front().destination, banc.b);
    // Going back to referencing must also clear the destination, not just the copy flag.
    BancDialogue::enfant<QRadioButton>(dlg, "radioReferencer")->click();
    EXPECT_FALSE(banc.service.dossiers().front().copier);
    EXPECT_TRUE(banc.service.dossiers().front().destination.isEmpty());
}

TEST(DossiersSurveillesDialog, SuspendReadsResumeAndTheRowSaysSuspended) {
    BancDialogue banc;
    DossiersSurveillesDialog dlg(&banc.service);
    dlg.ajouterDossier(banc.a);
    auto* bouton = BancDialogue::enfant<QPushButton>(dlg, "boutonSuspendre");
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton->text(), "Suspendre");
    bouton->click();
    EXPECT_FALSE(banc.service.dossiers().front().actif);
    EXPECT_EQ(bouton->text(), "Reprendre");
    auto* liste = BancDialogue::enfant<QListWidget>(dlg, "listeDossiers");
    ASSERT_EQ(liste->count(), 1);
    // The row holds the path, a line break, then the state.
    EXPECT_EQ(liste->item(0)->text(), banc.a + "\nsuspendu");
    bouton->click();
    EXPECT_TRUE(banc.service.dossiers().front().actif);
    EXPECT_EQ(bouton->text(), "Suspendre");
}

TEST(DossiersSurveillesDialog, RemovingTheCurrentFolderSelectsTheFirstRemaining) {
    BancDialogue banc;
    DossiersSurveillesDialog dlg(&banc.service);
    dlg.ajouterDossier(banc.a);
    dlg.ajouterDossier(banc.b);
    // Adding a folder selects it, so this text goes to b and identifies it after the removal.
    QTest::keyClicks(BancDialogue::enfant<QLineEdit>(dlg, "champDroits"), "© 2026");
    ASSERT_EQ(dlg.selection(), banc.b);
    dlg.ajouterDossier(banc.a);  // already watched: back to the defaults, selected
    EXPECT_EQ(dlg.selection(), banc.a);
    BancDialogue::enfant<QPushButton>(dlg, "boutonRetirer")->click();
    ASSERT_EQ(banc.service.dossiers().size(), 1);
    EXPECT_EQ(dlg.selection(), banc.b);
    // The field must be reloaded for b; a, selected just before, had no such text.
    EXPECT_EQ(BancDialogue::enfant<QLineEdit>(dlg, "champDroits")->text(), "© 2026");
}

TEST(DossiersSurveillesDialog, TheGlobalCheckboxSuspendsEveryFolder) {
    BancDialogue banc;
    DossiersSurveillesDialog dlg(&banc.service);
    dlg.ajouterDossier(banc.a);
    auto* globale = BancDialogue::enfant<QCheckBox>(dlg, "caseSurveillanceActive");
    ASSERT_TRUE(globale->isChecked());
    globale->click();
    EXPECT_TRUE(banc.service.suspenduGlobalement());
    // The global suspension is kept apart from each folder's own flag, so lifting it restores the
    // individual states.
    EXPECT_TRUE(banc.service.dossiers().front().actif);
    // Changed directly on the service, so the dialog has to learn of it by itself.
    banc.service.setSuspenduGlobalement(false);
    QTRY_VERIFY(globale->isChecked());  // the rows follow the service
}

}  // namespace
}  // namespace vantorel
