// The "Mode auto" page offscreen: the factory profile and its texts, the
// card's width, the counts of edited photos over a real catalogue, the
// selection texts, the learned profile's texts, the stop of a worker thread
// (at once, or detached and freed when it ends) and the construction time.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/auto_edit_worker.h"
#include "auto/style_learning.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "presets/preset_store.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/auto/auto_edit_dialog_acces.h"
#include "ui/presets/preset_panel.h"
#include "ui/tasks/fil_ouvrier.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace auto_edit_dialog_test {

using essais_mode_auto::application;
using essais_mode_auto::json;
using essais_mode_auto::texteProfil;

// Drives real AutoEditDialog objects and reads them back through widgets found by object name,
// public getters and the profile's JSON. The inputs are a profile text, a photo count, or a
// catalogue written to a temporary folder. The worker tests reach the dialog's own thread pointers
// through AutoEditDialogAcces, and one of them holds the thread at a gate that the test opens.
// Tests call application() before they create a widget. The last test uses the folder where the
// preset panel keeps its presets, and empties it before and after.
const QString nbsp = QStringLiteral("\u00a0");

// A missing label gives "<absent>", so the comparison fails with a readable value instead of a
// null dereference, and differs from a label that is present but empty.
QString texte(QWidget& d, const char* nom) {
    auto* l = d.findChild<QLabel*>(QLatin1String(nom));
    return l != nullptr ? l->text() : QStringLiteral("<absent>");
}


// Settings text that makes a photo count as edited in the catalogue below. It also serves as the
// parameters of a stored preset.
std::string editee() {
    engine::DevelopParams p;
    p.exposure = 0.5;
    p.contrast = 10;
    return engine::toJson(p);
}

// A catalogue on disk with `retouchees` edited photos, then `neutres`
// photos without edits (alternately "{}" and a text that does not parse).
struct Catalogue {
    // Declared first and so destroyed last: the catalogue is closed before its folder goes away.
    testsupport::TempDir dossier;
    std::shared_ptr<Catalog> catalogue;
    // Ids in order of insertion, so the first `retouchees` of them are the edited photos. Tests
    // pick edited or unedited photos by index.
    std::vector<int64_t> ids;

    // Opens the catalogue once to create the file and closes it again before the raw connection
    // writes the rows. The last step reopens it for the dialog, once the raw connection is closed.
    Catalogue(int retouchees, int neutres) {
        const std::string chemin = dossier.file("c.arlcat");
        std::string erreur;
        { std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur); }
        {
            testsupport::RawDb db(chemin);
            // One transaction around the inserts avoids a commit for every row.
            db.exec("BEGIN");
            for (int i = 0; i < retouchees + neutres; ++i) {
                // Only the path is stored; no picture is written at that place.
                const std::string fichier = dossier.file("p" + std::to_string(i) + ".jpg");
                // The parity is that of the overall index, not of the unedited photos alone: with
                // 3 edited photos, index 3 gets the unreadable text and index 4 gets "{}".
                const std::string reglages = i < retouchees ? editee() : (i % 2 == 0 ? "{}" : "{pas du json");
                ids.push_back(db.insertPhoto(fichier, reglages));
            }
            db.exec("COMMIT");
        }
        catalogue = std::shared_ptr<Catalog>(Catalog::open(chemin, &erreur));
    }
};

// A learned profile in which the counts agree: 25 edited and 12 rendered references make the 37
// photos. Tests change single fields of it to reach the other texts.
autoedit::StyleProfile profilAppris() {
    autoedit::StyleProfile p;
    p.palier = 1;
    p.photos = 37;
    p.photosDistinctes = 37;
    p.refsRetouchees = 25;
    p.refsRendues = 12;
    p.apprisLe = "2026-10-02T20:40:00";
    p.cibleP50Log = -1.6;
    return p;
}




TEST(AutoEditDialog, FactoryProfileForEmptyOrUnreadableText) {
    application();
    // An empty text, a text that does not parse and a valid profile with nothing learned must all
    // lead to the same page.
    for (const QString& source : {QString(), QStringLiteral("{pas un profil"), QStringLiteral("{\"palier\":0}")}) {
        SCOPED_TRACE(source.toStdString());
        // A count is given but no catalogue, which is why the number of photos to learn from is
        // unknown and the scan button is disabled.
        AutoEditDialog d(nullptr, source, 12, nullptr);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Mode auto"));
        // The page offers level 1 even when the stored profile says 0.
        EXPECT_EQ(d.palier(), 1);
        EXPECT_EQ(texte(d, "autoEditNourrirEtat"),
                  QStringLiteral("Aucun profil appris") + nbsp + QStringLiteral(": la base d'usine sera utilisée"));
        EXPECT_EQ(texte(d, "autoEditStatusLabel"), QStringLiteral("Aucun style appris pour l'instant") + nbsp +
                                                       QStringLiteral(": la base d'usine s'applique."));
        EXPECT_EQ(texte(d, "autoEditProfileState"),
                  QStringLiteral("Profil appris") + nbsp + QStringLiteral(": aucun pour l'instant."));
        EXPECT_EQ(texte(d, "autoEditScanLabel"), QStringLiteral("Photos disponibles pour apprendre") + nbsp +
                                                     QStringLiteral(": inconnu, aucun catalogue ouvert."));
        EXPECT_TRUE(d.baseOnly());
        const QJsonObject o = json(d.profileJson());
        EXPECT_TRUE(o.value(QStringLiteral("baseSeule")).toBool());
        EXPECT_TRUE(o.value(QStringLiteral("usine")).toBool());
        // With nothing learned there is only the base to apply, so the box is ticked and locked,
        // and the profile's JSON says the same.
        auto* base = d.findChild<QCheckBox*>(QStringLiteral("autoEditBaseOnlyCheck"));
        ASSERT_NE(base, nullptr);
        EXPECT_FALSE(base->isEnabled());
        EXPECT_TRUE(base->isChecked());
        // The targets also act on the factory base, so they stay editable without a learned
        // profile.
        EXPECT_TRUE(d.findChild<QDoubleSpinBox*>(QStringLiteral("autoEditTargetMedian"))->isEnabled());
        // The finishing boxes follow the three targets and the three colour rows.
        const QList<QDoubleSpinBox*> boites = d.findChild<QWidget*>(QStringLiteral("autoEditCiblesSection"))
                                                  ->findChildren<QDoubleSpinBox*>();
        // The check below goes by position: indices 0 to 5 are editable and 6 to 10 are not. A box
        // added or moved in this section changes what the indices mean.
        ASSERT_EQ(boites.size(), 11);
        for (int i = 0; i < boites.size(); ++i) EXPECT_EQ(boites[i]->isEnabled(), i < 6) << i;
        // Filling the widgets during construction must not count as a change made by the user.
        EXPECT_FALSE(d.profilModifie());
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("autoEditScanButton"))->isEnabled());
    }
}

TEST(AutoEditDialog, FactoryProfileKeepsTheStoredBaseGroup) {
    application();
    autoedit::StyleProfile p;  // nothing learned
    // The base group is the user's own and is kept although no style has been learned. Manual
    // targets alone are enough to change the two texts checked below.
    p.reglagesBase.ciblesManuelles = true;
    p.reglagesBase.cibleV50 = 0.25;
    p.reglagesBase.prereglageNom = "Absent";
    p.reglagesBase.prereglageParams = editee();
    AutoEditDialog d(nullptr, texteProfil(p), 0, nullptr);
    EXPECT_EQ(texte(d, "autoEditNourrirEtat"), QStringLiteral("Aucun profil appris") + nbsp +
                                                   QStringLiteral(": la base d'usine sera utilisée, sur vos cibles"));
    const QJsonObject base = json(d.profileJson()).value(QStringLiteral("reglagesBase")).toObject();
    EXPECT_TRUE(base.value(QStringLiteral("ciblesManuelles")).toBool());
    EXPECT_DOUBLE_EQ(base.value(QStringLiteral("cibleV50")).toDouble(), 0.25);
    EXPECT_EQ(base.value(QStringLiteral("prereglageNom")).toString(), QStringLiteral("Absent"));
    // The profile stores the target as a fraction and the box shows a percentage: 0.25 becomes
    // 25.0.
    EXPECT_DOUBLE_EQ(d.findChild<QDoubleSpinBox*>(QStringLiteral("autoEditTargetMedian"))->value(), 25.0);
    EXPECT_EQ(texte(d, "autoEditStatusLabel"),
              QStringLiteral("Aucun style appris pour l'instant, mais la correction suit VOS réglages ci-dessous."));
}

TEST(AutoEditDialog, LayoutAndObjectNames) {
    application();
    AutoEditDialog d(nullptr, QString(), 12, nullptr);
    EXPECT_EQ(d.minimumWidth(), 520);
    // This is the size right after construction, before the dialog is shown.
    EXPECT_EQ(d.size(), QSize(560, 640));
    EXPECT_EQ(texte(d, "autoTitle"), QStringLiteral("Retouche auto"));
    auto* defilement = d.findChild<QScrollArea*>(QStringLiteral("autoEditScroll"));
    ASSERT_NE(defilement, nullptr);
    EXPECT_TRUE(defilement->widgetResizable());
    auto* fermer = d.findChild<QDialogButtonBox*>(QStringLiteral("autoClose"));
    ASSERT_NE(fermer, nullptr);
    EXPECT_EQ(fermer->button(QDialogButtonBox::Close)->text(), QStringLiteral("Fermer"));
    auto* selection = d.findChild<QPushButton*>(QStringLiteral("autoEditAppliquerButton"));
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->isDefault());
    EXPECT_TRUE(selection->property("primaire").toBool());
    EXPECT_EQ(d.findChildren<QFrame*>(QStringLiteral("autoStep")).size(), 2);
    EXPECT_EQ(d.findChildren<QFrame*>(QStringLiteral("autoSelection")).size(), 1);
    EXPECT_EQ(d.findChildren<QLabel*>(QStringLiteral("autoStepNumber")).size(), 2);
    // The rules select widgets by object name, so renaming a widget without its rule would
    // silently drop its style. Checking names and rules in one test keeps the two together.
    const QString feuille = d.findChild<QFrame*>(QStringLiteral("autoCard"))->styleSheet();
    for (const char* regle : {"QFrame#autoCard {", "QFrame#autoStep {", "QFrame#autoSelection {",
                              "QLabel#autoStepNumber {", "QPushButton#autoEditAppliquerButton {",
                              "QLabel#autoEditAppliquerEtat { padding: 0; }"})
        EXPECT_TRUE(feuille.contains(QLatin1String(regle))) << regle;
    EXPECT_TRUE(feuille.contains(QStringLiteral("border-radius: 8px;")));
    // "Options avancées" opens collapsed every time.
    EXPECT_FALSE(QSettings().value(QStringLiteral("sections/autoedit-avancees")).toBool());
    // Rejected by "Fermer".
    fermer->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
}

TEST(AutoEditDialog, CardWidthFollowsTheDialog) {
    application();
    AutoEditDialog d(nullptr, QString(), 12, nullptr);
    // The dialog is shown so that the resizes reach the layout.
    d.show();
    auto* carte = d.findChild<QFrame*>(QStringLiteral("autoCard"));
    // The card takes the dialog's width less 80 pixels, up to 700: 520 gives 440 and 560 gives
    // 480. 780 is the first width that reaches the limit, and 1000 stays there.
    const struct {
        int dialogue, carte;
    } cas[] = {{520, 440}, {560, 480}, {780, 700}, {1000, 700}};
    for (const auto& c : cas) {
        d.resize(c.dialogue, 640);
        QTRY_COMPARE(d.width(), c.dialogue);
        EXPECT_EQ(carte->width(), c.carte) << c.dialogue;
    }
}

TEST(AutoEditDialog, CountsEditedPhotosOfTheCatalogue) {
    application();
    // Counting stops at 100, so 150 edited photos give 100 with the capped flag and the text "100
    // ou plus". Learning needs 12. The row with 11 edited and 6 unedited photos would pass that
    // limit, at 17, if either kind of unedited text were counted.
    const struct {
        int retouchees, neutres, compte;
        bool plafonne, bouton;
        const char* libelle;
    } cas[] = {
        {150, 4, 100, true, true, "Photos disponibles pour apprendre\u00a0: 100 ou plus."},
        {11, 6, 11, false, false, "Photos disponibles pour apprendre\u00a0: 11."},
        {12, 0, 12, false, true, "Photos disponibles pour apprendre\u00a0: 12."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.retouchees);
        Catalogue cat(c.retouchees, c.neutres);
        ASSERT_TRUE(cat.catalogue);
        EXPECT_EQ(AutoEditDialog::countEditedPhotos(cat.catalogue.get()), std::make_pair(c.compte, c.plafonne));
        AutoEditDialog d(cat.catalogue, QString(), 0, nullptr);
        auto* libelle = d.findChild<QLabel*>(QStringLiteral("autoEditScanLabel"));
        EXPECT_EQ(libelle->text(), QString::fromUtf8(c.libelle));
        auto* bouton = d.findChild<QPushButton*>(QStringLiteral("autoEditScanButton"));
        EXPECT_EQ(bouton->isEnabled(), c.bouton);
        const QString aide = QStringLiteral("Il en faut au moins 12 pour cet apprentissage, et 100 pour un profil complet.");
        // The tooltips follow the button: below 12 photos they explain what is missing, and the
        // label's adds how to get more.
        if (c.bouton) {
            EXPECT_EQ(libelle->toolTip(), aide);
            EXPECT_EQ(bouton->toolTip(),
                      QStringLiteral("Analyse toutes les photos retouchées du catalogue et reconstruit votre profil."));
        } else {
            EXPECT_EQ(libelle->toolTip(),
                      aide + QStringLiteral(" Retouchez à la main, ou nourrissez le mode auto de vos références."));
            EXPECT_EQ(bouton->toolTip(), QStringLiteral("Il faut au moins 12 photos retouchées pour apprendre votre goût."));
        }
    }
    // Without a catalogue the count is 0 and not capped; the call must accept null.
    EXPECT_EQ(AutoEditDialog::countEditedPhotos(nullptr), std::make_pair(0, false));
}

TEST(AutoEditDialog, SelectionTexts) {
    application();
    // Ids 0 to 2 are edited photos and ids 3 to 9 are not; the numbers in the texts below follow
    // from that.
    Catalogue cat(3, 7);
    // With a catalogue the count of 10 does not stand for a selection: the page says that there is
    // none until setLotIds gives it ids.
    AutoEditDialog d(cat.catalogue, QString(), 10, nullptr);
    d.show();
    auto* changer = d.findChild<QPushButton*>(QStringLiteral("autoEditChangerPhotos"));
    auto* selectionner = d.findChild<QPushButton*>(QStringLiteral("autoEditAppliquerButton"));
    EXPECT_EQ(texte(d, "autoEditAppliquerEtat"), QStringLiteral("Aucune sélection") + nbsp +
                                                     QStringLiteral(": choisissez les photos"));
    EXPECT_TRUE(selectionner->isEnabled());
    EXPECT_FALSE(changer->isVisible());

    d.setLotIds(cat.ids);
    EXPECT_EQ(texte(d, "autoEditAppliquerEtat"),
              QStringLiteral("10 photos sélectionnées dans la grille, dont 3 déjà retouchées (protégées)"));
    EXPECT_TRUE(changer->isVisible());
    EXPECT_TRUE(d.lotDepuisSelection());
    // Ticking the box rewrites the text at once, from protected to replaced, without setting the
    // selection again.
    d.findChild<QCheckBox*>(QStringLiteral("autoEditRemplacerRetouchees"))->setChecked(true);
    EXPECT_TRUE(d.includeEdited());
    EXPECT_EQ(texte(d, "autoEditAppliquerEtat"),
              QStringLiteral("10 photos sélectionnées dans la grille, dont 3 déjà retouchées (remplacées)"));

    // One edited and one unedited photo, so the text counts 1 and uses the singular. The box is
    // still ticked, which is why it says replaced.
    const std::vector<int64_t> choisies{cat.ids[0], cat.ids[5]};
    d.choisirPhotosAAppliquer(choisies);
    EXPECT_EQ(texte(d, "autoEditAppliquerEtat"),
              QStringLiteral("2 photos choisies, dont 1 déjà retouchée (remplacée)"));
    EXPECT_FALSE(d.lotDepuisSelection());
    // The window's command again with another selection leaves the pick alone.
    PageModeAuto::remplacerLotSiDifferent(&d, {cat.ids[1]});
    // Both the pick and the ids of the batch must be unchanged, since the batch is taken from the
    // ids.
    EXPECT_EQ(d.photosAAppliquer, choisies);
    EXPECT_EQ(d.lotIds(), choisies);

    // Calling setLotIds directly does replace the pick. Photo 4 is not edited, so the clause about
    // edited photos disappears, and the noun is singular.
    d.setLotIds({cat.ids[4]});
    EXPECT_EQ(texte(d, "autoEditAppliquerEtat"), QStringLiteral("1 photo sélectionnée dans la grille"));
    d.appliquer();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST(AutoEditDialog, WithoutCatalogueTheCountStandsForTheSelection) {
    application();
    // Without a catalogue there are no photos to choose from, so the button for changing them
    // stays hidden and the count alone decides whether the batch can start.
    const struct {
        int compte;
        const char* etat;
        bool accepte;
    } cas[] = {{12, "12 photos sélectionnées dans la grille", true},
               {0, "Aucune sélection\u00a0: choisissez les photos", false}};
    for (const auto& c : cas) {
        AutoEditDialog d(nullptr, QString(), c.compte, nullptr);
        d.show();
        EXPECT_EQ(texte(d, "autoEditAppliquerEtat"), QString::fromUtf8(c.etat));
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("autoEditChangerPhotos"))->isVisible());
        EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("autoEditAppliquerButton"))->isEnabled(), c.accepte);
        // Called directly, past the button: with a count of 0 the method itself must refuse, not
        // just the disabled button.
        d.appliquer();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepte);
    }
}

TEST(AutoEditDialog, LearnedProfileTexts) {
    application();
    // `etape` adds up the references, 3 + 1 giving 4, and falls back on the 37 photos when both
    // counts are 0. The influence is shown below 12 distinct photos, so 5 shows "5 / 12" and 12
    // shows nothing. `statut` prints the first ten characters of the date as they are, so "pas une
    // date" becomes "pas une da", while the other two texts drop a date that they cannot read.
    const struct {
        int retouchees, rendues, distinctes;
        const char* apprisLe;
        const char* etape;
        const char* statut;
        const char* etat;
    } cas[] = {
        {25, 12, 37, "2026-10-02T20:40:00", "Profil appris le 02/10/2026 à partir de 37 références",
         "Profil Express, appris de 37 références le 2026-10-02.",
         "Profil appris\u00a0: Express, sur 37 photos, le 02/10/2026."},
        {0, 0, 12, "2026-10-02T20:40:00", "Profil appris le 02/10/2026 à partir de 37 références",
         "Profil Express, appris de 37 références le 2026-10-02.",
         "Profil appris\u00a0: Express, sur 37 photos, le 02/10/2026."},
        {3, 1, 5, "", "Profil appris à partir de 4 références (influence 5 / 12)",
         "Profil Express, appris de 37 références.", "Profil appris\u00a0: Express, sur 37 photos."},
        {1, 0, 5, "pas une date", "Profil appris à partir de 1 référence (influence 5 / 12)",
         "Profil Express, appris de 37 références le pas une da.", "Profil appris\u00a0: Express, sur 37 photos."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.etape);
        autoedit::StyleProfile p = profilAppris();
        p.refsRetouchees = c.retouchees;
        p.refsRendues = c.rendues;
        p.photosDistinctes = c.distinctes;
        p.apprisLe = c.apprisLe;
        AutoEditDialog d(nullptr, texteProfil(p), 24, nullptr);
        EXPECT_EQ(texte(d, "autoEditNourrirEtat"), QString::fromUtf8(c.etape));
        EXPECT_EQ(texte(d, "autoEditStatusLabel"), QString::fromUtf8(c.statut));
        EXPECT_EQ(texte(d, "autoEditProfileState"), QString::fromUtf8(c.etat));
        // With a learned profile the restriction to the base becomes a free choice, and it starts
        // unticked.
        EXPECT_FALSE(d.baseOnly());
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("autoEditBaseOnlyCheck"))->isEnabled());
    }
    // Level 2 changes the name in the status from Express to complete; the rest of the sentence
    // stays the same.
    autoedit::StyleProfile complet = profilAppris();
    complet.palier = 2;
    AutoEditDialog d(nullptr, texteProfil(complet), 24, nullptr);
    EXPECT_EQ(texte(d, "autoEditStatusLabel"), QStringLiteral("Profil complet, appris de 37 références le 2026-10-02."));
}

TEST(AutoEditDialog, FlagLabelItems) {
    application();
    AutoEditDialog d(nullptr, QString(), 1, nullptr);
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("autoEditLibelleControle"));
    ASSERT_NE(combo, nullptr);
    // The values are fixed English keys, returned in the order of the items. The first is empty
    // and means that no label is set.
    const QStringList attendus{QString(), "red", "yellow", "green", "blue", "purple"};
    ASSERT_EQ(combo->count(), attendus.size());
    EXPECT_EQ(combo->currentIndex(), 0);
    for (int i = 0; i < attendus.size(); ++i) {
        combo->setCurrentIndex(i);
        EXPECT_EQ(d.flagLabel(), attendus[i]);
    }
    // The flag label belongs to the batch, so changing it must not mark the profile as modified.
    EXPECT_FALSE(d.profilModifie());
}

// ---- Worker threads


// A thread whose first event blocks until released.
struct FilBloque {
    std::mutex verrou;
    std::condition_variable reveil;
    // `entre` is set by the worker's thread and read by the test; `libere` goes the other way.
    // Both are guarded by `verrou`.
    bool libere = false, entre = false;

    // Announces itself before it waits, so the test can tell a thread that is really blocked from
    // one that has not started yet. The wait gives the mutex up, which lets estEntre() and
    // liberer() take it.
    void bloquer() {
        std::unique_lock<std::mutex> l(verrou);
        entre = true;
        reveil.notify_all();
        reveil.wait(l, [this] { return libere; });
    }
    // The release is permanent: a thread that arrives after it finds the flag set and passes
    // straight through.
    void liberer() {
        std::lock_guard<std::mutex> l(verrou);
        libere = true;
        reveil.notify_all();
    }
    // Returns at once, so the test can poll it while its own event loop keeps running.
    bool estEntre() {
        std::lock_guard<std::mutex> l(verrou);
        return entre;
    }
};


TEST(AutoEditDialog, StopsAnIdleWorkerAtOnce) {
    application();
    auto d = std::make_unique<AutoEditDialog>(nullptr, QString(), 1, nullptr);
    // These are references to the dialog's own pointers, so the assignments below install the
    // worker in the dialog, and the pointers cleared by the stop can be seen here.
    taches::FilOuvrier*& fil = AutoEditDialogAcces::filApercu(*d);
    AutoEditWorker*& travailleur = AutoEditDialogAcces::travailleurApercu(*d);
    travailleur = new AutoEditWorker(nullptr);
    fil = new taches::FilOuvrier(travailleur);
    // The empty start function gives the thread nothing to do, so it can end as soon as it is
    // asked.
    fil->demarrer({});
    // Taken before the stop, which clears the raw pointers. A QPointer becomes null when its
    // object is deleted, so it proves the deletion and not just the reset.
    QPointer<AutoEditWorker> garde(travailleur);
    QPointer<QThread> gardeFil(travailleur->thread());
    AutoEditDialogAcces::arreterFil(*d, fil, travailleur);
    EXPECT_EQ(fil, nullptr);
    EXPECT_EQ(travailleur, nullptr);
    // No events are processed between the stop and this check: both objects must already be gone
    // when arreterFil returns.
    EXPECT_TRUE(garde.isNull());
    EXPECT_TRUE(gardeFil.isNull());
}

TEST(AutoEditDialog, DetachesABusyWorkerAndFreesItWhenItsThreadEnds) {
    application();
    // The count covers the whole process, so the end of the test compares with this value and not
    // with 0.
    const int avant = AutoEditWorker::instancesVivantes();
    // Declared outside the inner block because the thread still waits on it after the dialog and
    // the catalogue are gone.
    FilBloque blocage;
    QPointer<AutoEditWorker> garde;
    QPointer<QThread> gardeFil;
    {
        // The catalogue lives only in the inner block, so it is released while the worker's thread
        // is still running.
        Catalogue cat(1, 0);
        auto d = std::make_unique<AutoEditDialog>(cat.catalogue, QString(), 1, nullptr);
        taches::FilOuvrier*& fil = AutoEditDialogAcces::filApprentissage(*d);
        AutoEditWorker*& travailleur = AutoEditDialogAcces::travailleurApprentissage(*d);
        travailleur = new AutoEditWorker(cat.catalogue);
        fil = new taches::FilOuvrier(travailleur);
        fil->demarrer([&blocage] { blocage.bloquer(); });
        garde = travailleur;
        gardeFil = travailleur->thread();
        // The thread must be inside the gate before the dialog is destroyed. Otherwise the dialog
        // could find it idle and end it at once, and the detached case would not be tested.
        QTRY_VERIFY(blocage.estEntre());
        d.reset();  // waits 250 ms, then leaves the thread running on its own
        ASSERT_FALSE(garde.isNull());
        ASSERT_FALSE(gardeFil.isNull());
        // The worker has been asked to cancel although it cannot act on it yet.
        EXPECT_TRUE(garde->annule.load());
        // A parent would delete the thread when it is itself destroyed, and destroying a QThread
        // that is still running is fatal in Qt.
        EXPECT_EQ(gardeFil->parent(), nullptr);
        // The worker let go of the catalogue: the catalogue closes with its owner.
        QMutexLocker l(&garde->mutexCatalogue);
        // Read under the worker's mutex, because its thread is still alive.
        EXPECT_EQ(garde->catalogue, nullptr);
    }
    // The thread can end only from here on. The polls below keep events running until the worker
    // and its thread have deleted themselves.
    blocage.liberer();
    QTRY_VERIFY(garde.isNull());
    QTRY_VERIFY(gardeFil.isNull());
    EXPECT_EQ(AutoEditWorker::instancesVivantes(), avant);
}

// ---- Construction time


struct Peinture : QObject {
    // -1 means that nothing has been painted yet, since 0 ms is a possible measure.
    qint64 premiere = -1;
    QElapsedTimer* chrono = nullptr;
    // Keeps the time of the first paint only, and returns false so that the event still reaches
    // the dialog.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && premiere < 0) premiere = chrono->elapsed();
        return false;
    }
};


TEST(AutoEditDialog, ConstructionWithALearnedProfileAndHundredPresets) {
    application();
    const QString magasin = PresetPanel::storeDir();
    // Presets left by another test would change both the exact count of 100 and the time measured.
    QDir(magasin).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(magasin));
    const presets::PresetStore store(magasin.toStdString());
    for (int i = 0; i < 100; ++i) {
        presets::LightroomPreset p;
        p.name = "Preset " + std::to_string(i);
        p.group = i % 2 ? "Couleur" : "";
        p.params.exposure = 0.01 * i;
        ASSERT_TRUE(store.save(p, nullptr));
    }
    autoedit::StyleProfile profil = profilAppris();
    // The name matches a preset saved above, so the page has to find it among the hundred. The
    // parameters come from editee() and not from that preset.
    profil.reglagesBase.prereglageNom = "Preset 42";
    profil.reglagesBase.prereglageParams = editee();
    const QString texteP = texteProfil(profil);

    QElapsedTimer chrono;
    Peinture peinture;
    // The filter reads the timer at the first paint, so the pointer is set before the dialog
    // exists.
    peinture.chrono = &chrono;
    // Started before the construction, so the measure covers reading the profile, listing the
    // presets, building the page and its first paint.
    chrono.start();
    auto d = std::make_unique<AutoEditDialog>(nullptr, texteP, 24, nullptr);
    d->installEventFilter(&peinture);
    d->show();
    // Runs the event loop until the dialog paints itself. The limit checked afterwards, 480 ms, is
    // four times the budget of 120 ms.
    QTRY_VERIFY(peinture.premiere >= 0);
    std::printf("[ mesure ] construction to first paint, learned profile and 100 presets: %lld ms\n",
                static_cast<long long>(peinture.premiere));
    EXPECT_EQ(AutoEditDialogAcces::listePresets(*d).size(), 100u);
    EXPECT_EQ(texte(*d, "autoEditPresetEtat"), QStringLiteral("Preset") + nbsp + QStringLiteral(": Preset 42"));
    // The page's budget is 120 ms on two cores; the shared test machine gets slack.
    EXPECT_LE(peinture.premiere, 480);
    // The dialog goes before the folder that its presets came from.
    d.reset();
    QDir(magasin).removeRecursively();
}

}  // namespace auto_edit_dialog_test
}  // namespace vantorel
