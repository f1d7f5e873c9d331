/*
 * Checks the proofing section of PreferencesDialog: which targets are listed, when paper
 * simulation is offered, and how choices are stored and undone. Tests write small ICC profiles
 * with lcms2, seed QSettings, then build a Section, which creates the dialog and looks up its
 * widgets. Choices made in the widgets stay pending until apply() writes them and sends
 * epreuvageChanged, and reject() restores the stored state. Settings have to be seeded before the
 * Section exists, since the dialog reads them while it is built.
 */
#include "tests/ui/shell/preferences/application_preferences.h"

#include "ui/develop/tools/epreuvage/epreuvage.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

#include <lcms2.h>

using arl_preferences::PreferencesTest;
using arl_preferences::u8;
using vantorel::PreferencesDialog;

namespace {


// An sRGB-based printer (output class) profile written with lcms2, with the
// paper white and, when asked, the ink black tagged.
QString profilSortie(const QString& nom, bool pointNoir) {
    const QString chemin = arl_preferences::dossier().path() + QLatin1Char('/') + nom;
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    // lcms2 creates its sRGB profile as a display profile. The output class is what makes it pass
    // for a printer.
    cmsSetDeviceClass(p, cmsSigOutputClass);
    const cmsCIEXYZ blanc{0.9, 0.93, 0.78};
    cmsWriteTag(p, cmsSigMediaWhitePointTag, &blanc);
    if (pointNoir) {
        const cmsCIEXYZ noir{0.01, 0.012, 0.01};
        // lcms2 keeps its own copy of the tag data, so the local value may go out of scope before
        // the profile is saved.
        cmsWriteTag(p, cmsSigMediaBlackPointTag, &noir);
    }
    EXPECT_TRUE(cmsSaveProfileToFile(p, QFile::encodeName(chemin).constData()));
    cmsCloseProfile(p);
    return chemin;
}

// Keeps the order of the list, so comparing the result checks the order of the entries as well as
// their texts.
QStringList libelles(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

// The dialog must stay the first member: members are initialized in declaration order and the
// lookups below search it. The widgets belong to the dialog, so the pointers die with the Section,
// and one is null if its name isn't found.
struct Section {
    PreferencesDialog d;
    QComboBox* profil = d.findChild<QComboBox*>(QStringLiteral("epreuvageProfil"));
    QComboBox* intention = d.findChild<QComboBox*>(QStringLiteral("epreuvageIntention"));
    QCheckBox* alerte = d.findChild<QCheckBox*>(QStringLiteral("epreuvageAlerte"));
    QCheckBox* papier = d.findChild<QCheckBox*>(QStringLiteral("epreuvagePapier"));
    QLabel* note = d.findChild<QLabel*>(QStringLiteral("epreuvageNote"));
    // Selects by the target number stored as item data, not by row, because the rows depend on
    // whether a printer profile is listed.
    void choisir(int cible) { profil->setCurrentIndex(profil->findData(cible)); }
};

}  // namespace

// Without a stored printer profile the list holds the four built-in spaces and the file line, with
// no printer entry, and sRGB, target 0, is selected.
TEST_F(PreferencesTest, TargetListWithoutPrinterProfile) {
    Section s;
    ASSERT_NE(s.profil, nullptr);
    EXPECT_EQ(libelles(s.profil), (QStringList{"sRGB", "Display P3", "Adobe RGB (1998)", "ProPhoto RGB", u8("Fichier ICC…")}));
    EXPECT_EQ(s.profil->currentData().toInt(), 0);
    EXPECT_EQ(libelles(s.intention),
              (QStringList{"Perceptuelle", u8("Colorimétrie relative, compensation du point noir")}));
}

// The setting holds a full path, but the entry shows only the file name.
TEST_F(PreferencesTest, PrinterProfileIsListed) {
    const QString chemin = profilSortie(QStringLiteral("imprimante.icc"), true);
    QSettings().setValue(QStringLiteral("printdirect/icc"), chemin);
    Section s;
    EXPECT_TRUE(libelles(s.profil).contains(u8("Profil d'impression (imprimante.icc)")));
}

// A stored printer target without a printer profile shows sRGB; apply repairs
// the stale target, while an unchanged file writes nothing.
TEST_F(PreferencesTest, StaleStoredTargetIsRepairedByApply) {
    QSettings().setValue(QStringLiteral("epreuvage/cible"), 4);
    Section s;
    EXPECT_EQ(s.profil->currentData().toInt(), 0);
    EXPECT_EQ(s.d.cibleEpreuvageAffichee(), 0);
    QSignalSpy change(&s.d, &PreferencesDialog::epreuvageChanged);
    s.d.apply();
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cible")).toInt(), 0);
    // The shown target, 0, differs from the stored 4, so this apply counts as a change although
    // the user touched nothing.
    EXPECT_EQ(change.count(), 1);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/fichier"))) << "the file line writes nothing";
    s.d.apply();
    EXPECT_EQ(change.count(), 1) << "nothing more to write";
    s.d.reject();
    // Cancel restores what was stored, not what was valid, so the stale 4 returns.
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cible")).toInt(), 4);
    EXPECT_EQ(change.count(), 2);
}

TEST_F(PreferencesTest, ApplyWithoutChangeWritesNothing) {
    QSettings().setValue(QStringLiteral("epreuvage/cible"), 2);
    Section s;
    EXPECT_EQ(s.profil->currentData().toInt(), 2);
    QSignalSpy change(&s.d, &PreferencesDialog::epreuvageChanged);
    s.d.apply();
    EXPECT_EQ(change.count(), 0);
    QSettings r;
    r.beginGroup(QStringLiteral("epreuvage"));
    // allKeys() also lists keys of nested groups, so this single entry proves that no per-target
    // key and no file path was written either.
    EXPECT_EQ(r.allKeys(), QStringList{"cible"});
}

TEST_F(PreferencesTest, SrgbCannotSimulatePaper) {
    Section s;
    EXPECT_FALSE(s.papier->isEnabled());
    EXPECT_FALSE(s.papier->isChecked());
    EXPECT_EQ(s.papier->toolTip(),
              u8("Ce profil décrit un écran ou un espace de travail. Il ne porte ni papier ni encre à simuler."));
}

TEST_F(PreferencesTest, OutputProfileWithWhiteAndBlackEnablesPaper) {
    Section s;
    // Choosing a file also selects it: the shown target becomes 5 and the entry takes the file's
    // name.
    ASSERT_TRUE(s.d.choisirFichierEpreuvage(profilSortie(QStringLiteral("papier.icc"), true)));
    EXPECT_EQ(s.d.cibleEpreuvageAffichee(), 5);
    EXPECT_EQ(s.profil->currentText(), QStringLiteral("papier.icc"));
    EXPECT_TRUE(s.papier->isEnabled());
    EXPECT_EQ(s.papier->toolTip(), u8("Simule le blanc du papier et le noir de l'encre du profil."));
    s.papier->setChecked(true);
    QSignalSpy change(&s.d, &PreferencesDialog::epreuvageChanged);
    s.d.apply();
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("epreuvage/cible")).toInt(), 5);
    // The paper choice is stored per target, under a key derived here from the chosen file. It is
    // computed before reject(), while that file is still the selected one, and reused afterwards
    // to check that the entry is gone.
    const QString cle = vantorel::epreuvage::cleDeCible(5, s.d.fichierEpreuvageChoisi());
    EXPECT_TRUE(vantorel::epreuvage::lireReglagesCible(cle).papier);
    s.d.reject();
    EXPECT_EQ(change.count(), 2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/cible")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/fichier")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/cibles/") + cle + QStringLiteral("/papier")));
}

// The output class and the paper white aren't enough: without the ink black tag the box stays
// disabled, and its tooltip gives this reason rather than the one for screen profiles.
TEST_F(PreferencesTest, OutputProfileWithoutBlackPoint) {
    Section s;
    ASSERT_TRUE(s.d.choisirFichierEpreuvage(profilSortie(QStringLiteral("sans-noir.icc"), false)));
    EXPECT_FALSE(s.papier->isEnabled());
    EXPECT_EQ(s.papier->toolTip(),
              u8("Ce profil ne porte pas le point noir de son encre. La simulation du papier est impossible."));
}

TEST_F(PreferencesTest, TextFileIsRefusedAndThePreviousTargetKept) {
    const QString chemin = arl_preferences::dossier().path() + QStringLiteral("/faux.icc");
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas un profil\n");
    }
    Section s;
    // Target 2 is only pending, not applied, so the test shows that a refused file leaves even an
    // unsaved choice in place.
    s.choisir(2);
    ASSERT_EQ(s.d.cibleEpreuvageAffichee(), 2);
    QString erreur;
    EXPECT_FALSE(s.d.choisirFichierEpreuvage(chemin, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(s.note->text(), erreur);
    // isHidden() reads the note's own flag. isVisible() would be false here whatever the note
    // does, because the dialog is never shown.
    EXPECT_FALSE(s.note->isHidden());
    EXPECT_EQ(s.d.cibleEpreuvageAffichee(), 2);
    EXPECT_EQ(s.profil->currentData().toInt(), 2);
    EXPECT_TRUE(s.d.fichierEpreuvageChoisi().isEmpty());
}

// Each target keeps its own pending intent: target 1 is set to 1, target 3 still shows 0, and
// coming back to target 1 shows 1 again. Apply stores it under the key display-p3, and cancel
// removes that key, so reading it gives the default 0.
TEST_F(PreferencesTest, PendingIntentKeptAcrossTargetSwitches) {
    Section s;
    s.choisir(1);
    s.intention->setCurrentIndex(1);
    s.choisir(3);
    EXPECT_EQ(s.intention->currentData().toInt(), 0);
    s.choisir(1);
    EXPECT_EQ(s.intention->currentData().toInt(), 1);
    QSignalSpy change(&s.d, &PreferencesDialog::epreuvageChanged);
    s.d.apply();
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(vantorel::epreuvage::lireReglagesCible(QStringLiteral("display-p3")).intention, 1);
    s.d.reject();
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(vantorel::epreuvage::lireReglagesCible(QStringLiteral("display-p3")).intention, 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("epreuvage/cibles/display-p3/intention")));
}

// The second call returns the box made by the first and leaves its state alone: passing false
// doesn't uncheck it. The argument only sets the state when the box is created.
TEST_F(PreferencesTest, ReducedFormTwiceGivesOneBox) {
    Section s;
    QCheckBox* a = s.d.afficherEpreuvageSeulement(true);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isChecked());
    QCheckBox* b = s.d.afficherEpreuvageSeulement(false);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(s.d.findChildren<QCheckBox*>(QStringLiteral("epreuvageActiver")).size(), 1);
    EXPECT_EQ(s.d.objectName(), QStringLiteral("epreuvageDialogue"));
    EXPECT_EQ(s.d.windowTitle(), u8("Épreuvage écran"));
    EXPECT_EQ(s.profil->window(), &s.d);
    EXPECT_EQ(s.d.minimumWidth(), 440);
    EXPECT_EQ(s.d.width(), 480);
}
