// The general page and the sections carved from it, the catalogue-backup
// block over the real backup service, and the metadata, import and printing
// groups.

#include "tests/ui/shell/preferences/application_preferences.h"

#include "automation/control_protocol.h"
#include "catalog/catalog.h"
#include "engine/compute/compute_backend.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"
#include "upkeep/sauvegarde_catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

using arl_preferences::PreferencesTest;
using arl_preferences::enfantNomme;
using arl_preferences::u8;
using vantorel::PreferencesDialog;
using vantorel::SauvegardeCatalogue;

namespace {

// The page of a section row.
QWidget* page(PreferencesDialog& d, int ligne) {
    // findChild returns the first stack found under the dialog, so the dialog's section stack must
    // stay the first one reached. The row number is used directly as the stack index.
    auto* pile = d.findChild<QStackedWidget*>();
    // Pages sit inside a scroll area, and the widget wanted is the one it scrolls. A stack entry
    // of another kind gives null, which the section test checks before it reads the layout.
    auto* defilement = qobject_cast<QScrollArea*>(pile->widget(ligne));
    return defilement != nullptr ? defilement->widget() : nullptr;
}

// What a page's layout holds, in order: group titles, "epreuvage" for the
// soft-proofing section, "rangee" for a nested layout; stretches are left out.
QStringList contenu(QWidget* p) {
    QStringList out;
    // The page must already have a layout, since its items are read without a null test.
    QLayout* l = p->layout();
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        // qobject_cast accepts null, so nested layouts and spacers, whose widget() is null, fall
        // through the first two cases. A plain widget that is neither kind of group adds nothing
        // either: a label placed directly on a page does not show in the result.
        if (auto* g = qobject_cast<QGroupBox*>(item->widget()))
            out << g->title();
        else if (qobject_cast<vantorel::CollapsibleSection*>(item->widget()))
            out << QStringLiteral("epreuvage");
        else if (item->layout() != nullptr)
            out << QStringLiteral("rangee");
    }
    return out;
}

// Builds the expected list in the same type that contenu() returns, so a mismatch prints both
// sequences in full.
QStringList liste(std::initializer_list<const char*> textes) {
    QStringList out;
    for (const char* t : textes) out << u8(t);
    return out;
}

// A temporary folder for catalogues.
class Sauvegardes : public PreferencesTest {
protected:
    // googletest builds a new fixture for each test, so no catalogue file or backup passes from
    // one test to the next through this folder. It is deleted when the fixture is destroyed.
    QTemporaryDir dossier;
    // Only a path: asking for it creates nothing, which the failing-backup test relies on.
    QString chemin() const { return dossier.filePath(QStringLiteral("Photos.vtcat")); }
    // EXPECT is used because a fatal assertion needs a function returning void. A failed open is
    // therefore reported but still handed back as null, and the caller has to assert on the
    // pointer.
    std::unique_ptr<vantorel::Catalog> ouvrir() {
        std::string erreur;
        auto c = vantorel::Catalog::open(chemin().toStdString(), &erreur);
        EXPECT_TRUE(c) << erreur;
        return c;
    }
};

}  // namespace

// The comparison covers order as well as presence, so moving a group within its page fails as
// surely as moving it to another page. Rows 1 and 2 are not in the table, and a change there goes
// unnoticed here.
TEST_F(PreferencesTest, CarvedSectionsKeepTheirGroupsInOrder) {
    PreferencesDialog d;
    const struct {
        int ligne;
        QStringList attendu;
    } cas[] = {
        {0, liste({"rangee", "Démarrage", "Sauvegarde du catalogue", "Mises à jour", "epreuvage"})},
        {3, liste({"Sidecars XMP", "Identité du photographe"})},
        {4, liste({"Apparence"})},
        {5, liste({"Rendu", "Simulations de films"})},
        {6, liste({"Valeurs par défaut de l'import", "Corrections d'objectif"})},
        {7, liste({"Export", "Impression et PDF"})},
    };
    for (const auto& c : cas) {
        QWidget* p = page(d, c.ligne);
        // Has to be fatal: contenu() and the stretch check both dereference the page.
        ASSERT_NE(p, nullptr) << c.ligne;
        EXPECT_EQ(contenu(p), c.attendu) << c.ligne;
        // Each page still ends with its stretch.
        EXPECT_NE(p->layout()->itemAt(p->layout()->count() - 1)->spacerItem(), nullptr) << c.ligne;
    }
    // A moved group keeps its controls and their wiring.
    auto* spin = enfantNomme<QDoubleSpinBox>(d, "exposureImportsSpin");
    // isAncestorOf looks through any depth of nesting, so the spin box may sit in a group or
    // sub-layout of page 5 without upsetting this check.
    EXPECT_TRUE(page(d, 5)->isAncestorOf(spin));
    auto* theme = enfantNomme<QComboBox>(d, "prefs.apparence");
    EXPECT_TRUE(page(d, 4)->isAncestorOf(theme));
    EXPECT_EQ(theme->width(), 200);
}

// Pins down range, precision and step through the values the box gives back. Three steps from 0
// reach 0.15, so one step is 0.05; 2.5 is clamped to 1.0 and -7.0 to -1.0.
TEST_F(PreferencesTest, RenderingControlsAndTheirHelp) {
    PreferencesDialog d;
    auto* spin = enfantNomme<QDoubleSpinBox>(d, "exposureImportsSpin");
    EXPECT_DOUBLE_EQ(spin->minimum(), -1.0);
    EXPECT_DOUBLE_EQ(spin->maximum(), 1.0);
    EXPECT_EQ(spin->decimals(), 2);
    EXPECT_EQ(spin->toolTip(), u8("Règle l'exposition de départ des prochaines photos importées. 0,00 la désactive."));
    spin->setValue(0.0);
    spin->stepBy(3);
    // Compared with a tolerance because 0.05 has no exact binary form, so three steps need not
    // give the same double as the literal 0.15.
    EXPECT_NEAR(spin->value(), 0.15, 1e-9);
    spin->setValue(2.5);
    EXPECT_DOUBLE_EQ(spin->value(), 1.0);
    spin->setValue(-7.0);
    EXPECT_DOUBLE_EQ(spin->value(), -1.0);

    // The same text has to serve mouse users and screen readers. Checking the start on one
    // property and the end on the other is enough once the two are known to be equal.
    auto* films = enfantNomme<QLineEdit>(d, "filmSimEdit");
    // The help text is the first tooltip, a space and the note, as tooltip and description.
    EXPECT_EQ(films->accessibleDescription(), films->toolTip());
    EXPECT_TRUE(films->toolTip().startsWith(u8("Indiquez un dossier d'images HaldCLUT à proposer comme simulations de "
                                               "films. Le pack complet")));
    EXPECT_TRUE(films->accessibleDescription().endsWith(u8("pointez ce réglage vers le dossier extrait.")));
    auto* combo = enfantNomme<QComboBox>(d, "demosaicCombo");
    // The item data is the key to test, as the visible label may be reworded. Adding or removing
    // an algorithm changes the count and must be reflected here.
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->itemData(0).toString(), QStringLiteral("menon"));
}

// The acceleration box names the OpenCL path it drives; Apply switches the
// engine and stores the key, Cancel puts back the opening state.
TEST_F(PreferencesTest, TheAccelerationBoxDrivesTheEnginesOpenClPath) {
    // Read before the dialog is built, so it is the state that reject() has to return to.
    const bool avant = vantorel::engine::computeEnabled();
    PreferencesDialog d;
    QCheckBox* boite = nullptr;
    // The search uses the start of the label, so a wrong ending is reported below as a text
    // difference instead of as a missing box. With several matches the last one would be kept.
    for (auto* c : d.findChildren<QCheckBox*>())
        if (c->text().startsWith(u8("Accélération graphique"))) boite = c;
    ASSERT_NE(boite, nullptr);
    EXPECT_EQ(boite->text(), u8("Accélération graphique (OpenCL)"));
    EXPECT_TRUE(d.gpuEnabled());
    d.setGpuEnabled(false);
    // Applying does two things at once, and both are checked: the running engine changes straight
    // away and the setting is written for later.
    d.apply();
    EXPECT_FALSE(vantorel::engine::computeEnabled());
    EXPECT_EQ(QSettings().value(QStringLiteral("rendu/gpu")), QVariant(false));
    // Cancelling also takes back what an earlier Apply did. The key was absent when the dialog
    // opened, so restoring means removing it; writing true in its place would fail the check on
    // contains().
    d.reject();
    EXPECT_EQ(vantorel::engine::computeEnabled(), avant);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rendu/gpu")));
    vantorel::engine::setComputeEnabled(true);
}

TEST_F(Sauvegardes, WithoutACatalogueTheButtonHidesAndTheStoredStatusShows) {
    {
        // A recorded failure, written by the real service.
        SauvegardeCatalogue service;
        // The result is filled by hand and passed to the service, so its own storage format is
        // used and the test holds no copy of the key names. The service is gone at the end of the
        // block, leaving the stored state as the sole source for the dialog.
        SauvegardeCatalogue::Resultat r;
        r.raison = SauvegardeCatalogue::Fermeture;
        r.reussie = false;
        r.catalogue = chemin();
        r.message = QStringLiteral("disque plein");
        r.date = QDateTime::currentDateTime();
        service.enregistrer(r);
    }
    PreferencesDialog d;
    // A null service with a path still has to show the stored history; the missing service affects
    // the button.
    d.setSauvegardeCatalogue(nullptr, chemin());
    const SauvegardeCatalogue::Etat etat = SauvegardeCatalogue::lireEtat();
    // Makes sure the failure really was stored. Without it, the label comparisons could succeed on
    // two texts that both describe an empty state.
    ASSERT_TRUE(etat.echecDate.isValid());
    EXPECT_EQ(enfantNomme<QLabel>(d, "backupReussiteLabel")->text(), SauvegardeCatalogue::texteDerniereReussite(etat));
    EXPECT_EQ(enfantNomme<QLabel>(d, "backupEchecLabel")->text(), SauvegardeCatalogue::texteDernierEchec(etat));
    EXPECT_TRUE(enfantNomme<QLabel>(d, "backupEchecLabel")->text().contains(QStringLiteral("disque plein")));
    // The dialog is never shown here, so isVisible() would be false for every child and prove
    // nothing. isHidden() reports the widget's own hidden flag.
    EXPECT_TRUE(enfantNomme<QPushButton>(d, "backupMaintenantBtn")->isHidden());
    EXPECT_TRUE(enfantNomme<vantorel::AttenteRonde>(d, "backupAttente")->isHidden());
}

TEST_F(Sauvegardes, RunNowStartsAManualBackupAndTheRowKeepsItsHeight) {
    // The catalogue stays open until the end of the test, so the backup runs against a file that
    // is in use, as it is in the program.
    auto catalogue = ouvrir();
    ASSERT_TRUE(catalogue);
    SauvegardeCatalogue service;
    PreferencesDialog d;
    d.setSauvegardeCatalogue(&service, chemin());
    // The button can be truly visible only if its page is the current one, and isVisible() below
    // depends on that as well as on show().
    d.selectSection(QStringLiteral("general"));
    d.show();
    auto* bouton = enfantNomme<QPushButton>(d, "backupMaintenantBtn");
    auto* attente = enfantNomme<vantorel::AttenteRonde>(d, "backupAttente");
    auto* echec = enfantNomme<QLabel>(d, "backupEchecLabel");
    ASSERT_TRUE(bouton->isVisible());
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), u8("Sauvegarder maintenant"));
    // No failure yet: the secondary text colour.
    EXPECT_EQ(echec->styleSheet(), QStringLiteral("color:%1;").arg(vantorel::theme::detail::gJetons.txtdim.name()));
    // Lets the pending layout work finish first; geometry read straight after show() could still
    // be provisional and the later comparisons would mean nothing.
    QCoreApplication::processEvents();
    const QRect avant = bouton->geometry();
    const int hauteurGroupe = bouton->parentWidget()->height();

    // The spy is in place before the click so that the first state change is recorded whatever its
    // timing.
    QSignalSpy etats(&service, &SauvegardeCatalogue::etatChange);
    bouton->click();
    // Checked without running the event loop: the click itself must mark the service busy and
    // disable the button, which leaves no moment for a second click to start another backup.
    EXPECT_TRUE(service.enCours());
    EXPECT_EQ(bouton->text(), u8("Sauvegarde en cours…"));
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_FALSE(attente->isHidden());
    EXPECT_EQ(attente->size(), QSize(14, 14));
    // Hidden, the ring keeps its room so the row does not move.
    EXPECT_TRUE(attente->sizePolicy().retainSizeWhenHidden());
    // The new label and the ring only affect geometry after the layout has been redone, so events
    // are processed before measuring again.
    QCoreApplication::processEvents();
    // Top and height are compared, not left or width, since the longer text shown during the
    // backup may change the width of the button.
    EXPECT_EQ(bouton->geometry().top(), avant.top());
    EXPECT_EQ(bouton->geometry().height(), avant.height());
    EXPECT_EQ(bouton->parentWidget()->height(), hauteurGroupe);

    // wait() runs the event loop, which the end of the backup needs in order to reach the dialog,
    // and gives up after 30 seconds.
    ASSERT_TRUE(etats.wait(30000));
    // The first index selects the emission, the second its argument; the result travels inside a
    // QVariant and is unpacked by type.
    const auto r = etats.at(0).at(0).value<SauvegardeCatalogue::Resultat>();
    EXPECT_TRUE(r.reussie) << r.message.toStdString();
    EXPECT_EQ(r.raison, SauvegardeCatalogue::Manuelle);
    EXPECT_EQ(bouton->text(), u8("Sauvegarder maintenant"));
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_TRUE(attente->isHidden());
    // The expected text is rebuilt from the stored state, so this shows both that the success was
    // saved and that the label was refreshed from it.
    EXPECT_EQ(enfantNomme<QLabel>(d, "backupReussiteLabel")->text(),
              SauvegardeCatalogue::texteDerniereReussite(SauvegardeCatalogue::lireEtat()));
    QCoreApplication::processEvents();
    EXPECT_EQ(bouton->geometry().top(), avant.top());
    EXPECT_EQ(bouton->geometry().height(), avant.height());
}

TEST_F(Sauvegardes, AFailedBackupColoursTheFailureLineAndFollowsTheTheme) {
    SauvegardeCatalogue service;
    PreferencesDialog d;
    // The catalogue file does not exist: the copy starts and fails.
    d.setSauvegardeCatalogue(&service, chemin());
    QSignalSpy etats(&service, &SauvegardeCatalogue::etatChange);
    enfantNomme<QPushButton>(d, "backupMaintenantBtn")->click();
    ASSERT_TRUE(etats.wait(30000));
    EXPECT_FALSE(etats.at(0).at(0).value<SauvegardeCatalogue::Resultat>().reussie);
    // The line uses the main text colour once there is a failure to report, against the dimmed one
    // in the test above where none is recorded.
    auto* echec = enfantNomme<QLabel>(d, "backupEchecLabel");
    EXPECT_EQ(echec->text(), SauvegardeCatalogue::texteDernierEchec(SauvegardeCatalogue::lireEtat()));
    EXPECT_EQ(echec->styleSheet(), QStringLiteral("color:%1;").arg(vantorel::theme::detail::gJetons.txt.name()));
    // The light studio theme recolours it without a new refresh.
    vantorel::theme::detail::gTheme = 2;
    // The tokens are recomputed from the theme number set just above, so the number must be
    // changed first. The expected colour is then a literal: comparing with the tokens again would
    // also succeed if they had not changed.
    vantorel::theme::rafraichirApparence(false);
    EXPECT_EQ(echec->styleSheet(), QStringLiteral("color:#1c1c1c;"));

    // Unbinding hides the button; the old service's signals no longer reach the dialog.
    d.setSauvegardeCatalogue(nullptr, chemin());
    EXPECT_TRUE(enfantNomme<QPushButton>(d, "backupMaintenantBtn")->isHidden());
    // QObject::disconnect returns false when it finds no matching connection, so false here means
    // the dialog had already dropped its link to the service. The service outlives that binding,
    // and a link left behind would keep updating the labels.
    EXPECT_EQ(QObject::disconnect(&service, &SauvegardeCatalogue::etatChange, &d, nullptr), false);
}

TEST_F(PreferencesTest, TheCopyrightPlaceholderFollowsTheName) {
    PreferencesDialog d;
    auto* nom = enfantNomme<QLineEdit>(d, "prefs.identiteNom");
    auto* copyright = enfantNomme<QLineEdit>(d, "prefs.identiteCopyright");
    const QString annee = QString::number(QDate::currentDate().year());
    const struct {
        const char* saisi;
        const char* affiche;
    } cas[] = {{"  Jean Dupont  ", "Jean Dupont"}, {"", "Votre nom"}, {"   ", "Votre nom"}, {"Ana", "Ana"}};
    for (const auto& c : cas) {
        nom->setText(u8(c.saisi));
        EXPECT_EQ(copyright->placeholderText(), u8("© %1 %2").arg(annee, u8(c.affiche))) << c.saisi;
        // The suggestion must stay a placeholder. Were it written as text, it would look like
        // something the user typed and would stop following the name.
        EXPECT_TRUE(copyright->text().isEmpty());
    }
}

// The match on the stored word is exact, case included: "Copie" and "inconnu" both open as
// reference, and applying without touching anything then replaces them with "reference". Only
// "copie" survives the round trip.
TEST_F(PreferencesTest, ImportModeOpensAsReferenceUnlessCopyIsStored) {
    const struct {
        const char* stocke;
        const char* affiche;
        const char* applique;
    } cas[] = {{"Copie", "Référencer sur place", "reference"},
               {"inconnu", "Référencer sur place", "reference"},
               {"copie", "Copier dans un dossier", "copie"}};
    for (const auto& c : cas) {
        // The setting has to be written before the dialog exists, which is why each case builds
        // its own.
        QSettings().setValue(QStringLiteral("import/modeDefaut"), u8(c.stocke));
        PreferencesDialog d;
        auto* mode = enfantNomme<QComboBox>(d, "importModeDefaut");
        EXPECT_EQ(mode->currentText(), u8(c.affiche)) << c.stocke;
        d.apply();
        EXPECT_EQ(QSettings().value(QStringLiteral("import/modeDefaut")).toString(), u8(c.applique)) << c.stocke;
    }
}

// The fallback must appear both in the field and through the accessor, so that what the user sees
// and what callers receive agree.
TEST_F(PreferencesTest, NothingStoredForPrintsShowsTheHomeFolder) {
    PreferencesDialog d;
    EXPECT_EQ(enfantNomme<QLineEdit>(d, "printDirEdit")->text(), QDir::homePath());
    EXPECT_EQ(d.printDir(), QDir::homePath());
}

// The folder choosers: an answer replaces the field, cancelling leaves it.
TEST_F(PreferencesTest, FolderChoosersReplaceOnAnswerOnly) {
    // Declared outside the loops so that the folder exists for every chooser; selecting a
    // directory that had been deleted could not be accepted.
    QTemporaryDir choisi;
    const struct {
        const char* champ;
        // A pointer to member lets the three choosers share one body; it is called on the fresh
        // dialog of each round.
        void (PreferencesDialog::*choisir)();
        const char* titre;
    } cas[] = {{"filmSimEdit", &PreferencesDialog::chooseFilmSimDir, "Dossier de simulations de films (HaldCLUT)"},
               {"importDestEdit", &PreferencesDialog::chooseImportDestination, "Destination de copie par défaut"},
               {"printDirEdit", &PreferencesDialog::choosePrintDir, "Dossier des PDF d'impression"}};
    for (const auto& c : cas) {
        for (const bool accepter : {false, true}) {
            PreferencesDialog d;
            auto* champ = enfantNomme<QLineEdit>(d, c.champ);
            // Emptied so that the outcome is unambiguous: still empty after a cancel, the chosen
            // folder after an answer.
            champ->clear();
            QString titreVu;
            // The chooser call blocks in its own modal event loop until the file dialog closes, so
            // something must answer from inside that loop. This timer does, looking every 5 ms.
            QTimer guetteur;
            guetteur.setInterval(5);
            QObject::connect(&guetteur, &QTimer::timeout, [&] {
                // Until the file dialog is up, or while another modal widget is active, the cast
                // gives null and the timer simply tries again at the next tick.
                auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (fd == nullptr) return;
                // Stopped before answering, since closing the dialog may process events and a
                // further tick would answer a second time.
                guetteur.stop();
                titreVu = fd->windowTitle();
                if (accepter) {
                    fd->setDirectory(choisi.path());
                    fd->selectFile(choisi.path());
                    // QFileDialog redeclares accept() as protected while QDialog has it public.
                    // The call goes through the base type and, being virtual, still runs the file
                    // dialog's own version.
                    static_cast<QDialog*>(fd)->accept();
                } else {
                    fd->reject();
                }
            });
            // Must come before the chooser call, which does not return until the dialog has been
            // answered.
            guetteur.start();
            (d.*c.choisir)();
            // The title is captured while the dialog is open; it stays empty if none was ever
            // seen, so this also proves that a chooser appeared.
            EXPECT_EQ(titreVu, u8(c.titre));
            // Canonical paths are compared because a temporary folder may be reached through a
            // symbolic link and be spelled differently by the file dialog.
            if (accepter)
                EXPECT_EQ(QDir(champ->text()).canonicalPath(), QDir(choisi.path()).canonicalPath()) << c.champ;
            else
                EXPECT_TRUE(champ->text().isEmpty()) << c.champ;
        }
    }
}

TEST_F(PreferencesTest, PrivacyStatementIsRichText) {
    PreferencesDialog d;
    auto* texte = enfantNomme<QLabel>(d, "confidentialite.texte");
    // The format is set explicitly; left on automatic detection, Qt would guess from the text
    // whether to read the tags.
    EXPECT_EQ(texte->textFormat(), Qt::RichText);
    EXPECT_TRUE(texte->wordWrap());
    EXPECT_TRUE(texte->text().startsWith(u8("<b>Traitements locaux</b><br>")));
    EXPECT_TRUE(texte->text().contains(u8("<b>Connexions réseau</b>")));
}

// The three-way choice over the two stored switches.
TEST_F(PreferencesTest, LocalControlModesMapOntoTheTwoSwitches) {
    // Index 0 is no control, 1 read-only control, 2 full control. While control is disallowed the
    // read-only switch has no influence, so both of its values open at 0.
    const struct {
        bool autorise, lecture;
        int ouverture;
    } ouvertures[] = {{false, true, 0}, {false, false, 0}, {true, true, 1}, {true, false, 2}};
    for (const auto& o : ouvertures) {
        vantorel::controle::poserPilotageAutorise(o.autorise);
        vantorel::controle::poserLectureSeule(o.lecture);
        PreferencesDialog d;
        auto* mode = enfantNomme<QComboBox>(d, "pilotageMode");
        auto* lecture = enfantNomme<QCheckBox>(d, "pilotageLectureSeule");
        EXPECT_EQ(mode->currentIndex(), o.ouverture) << o.autorise << o.lecture;
        EXPECT_EQ(lecture->isEnabled(), o.autorise);
        // The two check boxes exist but stay hidden: they hold the values, and the combo box is
        // what the user sees.
        EXPECT_TRUE(enfantNomme<QCheckBox>(d, "pilotageLocal")->isHidden());
        EXPECT_TRUE(lecture->isHidden());
    }
    // Every choice from every state lands on the table's two values.
    const struct {
        // The position in this table is the combo index, so table[vers] is the pair expected after
        // choosing that entry. Going back to 0 also sets read-only again: from {true, false} it
        // ends at {false, true}.
        bool autorise, lecture;
    } table[] = {{false, true}, {true, true}, {true, false}};
    for (int depuis = 0; depuis < 3; ++depuis) {
        for (int vers = 0; vers < 3; ++vers) {
            vantorel::controle::poserPilotageAutorise(table[depuis].autorise);
            vantorel::controle::poserLectureSeule(table[depuis].lecture);
            PreferencesDialog d;
            auto* mode = enfantNomme<QComboBox>(d, "pilotageMode");
            auto* autorise = enfantNomme<QCheckBox>(d, "pilotageLocal");
            auto* lecture = enfantNomme<QCheckBox>(d, "pilotageLectureSeule");
            mode->setCurrentIndex(vers);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the signal is sent by hand.
            emit mode->activated(vers);
            EXPECT_EQ(autorise->isChecked(), table[vers].autorise) << depuis << "->" << vers;
            // Going from 0 to 2 is the delicate case. Ticking the permission box forces read-only
            // on, so the choice has to leave read-only off after that side effect.
            EXPECT_EQ(lecture->isChecked(), table[vers].lecture) << depuis << "->" << vers;
            d.apply();
            // The boxes are checked before Apply and the stored switches after it, which tells a
            // wrong mapping apart from a value that was not saved.
            EXPECT_EQ(vantorel::controle::pilotageAutorise(), table[vers].autorise) << depuis << "->" << vers;
            EXPECT_EQ(vantorel::controle::lectureSeule(), table[vers].lecture) << depuis << "->" << vers;
        }
    }
}

TEST_F(PreferencesTest, AllowingForcesReadOnlyAndTheCurrentItemReapplies) {
    PreferencesDialog d;
    auto* mode = enfantNomme<QComboBox>(d, "pilotageMode");
    auto* autorise = enfantNomme<QCheckBox>(d, "pilotageLocal");
    auto* lecture = enfantNomme<QCheckBox>(d, "pilotageLectureSeule");
    // Read-only is cleared first so that finding it ticked two lines later can only come from the
    // permission box being ticked.
    lecture->setChecked(false);
    autorise->setChecked(true);
    EXPECT_TRUE(lecture->isChecked());
    EXPECT_TRUE(lecture->isEnabled());
    autorise->setChecked(false);
    EXPECT_FALSE(lecture->isEnabled());
    // The current item chosen again puts its two values back.
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    // Moves a box away from what mode 2 stands for. Qt emits activated() even when the chosen item
    // was already current, unlike currentIndexChanged(), so a handler on it can repair the pair.
    lecture->setChecked(true);
    emit mode->activated(2);
    EXPECT_TRUE(autorise->isChecked());
    EXPECT_FALSE(lecture->isChecked());
}
