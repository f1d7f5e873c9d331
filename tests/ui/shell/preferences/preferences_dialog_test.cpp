/*
 * Drives PreferencesDialog through its setters and named child widgets, then checks the keys left
 * in QSettings, the signals sent and the global theme and control state. A typical case seeds the
 * settings, builds the dialog, applies, then rejects, and reject must bring back what was stored
 * when the dialog was built, even after an apply. Order matters: seeds go in before construction,
 * because the dialog reads them there, and spies are attached after it, so they count only what
 * the test itself provokes.
 */
#include "tests/ui/shell/preferences/application_preferences.h"

#include "automation/control_protocol.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/preferences/cles_preferences.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <map>
#include <memory>
#include <string>

using arl_preferences::PreferencesTest;
using arl_preferences::u8;
using vantorel::PreferencesDialog;

namespace {


// Syncs first so that values still held in memory reach the file before it is read. A file that
// can't be opened gives an empty array, so a missing file and an empty one compare equal.
QByteArray contenuReglages() {
    QSettings().sync();
    QFile f(arl_preferences::fichierReglages());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One spy per signal of the dialog, by signature.
struct Espions {
    // Keyed by normalized signature, such as "langueChangee(QString)". The spies sit behind
    // unique_ptr because a QSignalSpy is a QObject and can't be copied or moved.
    std::map<std::string, std::unique_ptr<QSignalSpy>> espions;
    explicit Espions(PreferencesDialog* d) {
        const QMetaObject* mo = d->metaObject();
        // Starting at methodOffset() leaves out the signals inherited from the Qt base classes.
        // Without that, the finished(int) and rejected() sent by a plain reject() would be counted
        // in total().
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal) continue;
            espions[m.methodSignature().toStdString()] = std::make_unique<QSignalSpy>(d, m);
        }
    }
    // Sum over every signal the dialog declares. Checked next to the count of one signal, it
    // proves that no other signal went out.
    int total() const {
        int n = 0;
        for (const auto& [nom, e] : espions) n += int(e->count());
        return n;
    }
    // at() throws on an unknown signature, so a misspelt or renamed signal breaks the test instead
    // of reading as zero emissions.
    QSignalSpy& operator[](const char* signature) { return *espions.at(signature); }
    void vider() {
        for (auto& [nom, e] : espions) e->clear();
    }
};

// Uses EXPECT because ASSERT macros only work in functions returning void. A missing child
// therefore still returns null, and callers check the pointer with ASSERT_NE before they use it.
template <class T>
T* enfant(PreferencesDialog& d, const char* nom) {
    T* w = d.findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(w, nullptr) << nom;
    return w;
}

}  // namespace

// Pins both totals: adding or removing a signal, or a key of the table, means updating the numbers
// here.
TEST_F(PreferencesTest, TheSeventeenSignalsAndTheKeyTable) {
    PreferencesDialog d;
    EXPECT_EQ(Espions(&d).espions.size(), 17u);
    EXPECT_EQ(vantorel::preferences::clesMemorisees().size(), 32);
    EXPECT_TRUE(vantorel::preferences::clesMemorisees().contains(QStringLiteral("export/parallelisme")));
    EXPECT_TRUE(vantorel::preferences::clesMemorisees().contains(QStringLiteral("autoModes/culling/courant")));
    EXPECT_FALSE(vantorel::preferences::clesMemorisees().contains(QStringLiteral("catalog/last")));
    EXPECT_EQ(d.windowTitle(), u8("Préférences"));
}

// The value may be a section name or a number. Names are trimmed and matched without regard to
// case, and several can lead to one section: " XMP " and "identite" both open metadonnees. Numbers
// count as positions, so "5" opens rendu and "11" opens modeles-ia, while "12", "-1" and unknown
// names fall back to general.
TEST_F(PreferencesTest, OpeningSectionFromTheSwitch) {
    const struct {
        const char* valeur;
        const char* section;
    } cas[] = {{" XMP ", "metadonnees"}, {"identite", "metadonnees"}, {"12", "general"},   {"-1", "general"},
               {"5", "rendu"},           {"inconnue", "general"},    {"raccourcis", "raccourcis"}, {"11", "modeles-ia"}};
    for (const auto& c : cas) {
        vantorel::OptionsPreferences o;
        o.section = QString::fromLatin1(c.valeur);
        // Must come before the dialog is built, since the opening section is checked straight
        // after construction.
        vantorel::poserOptionsPreferences(o);
        PreferencesDialog d;
        EXPECT_EQ(d.currentSection(), QString::fromLatin1(c.section)) << c.valeur;
    }
}

// Separates what is shown from what is stored: the defaults read below, such as the 512 and 2048
// budgets, appear in the dialog, yet an apply without any edit writes just the eight keys listed
// and no budget.
TEST_F(PreferencesTest, FirstOpeningOnEmptySettingsStoresOnlyTheAlwaysKeys) {
    const QByteArray avant = contenuReglages();
    PreferencesDialog d;
    EXPECT_EQ(contenuReglages(), avant) << "opening writes nothing";
    EXPECT_EQ(d.previewMemoryBudgetMo(), 512);
    EXPECT_EQ(d.previewDiskBudgetMo(), 2048);
    EXPECT_TRUE(d.gpuEnabled());
    EXPECT_EQ(d.demosaicForNewPhotos(), QStringLiteral("menon"));
    EXPECT_EQ(d.sauvegardeSessionHeures(), 2);
    Espions espions(&d);
    d.apply();
    QSettings r;
    QStringList cles = r.allKeys();
    // Both lists are sorted so that the comparison doesn't depend on the order in which allKeys()
    // returns them.
    cles.sort();
    QStringList attendues = {"catalogue/sauvegarde",         "controle/lectureSeule", "derushage/avanceApresNotation",
                             "export/parallelisme",          "import/correctionsObjectifAuto",
                             "import/modeDefaut",            "interface/langue",      "rendu/expositionImports"};
    attendues.sort();
    EXPECT_EQ(cles, attendues);
    // The language signal goes out although no language was picked here. ASSERT guards the at(0)
    // that follows, and the total of 1 shows that it is the only signal of this apply.
    ASSERT_EQ(espions["langueChangee(QString)"].count(), 1);
    EXPECT_EQ(espions["langueChangee(QString)"].at(0).at(0).toString(), QStringLiteral("en"));
    EXPECT_EQ(espions.total(), 1);
    EXPECT_EQ(r.value(QStringLiteral("controle/lectureSeule")).toBool(), true);
}

TEST_F(PreferencesTest, MemoryBudgetApplyThenCancel) {
    PreferencesDialog d;
    Espions espions(&d);
    d.setPreviewMemoryBudgetMo(1024);
    d.apply();
    ASSERT_EQ(espions["previewMemoryBudgetChanged(int)"].count(), 1);
    EXPECT_EQ(espions["previewMemoryBudgetChanged(int)"].at(0).at(0).toInt(), 1024);
    EXPECT_EQ(QSettings().value(QStringLiteral("apercus/budgetMemoireMo")).toInt(), 1024);
    d.reject();
    // Reject undoes an apply that already took place. The key was absent at opening, so listeners
    // are told the default, 512, and the key is removed rather than stored as 512.
    ASSERT_EQ(espions["previewMemoryBudgetChanged(int)"].count(), 2);
    EXPECT_EQ(espions["previewMemoryBudgetChanged(int)"].at(1).at(0).toInt(), 512);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("apercus/budgetMemoireMo")));
    EXPECT_EQ(espions["apparenceChanged()"].count(), 1) << "cancel puts the opening theme back";
}

// The field shows the stored number brought into 1 to 4: 9 shows 4, 0 shows 1 and 3 stays 3. Apply
// stores the shown number, but cancel brings back the raw one, so a stored 9 becomes 4 and then 9
// again.
TEST_F(PreferencesTest, SimultaneousExportsClampedAndRestoredByCancel) {
    const struct {
        int stocke, affiche;
    } cas[] = {{9, 4}, {0, 1}, {3, 3}};
    for (const auto& c : cas) {
        QSettings().setValue(QStringLiteral("export/parallelisme"), c.stocke);
        PreferencesDialog d;
        auto* spin = enfant<QSpinBox>(d, "parallelismeSpin");
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), c.affiche) << c.stocke;
        d.apply();
        EXPECT_EQ(QSettings().value(QStringLiteral("export/parallelisme")).toInt(), c.affiche);
        d.reject();
        EXPECT_EQ(QSettings().value(QStringLiteral("export/parallelisme")).toInt(), c.stocke) << "cancel restores";
    }
}

// 3 hours isn't an interval the dialog accepts, so both the list and the getter fall back to 2
// hours.
TEST_F(PreferencesTest, SessionBackupOutOfRangeReadsTwoHours) {
    QSettings().setValue(QStringLiteral("catalogue/sauvegardeSessionHeures"), 3);
    PreferencesDialog d;
    auto* combo = enfant<QComboBox>(d, "backupSessionCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), u8("Toutes les 2 heures (recommandé)"));
    EXPECT_EQ(d.sauvegardeSessionHeures(), 2);
}

// The sensitivity is one field of a JSON object shared with other culling settings, so the dialog
// has to change that field and keep the rest.
TEST_F(PreferencesTest, BlurSensitivityRewritesTheCullingSettings) {
    const QString cle = vantorel::cleModeAuto(QStringLiteral("culling"), QStringLiteral("courant"));
    QSettings().setValue(cle, QByteArray(R"({"seuilSombre":7,"sensibiliteFlou":40})"));
    PreferencesDialog d;
    auto* spin = enfant<QDoubleSpinBox>(d, "prefs.sensibiliteCulling");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 40);
    Espions espions(&d);
    d.apply();
    EXPECT_EQ(espions["blurBadgePrefsChanged()"].count(), 0) << "nothing changed";
    // Compares bytes, not parsed values. QJsonObject sorts its keys, which would put
    // sensibiliteFlou first, so even a harmless parse and rewrite would fail here.
    EXPECT_EQ(QSettings().value(cle).toByteArray(), QByteArray(R"({"seuilSombre":7,"sensibiliteFlou":40})"));
    spin->setValue(70);
    d.apply();
    EXPECT_EQ(espions["blurBadgePrefsChanged()"].count(), 1);
    const QByteArray octets = QSettings().value(cle).toByteArray();
    EXPECT_FALSE(octets.contains(' ')) << "compact";
    EXPECT_FALSE(octets.contains('\n'));
    const QJsonObject o = QJsonDocument::fromJson(octets).object();
    // The rewrite completes the object: the seed held two fields and the result holds ten.
    // seuilSombre keeps its stored 7 and only the sensitivity moves, from 40 to 70.
    EXPECT_EQ(o.size(), 10);
    EXPECT_EQ(o.value(QStringLiteral("seuilSombre")).toInt(), 7);
    EXPECT_EQ(o.value(QStringLiteral("sensibiliteFlou")).toInt(), 70);
    EXPECT_FALSE(QSettings().value(QStringLiteral("bibliotheque/badgeFlou")).toBool());
    d.apply();
    EXPECT_EQ(espions["blurBadgePrefsChanged()"].count(), 1) << "not again without a change";
    d.reject();
    // One signal for the apply that changed the value and one for the cancel. The original
    // two-field text comes back byte for byte, without the fields added by the rewrite.
    EXPECT_EQ(espions["blurBadgePrefsChanged()"].count(), 2);
    EXPECT_EQ(QSettings().value(cle).toByteArray(), QByteArray(R"({"seuilSombre":7,"sensibiliteFlou":40})"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("bibliotheque/badgeFlou")));
}

TEST_F(PreferencesTest, LanguageChosenThenCancelled) {
    QSettings().setValue(QStringLiteral("interface/langue"), QStringLiteral("en"));
    // The application property carries the language now running. Setting it to the stored "en"
    // makes both agree, which is why the first apply below stays silent.
    qApp->setProperty("arlLangueInterface", QStringLiteral("en"));
    PreferencesDialog d;
    auto* combo = enfant<QComboBox>(d, "prefs.langue");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("en"));
    Espions espions(&d);
    d.apply();
    EXPECT_EQ(espions["langueChangee(QString)"].count(), 0) << "the running language";
    combo->setCurrentIndex(combo->findText(u8("Français")));
    d.apply();
    ASSERT_EQ(espions["langueChangee(QString)"].count(), 1);
    EXPECT_EQ(espions["langueChangee(QString)"].at(0).at(0).toString(), QStringLiteral("fr"));
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/langue")).toString(), QStringLiteral("fr"));
    // Unlike the budget or the theme, the language is put back in the settings without a signal,
    // so the count stays at the 1 sent by the apply.
    d.reject();
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/langue")).toString(), QStringLiteral("en"));
    EXPECT_EQ(espions["langueChangee(QString)"].count(), 1) << "no signal on cancel";
}

// The theme doesn't wait for apply: picking an entry stores the mode and changes the global theme
// state at once. Reject must therefore undo it even though apply() is never called here.
TEST_F(PreferencesTest, ThemeChoiceIsLiveAndCancelPutsItBack) {
    // The studio dark theme, black variant, as start-up leaves it.
    QSettings().setValue(QStringLiteral("apparence/mode"), QStringLiteral("nuit"));
    vantorel::theme::detail::gTheme = 1;
    PreferencesDialog d;
    auto* combo = enfant<QComboBox>(d, "prefs.apparence");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("nuit"));
    Espions espions(&d);
    // Choosing the mode already shown must have no effect at all: no signal, and no jourParDefaut
    // key created on the side.
    d.choisirMode(QStringLiteral("nuit"));
    EXPECT_EQ(espions.total(), 0) << "the current item does nothing";
    EXPECT_FALSE(QSettings().contains(QStringLiteral("apparence/jourParDefaut")));
    combo->setCurrentIndex(combo->findData(QStringLiteral("gris")));
    EXPECT_EQ(QSettings().value(QStringLiteral("apparence/mode")).toString(), QStringLiteral("gris"));
    EXPECT_EQ(vantorel::theme::detail::gNuit, 1);
    EXPECT_EQ(espions["apparenceChanged()"].count(), 1);
    // The mode, gTheme and gNuit all return to their opening values: gNuit went from 0 to 1 with
    // "gris" and is 0 again. The second apparenceChanged() tells listeners to go back too.
    d.reject();
    EXPECT_EQ(QSettings().value(QStringLiteral("apparence/mode")).toString(), QStringLiteral("nuit"));
    EXPECT_EQ(vantorel::theme::detail::gTheme, 1);
    EXPECT_EQ(vantorel::theme::detail::gNuit, 0);
    EXPECT_EQ(espions["apparenceChanged()"].count(), 2);
}

// With theme 0 and no stored mode, the list still has to show an entry and shows "Noir". This is
// display only: filling the list must not be taken for a user choice, which would store a mode and
// switch the theme.
TEST_F(PreferencesTest, ClassicThemeShowsBlackAndSwitchesNothing) {
    PreferencesDialog d;
    auto* combo = enfant<QComboBox>(d, "prefs.apparence");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Noir"));
    EXPECT_EQ(vantorel::theme::detail::gTheme, 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("apparence/mode")));
}

// Switching read-write to read-only alone tells the control server.
TEST_F(PreferencesTest, ReadOnlySwitchAloneIsSignalled) {
    // Control has to be allowed first. When it isn't, apply turns read-only back on by itself, as
    // ControlNotAllowedStoresReadOnly checks, and the unchanged apply below would no longer be
    // neutral.
    vantorel::controle::poserPilotageAutorise(true);
    vantorel::controle::poserLectureSeule(false);
    PreferencesDialog d;
    auto* lecture = enfant<QCheckBox>(d, "pilotageLectureSeule");
    ASSERT_NE(lecture, nullptr);
    EXPECT_FALSE(lecture->isChecked());
    Espions espions(&d);
    d.apply();
    EXPECT_EQ(espions["pilotageLocalChanged(bool)"].count(), 0) << "nothing changed";
    lecture->setChecked(true);
    d.apply();
    EXPECT_TRUE(vantorel::controle::lectureSeule());
    ASSERT_EQ(espions["pilotageLocalChanged(bool)"].count(), 1);
    EXPECT_TRUE(espions["pilotageLocalChanged(bool)"].at(0).at(0).toBool());
    d.reject();
    EXPECT_FALSE(vantorel::controle::lectureSeule());
    EXPECT_TRUE(vantorel::controle::pilotageAutorise());
    EXPECT_EQ(espions["pilotageLocalChanged(bool)"].count(), 2) << "cancel tells the server again";
}

// Read-only is cleared, yet apply sets it again because control isn't allowed. A later permission
// then starts from read-only.
TEST_F(PreferencesTest, ControlNotAllowedStoresReadOnly) {
    vantorel::controle::poserLectureSeule(false);
    PreferencesDialog d;
    d.apply();
    EXPECT_TRUE(vantorel::controle::lectureSeule());
    EXPECT_FALSE(vantorel::controle::pilotageAutorise());
}

// Cancel returns to the snapshot taken when the dialog was built, whoever wrote the keys since.
// print/dir didn't exist then and is removed, xmp/ecritureAuto goes back to true, and each gets
// one signal although apply() never ran.
TEST_F(PreferencesTest, CancelRightAfterOpeningRemovesKeysCreatedMeanwhile) {
    QSettings().setValue(QStringLiteral("xmp/ecritureAuto"), true);
    PreferencesDialog d;
    Espions espions(&d);
    QSettings().setValue(QStringLiteral("print/dir"), QStringLiteral("/tmp/ailleurs"));
    QSettings().setValue(QStringLiteral("xmp/ecritureAuto"), false);
    d.reject();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("print/dir")));
    EXPECT_TRUE(QSettings().value(QStringLiteral("xmp/ecritureAuto")).toBool());
    EXPECT_EQ(espions["printDirChanged(QString)"].count(), 1);
    EXPECT_EQ(espions["xmpAutoWriteChanged(bool)"].count(), 1);
    EXPECT_EQ(espions["apparenceChanged()"].count(), 1);
}

// The stored "Copie" is matched without regard to case and selects the first entry. Cancel brings
// back that exact spelling, not a normalized one.
TEST_F(PreferencesTest, ImportModeCaseAndDefaults) {
    QSettings().setValue(QStringLiteral("import/modeDefaut"), QStringLiteral("Copie"));
    PreferencesDialog d;
    auto* combo = enfant<QComboBox>(d, "importModeDefaut");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    Espions espions(&d);
    d.setImportCreator(QStringLiteral("Ada"));
    d.setImportCopyright(QStringLiteral("© Ada"));
    d.apply();
    // Two fields were edited, but the import defaults are announced as a group, with one signal
    // per apply and one per cancel.
    EXPECT_EQ(espions["importDefaultsChanged()"].count(), 1);
    d.reject();
    EXPECT_EQ(espions["importDefaultsChanged()"].count(), 2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("import/auteurDefaut")));
    EXPECT_EQ(QSettings().value(QStringLiteral("import/modeDefaut")).toString(), QStringLiteral("Copie"));
}

TEST_F(PreferencesTest, UpdateCheckSwitchRestoredThroughTheManager) {
    PreferencesDialog d;
    EXPECT_TRUE(d.updatesAutoCheckEnabled());
    d.setUpdatesAutoCheckEnabled(false);
    d.apply();
    // The fallback is true, so reading false proves that the key was really stored and isn't just
    // missing.
    EXPECT_FALSE(QSettings().value(QStringLiteral("misesAJour/verificationAutomatique"), true).toBool());
    d.reject();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("misesAJour/verificationAutomatique")));
}
