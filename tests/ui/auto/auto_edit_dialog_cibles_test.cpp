// The "Options avancées" of the "Mode auto" page: targets and style values
// written to the profile, the strength and its time, the base-only choice,
// the preset list over a real preset store (legacy and missing names), the
// preset menu, the sections' remembered states and the demonstration page.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/style_learning.h"
#include "engine/model/develop_json.h"
#include "presets/preset_store.h"
#include "tests/ui/auto/auto_edit_dialog_acces.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vantorel {
namespace auto_edit_dialog_cibles_test {

using essais_mode_auto::application;
using essais_mode_auto::json;
using essais_mode_auto::texteProfil;

// The expected texts put this before each colon. A plain space there would look the same in a
// failure message but never compare equal.
const QString nbsp = QStringLiteral("\u00a0");

// Reads the group back through profileJson(), so the checks see what would be stored and not what
// a widget displays. A missing group gives an empty object, whose values read as empty, zero or
// false.
QJsonObject base(const AutoEditDialog& d) {
    return json(d.profileJson()).value(QStringLiteral("reglagesBase")).toObject();
}

// Targets are chosen to give round percentages in the boxes: the median is a base-2 logarithm,
// 2^-1.6 = 0.32988, shown as 33.0; 0.9 shows as 90.0 and 0.04 as 4.0. The base settings keep their
// defaults, so manual targets start off.
autoedit::StyleProfile appris() {
    autoedit::StyleProfile p;
    p.palier = 1;
    // This count comes back inside the help text expected by FilmLabelAndBaseButtonHelp; the two
    // must change together.
    p.photos = 37;
    p.photosDistinctes = 37;
    p.apprisLe = "2026-10-02T20:40:00";
    p.cibleP50Log = -1.6;
    p.cibleV95 = 0.9;
    p.cibleV5 = 0.04;
    return p;
}


// The search covers all descendants and gives null when no object name matches. Callers
// dereference the result at once, so the name must be exactly the one the page sets.
QDoubleSpinBox* boite(QWidget& d, const char* nom) { return d.findChild<QDoubleSpinBox*>(QLatin1String(nom)); }

// The boxes of "Cibles statistiques" in form order.
QList<QDoubleSpinBox*> boites(QWidget& d) {
    // The search is recursive, so a box added anywhere in the section shifts the positions that
    // StyleValuesWrittenToTheProfile counts on.
    return d.findChild<QWidget*>(QStringLiteral("autoEditCiblesSection"))->findChildren<QDoubleSpinBox*>();
}

QString etat(QWidget& d, const char* nom) { return d.findChild<QLabel*>(QLatin1String(nom))->text(); }

// A preset store in a fresh folder.
struct Magasin {
    // The folder is deleted with this object. Tests declare the store before the dialog, so it is
    // destroyed after the dialog that was pointed at it.
    QTemporaryDir dossier;
    engine::DevelopParams doux, flash;
    // One preset has a group and the other has none, which gives the list both label forms:
    // "Couleur / Portrait doux" and plain "Flash éditorial". The parameters are kept so that tests
    // can compare them with what reaches the profile. EXPECT is used because ASSERT returns from
    // the function, which a constructor does not allow.
    Magasin() {
        const presets::PresetStore store(dossier.path().toStdString());
        presets::LightroomPreset p;
        p.name = "Portrait doux";
        p.group = "Couleur";
        p.params.exposure = 0.3;
        p.params.clarity = -10;
        doux = p.params;
        EXPECT_TRUE(store.save(p, nullptr));
        presets::LightroomPreset f;
        f.name = "Flash éditorial";
        f.params.contrast = 20;
        flash = f.params;
        EXPECT_TRUE(store.save(f, nullptr));
    }
};



// Ticking the box copies the learned targets into the manual ones, so the user starts from them.
// The median is copied at full precision, 0.32988, although its box shows 33.0.
TEST(AutoEditDialogCibles, ManualTargetsSeededFromTheLearnedOnes) {
    // Qt cannot build a widget before a QApplication exists, so each test that opens a page makes
    // this call first.
    application();
    AutoEditDialog d(nullptr, texteProfil(appris()), 1, nullptr);
    QDoubleSpinBox* mediane = boite(d, "autoEditTargetMedian");
    auto* manuelles = d.findChild<QCheckBox*>(QStringLiteral("autoEditManualTargetsCheck"));
    ASSERT_FALSE(manuelles->isChecked());
    manuelles->setChecked(true);
    EXPECT_TRUE(d.profilModifie());
    QJsonObject b = base(d);
    EXPECT_TRUE(b.value(QStringLiteral("ciblesManuelles")).toBool());
    EXPECT_NEAR(b.value(QStringLiteral("cibleV50")).toDouble(), std::pow(2.0, -1.6), 1e-9);
    EXPECT_DOUBLE_EQ(b.value(QStringLiteral("cibleV95")).toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(b.value(QStringLiteral("cibleV5")).toDouble(), 0.04);
    EXPECT_DOUBLE_EQ(mediane->value(), 33.0);
    EXPECT_DOUBLE_EQ(boite(d, "autoEditTargetHighlights")->value(), 90.0);
    EXPECT_DOUBLE_EQ(boite(d, "autoEditTargetShadows")->value(), 4.0);

    // The median cannot go below 2 %: the stored target is 0.02.
    mediane->setValue(0.2);
    EXPECT_DOUBLE_EQ(mediane->value(), 2.0);
    EXPECT_DOUBLE_EQ(base(d).value(QStringLiteral("cibleV50")).toDouble(), 0.02);

    // Unchecked: the learned targets come back on display, the manual ones stay stored.
    manuelles->setChecked(false);
    // The box goes from the typed 2.0 back to the learned 33.0, so the display follows whichever
    // set of targets is active.
    EXPECT_NEAR(mediane->value(), 33.0, 0.05);
    EXPECT_FALSE(base(d).value(QStringLiteral("ciblesManuelles")).toBool());
}

// Editing one target is enough to switch to manual, and the other targets are then taken as
// displayed. The median is therefore stored as 0.33, from 33.0 %, and not as the learned 0.32988;
// the 1e-9 tolerance tells the two apart.
TEST(AutoEditDialogCibles, TouchingATargetMakesItManual) {
    application();
    AutoEditDialog d(nullptr, texteProfil(appris()), 1, nullptr);
    boite(d, "autoEditTargetHighlights")->setValue(80);
    EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("autoEditManualTargetsCheck"))->isChecked());
    const QJsonObject b = base(d);
    EXPECT_TRUE(b.value(QStringLiteral("ciblesManuelles")).toBool());
    EXPECT_DOUBLE_EQ(b.value(QStringLiteral("cibleV95")).toDouble(), 0.8);
    EXPECT_NEAR(b.value(QStringLiteral("cibleV50")).toDouble(), 0.33, 1e-9);
    EXPECT_TRUE(d.profilModifie());
}

TEST(AutoEditDialogCibles, StyleValuesWrittenToTheProfile) {
    application();
    AutoEditDialog d(nullptr, texteProfil(appris()), 1, nullptr);
    const QList<QDoubleSpinBox*> b = boites(d);
    // Three targets come first, then eight style values, hence the offset of 3 below. Stopping
    // here on another count keeps the indexing within the list.
    ASSERT_EQ(b.size(), 11);
    // Temperature, dominant, tint, contrast, clarity, texture, vibrance, grain.
    const double valeurs[] = {7, 40, -3, 12, -5, 6, 15, 20};
    // The values all differ, so two boxes wired to each other's field would be caught. Percentages
    // are stored as fractions: the dominant typed as 40 becomes a weight of 0.4.
    for (int i = 0; i < 8; ++i) b[3 + i]->setValue(valeurs[i]);
    const QJsonObject o = json(d.profileJson());
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("wbTempBiais")).toDouble(), 7);
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("wbTempPoids")).toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("wbTeinteBiais")).toDouble(), -3);
    const QJsonArray m = o.value(QStringLiteral("medianes")).toArray();
    // The highest index read below is 11. The order of this array is not that of the form:
    // contrast is at 1, vibrance at 8, clarity at 10 and texture at 11.
    ASSERT_EQ(m.size(), 12);
    EXPECT_DOUBLE_EQ(m[1].toDouble(), 12);
    EXPECT_DOUBLE_EQ(m[10].toDouble(), -5);
    EXPECT_DOUBLE_EQ(m[11].toDouble(), 6);
    EXPECT_DOUBLE_EQ(m[8].toDouble(), 15);
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("grainQuantite")).toDouble(), 20);
    EXPECT_TRUE(d.profilModifie());
    // Out of range: the box's range holds.
    b[7]->setValue(99);
    // Box 7 is clarity (3 + 4), stored at index 10 of the medians. The spin box clamps 99 to its
    // maximum of 30 before the page sees it.
    EXPECT_DOUBLE_EQ(json(d.profileJson()).value(QStringLiteral("medianes")).toArray()[10].toDouble(), 30);
}

TEST(AutoEditDialogCibles, IntensityChangeIsOneFrameAndLeavesTheTexts) {
    application();
    AutoEditDialog d(nullptr, texteProfil(appris()), 12, nullptr);
    d.show();
    auto* ligne = d.findChild<SliderRow*>(QStringLiteral("autoEditIntensite"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_DOUBLE_EQ(ligne->value(), 100);
    // The value is set in the row's inner box, so the change travels through the row to the page
    // as a typed one would.
    auto* boiteValeur = ligne->findChild<QDoubleSpinBox*>();
    ASSERT_NE(boiteValeur, nullptr);
    // Both step texts are joined into one snapshot, compared again after the changes: moving the
    // intensity must rewrite neither.
    const QString etapes = etat(d, "autoEditNourrirEtat") + etat(d, "autoEditAppliquerEtat");
    QElapsedTimer chrono;
    qint64 pire = 0;
    // Each value differs from the one before, starting from 100, because a spin box emits nothing
    // when its value is unchanged and the timing would then measure no work.
    for (int v : {80, 55, 20, 0, 64}) {
        chrono.start();
        boiteValeur->setValue(v);
        // Only the synchronous work of setValue() is timed. The JSON check comes after the
        // reading, so its parsing does not count.
        pire = std::max(pire, chrono.nsecsElapsed());
        EXPECT_DOUBLE_EQ(json(d.profileJson()).value(QStringLiteral("fidelite")).toDouble(), v);
    }
    std::printf("[ mesure ] Intensité change, worst of 5: %.3f ms\n", double(pire) / 1e6);
    // The limit is 8 ms in nanoseconds, about half a frame at 60 Hz, and applies to the slowest of
    // the five changes.
    EXPECT_LE(pire, 8'000'000);
    EXPECT_TRUE(d.profilModifie());
    EXPECT_EQ(etat(d, "autoEditNourrirEtat") + etat(d, "autoEditAppliquerEtat"), etapes);
}

// This choice is written to the profile's JSON yet does not count as an edit. A modified flag
// worked out by comparing JSON texts would therefore break this test.
TEST(AutoEditDialogCibles, BaseOnlyCheckReachesTheProfileWithoutMarkingIt) {
    application();
    AutoEditDialog d(nullptr, texteProfil(appris()), 1, nullptr);
    auto* caseBase = d.findChild<QCheckBox*>(QStringLiteral("autoEditBaseOnlyCheck"));
    ASSERT_TRUE(caseBase->isEnabled());
    EXPECT_FALSE(d.baseOnly());
    caseBase->setChecked(true);
    EXPECT_TRUE(d.baseOnly());
    EXPECT_TRUE(json(d.profileJson()).value(QStringLiteral("baseSeule")).toBool());
    EXPECT_FALSE(d.profilModifie());
}

TEST(AutoEditDialogCibles, FilmLabelAndBaseButtonHelp) {
    application();
    autoedit::StyleProfile p = appris();
    p.simulationFilm = "Couleur/Kodak/Kodak Portra 160.png";
    // The fraction tells truncation from rounding: the label must say 80, where rounding would
    // give 81.
    p.simulationForce = 80.7;
    AutoEditDialog d(nullptr, texteProfil(p), 1, nullptr);
    const QList<QLabel*> libelles =
        d.findChild<QWidget*>(QStringLiteral("autoEditCiblesSection"))->findChildren<QLabel*>();
    // The film label is found by its text among all the labels of the section, so its position
    // there does not matter.
    EXPECT_TRUE(std::any_of(libelles.begin(), libelles.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("Couleur/Kodak/Kodak Portra 160.png (force 80)");
    }));
    auto* bouton = d.findChild<QPushButton*>(QStringLiteral("autoEditBaseButton"));
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton->text(), QStringLiteral("Aperçu avant / après"));
    EXPECT_TRUE(bouton->isEnabled());
    // This is the wording for a learned profile without a preset; once a preset is chosen the help
    // starts differently, as PresetListMenuAndChoice checks.
    EXPECT_EQ(bouton->toolTip(),
              QStringLiteral("Pose une base") + nbsp +
                  QStringLiteral(": balance des blancs, exposition et tons. À vous de finir, d'après votre style, "
                                 "appris sur 37 photos. Pour revenir en arrière") +
                  nbsp +
                  QStringLiteral(": le rapport de fin propose de revenir sur tout le lot, et chaque photo garde "
                                 "son état d'avant dans son historique de Développement."));
}

TEST(AutoEditDialogCibles, PresetListMenuAndChoice) {
    application();
    Magasin magasin;
    AutoEditDialog d(nullptr, texteProfil(appris()), 1, nullptr);
    d.setPresetStoreDir(magasin.dossier.path());
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("autoEditPresetCombo"));
    // "Aucun preset" plus the two presets of the store. The first entry carries 0 as its data,
    // while an entry for a preset gone from the store carries -1.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Aucun preset"));
    EXPECT_EQ(combo->itemData(0).toInt(), 0);
    QStringList textes{combo->itemText(1), combo->itemText(2)};
    // Sorted before comparing, so the test does not depend on the order in which the store lists
    // its presets.
    textes.sort();
    EXPECT_EQ(textes, (QStringList{QStringLiteral("Couleur / Portrait doux"), QStringLiteral("Flash éditorial")}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(etat(d, "autoEditPresetEtat"), QStringLiteral("Aucun preset"));
    EXPECT_EQ(combo->toolTip(),
              QStringLiteral("Applique la correction seule") + nbsp +
                  QStringLiteral(": balance des blancs, exposition et tons."));

    QMenu* menu = AutoEditDialogAcces::menuPresets(d);
    ASSERT_EQ(menu->objectName(), QStringLiteral("autoEditPresetMenu"));
    ASSERT_EQ(menu->actions().size(), 3);
    const int doux = combo->findText(QStringLiteral("Couleur / Portrait doux"));
    // Menu actions and combo entries share the same positions, so an index found in the combo
    // picks the action. Triggering it must move the combo, the profile, the step text and the
    // check marks together.
    menu->actions()[doux]->trigger();
    EXPECT_EQ(combo->currentIndex(), doux);
    EXPECT_TRUE(d.profilModifie());
    QJsonObject b = base(d);
    EXPECT_EQ(b.value(QStringLiteral("prereglageNom")).toString(), QStringLiteral("Portrait doux"));
    // The profile holds a full copy of the parameters besides the name, and the name is stored
    // without its group. That copy is what lets a preset removed from the store still be applied.
    EXPECT_EQ(b.value(QStringLiteral("prereglageParams")).toString().toStdString(), engine::toJson(magasin.doux));
    EXPECT_EQ(etat(d, "autoEditPresetEtat"), QStringLiteral("Preset") + nbsp + QStringLiteral(": Portrait doux"));
    EXPECT_TRUE(menu->actions()[doux]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_EQ(combo->toolTip(), QStringLiteral("Ce preset est posé d'abord, puis la correction mesurée par-dessus."));
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("autoEditBaseButton"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Pose votre preset «\u00a0Portrait doux\u00a0», puis corrige")));

    // Going back to the first entry must clear both the name and the parameters; parameters left
    // behind would still count as a preset, as the unnamed case of the next test shows.
    menu->actions()[0]->trigger();
    b = base(d);
    EXPECT_TRUE(b.value(QStringLiteral("prereglageNom")).toString().isEmpty());
    EXPECT_TRUE(b.value(QStringLiteral("prereglageParams")).toString().isEmpty());
    EXPECT_EQ(etat(d, "autoEditPresetEtat"), QStringLiteral("Aucun preset"));
}

TEST(AutoEditDialogCibles, LegacyAndMissingPresetNames) {
    application();
    Magasin magasin;
    const struct {
        const char* nom;
        const char* courant;  // current combo text
        const char* etape;    // step 2 text after "Preset" and the no-break space
        bool retire;
    } cas[] = {
        {"Flash Editorial", "Flash éditorial", ": Flash éditorial", false},
        {"Flash éditorial", "Flash éditorial", ": Flash éditorial", false},
        {"Vieux", "Vieux (retiré du magasin, toujours appliqué)", ": Vieux (retiré du magasin, toujours appliqué)", true},
        {"", "preset sans nom (retiré du magasin, toujours appliqué)",
         ": preset sans nom (retiré du magasin, toujours appliqué)", true},
    };
    // Every case carries the same parameters, so only the name decides the outcome. A name that
    // finds its preset shows the store's spelling and leaves 3 entries; one that does not adds a
    // fourth. An empty name with parameters is still a preset, not "Aucun preset".
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        autoedit::StyleProfile p = appris();
        p.reglagesBase.prereglageNom = c.nom;
        p.reglagesBase.prereglageParams = engine::toJson(magasin.flash);
        AutoEditDialog d(nullptr, texteProfil(p), 1, nullptr);
        d.setPresetStoreDir(magasin.dossier.path());
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("autoEditPresetCombo"));
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.courant));
        EXPECT_EQ(etat(d, "autoEditPresetEtat"), QStringLiteral("Preset") + nbsp + QString::fromUtf8(c.etape));
        EXPECT_EQ(combo->count(), c.retire ? 4 : 3);
        QMenu* menu = AutoEditDialogAcces::menuPresets(d);
        ASSERT_EQ(menu->actions().size(), combo->count());
        if (!c.retire) continue;
        EXPECT_EQ(combo->itemData(3).toInt(), -1);
        EXPECT_EQ(combo->currentIndex(), 3);
        QAction* retire = menu->actions().last();
        // Disabled yet checked: the entry shows what is in force but cannot be picked.
        EXPECT_FALSE(retire->isEnabled());
        EXPECT_TRUE(retire->isChecked());
    }
}

TEST(AutoEditDialogCibles, MissingPresetEntryDoesNothing) {
    application();
    autoedit::StyleProfile p = appris();
    p.reglagesBase.prereglageNom = "Vieux";
    p.reglagesBase.prereglageParams = "{\"exposure\":0.4}";
    AutoEditDialog e(nullptr, texteProfil(p), 1, nullptr);
    e.setPresetStoreDir(QString());
    auto* comboE = e.findChild<QComboBox*>(QStringLiteral("autoEditPresetCombo"));
    ASSERT_EQ(comboE->count(), 2);
    EXPECT_EQ(comboE->currentIndex(), 1);
    // The entry reaching the handler as the user's choice: nothing changes.
    AutoEditDialogAcces::menuPresets(e)->actions().last()->trigger();
    // A disabled action ignores trigger(), and selecting index 1 again would emit nothing since it
    // is already current. Emitting the signal by hand is what brings the missing entry to the
    // handler.
    emit comboE->currentIndexChanged(1);
    EXPECT_FALSE(e.profilModifie());
    // The parameters must come back character for character: with the preset gone from the store,
    // this text is the only copy.
    EXPECT_EQ(base(e).value(QStringLiteral("prereglageParams")).toString(), QStringLiteral("{\"exposure\":0.4}"));
}

TEST(AutoEditDialogCibles, SectionsOpenStates) {
    application();
    QSettings().remove(QStringLiteral("sections/autoedit-cibles"));
    QSettings().remove(QStringLiteral("sections/autoedit-apprentissage"));
    // Stored as open on purpose: the page must ignore this value and start with the advanced
    // options closed, while the two removed keys fall back to closed.
    QSettings().setValue(QStringLiteral("sections/autoedit-avancees"), true);
    {
        AutoEditDialog d(nullptr, QString(), 1, nullptr);
        auto* avancees = d.findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"));
        auto* cibles = d.findChild<CollapsibleSection*>(QStringLiteral("autoEditCiblesSection"));
        auto* apprentissage = d.findChild<CollapsibleSection*>(QStringLiteral("autoEditApprentissageSection"));
        ASSERT_TRUE(avancees && cibles && apprentissage);
        EXPECT_FALSE(avancees->isExpanded());
        EXPECT_FALSE(cibles->isExpanded());
        EXPECT_FALSE(apprentissage->isExpanded());
        avancees->setExpanded(true);
        cibles->setExpanded(true);
    }
    // The first page is destroyed by now, so what this one restores was kept outside it. The
    // targets section reopens as left; the advanced options were opened too but start closed
    // again.
    AutoEditDialog d(nullptr, QString(), 1, nullptr);
    EXPECT_FALSE(d.findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"))->isExpanded());
    EXPECT_TRUE(d.findChild<CollapsibleSection*>(QStringLiteral("autoEditCiblesSection"))->isExpanded());
    EXPECT_FALSE(d.findChild<CollapsibleSection*>(QStringLiteral("autoEditApprentissageSection"))->isExpanded());
}

// An exact name wins over an equivalent one, so "Bright Natural" must give 1 and not the earlier
// entry 0. "Flash Editorial" has no exact match and still finds 2. Case counts, so "flash
// éditorial" gives -1, as does an empty name.
TEST(AutoEditDialogCibles, IndexPresetExactThenCanonical) {
    std::vector<presets::LightroomPreset> liste(3);
    liste[0].name = "Naturel lumineux";
    liste[1].name = "Bright Natural";
    liste[2].name = "Flash éditorial";
    const struct {
        const char* nom;
        int index;
    } cas[] = {{"Bright Natural", 1}, {"Naturel lumineux", 0}, {"Flash Editorial", 2}, {"flash éditorial", -1},
               {"", -1}};
    for (const auto& c : cas) EXPECT_EQ(AutoEditDialogAcces::indexPreset(liste, c.nom), c.index) << c.nom;
}

TEST(AutoEditDialogCibles, DemonstrationPage) {
    application();
    // demo() returns a plain pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<AutoEditDialog> d(AutoEditDialog::demo());
    ASSERT_TRUE(d);
    EXPECT_EQ(etat(*d, "autoEditPresetEtat"), QStringLiteral("Preset") + nbsp + QStringLiteral(": Portrait doux"));
    EXPECT_EQ(etat(*d, "autoEditNourrirEtat"), QStringLiteral("Profil appris le 02/10/2026 à partir de 37 références"));
    EXPECT_EQ(etat(*d, "autoEditAppliquerEtat"),
              QStringLiteral("24 photos sélectionnées dans la grille, dont 3 déjà retouchées (protégées)"));
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("autoEditPresetCombo"))->currentText(),
              QStringLiteral("Portrait doux"));
}

}  // namespace auto_edit_dialog_cibles_test
}  // namespace vantorel
