// The window's Auto mode over a service double: the Auto menu's states,
// preset list and choices; auto-mode batches with their end, report, colour
// label and return; one job at a time and the catalogue a job keeps; the
// base correction; the auto-edit page and its end.
#include "tests/ui/shell/main_window/auto_mode_doubles.h"
#include "tests/ui/shell/main_window/lots_support.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "ui/shell/cible_developpement.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStackedWidget>
#include "tests/support/attente_evenements.h"

namespace vantorel {

using auto_doubles::ServiceDouble;
using auto_doubles::PageDouble;
using lots_test::Fenetre;

class ModeAutoTestAccess {
public:
    // Reads the catalogue path that the window keeps once "autoCaler" has been triggered, which no
    // public call used here returns.
    static QString calage(MainWindow& f) { return prive(f).modeAuto->catalogueCalageAuto; }
};

namespace {

// A fresh service double for one test, handed to its windows.
struct AvecService {
    // Shared with the windows built from services(), so a change made here after a window exists
    // still reaches it.
    std::shared_ptr<ServiceDouble> service = std::make_shared<ServiceDouble>();
    Services services() const {
        Services s;
        s.autoEdition = service;
        return s;
    }
    auto_doubles::Journal& journal() { return *service->journal; }
};

// Looks first among the menu's descendants, then level by level through the submenus, and returns
// null when no entry has the name.
QAction* action(QMenu* menu, const char* nom) {
    for (QAction* a : menu->findChildren<QAction*>(QLatin1String(nom))) return a;
    // Sub-menu actions belong to the menus, not to the Auto menu itself.
    QList<QAction*> tout = menu->actions();
    // The list grows while it is walked, so the loop uses an index and reads size() again on each
    // turn; iterators would not survive the append.
    for (int i = 0; i < tout.size(); ++i) {
        if (tout[i]->objectName() == QLatin1String(nom)) return tout[i];
        if (QMenu* s = tout[i]->menu()) tout += s->actions();
    }
    return nullptr;
}

// A missing entry fails the test under its name and reads as disabled, so EXPECT_FALSE on the
// result also requires the entry to exist.
bool actif(QMenu* menu, const char* nom) {
    QAction* a = action(menu, nom);
    EXPECT_NE(a, nullptr) << nom;
    return a != nullptr && a->isEnabled();
}

// A develop page with a photo open (the develop view's side of the window).
class CibleOuverte : public CibleDeveloppement {
public:
    // Reports an open photo, which makes the Auto entries act on the develop view instead of
    // starting a batch on the library selection.
    bool photoOuverte() const override { return true; }
    bool annulationLocaleEnAttente() const override { return false; }
    qint64 numeroAnnulable() const override { return 0; }
    qint64 numeroRetablissable() const override { return 0; }
    void undo() override {}
    void redo() override {}
    void nudgeParam(const QString&, double, bool) override {}
    void ouvrirReglage(const QString&) override {}
};

// Notes each command as a word, in call order, so one list comparison checks both which commands
// arrived and their sequence.
struct AutoDeveloppementDouble : AutoDeveloppement {
    // Not owned: the list must outlive the window that holds this object, so the test declares it
    // before the window.
    QStringList *appels;
    bool calage = false;
    explicit AutoDeveloppementDouble(QStringList* a) : appels(a) {}
    void appliquerAuto() override { *appels << QStringLiteral("auto"); }
    void appliquerModeAuto() override { *appels << QStringLiteral("appris"); }
    void baseAutomatique() override { *appels << QStringLiteral("base"); }
    void armerPipetteBalance() override { *appels << QStringLiteral("pipette"); }
    void balanceAutomatique() override { *appels << QStringLiteral("balance"); }
    void calerAutoSurPhoto() override { *appels << QStringLiteral("caler"); }
    bool calageEnCours() const override { return calage; }
    QAction* actionReglagesBase() const override { return nullptr; }
};

// The status shown (the bubble and the discreet line, which may shorten it,
// can both hold it): the longest of their texts.
std::string etat(Fenetre& w) {
    // The longest text wins and the first one wins a tie. An older, longer status could therefore
    // hide a new one, which is why tests call effacerEtat() before an action whose message they
    // check.
    QString plusLong;
    for (const QString& t : w.etat().split(QLatin1Char('|')))
        if (t.size() > plusLong.size()) plusLong = t;
    return plusLong.toStdString();
}

// Returns false if the job is still running when the wait runs out. The extra event pass delivers
// what the end of the job has posted, such as the report's timer; a return asked for there starts
// a new job, which needs a wait of its own.
bool attendreFinAuto(Fenetre& w) {
    const bool fini = arl_attente::attendreQue([&] { return !w.f.modeAutoEnCours(); }, 10000);
    QCoreApplication::processEvents();
    return fini;
}

// A missing photo gives "<absente>", so it cannot be mistaken for a photo without a label.
std::string libelle(Catalog& c, int64_t id) {
    const auto r = c.photoById(id);
    return r ? std::string(r->color_label.str()) : std::string("<absente>");
}

}  // namespace

// Photos are selected here, so the missing service is the only reason for the entries to be
// disabled. The two commands called directly must also do nothing: no job and no page.
TEST(ModeAuto, SansServiceRienDAutoNEstOffert) {
    Fenetre w(3);
    w.choisir();
    QMenu* m = w.f.espaceModeAuto().menuAuto();
    for (const char* nom : {"autoAppliquer", "autoPlusieurs", "autoRevenirDefaut", "autoPipetteBalance",
                            "autoAncienAppliquer", "autoAncienBase", "autoAncienModule"})
        EXPECT_FALSE(actif(m, nom)) << nom;
    EXPECT_EQ(m, w.f.espaceModeAuto().menuAuto()) << "one menu for the window's life";
    w.f.espaceModeAuto().corrigerLaBase();
    w.f.espaceModeAuto().autoEditSelection();
    EXPECT_FALSE(w.f.modeAutoEnCours());
    EXPECT_EQ(w.f.pageModeAuto(), nullptr);
}

// Each row sets up a window state, asks for the menu and compares six flags. The second flag
// covers both the balance picker and the automatic balance, which share one condition.
TEST(ModeAuto, EtatsDuMenuSelonCatalogueSelectionEtDeveloppement) {
    AvecService s;
    struct Cas {
        const char* nom;
        bool catalogue, selection, developpement, reference;
        // The row with 2 enables the warmth menu; the row with 1 leaves it disabled even though a
        // catalogue and a photo are open.
        int balance;
        // appliquer, pipette, plusieurs, caler, revenir, chaleur
        bool attendus[6];
    };
    const Cas cas[] = {
        {"sans catalogue", false, false, false, false, 0, {false, false, false, false, false, false}},
        {"selection en bibliotheque", true, true, false, false, 2, {true, true, true, false, false, true}},
        {"photo ouverte, reference calee", true, false, true, true, 1, {true, true, false, true, true, false}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Set before the menu is asked for, since its entries are expected to follow the record as
        // it stands at that moment.
        s.service->enregistres.balance = c.balance;
        if (!c.catalogue) {
            (void)lots_test::application();
            // A plain window, because Fenetre comes with a catalogue. The application call above
            // it comes first, as Qt needs its application object before any widget is created.
            MainWindow f(s.services());
            QMenu* m = f.espaceModeAuto().menuAuto();
            EXPECT_EQ(actif(m, "autoAppliquer"), c.attendus[0]);
            EXPECT_EQ(actif(m, "autoPipetteBalance"), c.attendus[1]);
            EXPECT_EQ(actif(m, "autoBalanceAuto"), c.attendus[1]);
            EXPECT_EQ(actif(m, "autoPlusieurs"), c.attendus[2]);
            EXPECT_EQ(actif(m, "autoCaler"), c.attendus[3]);
            EXPECT_EQ(actif(m, "autoRevenirDefaut"), c.attendus[4]);
            EXPECT_EQ(actif(m, "autoMenuChaleur"), c.attendus[5]);
            continue;
        }
        QStringList appels;
        Services services = s.services();
        if (c.developpement) {
            // These factories must be in the services before the window is built from them. The
            // second one captures appels by reference, and appels is declared before the window so
            // that it is destroyed after it.
            services.cibleDeveloppement = [](DevelopView*) { return std::make_unique<CibleOuverte>(); };
            services.autoDeveloppement = [&appels](DevelopView*) {
                return std::make_unique<AutoDeveloppementDouble>(&appels);
            };
        }
        Fenetre w(3, services);
        if (c.selection) w.choisir();
        else w.f.grille()->selectionModel()->clear();
        // The path is known only once the window has its catalogue. The insertion still counts
        // because the window shares this service and the menu is asked for afterwards.
        if (c.reference) s.service->references.insert(QString::fromStdString(w.cat().catalogPath()));
        if (c.developpement) w.f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
        QMenu* m = w.f.espaceModeAuto().menuAuto();
        EXPECT_EQ(actif(m, "autoAppliquer"), c.attendus[0]);
        EXPECT_EQ(actif(m, "autoPipetteBalance"), c.attendus[1]);
        EXPECT_EQ(actif(m, "autoBalanceAuto"), c.attendus[1]);
        EXPECT_EQ(actif(m, "autoPlusieurs"), c.attendus[2]);
        EXPECT_EQ(actif(m, "autoCaler"), c.attendus[3]);
        EXPECT_EQ(actif(m, "autoRevenirDefaut"), c.attendus[4]);
        EXPECT_EQ(actif(m, "autoMenuChaleur"), c.attendus[5]);
        // Every other entry is checked for being enabled or not by state; this one stays disabled
        // in both rows that have a catalogue.
        EXPECT_FALSE(actif(m, "autoPanneau")) << "no Auto panel in this window";
        for (const char* nom : {"autoAncienAppliquer", "autoAncienBase", "autoAncienReglagesBase",
                                "autoAncienModule"})
            EXPECT_TRUE(actif(m, nom)) << nom;
        if (c.developpement) {
            // On an open develop photo the entries go to the develop view.
            action(m, "autoAppliquer")->trigger();
            // Together with the trigger above and the two calls below, this fills appels in the
            // order "auto", "pipette", "caler", "base". The last word comes from corrigerLaBase(),
            // which also turns to the develop view when a photo is open there.
            action(m, "autoPipetteBalance")->trigger();
            action(m, "autoCaler")->trigger();
            w.f.espaceModeAuto().corrigerLaBase();
            EXPECT_EQ(appels, QStringList({"auto", "pipette", "caler", "base"}));
            // Starting the calibration notes which catalogue it belongs to.
            EXPECT_EQ(ModeAutoTestAccess::calage(w.f), QString::fromStdString(w.cat().catalogPath()));
            // The four commands went to the develop double, so no batch may have started.
            EXPECT_FALSE(w.f.modeAutoEnCours());
        }
    }
}

// Reads the preset list back as three flat lists (direct entries, submenus with their content,
// checked texts) so that order, grouping and the single check mark are compared at once.
TEST(ModeAuto, ListeDesPresetsReconstruiteAChaqueOuverture) {
    AvecService s;
    Fenetre w(1, s.services());
    const QString nbsp(QChar(0x00a0));
    struct Cas {
        const char* nom;
        QList<QPair<QString, QString>> magasin;
        QString preset;
        QStringList textes;      // entries of the list itself, separators as "-"
        QStringList sousMenus;   // "title: entry, entry"
        QString coche;
    };
    // In the second row the store alternates its groups, yet "Brut" and "Net" share one submenu,
    // placed where the first of them was met. "Ardelune Auto" is already the default entry, so its
    // group "Looks" gets no submenu. In the first row the store lacks the default preset, and the
    // entry says so.
    const Cas cas[] = {
        {"magasin vide", {}, QString(),
         {"Aucun preset", "Par défaut" + nbsp + ": «Ardelune Auto (absent de vos presets)"}, {}, "Aucun preset"},
        {"classement par premier groupe rencontré",
         {{"", "Brut"}, {"Looks", "Ardelune Auto"}, {"couleur", "Doux"}, {"", "Net"}, {"nb", "Gris"}},
         "Doux",
         {"Aucun preset", "Par défaut" + nbsp + ": «Ardelune Auto", "-"},
         {"Sans groupe: «Brut, «Net", "COULEUR: «Doux", "NB: «Gris"},
         "«Doux"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        s.service->presets = c.magasin;
        s.service->enregistres.preset = c.preset;
        // Twice: a rebuild leaves no entry of the one before.
        w.f.espaceModeAuto().menuAuto();
        // Fetched again after the second request, so the list examined is the rebuilt one.
        QMenu* liste = w.f.espaceModeAuto().menuAuto()->findChild<QMenu*>(QStringLiteral("autoMenuPresetListe"));
        ASSERT_NE(liste, nullptr);
        QStringList textes, sousMenus, coches;
        for (QAction* a : liste->actions()) {
            if (a->isChecked()) coches << a->text();
            // An entry that opens a submenu goes to sousMenus only, so textes holds just the plain
            // entries and the separators.
            if (QMenu* sous = a->menu()) {
                QStringList entrees;
                for (QAction* e : sous->actions()) {
                    entrees << e->text();
                    if (e->isChecked()) coches << e->text();
                }
                sousMenus << sous->title() + ": " + entrees.join(", ");
            } else {
                textes << (a->isSeparator() ? QStringLiteral("-") : a->text());
            }
        }
        EXPECT_EQ(textes, c.textes);
        EXPECT_EQ(sousMenus, c.sousMenus);
        // Check marks were gathered at both levels, so this also proves that exactly one entry is
        // checked in the whole list.
        EXPECT_EQ(coches, QStringList{c.coche});
        // Counts the child menus themselves: a submenu kept from an earlier build would show here
        // even if its entry had left the list.
        EXPECT_EQ(liste->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), c.sousMenus.size());
    }
}

// Each choice must change its own field, write the record back whole and state the result. The
// menu is asked for again whenever the test needs it to reflect a new record or store.
TEST(ModeAuto, ChoixDuMenuEcritLeReglageEntier) {
    AvecService s;
    Fenetre w(2, s.services());
    const QString nbsp(QChar(0x00a0));
    // Balance 1 keeps the warmth menu disabled at first, and the warmth of 300 makes the later 0 a
    // visible change.
    s.service->enregistres = {QStringLiteral("Doux"), 1, 300, false, {}};
    QMenu* m = w.f.espaceModeAuto().menuAuto();
    EXPECT_FALSE(actif(m, "autoMenuChaleur"));
    // Zero has a text of its own and does not go through libelleChaleur, which would put a sign in
    // front.
    EXPECT_EQ(action(m, "autoChaleur0")->text(), "0 K (boîtier)");
    EXPECT_EQ(action(m, "autoChaleur-50")->text(), QString("\u221250") + nbsp + "K");

    action(m, "autoChaleur0")->trigger();
    // Choosing a warmth also moves the balance from 1 to 2, the mode that uses a warmth.
    EXPECT_EQ(s.service->enregistres.balance, 2);
    EXPECT_EQ(s.service->enregistres.chaleurKelvins, 0);
    EXPECT_EQ(s.service->enregistres.preset, "Doux") << "the other fields are written back as read";
    EXPECT_EQ(etat(w), QString("Auto" + nbsp + ": boîtier ajusté de 0" + nbsp + "K").toStdString());
    m = w.f.espaceModeAuto().menuAuto();
    EXPECT_TRUE(action(m, "autoBalanceAjustee")->isChecked());
    EXPECT_TRUE(actif(m, "autoMenuChaleur"));

    s.service->presets = {{"couleur", "Net"}};
    m = w.f.espaceModeAuto().menuAuto();
    QMenu* liste = m->findChild<QMenu*>(QStringLiteral("autoMenuPresetListe"));
    // Cleared because etat() keeps the longest text: the warmth message is longer than the preset
    // message expected next.
    w.effacerEtat();
    // The only stored preset is in the group "couleur", so the last entry of the list is that
    // group's submenu and its first action is "Net".
    liste->actions().last()->menu()->actions().first()->trigger();
    EXPECT_EQ(s.service->enregistres.preset, "Net");
    EXPECT_EQ(etat(w), QString("Auto" + nbsp + ": preset «\u00a0Net\u00a0»").toStdString()) << "the stored name, not the label";
    w.effacerEtat();
    action(m, "autoPresetAucun")->trigger();
    EXPECT_EQ(s.service->enregistres.preset, QString());
    EXPECT_EQ(etat(w), QString("Auto" + nbsp + ": sans preset").toStdString());

    // Back to the default Auto: only with a reference, which it deletes.
    const QString chemin = QString::fromStdString(w.cat().catalogPath());
    EXPECT_FALSE(actif(w.f.espaceModeAuto().menuAuto(), "autoRevenirDefaut"));
    s.service->references.insert(chemin);
    // Makes the deletion fail, to check that the command then changes nothing and says nothing.
    s.service->effacementPossible = false;
    w.effacerEtat();
    w.f.espaceModeAuto().revenirAutoParDefaut();
    EXPECT_EQ(s.service->enregistres.balance, 2) << "a reference that stays leaves the record alone";
    EXPECT_EQ(w.etat(), QString());
    s.service->effacementPossible = true;
    EXPECT_TRUE(actif(w.f.espaceModeAuto().menuAuto(), "autoRevenirDefaut"));
    // m is still valid here because the window keeps one menu and refreshes it on each menuAuto()
    // call.
    action(m, "autoRevenirDefaut")->trigger();
    EXPECT_EQ(s.service->enregistres.preset, kPresetAutoDefaut);
    EXPECT_EQ(s.service->enregistres.balance, 0);
    EXPECT_EQ(s.service->enregistres.chaleurKelvins, 0);
    // Checked without another menuAuto() call: going back to the default must itself disable the
    // entry.
    EXPECT_FALSE(actif(m, "autoRevenirDefaut"));
    EXPECT_EQ(etat(w), QString("Auto par défaut" + nbsp + ": preset «\u00a0Ardelune Edit\u00a0», posemètre, balance du boîtier.").toStdString());
}

// Follows one batch from launch to return. Four photos give three written and one skipped; one of
// the written photos is edited before the return, so two go back to their earlier texts and one is
// left.
TEST(ModeAuto, LotEcritEtiquetteRapporteEtRevientSaufLesRetouchees) {
    AvecService s;
    Fenetre w(4, s.services());
    const std::vector<int64_t> ids = w.ids();
    // Photo 1 is the only edited one. Photo 2 has an empty text and counts as unedited, like
    // photos 0 and 3.
    w.poser({"{}", "{\"exposure\":1}", "", "{}"});
    s.journal().signales = {ids[0]};
    s.journal().demanderRetour = true;
    const QString nbsp(QChar(0x00a0));

    w.f.espaceModeAuto().lancerLotModeAuto(ids, QStringLiteral("{\"palier\":1}"), false, QStringLiteral("red"), false, nullptr);
    ASSERT_TRUE(w.f.modeAutoEnCours());
    ASSERT_NE(w.f.dialogueProgressionModeAuto(), nullptr);
    // The count is the length of the list given, so it includes the photo that will be skipped.
    EXPECT_EQ(w.f.dialogueProgressionModeAuto()->labelText(), "Retouche auto de 4 photos…");
    // Between the report and the return, a photo is edited again.
    s.journal().avantRetour = [&] { EXPECT_TRUE(w.cat().setDevelopParams(ids[2], "{\"exposure\":-1}")); };
    // This end may be the batch's alone. The report then asks for the return, which uses a second
    // worker, so the next wait also requires ouvriers to be 2 and no job running before the
    // results are read.
    ASSERT_TRUE(attendreFinAuto(w));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !w.f.modeAutoEnCours() && s.journal().ouvriers == 2; }, 5000));
    ASSERT_TRUE(attendreFinAuto(w));

    // Two jobs ran but only the batch makes a report; the return just sets the status.
    ASSERT_EQ(s.journal().rapports.size(), 1u);
    const RapportModeAuto& r = s.journal().rapports.front();
    EXPECT_EQ(r.ecrites, 3);
    EXPECT_EQ(r.ignorees, 1);
    EXPECT_EQ(r.nomsSignales.size(), 1);
    EXPECT_EQ(r.libelleCouleur, "red");
    ASSERT_EQ(r.cheminsSignales.size(), 1);
    // The flagged photo's path comes from the catalogue and its text is the one the batch wrote,
    // both at the same index as its name.
    EXPECT_EQ(r.cheminsSignales.front().toStdString(), w.cat().photoById(ids[0])->file_path);
    EXPECT_EQ(r.reglagesSignales.front().toStdString(), auto_doubles::texteAuto(ids[0]));
    ASSERT_TRUE(r.photos);
    // All four photos of the batch are listed, including the skipped one.
    EXPECT_EQ(r.photos->size(), 4u);
    // The label only on the flagged photo.
    EXPECT_EQ(libelle(w.cat(), ids[0]), "red");
    // Written but not flagged, so it gets no label.
    EXPECT_EQ(libelle(w.cat(), ids[2]), "");
    // The return put back the untouched photos and left the edited one.
    EXPECT_EQ(w.stocke(ids[0]), "{}");
    EXPECT_EQ(w.stocke(ids[1]), "{\"exposure\":1}") << "skipped, never written";
    // The stored text no longer matched what the batch wrote, so the return left the later edit in
    // place.
    EXPECT_EQ(w.stocke(ids[2]), "{\"exposure\":-1}");
    EXPECT_EQ(w.stocke(ids[3]), "{}");
    EXPECT_EQ(etat(w), QString("Retouche auto" + nbsp + ": 2 photos revenues à leurs réglages d'avant"
                                          ", 1 retouchée depuis, laissée telle quelle").toStdString());
    EXPECT_EQ(w.f.dialogueProgressionModeAuto(), nullptr);
    EXPECT_TRUE(w.f.lotsAAnnuler().empty()) << "an auto batch is not an undoable batch";
}

// Checks the wording built from the counts: singular or plural, and clauses that appear only when
// their count is not zero.
TEST(ModeAuto, StatutsDeFinDeLotEtDeRetour) {
    AvecService s;
    Fenetre w(3, s.services());
    const std::vector<int64_t> ids = w.ids();
    const QString nbsp(QChar(0x00a0));
    struct Cas {
        const char* nom;
        std::vector<std::string> textes;
        std::set<int64_t> signales;
        QString attendu;
    };
    // Texts such as {"a":1} count as edited and are skipped, so the rows write 0, 1 and 3 photos.
    // French uses the singular for 0 as well as for 1.
    const Cas cas[] = {
        {"rien d'ecrit", {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"}, {}, "Retouche auto" + nbsp + ": 0 photo réglée"},
        {"une photo", {"{\"a\":1}", "{}", "{\"a\":3}"}, {}, "Retouche auto" + nbsp + ": 1 photo réglée"},
        {"deux a verifier", {"{}", "{}", "{}"}, {ids[0], ids[2]},
         "Retouche auto" + nbsp + ": 3 photos réglées, 2 à vérifier"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Stores the texts again for each row; otherwise the marker texts of one row would count
        // as edits in the next.
        w.poser(c.textes);
        s.journal().signales = c.signales;
        // Emptied so that a size of 1 after the batch means a report from this very row.
        s.journal().rapports.clear();
        w.effacerEtat();
        w.f.espaceModeAuto().lancerLotModeAuto(ids, QStringLiteral("{\"palier\":2}"), false, QString(), false, nullptr);
        ASSERT_TRUE(attendreFinAuto(w));
        EXPECT_EQ(etat(w), QString(c.attendu).toStdString());
        ASSERT_EQ(s.journal().rapports.size(), 1u);
        EXPECT_EQ(s.journal().rapports.front().libelleCouleur, QString()) << "no label asked, none given";
        for (int64_t id : ids) EXPECT_EQ(libelle(w.cat(), id), "");
    }
    // A return with a failure and a cancel: the clauses in order.
    w.poser({"{}", "{}", "{}"});
    // One id per outcome: the text expected for ids[0] is its stored one, so it is restored;
    // ids[1] holds "{}" where {"x":1} is expected, so it counts as edited since; 999999 is not in
    // the catalogue, so it is a failure.
    const QList<qint64> liste{ids[0], ids[1], 999999};
    w.effacerEtat();
    w.f.espaceModeAuto().lancerRetourModeAuto(liste, {"{}", "{}", "{}"},
                             {QString::fromStdString(w.stocke(ids[0])), QStringLiteral("{\"x\":1}"), "{}"});
    ASSERT_TRUE(attendreFinAuto(w));
    EXPECT_EQ(etat(w), QString("Retouche auto" + nbsp + ": 1 photo revenue à leurs réglages d'avant, 1 retouchée depuis, "
                        "laissée telle quelle, 1 échec d'écriture (catalogue verrouillé ou disque plein" +
                            nbsp + "?)").toStdString());
}

// Holds a batch in the middle, tries to start others, moves the window to another catalogue, then
// lets the batch finish. Writes, label and report must all stay with the catalogue of the start.
TEST(ModeAuto, UnSeulTravailALaFoisEtLeCatalogueDeDepart) {
    AvecService s;
    Fenetre w(3, s.services());
    const std::vector<int64_t> ids = w.ids();
    // Kept now, because w.cat() will mean the new catalogue after the change.
    const std::string cheminDepart = w.cat().catalogPath();
    w.choisir();
    // Must be set before the launch, so that the worker waits before its first write and the
    // checks below run during a job.
    s.journal().retenir = true;
    s.journal().signales = {ids[1]};
    auto* bouton = w.f.findChild<QAbstractButton*>(QStringLiteral("topRetoucheAuto"));
    ASSERT_NE(bouton, nullptr);
    w.f.espaceModeAuto().lancerLotModeAuto(ids, QString(), true, QStringLiteral("purple"), true, nullptr);
    ASSERT_TRUE(w.f.modeAutoEnCours());
    EXPECT_TRUE(bouton->toolTip().endsWith(QString::fromUtf8("\nAuto en cours…"))) << bouton->toolTip().toStdString();

    // Every command that would start another job is refused.
    const std::function<void()> commandes[] = {
        [&] { w.f.espaceModeAuto().corrigerLaBase(); },           [&] { w.f.espaceModeAuto().appliquerModeAutoAppris(); },
        [&] { w.f.espaceModeAuto().appliquerAutoALaSelection(); }, [&] { w.f.espaceModeAuto().autoEditSelection(); },
    };
    // The status is cleared before each command, so each one has to state the refusal itself.
    for (const auto& commande : commandes) {
        w.effacerEtat();
        commande();
        EXPECT_EQ(etat(w), QString("Retouche auto déjà en cours…").toStdString());
    }
    // A batch started directly meets the same guard: the worker count stays at 1. The page was not
    // opened either, though autoEditSelection was among the commands.
    w.f.espaceModeAuto().lancerLotModeAuto(ids, QString(), true, QString(), false, nullptr);
    EXPECT_EQ(s.journal().ouvriers, 1);
    EXPECT_EQ(w.f.pageModeAuto(), nullptr);

    // The window moves to another catalogue whose photos share the ids: the
    // job writes and labels only the catalogue it started on.
    const QString autre = lots_test::catalogue(w.dossier, "autre.vtcat", 3);
    std::shared_ptr<Catalog> nouveau(Catalog::open(autre.toStdString()));
    ASSERT_TRUE(nouveau);
    w.f.adoptCatalog(nouveau, autre);
    // Released only after the change of catalogue, so every write of the batch happens while the
    // window shows the new one.
    s.journal().retenir = false;
    ASSERT_TRUE(attendreFinAuto(w));
    // Waited for separately, since the tooltip may be restored a little after the job stops
    // counting as running.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return !bouton->toolTip().contains(QStringLiteral("Auto en cours")); }, 2000))
        << "the suffix goes once the job is released";
    ASSERT_EQ(s.journal().catalogues.size(), 1u);
    // The window has let go of this catalogue, so the journal's handle is the way to reach it.
    Catalog* depart = s.journal().catalogues.front().get();
    EXPECT_EQ(depart->catalogPath(), cheminDepart);
    // The ids exist in both catalogues, so a write sent to the wrong one would succeed and be
    // caught here.
    for (int64_t id : ids) {
        EXPECT_EQ(depart->photoById(id)->develop_params.str(), auto_doubles::texteAuto(id));
        EXPECT_EQ(w.cat().photoById(id)->develop_params.str(), "{}") << "the new catalogue is untouched";
        EXPECT_EQ(libelle(w.cat(), id), "");
    }
    // The label is set at the end of the batch, after the change of window catalogue, and must
    // still follow the job.
    EXPECT_EQ(depart->photoById(ids[1])->color_label.str(), "purple");
    ASSERT_EQ(s.journal().rapports.size(), 1u);
    EXPECT_EQ(s.journal().rapports.front().photos->size(), 3u);
}

// Compares what the worker receives from three commands: the base correction, the learned mode and
// the Auto on the selection. They differ in profile, base-only flag, settings and treatment of
// edited photos.
TEST(ModeAuto, CorrectionDeLaBaseEtModeAppris) {
    AvecService s;
    Fenetre w(3, s.services());
    const std::vector<int64_t> ids = w.ids();
    const QString nbsp(QChar(0x00a0));
    // Leaves neither a selected nor a current photo, so the command has no target and can only
    // state what it needs.
    w.f.grille()->selectionModel()->clear();
    w.f.grille()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    w.f.espaceModeAuto().corrigerLaBase();
    EXPECT_EQ(etat(w), QString("Corriger la base" + nbsp + ": sélectionnez des photos dans la bibliothèque").toStdString());
    EXPECT_EQ(s.journal().ouvriers, 0);

    struct Cas {
        const char* nom;
        QByteArray fichier;  // empty: no profile file
        bool appris;         // the learned mode rather than the base correction
        QString profil;
        bool baseSeule;
    };
    // The base correction passes on the file's profile if there is one. The learned mode needs a
    // usable profile: the double reads 0 from {"palier":0} and -1 from "pas du json", and in both
    // cases the run falls back to base only with no profile.
    const Cas cas[] = {
        {"base, profil lu", "{\"palier\":2}", false, "{\"palier\":2}", true},
        {"base, sans profil", "", false, "", true},
        {"appris, profil appris", "{\"palier\":1}", true, "{\"palier\":1}", false},
        {"appris, palier 0", "{\"palier\":0}", true, "", true},
        {"appris, profil illisible", "pas du json", true, "", true},
    };
    // Two photos that are not neighbours, so the ids received show that the selection was used and
    // not the whole grid or a range.
    w.choisir({0, 2});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes the file of the row before, so a row without a profile really has none.
        QFile::remove(w.f.espaceBibliotheque().styleProfilePath());
        if (!c.fichier.isEmpty()) {
            QFile f(w.f.espaceBibliotheque().styleProfilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.fichier);
        }
        // The journal is shared by all rows, so each one checks that the count rises by one
        // instead of a fixed total.
        const int avant = s.journal().ouvriers;
        if (c.appris) w.f.espaceModeAuto().appliquerModeAutoAppris();
        else w.f.espaceModeAuto().corrigerLaBase();
        ASSERT_EQ(s.journal().ouvriers, avant + 1);
        ASSERT_TRUE(attendreFinAuto(w));
        const auto_doubles::Application& a = s.journal().derniere;
        EXPECT_EQ(a.ids, (std::vector<int64_t>{ids[0], ids[2]}));
        EXPECT_EQ(a.profilJson, c.profil);
        EXPECT_EQ(a.baseSeule, c.baseSeule);
        EXPECT_FALSE(a.includeEdited) << "edited photos are left";
        EXPECT_FALSE(a.reglages.has_value());
    }
    // The Auto on the selection: the settings record with this catalogue's
    // reference, edited photos included.
    s.service->references.insert(QString::fromStdString(w.cat().catalogPath()));
    s.service->enregistres.chaleurKelvins = -150;
    w.f.espaceModeAuto().appliquerAutoALaSelection();
    ASSERT_TRUE(attendreFinAuto(w));
    const auto_doubles::Application& a = s.journal().derniere;
    ASSERT_TRUE(a.reglages.has_value());
    // Set by lirePour from the catalogue's path, which shows that the settings were read for this
    // catalogue.
    EXPECT_TRUE(a.reglages->avecReference);
    EXPECT_EQ(a.reglages->chaleurKelvins, -150);
    EXPECT_TRUE(a.includeEdited);
    // The last row's file is still on disk, yet a run on the settings record carries no profile.
    EXPECT_EQ(a.profilJson, QString());
}

// Takes the page through its life: opening without a selection, reopening with another one,
// acceptance that starts a batch, and three ends that start none.
TEST(ModeAuto, PageAutoOuvertureRemplacementEtFin) {
    AvecService s;
    // Answers the warning box that the last row below raises; without an answer that modal box
    // would hold up the test.
    testsfenetre::RepondeurModal repondeur;
    Fenetre w(3, s.services());
    const std::vector<int64_t> ids = w.ids();
    const QString nbsp(QChar(0x00a0));
    w.f.grille()->selectionModel()->clear();
    w.f.grille()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);

    // Nothing selected: said, and the page opens anyway on an empty list.
    w.f.espaceModeAuto().autoEditSelection();
    EXPECT_EQ(etat(w), QString("Retouche auto" + nbsp + ": aucune photo sélectionnée, choisissez-les dans le mode auto").toStdString());
    // The cast holds because the service double builds every page as a PageDouble.
    auto* page = static_cast<PageDouble*>(w.f.pageModeAuto());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "autoPage");
    EXPECT_EQ(w.f.pileDePages()->currentWidget(), page);
    EXPECT_TRUE(page->lot.empty());
    EXPECT_FALSE(page->isModal());

    // Reopened from the library: the selection replaces the list when it
    // differs, and only while the list came from the grid.
    w.f.showLibrarySpace();
    w.choisir({0, 1});
    w.f.espaceModeAuto().autoEditSelection();
    EXPECT_EQ(page->lot, (std::vector<int64_t>{ids[0], ids[1]}));
    // Compared after the next opening: the list alone could not show whether setLotIds was called
    // again with equal ids.
    const int remplacements = page->remplacements;
    w.f.showLibrarySpace();
    w.f.espaceModeAuto().autoEditSelection();
    EXPECT_EQ(page->remplacements, remplacements) << "same list, same order: untouched";
    EXPECT_EQ(w.f.pageModeAuto(), page) << "one page at a time";
    struct Remplacement {
        bool depuisSelection;
        std::vector<int64_t> tenue, nouvelle;
        bool remplace;
    };
    // The values are arbitrary, as only the lists are compared. {2, 1} replaces {1, 2} because
    // order counts, an equal list is left alone, and a list that did not come from the grid is
    // kept even when the selection differs.
    const Remplacement table[] = {
        {true, {1, 2}, {2, 1}, true}, {true, {1, 2}, {1, 2}, false}, {false, {1, 2}, {3}, false}, {true, {}, {4}, true}};
    for (const Remplacement& r : table) {
        PageDouble p;
        p.lot = r.tenue;
        p.depuisSelection = r.depuisSelection;
        PageModeAuto::remplacerLotSiDifferent(&p, r.nouvelle);
        EXPECT_EQ(p.lot, r.remplace ? r.nouvelle : r.tenue);
    }

    // Accepted with a learned profile: the profile saved, the batch started
    // on the page's list with its choices, the page gone.
    page->modifie = true;
    page->profil = QStringLiteral("{\"palier\":2,\"appris\":true}");
    page->inclure = true;
    page->couleur = QStringLiteral("yellow");
    // Differs from the grid's selection of photos 0 and 1, so the batch must take its list from
    // the page.
    page->lot = {ids[2]};
    s.journal().signales = {ids[2]};
    w.effacerEtat();
    page->accept();
    // Read before waiting, since the end of the batch sets a status of its own.
    EXPECT_EQ(etat(w), QString("Profil de style enregistré à côté du catalogue").toStdString());
    ASSERT_TRUE(attendreFinAuto(w));
    EXPECT_EQ(w.f.pageModeAuto(), nullptr);
    // Only the pointer's value is compared: the page may already be destroyed, so it must not be
    // used through this pointer any more.
    EXPECT_NE(w.f.pileDePages()->currentWidget(), static_cast<QWidget*>(page));
    QFile profil(w.f.espaceBibliotheque().styleProfilePath());
    ASSERT_TRUE(profil.open(QIODevice::ReadOnly));
    // Read back from disk to check that the page's text was stored unchanged.
    EXPECT_EQ(profil.readAll(), "{\"palier\":2,\"appris\":true}");
    EXPECT_EQ(s.journal().ouvriers, 1);
    EXPECT_EQ(w.stocke(ids[2]), auto_doubles::texteAuto(ids[2]));
    EXPECT_EQ(libelle(w.cat(), ids[2]), "yellow");

    // Closed without acceptance, or with nothing learned: no batch. A profile
    // file that cannot be replaced raises the warning, and nothing is said saved.
    struct Fin {
        const char* nom;
        bool accepter;
        int palier;
        bool bloquer;  // the profile path is a folder
        bool sauve;
    };
    // Saving and starting are separate decisions. A refused page with palier 1 still saves its
    // profile, while an accepted one with palier 0 neither saves nor starts a batch.
    const Fin fins[] = {
        {"refusee, profil appris", false, 1, false, true},
        {"acceptee, palier 0", true, 0, false, false},
        {"refusee, ecriture impossible", false, 2, true, false},
    };
    for (const Fin& f : fins) {
        SCOPED_TRACE(f.nom);
        QFile::remove(w.f.espaceBibliotheque().styleProfilePath());
        // A folder at the profile's path makes writing a file there fail, whatever rights the user
        // has.
        if (f.bloquer) ASSERT_TRUE(QDir().mkpath(w.f.espaceBibliotheque().styleProfilePath()));
        w.choisir({0});
        w.f.espaceModeAuto().autoEditSelection();
        auto* p = static_cast<PageDouble*>(w.f.pageModeAuto());
        ASSERT_NE(p, nullptr);
        p->modifie = true;
        p->palier_ = f.palier;
        p->profil = QStringLiteral("{\"palier\":%1}").arg(f.palier);
        bool avertissement = false;
        if (f.bloquer)
            repondeur.reponses.push_back([&](QWidget* m) {
                // Returns false for a widget that is not a message box, so that it does not count
                // as the answer. The box must be accepted for the call that opened it to go on.
                auto* boite = qobject_cast<QMessageBox*>(m);
                if (boite == nullptr) return false;
                avertissement = boite->windowTitle() == "Profil de style" &&
                                boite->text().contains("Échec d'écriture du profil de style");
                boite->accept();
                return true;
            });
        w.effacerEtat();
        if (f.accepter) p->accept();
        else p->reject();
        // Lets posted work run first, so that a batch started late would be seen by the checks
        // below.
        QCoreApplication::processEvents();
        // Still the one worker of the accepted page above; none of these ends may add another.
        EXPECT_EQ(s.journal().ouvriers, 1);
        EXPECT_FALSE(w.f.modeAutoEnCours());
        // isFile() is false for a folder, so the blocked row counts as not saved although
        // something exists at the path.
        EXPECT_EQ(QFileInfo(w.f.espaceBibliotheque().styleProfilePath()).isFile(), f.sauve);
        EXPECT_EQ(avertissement, f.bloquer);
        // QFile::remove does not delete a folder, so it has to be removed this way.
        if (f.bloquer) QDir(w.f.espaceBibliotheque().styleProfilePath()).removeRecursively();
    }
}

}  // namespace vantorel

namespace vantorel {

// Saves pictures of the open Auto menu and of its preset list for viewing; it checks only that the
// menus appear and the files are written.
TEST(ModeAutoCaptures, MenuAutoOuvertEtSaListeDePresets) {
    const QString sortie = qEnvironmentVariable("ARL_CAPTURES");
    // Skipped unless the variable names a folder, so an ordinary run opens no menu here and writes
    // no picture.
    if (sortie.isEmpty()) GTEST_SKIP() << "ARL_CAPTURES not set";
    AvecService s;
    s.service->presets = {{"Looks", "Ardelune Auto"}, {"couleur", "Doux"}, {"couleur", "Lumineux"},
                          {"nb", "Gris profond"}, {"", "Brut"}};
    // Balance 2 with a warmth of -250 shows the warmth menu enabled, and "Doux" puts the check
    // mark inside a group's submenu.
    s.service->enregistres = {QStringLiteral("Doux"), 2, -250, false, {}};
    Fenetre w(6, s.services());
    w.choisir({0, 1, 2});
    // Created beforehand because saving a picture does not create missing folders.
    QDir().mkpath(sortie);
    QMenu* m = w.f.espaceModeAuto().menuAuto();
    m->popup(w.f.mapToGlobal(QPoint(40, 60)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    QCoreApplication::processEvents();  // its layout, posted
    EXPECT_TRUE(m->grab().save(QDir(sortie).filePath(QStringLiteral("menu-auto.png"))));
    QMenu* liste = m->findChild<QMenu*>(QStringLiteral("autoMenuPresetListe"));
    ASSERT_NE(liste, nullptr);
    // Opened at the top right corner of its own entry, where a submenu normally appears.
    liste->popup(m->mapToGlobal(m->actionGeometry(liste->menuAction()).topRight()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(liste));
    QCoreApplication::processEvents();
    EXPECT_TRUE(liste->grab().save(QDir(sortie).filePath(QStringLiteral("menu-auto-presets.png"))));
    // The inner list is closed before the menu it belongs to, so no popup stays open when the
    // window is destroyed.
    liste->hide();
    m->hide();
}

}  // namespace vantorel
