// What the menu entries do when triggered, offscreen: settings-backed check
// states, the density entries, status texts, the camera-default box, GPS
// removal from sidecars, the map, the focus-stacking count and the Aide boxes.
// Modal boxes are answered by a poller that plays the user.
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "maj/update_manager.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/map_dialog.h"
#include "ui/shell/source_liste.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// SetUp() calls this before anything else, because Qt needs its application object to exist before
// the first widget is built.
QApplication& reactionsApplication() { return testsfenetre::application(); }

// Keeps every address the desktop services are asked to open.
class ReactionsAdresses : public QObject {
    Q_OBJECT
public:
    // Kept in the order of the calls. The diagnostic test compares the whole list, so opening the
    // folder twice would fail as well as not opening it.
    QList<QUrl> ouvertes;
public slots:
    // QDesktopServices finds this slot by the string "ouvrir" and passes it one QUrl. Renaming it
    // or changing its parameter still compiles, but the call would no longer arrive.
    void ouvrir(const QUrl& url) { ouvertes << url; }
};

// The expected texts are UTF-8 literals. Reading them as Latin-1 would turn each accented letter
// into two characters and no menu label would match.
QString reactionsTexte(const char* utf8) { return QString::fromUtf8(utf8); }

// Walks the menu bar one label at a time and returns the action at the end of the path, or null
// when a label is absent or the path is empty. Labels are compared exactly, so the "…" and the
// kind of apostrophe count. {"Photo", "Fusion"} gives the action that carries the sub-menu, and
// its menu() can then be opened.
QAction* reactionsEntree(MainWindow& f, std::initializer_list<const char*> chemin) {
    QList<QAction*> niveau = f.menuBar()->actions();
    QAction* trouve = nullptr;
    for (const char* texte : chemin) {
        trouve = nullptr;
        for (QAction* a : niveau)
            if (a->text() == reactionsTexte(texte)) trouve = a;
        if (trouve == nullptr) return nullptr;
        // An entry without a sub-menu leaves an empty level, so a path that goes on past it ends
        // in null at the next label.
        niveau = trouve->menu() != nullptr ? trouve->menu()->actions() : QList<QAction*>();
    }
    return trouve;
}

// The texts on the status bubble and the discreet line.
QString reactionsEtat(MainWindow& f) {
    // Labels are found by object name at any depth. If those names change, this returns an empty
    // string: the checks that a text is present then fail, but the checks that a text is absent
    // still pass.
    QStringList textes;
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
            textes << l->text();
    return textes.join(QLatin1Char('|'));
}

// Plays the user: each modal dialog that appears goes to the next answer.
class ReactionsUtilisateur : public testsfenetre::RepondeurModal {
public:
    QStringList vus;  // "title / text" of each box answered, a dialog's class otherwise

    // Clicks the button with this text (Escape when empty) and keeps the
    // texts of the buttons offered.
    void boite(const QString& bouton, QStringList* boutons = nullptr, QString* informatif = nullptr) {
        // The answer runs later, when a dialog appears, and writes through the captured pointers.
        // The variables behind them must therefore still exist then, which is why the tests call
        // attendre() in the scope that declares them. A widget that is not a message box is left
        // untouched and reported as false.
        reponses.push_back([this, bouton, boutons, informatif](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (b == nullptr) return false;
            // The title, texts and button labels are copied before any key or click, since those
            // close the box.
            vus << b->windowTitle() + QStringLiteral(" / ") + b->text();
            if (informatif != nullptr) *informatif = b->informativeText();
            if (boutons != nullptr)
                for (QAbstractButton* bt : b->buttons()) *boutons << bt->text();
            // Escape goes through the box's own cancel handling, which is a different route from
            // clicking "Annuler". The camera-default test tries both.
            if (bouton.isEmpty()) {
                QTest::keyClick(b, Qt::Key_Escape);
                return true;
            }
            for (QAbstractButton* bt : b->buttons())
                if (bt->text() == bouton) {
                    bt->click();
                    return true;
                }
            // The failure is recorded without stopping, then the box is rejected. Left open, it
            // would keep its modal event loop running and the test would stall instead of
            // reporting the missing button.
            ADD_FAILURE() << "no button " << bouton.toStdString();
            b->reject();
            return true;
        });
    }
    // Answers the map dialog: stores how many pins it holds, then closes it. The count is written
    // when the dialog is seen and not before, so a caller that starts from -1 can tell "not opened
    // yet" from "opened with 0 pins".
    void carte(int* pins) {
        reponses.push_back([this, pins](QWidget* w) {
            auto* d = qobject_cast<MapDialog*>(w);
            if (d == nullptr) return false;
            vus << QStringLiteral("carte");
            *pins = int(d->pins().size());
            d->reject();
            return true;
        });
    }
};

class MenusReactionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reactionsApplication();
        // QSettings outlives a single window and even the process, so values left by an earlier
        // test would change the defaults that the menus read.
        QSettings().clear();
        // Has to come after clear(), which would erase it.
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
    }
    void TearDown() override { QSettings().clear(); }

    // A catalogue of photos in the test folder: (file name, camera model, lens).
    struct Photo {
        const char* nom;
        // An empty string stands for a photo whose camera body is unknown; the camera-default test
        // expects a status line instead of a box for it.
        const char* boitier;
        const char* objectif;
    };
    // Builds the catalogue through a local handle and returns its path, so that windows open it by
    // themselves afterwards. The path is the same on each call, and a test calls this once, then
    // opens the result as often as it needs.
    QString catalogue(std::initializer_list<Photo> photos) {
        const QString chemin = dossier.filePath(QStringLiteral("menus.vtcat"));
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        EXPECT_TRUE(c) << erreur;
        // One record is generated per photo, which keeps the index i below within range. The loop
        // then overwrites just the fields the tests look at.
        std::vector<PhotoRecord> lignes =
            testsupport::syntheticPhotoRecords(int(photos.size()), 0, dossier.path().toStdString(), 3);
        int i = 0;
        for (const Photo& p : photos) {
            PhotoRecord& r = lignes[std::size_t(i++)];
            r.file_name = p.nom;
            r.file_path = dossier.filePath(QString::fromUtf8(p.nom)).toStdString();
            r.camera_model = p.boitier;
            r.lens = p.objectif;
        }
        EXPECT_TRUE(c->addPhotosBatch(lignes, &erreur).ok) << erreur;
        // The rows are listed again because their ids come from the catalogue. The id is also
        // passed to the generator of the develop text, and the camera-default test later compares
        // the stored settings with those of the selected photo.
        for (const PhotoRecord& r : c->listPhotos(PhotoFilter{}))
            EXPECT_TRUE(c->setDevelopParams(r.id, testsupport::syntheticDevelopText(std::uint32_t(r.id), 400, false)));
        return chemin;
    }
    // Opens the catalogue, waits for its rows and selects the named photos.
    void ouvrirEtChoisir(MainWindow& f, const QString& chemin, const QStringList& noms, int lignes) {
        ASSERT_TRUE(f.openCatalogPath(chemin));
        // Rows arrive asynchronously. The row count and the idle lister are both awaited, because
        // a selection made while rows are still being loaded could be lost. "lignes" is the number
        // of photos in the whole catalogue, not the number to select: choosing 1 photo out of 3
        // still needs 3 here.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == lignes && f.listeur()->enCours() == 0; },
                                    5000));
        QItemSelectionModel* sel = f.grille()->selectionModel();
        // Tests call this several times on one window and the Select flag adds to what is there,
        // so the old selection has to go first. An empty list of names therefore ends with nothing
        // selected.
        sel->clearSelection();
        for (int i = 0; i < f.modele()->rowCount(); ++i)
            if (noms.contains(QString::fromStdString(f.modele()->recordAt(i)->file_name.str())))
                sel->select(f.modele()->index(i, 0), QItemSelectionModel::Select);
    }
    // Lets events run until each queued answer has been used, for at most 5 seconds. On a timeout
    // the ASSERT leaves this helper alone, so the callers go on to check what was seen.
    void attendre(ReactionsUtilisateur& u) { ASSERT_TRUE(arl_attente::attendreQue([&] { return u.toutRepondu(); }, 5000)); }

    QTemporaryDir dossier;
};

TEST_F(MenusReactionsTest, CheckStatesFollowAndWriteTheirSettings) {
    struct Cas {
        std::initializer_list<const char*> chemin;
        const char* cle;
        const char* active;
        const char* desactive;  // null: no status text
    } cas[] = {
        {{"Affichage", "Empiler RAW + JPEG"}, "bibliotheque/empilerRawJpeg", nullptr, nullptr},
        {{"Photo", "Réglages", "Synchronisation automatique de la sélection"}, "developpement/syncAuto",
         "Synchronisation automatique activée", "Synchronisation automatique désactivée"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        QSettings().clear();
        {
            // This window is destroyed at the end of the block. The second one is then built from
            // the settings alone, which shows that the state was stored and not merely kept in the
            // action.
            MainWindow f;
            QAction* a = reactionsEntree(f, c.chemin);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(a->isCheckable());
            EXPECT_FALSE(a->isChecked()) << "off by default";
            a->trigger();
            EXPECT_TRUE(QSettings().value(QString::fromLatin1(c.cle)).toBool());
            if (c.active != nullptr) EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte(c.active)));
        }
        MainWindow f;
        QAction* a = reactionsEntree(f, c.chemin);
        EXPECT_TRUE(a->isChecked()) << "read back when the menu is built";
        a->trigger();
        EXPECT_FALSE(QSettings().value(QString::fromLatin1(c.cle)).toBool());
        if (c.desactive != nullptr) EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte(c.desactive)));
    }

    // Without a develop view the two view toggles still say what they did.
    MainWindow f;
    struct Bascule {
        const char* entree;
        const char* active;
        const char* desactive;
    } bascules[] = {{"Masque de mise au point", "Masque de mise au point activé", "Masque de mise au point désactivé"},
                    {"Épreuvage écran", "Épreuvage écran activé", "Épreuvage écran désactivé"}};
    for (const Bascule& b : bascules) {
        SCOPED_TRACE(b.entree);
        QAction* a = reactionsEntree(f, {"Affichage", b.entree});
        ASSERT_NE(a, nullptr);
        a->trigger();
        // The full sentence is needed to tell the two states apart: "point activé" does not occur
        // inside "point désactivé", whereas "activé" alone would match both.
        EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte(b.active))) << reactionsEtat(f).toStdString();
        a->trigger();
        EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte(b.desactive))) << reactionsEtat(f).toStdString();
    }
}

TEST_F(MenusReactionsTest, DensityEntriesFollowTheStoredValueAndApplyTheirs) {
    // The stored value is matched with its case: "compact" checks Compacte, but "Compact" checks
    // nothing. An unknown value such as "large" also leaves all entries unchecked, and Normale is
    // checked when the key is absent.
    struct Cas {
        const char* stockee;  // null: absent
        const char* cochee;   // null: none
    } cas[] = {{nullptr, "Normale"},
               {"compact", "Compacte"},
               {"confortable", "Confortable"},
               {"Compact", nullptr},
               {"large", nullptr}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.stockee != nullptr ? c.stockee : "(absente)");
        QSettings().clear();
        if (c.stockee != nullptr) QSettings().setValue(QStringLiteral("interface/densite"), QString::fromLatin1(c.stockee));
        MainWindow f;
        QAction* densite = reactionsEntree(f, {"Affichage", "Organisation de l’espace", "Densité de l'interface"});
        ASSERT_NE(densite, nullptr);
        QStringList cochees;
        for (QAction* a : densite->menu()->actions())
            if (a->isChecked()) cochees << a->text();
        // The whole list is compared, so two entries checked at once would fail too. With no
        // stored value the expected list is exactly {"Normale"}.
        EXPECT_EQ(cochees, c.cochee != nullptr ? QStringList{QString::fromLatin1(c.cochee)} : QStringList{});
    }
    // The last value written by the loop is "large", which checks no entry, so the check mark and
    // the stored value tested below have to come from the trigger.
    MainWindow f;
    QAction* confortable =
        reactionsEntree(f, {"Affichage", "Organisation de l’espace", "Densité de l'interface", "Confortable"});
    ASSERT_NE(confortable, nullptr);
    confortable->trigger();
    EXPECT_EQ(QSettings().value(QStringLiteral("interface/densite")).toString(), QStringLiteral("confortable"));
    EXPECT_TRUE(confortable->isChecked());
}

TEST_F(MenusReactionsTest, BeforeAfterEntriesSayThatNoPhotoIsOpen) {
    MainWindow f;
    struct Cas {
        const char* entree;
        const char* texte;
    } cas[] = {{"Copier l'état courant vers Avant", "Avant/Après\u00a0: aucune photo ouverte en Détails"},
               {"Utiliser comme référence Avant (vue Détails)", "Référence Avant\u00a0: aucune photo ouverte en Détails"},
               {"Permuter Avant/Après", "Avant/Après\u00a0: aucune photo ouverte en Détails"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree);
        // Overwrites the earlier message so that the text found below comes from this entry. The
        // first and third cases expect the same words, which a leftover could otherwise satisfy.
        f.zoneEtat().updateStatus(QStringLiteral("-"));
        reactionsEntree(f, {"Photo", "Avant/Après", c.entree})->trigger();
        EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte(c.texte))) << reactionsEtat(f).toStdString();
    }
}

TEST_F(MenusReactionsTest, CameraDefaultOffersTheLensOnlyWhenThePhotoHasOne) {
    const QString chemin = catalogue({{"objectif.raf", "X-T5", "XF23mmF1.4 R LM WR"},
                                      {"nu.raf", "X-T5", ""},
                                      {"inconnu.jpg", "", ""}});
    struct Cas {
        const char* photo;
        const char* clic;  // null: the box is closed (Escape)
        QStringList boutons;
        // Null and empty differ here: null means that no default may be stored, while "" means
        // that one is stored with an empty lens, so for the body alone.
        const char* objectifStocke;  // null: nothing stored
    } cas[] = {
        {"objectif.raf", "Boîtier + objectif",
         {reactionsTexte("Pour ce boîtier"), reactionsTexte("Boîtier + objectif"), QStringLiteral("Annuler")},
         "XF23mmF1.4 R LM WR"},
        {"objectif.raf", "Pour ce boîtier",
         {reactionsTexte("Pour ce boîtier"), reactionsTexte("Boîtier + objectif"), QStringLiteral("Annuler")},
         ""},
        {"nu.raf", "Annuler", {reactionsTexte("Pour ce boîtier"), QStringLiteral("Annuler")}, nullptr},
        {"nu.raf", nullptr, {reactionsTexte("Pour ce boîtier"), QStringLiteral("Annuler")}, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.photo) + " / " + (c.clic != nullptr ? c.clic : "Échap"));
        MainWindow f;
        ouvrirEtChoisir(f, chemin, {QString::fromLatin1(c.photo)}, 3);
        // All cases share one catalogue file, so a default stored by the first case would still be
        // there in the second and make the count 2 instead of 1.
        for (const catalog_records::CameraDefault& d : f.catalogue()->listCameraDefaults()) f.catalogue()->removeCameraDefault(d.id);
        f.zoneEtat().updateStatus(QStringLiteral("-"));
        ReactionsUtilisateur u;
        QStringList boutons;
        QString informatif;
        u.boite(c.clic != nullptr ? reactionsTexte(c.clic) : QString(), &boutons, &informatif);
        reactionsEntree(f, {"Photo", "Réglages", "Enregistrer comme réglages par défaut de l'appareil…"})->trigger();
        attendre(u);
        ASSERT_EQ(u.vus.size(), 1);
        EXPECT_EQ(u.vus.first(), reactionsTexte("Réglages par défaut de l'appareil / Figer les réglages de %1 comme "
                                                "point de départ\u00a0?")
                                     .arg(QString::fromLatin1(c.photo)));
        EXPECT_TRUE(informatif.startsWith(reactionsTexte("Boîtier\u00a0: X-T5. ")));
        EXPECT_EQ(boutons, c.boutons);
        // The default is written in the background, so the table is read once no write is pending.
        // The wait also comes before the cancelled cases are checked, so an unwanted write would
        // have landed by then.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f.ecrituresEnCours(); }, 10000));
        const std::vector<catalog_records::CameraDefault> stockes = f.catalogue()->listCameraDefaults();
        if (c.objectifStocke == nullptr) {
            EXPECT_TRUE(stockes.empty());
            EXPECT_FALSE(reactionsEtat(f).contains(reactionsTexte("Réglages par défaut")))
                << "a cancelled box says nothing";
            continue;
        }
        ASSERT_EQ(stockes.size(), 1u);
        EXPECT_EQ(stockes[0].camera_model, "X-T5");
        EXPECT_EQ(stockes[0].lens, c.objectifStocke);
        EXPECT_EQ(stockes[0].groups_mask, 1919);
        EXPECT_EQ(stockes[0].iso_min, 0.f);
        EXPECT_EQ(stockes[0].iso_max, 0.f);
        // The selection is still the one made above, so the stored settings must equal the develop
        // text of that very photo.
        EXPECT_EQ(stockes[0].params_json, f.espaceBibliotheque().selectedRecords().first().develop_params.str());
        EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte("Réglages par défaut enregistrés pour X-T5")));
    }

    // A photo without a known body, and no selection: a status line, no box.
    for (const QStringList& noms : {QStringList{QStringLiteral("inconnu.jpg")}, QStringList{}}) {
        MainWindow f;
        ouvrirEtChoisir(f, chemin, noms, 3);
        // No answer is queued here, as no box should appear; one that did would have nobody to
        // close it.
        reactionsEntree(f, {"Photo", "Réglages", "Enregistrer comme réglages par défaut de l'appareil…"})->trigger();
        EXPECT_TRUE(reactionsEtat(f).contains(
            reactionsTexte("Réglages par défaut\u00a0: photo sans modèle de boîtier connu")));
        // The table is empty beforehand because the last cases above cleared it and then cancelled
        // their box.
        EXPECT_TRUE(f.catalogue()->listCameraDefaults().empty());
    }
}

TEST_F(MenusReactionsTest, GpsRemovalCountsTheSidecarsItChanged) {
    const QString chemin = catalogue({{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"c.jpg", "", ""}});
    const std::string sidecarA = metadata::sidecarPathFor(dossier.filePath(QStringLiteral("a.jpg")).toStdString());
    geo::GpsCoord position;
    position.latitude = 48.6493;
    position.longitude = -2.0257;
    std::string erreur;
    // Only a.jpg gets a sidecar, and it gets it before the window exists. The position is what the
    // removal must find.
    ASSERT_TRUE(geo::writeGpsToSidecar(sidecarA, position, &erreur)) << erreur;

    MainWindow f;
    ouvrirEtChoisir(f, chemin, {}, 3);
    // The action is looked up once and reused although the catalogue is opened again below; it
    // works on whatever is selected when it is triggered.
    QAction* supprimer = reactionsEntree(f, {"Métadonnées", "Supprimer les coordonnées GPS"});
    supprimer->trigger();
    EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte("GPS\u00a0: aucune photo sélectionnée")));

    // Two sidecars missing, one with a position.
    ouvrirEtChoisir(f, chemin, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, 3);
    supprimer->trigger();
    // Of the 3 selected photos, b and c have no sidecar and are not counted, which leaves 1. The
    // text is read straight after the trigger without waiting, so this check relies on the removal
    // being finished when the entry returns.
    EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte("Coordonnées GPS retirées de 1 sidecar")))
        << reactionsEtat(f).toStdString();
    EXPECT_FALSE(geo::readGpsFromSidecar(sidecarA, &erreur).has_value());
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("b.xmp")))) << "no sidecar is created";

    supprimer->trigger();
    EXPECT_TRUE(reactionsEtat(f).contains(reactionsTexte("Coordonnées GPS retirées de 1 sidecar")))
        << "a sidecar without a position is still rewritten";
}

TEST_F(MenusReactionsTest, MapOpensEvenWithoutPinsAndSaysWhy) {
    const QString chemin = catalogue({{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"c.jpg", "", ""}});
    struct Cas {
        QStringList noms;
        // The message is for selected photos that carry no position. With nothing selected the map
        // still opens, but the status line keeps quiet.
        bool message;
    } cas[] = {{{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, true}, {{}, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.noms.size());
        MainWindow f;
        ouvrirEtChoisir(f, chemin, c.noms, 3);
        f.zoneEtat().updateStatus(QStringLiteral("-"));
        ReactionsUtilisateur u;
        // A pin count cannot be -1, so finding 0 later proves that the dialog did open.
        int pins = -1;
        u.carte(&pins);
        reactionsEntree(f, {"Métadonnées", "Carte…"})->trigger();
        attendre(u);
        EXPECT_EQ(pins, 0);
        EXPECT_EQ(reactionsEtat(f).contains(reactionsTexte("Carte\u00a0: aucune photo géolocalisée")), c.message)
            << reactionsEtat(f).toStdString();
    }
}

// The sidecars are read on a worker: the entry returns before the map opens,
// and the map then shows the sidecar's position.
TEST_F(MenusReactionsTest, MapReadsThePositionsOffTheWindowThread) {
    const QString chemin = catalogue({{"a.jpg", "", ""}, {"b.jpg", "", ""}});
    geo::GpsCoord position;
    position.latitude = 48.6493;
    position.longitude = -2.0257;
    std::string erreur;
    ASSERT_TRUE(geo::writeGpsToSidecar(metadata::sidecarPathFor(dossier.filePath(QStringLiteral("a.jpg")).toStdString()),
                                       position, &erreur))
        << erreur;
    MainWindow f;
    ouvrirEtChoisir(f, chemin, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, 2);
    ReactionsUtilisateur u;
    int pins = -1;
    u.carte(&pins);
    reactionsEntree(f, {"Métadonnées", "Carte…"})->trigger();
    // Had the entry opened the map before returning, the dialog's own event loop would have let
    // the queued answer run, and pins would already be 1.
    EXPECT_EQ(pins, -1) << "the sidecars were read on the window's thread";
    attendre(u);
    // Two photos are selected but b.jpg has no sidecar, hence a single pin.
    EXPECT_EQ(pins, 1);
}

TEST_F(MenusReactionsTest, FocusStackingEntryCountsTheSelectionWhenFusionOpens) {
    const QString chemin = catalogue({{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"c.jpg", "", ""}});
    MainWindow f;
    ouvrirEtChoisir(f, chemin, {QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}, 3);
    QAction* fusion = reactionsEntree(f, {"Photo", "Fusion"});
    // The pointer is kept because the label changes: once Fusion has been opened, a search for
    // "Fusion de mise au point…" finds nothing.
    QAction* pile = reactionsEntree(f, {"Photo", "Fusion", "Fusion de mise au point…"});
    ASSERT_NE(pile, nullptr);
    // Two photos are already selected at this point, yet the label has no count: selecting does
    // not update it, opening the sub-menu does.
    EXPECT_EQ(pile->text(), reactionsTexte("Fusion de mise au point…")) << "short until first opened";
    const struct {
        QStringList noms;
        const char* texte;
    } cas[] = {{{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}, "Fusion de mise au point (2 photos)…"},
               {{QStringLiteral("b.jpg")}, "Fusion de mise au point (1 photo)…"},
               {{}, "Fusion de mise au point (0 photo)…"}};
    for (const auto& c : cas) {
        ouvrirEtChoisir(f, chemin, c.noms, 3);
        // popup() shows the menu and returns at once, unlike exec(), so the menu can be hidden on
        // the next line without anyone answering it.
        fusion->menu()->popup(QPoint(10, 10));
        fusion->menu()->hide();
        EXPECT_EQ(pile->text(), reactionsTexte(c.texte));
    }
    // Opening the Photo menu alone leaves the text as it was.
    ouvrirEtChoisir(f, chemin, {QStringLiteral("a.jpg")}, 3);
    reactionsEntree(f, {"Photo"})->menu()->popup(QPoint(10, 10));
    reactionsEntree(f, {"Photo"})->menu()->hide();
    // One photo is selected now, but the label still shows the 0 of the last case, as Fusion
    // itself was not opened.
    EXPECT_EQ(pile->text(), reactionsTexte("Fusion de mise au point (0 photo)…"));
}

// Opening only the Réglages sub-menu refreshes the heal modernisation entry,
// as opening Photo does.
TEST_F(MenusReactionsTest, OpeningReglagesRefreshesTheHealEntry) {
    const QString chemin = catalogue({{"a.jpg", "", ""}, {"b.jpg", "", ""}});
    {
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        // Replaces the generated develop text of a.jpg with default settings plus one heal spot
        // whose render is 0, which is enough to enable the entry. b.jpg keeps its generated text,
        // for which the entry must be disabled.
        engine::DevelopParams p;
        engine::HealSpot ancienne;
        ancienne.render = 0;
        p.heals.push_back(ancienne);
        for (const PhotoRecord& r : c->listPhotos(PhotoFilter{}))
            if (r.file_name == "a.jpg") ASSERT_TRUE(c->setDevelopParams(r.id, engine::toJson(p)));
    }
    MainWindow f;
    ouvrirEtChoisir(f, chemin, {QStringLiteral("a.jpg")}, 2);
    QAction* moderniser = reactionsEntree(f, {"Photo", "Réglages", "Moderniser les retouches"});
    ASSERT_NE(moderniser, nullptr);
    // a.jpg is already selected, so this also shows that a new selection does not refresh the
    // entry by itself.
    EXPECT_FALSE(moderniser->isEnabled()) << "state of the empty selection at construction";
    QMenu* reglages = reactionsEntree(f, {"Photo", "Réglages"})->menu();
    reglages->popup(QPoint(10, 10));
    reglages->hide();
    EXPECT_TRUE(moderniser->isEnabled());
    ouvrirEtChoisir(f, chemin, {QStringLiteral("b.jpg")}, 2);
    // This time the parent menu is opened, and the entry goes from enabled back to disabled, so
    // the refresh is checked in both directions.
    reactionsEntree(f, {"Photo"})->menu()->popup(QPoint(10, 10));
    reactionsEntree(f, {"Photo"})->menu()->hide();
    EXPECT_FALSE(moderniser->isEnabled());
}

TEST_F(MenusReactionsTest, HelpBoxes) {
    MainWindow f;
    struct Cas {
        const char* entree;
        const char* vu;
    } cas[] = {
        {"Bien démarrer…",
         "Bien démarrer / 1. Importez votre séance. Copiez les fichiers depuis une carte, ou référencez un dossier "
         "déjà sur votre disque.\n\n2. Ouvrez Auto et choisissez la portée. Tri propose une sélection sans supprimer "
         "les fichiers. Relisez les cas à vérifier et les rafales, puis validez les retenues.\n\n3. Recadrage cadre "
         "les retenues, puis Rendu applique le style. Les réglages restent modifiables dans Retouche. Comparez avec "
         "Avant/Après (B).\n\n4. Relisez les photos, puis exportez une copie au format souhaité. Les originaux "
         "restent conservés."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree);
        ReactionsUtilisateur u;
        QStringList boutons;
        u.boite(QStringLiteral("OK"), &boutons);
        reactionsEntree(f, {"Aide", c.entree})->trigger();
        attendre(u);
        ASSERT_EQ(u.vus.size(), 1);
        // The whole text is compared, blank lines included, so any rewording of the guide has to
        // be made here too.
        EXPECT_EQ(u.vus.first(), reactionsTexte(c.vu));
        EXPECT_EQ(boutons, QStringList{QStringLiteral("OK")});
    }
    {
        // A plain build: the module beside the program, the feed a placeholder.
        SCOPED_TRACE("mises à jour");
        UpdateManager* maj = UpdateManager::instance();
        // Both conditions lead to the box that explains why no check can run. They are asserted
        // first so that a different build setup stops here and not on a puzzling text.
        ASSERT_TRUE(maj->frameworkAvailable());
        ASSERT_FALSE(maj->canCheck());
        ReactionsUtilisateur u;
        u.boite(QStringLiteral("OK"));
        reactionsEntree(f, {"Aide", "Rechercher les mises à jour…"})->trigger();
        attendre(u);
        ASSERT_EQ(u.vus.size(), 1);
        EXPECT_EQ(u.vus.first(), reactionsTexte("Mises à jour / ") + maj->blockingReason());
        // The box was compared with blockingReason() itself, so the start of that reason is
        // checked separately; otherwise a wrong reason would match itself.
        EXPECT_TRUE(maj->blockingReason().startsWith(reactionsTexte("Aucune adresse de mise à jour")));
    }
    ReactionsUtilisateur u;
    u.boite(QString());
    reactionsEntree(f, {"Aide", "À propos de Ardelune Studio"})->trigger();
    attendre(u);
    ASSERT_EQ(u.vus.size(), 1);
    // Just the title is compared, as the body of the box is not fixed by this test.
    EXPECT_TRUE(u.vus.first().startsWith(reactionsTexte("À propos de Ardelune Studio / ")));
}

TEST_F(MenusReactionsTest, DiagnosticReportsEntryMakesTheLogFolderAndOpensIt) {
    // Built before the variable is changed, so the test passes only if the folder is worked out
    // when the entry is triggered.
    MainWindow f;
    // The log folder under a state folder of this test, not there yet.
    const QByteArray ancien = qgetenv("XDG_STATE_HOME");
    // qgetenv() returns an empty value both for an unset variable and for an empty one, so this
    // flag is needed to restore the right state.
    const bool avait = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(dossier.filePath(QStringLiteral("etat"))));
    const QString attendu = dossier.filePath(QStringLiteral("etat/Ardelune/Ardelune Studio/Logs"));
    // Not even the parent "etat" exists yet, so the entry has to create the whole chain of
    // folders.
    ASSERT_FALSE(QFileInfo::exists(attendu));
    ReactionsAdresses adresses;
    // Takes over file addresses for this process, so the folder is recorded and no file manager is
    // started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &adresses, "ouvrir");
    QAction* entree = reactionsEntree(f, {"Aide", "Rapports de diagnostic…"});
    ASSERT_NE(entree, nullptr);
    EXPECT_TRUE(entree->isEnabled());
    entree->trigger();
    // The handler is a local object, so it is unregistered before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The environment is shared by the whole process, so later tests must find it as it was.
    if (avait)
        qputenv("XDG_STATE_HOME", ancien);
    else
        qunsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(QFileInfo(attendu).isDir());
    EXPECT_EQ(adresses.ouvertes, QList<QUrl>{QUrl::fromLocalFile(attendu)});
}

} // namespace
} // namespace vantorel

#include "menus_reactions_test.moc"
