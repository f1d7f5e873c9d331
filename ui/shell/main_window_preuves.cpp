// Library hooks and proof runs: environment variables that put the window in
// a known state at every catalogue adoption (labels, sections, filters, a
// selection, a space), and scripted runs that show the job stack or a batch
// paste, save screenshots and report on standard error. None of it is
// reachable from the interface; every step runs on timers of the window.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/textes_import.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>

namespace vantorel {
namespace {

// Drives the window from start-up options, without a user. Adopting a catalogue leads to the
// library hooks, run at once or after the background listing has answered, which apply labels,
// folder, filters, selection, batch proof and opened space in that order. The batch proof and the
// job-stack proof then advance through single-shot timers, so that the event loop can lay out and
// paint between steps, and they report on standard error. This flag gates the hooks that write to
// the catalogue; it starts false, so labels and the batch proof are refused until it is set.
std::atomic<bool> gCrochetsEcriture{false};

void ecrireErreur(const QString& ligne) {
    // The text goes out in the local 8-bit encoding the terminal expects, in one write and
    // flushed, so a report is complete even if the process ends right after it.
    const QByteArray octets = ligne.toLocal8Bit();
    std::cerr.write(octets.constData(), octets.size());
    std::cerr.flush();
}

// A decimal 32-bit integer, else `sinon`.
int entier(const QString& texte, int sinon) {
    bool ok = false;
    const int n = texte.toInt(&ok, 10);
    return ok ? n : sinon;
}

// Position first, then size: a rectangle at 10,20 that is 300 wide and 40 high gives "10,20
// 300x40".
QString rectTexte(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Gives null for a null widget as well as for one of another class, which is why both callers test
// the result.
CollapsibleSection* sectionDossiers(QWidget* section) { return qobject_cast<CollapsibleSection*>(section); }

}  // namespace

void MainWindow::autoriserCrochetsEcriture(bool autorises) { gCrochetsEcriture.store(autorises); }

bool MainWindow::crochetsEcritureAutorises() { return gCrochetsEcriture.load(); }

// Decides when the hooks run, not what they do. Without a catalogue or a requested hook nothing is
// scheduled; without a background listing the model is used as it stands.
void MainWindow::applyLibraryEnvHooks() {
    if (!d->catalog) return;
    if (!optionsFenetre().crochetsBibliotheque()) return;
    if (d->sourceListe == nullptr) {
        appliquerCrochetsBibliotheque();
        return;
    }
    // The rows come from the background listing: the hooks wait for the one
    // asked now (an earlier answer is dropped) and for this catalogue.
    std::weak_ptr<Catalog> cible = d->catalog;
    // The callback holds the catalogue weakly, so waiting does not keep a closed one alive, and it
    // compares it with the current one, so an answer that comes after a switch to another
    // catalogue applies nothing. It is installed before the request is made.
    d->rappelApresListe = [this, cible] {
        if (d->catalog && cible.lock() == d->catalog) appliquerCrochetsBibliotheque();
    };
    // The number of this request is kept so that its answer can be told from that of an earlier
    // one.
    d->generationAttendue = d->sourceListe->requestList(baseFilter());
}

// The order matters: labels are written and reloaded first, folder and filters then settle which
// rows are listed, the selection counts those rows, and the space is opened last, on the state the
// other hooks have left.
void MainWindow::appliquerCrochetsBibliotheque() {
    if (!d->catalog || d->libraryModel == nullptr) return;

    const OptionsFenetre& options = optionsFenetre();
    const QString etiquette = options.etiquette;
    if (!etiquette.isEmpty()) {
        if (!crochetsEcritureAutorises()) {
            ecrireErreur(QStringLiteral("ARL_SET_LABEL ignore : reserve aux preuves et aux reglages isoles\n"));
        } else {
            // An unreadable count becomes 0 and labels nothing. With 100 rows and a count of 5,
            // rows 0 to 4 are labelled; with 3 rows the loop stops at the third. The model is
            // reloaded once, after the loop, so the row numbers do not move while it runs.
            const int n = entier(options.nombreEtiquettes, 0);
            const std::string cle = etiquette.toStdString();
            for (int i = 0; i < d->libraryModel->rowCount() && i < n; ++i)
                if (const PhotoRecord* r = d->libraryModel->recordAt(i)) d->catalog->setColorLabel(r->id, cle);
            d->libraryModel->reload();
        }
    }

    // Sections open without touching their stored states.
    if (options.ongletDossiers == QLatin1String("1"))
        if (CollapsibleSection* s = sectionDossiers(d->sectionSourcesDossiers)) s->setExpandedSansPersister(true);

    const QString dossier = options.dossierChoisi;
    if (!dossier.isEmpty()) {
        // The folder is set as the source before the filters are applied, and the panel's own
        // selection follows, so that the list and the highlighted folder agree.
        d->bibliotheque.setDossier(dossier);
        if (CollapsibleSection* s = sectionDossiers(d->sectionSourcesDossiers)) s->setExpandedSansPersister(true);
        applyFiltersNow();
        if (d->foldersPanel != nullptr) d->foldersPanel->selectFolder(dossier);
    }

    if (options.infosGrille == QLatin1String("1") && d->infosButton != nullptr)
        d->infosButton->setChecked(true);

    // The three criteria add up in one filter, applied once below. The separate flag records that
    // an option was given, because the resulting values cannot tell: a rating of "0" is a request
    // too.
    FilterDrawer::Filter filtre;
    bool filtreDonne = false;
    const QString note = options.filtreNote;
    if (!note.isEmpty()) {
        // Out-of-range ratings are brought back to the 0 to 5 scale: "9" gives 5, "-2" gives 0,
        // and text that is not a number gives 0.
        filtre.rating = std::clamp(entier(note, 0), 0, 5);
        filtreDonne = true;
    }
    const QString couleur = options.filtreCouleur;
    if (!couleur.isEmpty()) {
        filtre.colorLabel = couleur;
        filtreDonne = true;
    }
    const QString appareil = options.filtreAppareil;
    if (!appareil.isEmpty()) {
        filtre.cameraText = appareil;
        filtreDonne = true;
    }
    if (filtreDonne && d->filterDrawer != nullptr) {
        d->filterDrawer->setFilter(filtre);
        applyFiltersNow();
        updateFilterButton();
    }
    // The popup opens for any filter given above, or by itself when its own option is "1", with no
    // filter set.
    if ((filtreDonne || options.filtresGrille == QLatin1String("1")) && d->filterPopup != nullptr)
        ouvrirFiltresQuandPret();

    const int choisies = entier(options.selectionGrille, 0);
    // Counted here and not earlier, because the folder and filter steps above may have changed the
    // rows.
    const int lignes = d->libraryModel->rowCount();
    if (choisies >= 1 && d->grid != nullptr && d->grid->selectionModel() != nullptr && lignes > 0) {
        QItemSelectionModel* choix = d->grid->selectionModel();
        // Making a row current also alters the selection, so the range is selected afterwards with
        // ClearAndSelect. Row numbers start at 0: asking for 3 out of 10 rows selects 0 to 2, and
        // asking for 20 selects 0 to 9.
        d->grid->setCurrentIndex(d->libraryModel->index(0, 0));
        choix->select(QItemSelection(d->libraryModel->index(0, 0), d->libraryModel->index(std::min(choisies, lignes) - 1, 0)),
                      QItemSelectionModel::ClearAndSelect);
    }

    const QString preuveLot = options.preuveLot;
    // Two rows are the minimum: the first supplies the settings and the others receive them.
    if (!preuveLot.isEmpty() && d->libraryModel->rowCount() >= 2 && d->developView != nullptr) {
        if (crochetsEcritureAutorises())
            lancerPreuveLot(preuveLot);
        else
            ecrireErreur(QStringLiteral("ARL_PREUVE_LOT ignore : reserve aux preuves et aux reglages isoles\n"));
    }

    const QString espace = options.espace;
    if (!espace.isEmpty()) ouvrirEspaceDemande(espace);
}

void MainWindow::ouvrirFiltresQuandPret() {
    // Retried every 100 ms until the filter button has a width and the
    // window shows; the timers die with the window.
    auto essai = std::make_shared<std::function<void()>>();
    // The function refers to itself weakly; a strong reference would form a cycle that is never
    // freed. Each pending timer holds the strong one, so the function lives exactly as long as an
    // attempt is due.
    std::weak_ptr<std::function<void()>> faible = essai;
    *essai = [this, faible] {
        // A popup already open, by this retry or by the user, ends the attempts.
        if (d->filterPopup == nullptr || d->filterPopup->isVisible()) return;
        if (d->filterButton != nullptr && d->filterButton->width() >= 1 && isVisible()) {
            showFilterPopup();
            return;
        }
        if (auto encore = faible.lock()) QTimer::singleShot(100, this, [encore] { (*encore)(); });
    };
    QTimer::singleShot(100, this, [essai] { (*essai)(); });
}

// Opens one space by name; a name that matches no branch does nothing. Most branches go through
// the actions or buttons a user would press, and tolerate a widget that has not been built.
void MainWindow::ouvrirEspaceDemande(const QString& espace) {
    if (espace == QLatin1String("albums")) {
        ouvrirAlbums();
    } else if (espace == QLatin1String("galeries")) {
        ouvrirGaleries();
    } else if (espace == QLatin1String("comparer")) {
        enterCompare(false);
    } else if (espace == QLatin1String("detail")) {
        ouvrirConsultation(0);
    } else if (espace.startsWith(QLatin1String("auto"))) {
        // A prefix test: whatever begins with "auto" starts the automatic edit of the selection,
        // which is why the hook selects rows before it opens a space. The exact name
        // "auto-options" goes on to unfold the advanced section.
        autoEditSelection();
        if (espace != QLatin1String("auto-options") || !d->pageAuto) return;
        QPointer<PageModeAuto> page = d->pageAuto;
        auto* avancees = page->findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"));
        if (avancees == nullptr) return;
        avancees->setExpandedSansPersister(true);
        QPointer<CollapsibleSection> section = avancees;
        // Scrolling depends on the geometry of the unfolded section, so it waits half a second for
        // the layout. The page or the section may be gone by then, hence the two guarded pointers.
        QTimer::singleShot(500, this, [page, section] {
            if (!page || !section) return;
            if (auto* defilement = page->findChild<QScrollArea*>(QStringLiteral("autoEditScroll")))
                defilement->ensureWidgetVisible(section, 50, 50);
        });
    } else if (espace == QLatin1String("tri")) {
        // Triggering the dock's toggle action flips its visibility, as the menu entry would,
        // rather than forcing it open.
        if (d->dockTriAssiste != nullptr) d->dockTriAssiste->toggleViewAction()->trigger();
    } else if (espace == QLatin1String("dossiers")) {
        if (d->sourcesPanel != nullptr)
            if (auto* bouton = d->sourcesPanel->findChild<QPushButton*>(QStringLiteral("volet.dossiers"))) bouton->click();
    } else if (espace == QLatin1String("carree")) {
        afficherGrille(true);
    } else if (espace == QLatin1String("personnes") || espace == QLatin1String("calendrier")) {
        if (d->sourcesPanel != nullptr) d->sourcesPanel->choisirEntree(espace);
    } else if (espace == QLatin1String("locaux")) {
        if (d->masquesAction != nullptr) d->masquesAction->trigger();
    } else if (espace == QLatin1String("seconde")) {
        if (d->secondeFenetreAction != nullptr) d->secondeFenetreAction->trigger();
    }
}

// ---- batch proof

void MainWindow::lancerPreuveLot(const QString& prefixe) {
    const PhotoRecord* premiere = d->libraryModel != nullptr ? d->libraryModel->recordAt(0) : nullptr;
    // The proof needs the catalogue, a first photo, the develop view and the grid together;
    // without one of them it ends without a report.
    if (!d->catalog || premiere == nullptr || d->developView == nullptr || d->grid == nullptr) return;
    // Checked here as well as in the hook, so the writes below stay gated whichever way this
    // method is reached.
    if (!crochetsEcritureAutorises()) {
        ecrireErreur(QStringLiteral("ARL_PREUVE_LOT ignore : reserve aux preuves et aux reglages isoles\n"));
        return;
    }
    // Strong values on three settings make the paste visible in the screenshots; the rest keep
    // their defaults. The exposure of 2.0 is also the figure to look for in the "apres" report
    // line, printed as 2.00.
    engine::DevelopParams source;
    source.exposure = 2.0;
    source.contrast = 60;
    source.saturation = 45;
    const std::string json = engine::toJson(source);
    // The id is copied out because the record pointer belongs to the model, which is reloaded
    // below.
    const qint64 id = premiere->id;
    // The history entry is attempted only once the settings are stored, and a failure of either
    // write ends the run before anything is selected.
    if (!d->catalog->setDevelopParams(id, json) ||
        !d->catalog->appendDevelopHistory(id, json, tr("Preuve\u00a0: source du lot").toStdString())) {
        ecrireErreur(QStringLiteral("preuve lot : ecriture de la source impossible\n"));
        return;
    }
    d->libraryModel->reload();
    if (d->sourcesPanel != nullptr) d->sourcesPanel->actualiserCompteursDiffere();
    // A develop view already showing this photo would still hold the settings it had before the
    // write.
    if (d->developView->idPhotoAffichee() == id) d->developView->resynchroniserDepuisCatalogue();

    const int lignes = d->libraryModel->rowCount();
    if (lignes < 2 || d->grid->selectionModel() == nullptr) return;
    // Row 0 is the source and stays out of the selection: with 5 rows, rows 1 to 4 are the
    // targets.
    d->grid->setCurrentIndex(d->libraryModel->index(1, 0));
    d->grid->selectionModel()->select(QItemSelection(d->libraryModel->index(1, 0), d->libraryModel->index(lignes - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    // Row 1 is opened so that the photo before it, from which the paste takes its settings, is the
    // source at row 0.
    showDetailForRow(1);

    // Step 0 waits for the photo to be drawn (a fit factor below 1), saves
    // "avant" and pastes; step 1 saves "apres".
    auto etape = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> faible = etape;
    *etape = [this, faible, prefixe](int n) {
        // The strong reference taken here is handed to the next timer. Step 1 starts none, so the
        // function is released after it.
        std::shared_ptr<std::function<void(int)>> soi = faible.lock();
        if (!soi || d->developView == nullptr) return;
        if (n == 0) {
            if (d->developView->fitFactor() >= 1.0) {
                QTimer::singleShot(200, this, [soi] { (*soi)(0); });
                return;
            }
            capturerPreuveLot(prefixe, QStringLiteral("avant"));
            pasteSettingsFromPreviousPhoto();
            // The second capture waits a second and a half, to leave the paste time to be applied
            // and drawn.
            QTimer::singleShot(1500, this, [soi] { (*soi)(1); });
        } else {
            capturerPreuveLot(prefixe, QStringLiteral("apres"));
        }
    };
    QTimer::singleShot(300, this, [etape] { (*etape)(0); });
}

void MainWindow::capturerPreuveLot(const QString& prefixe, const QString& nom) {
    if (d->developView == nullptr) return;
    // The prefix may include a directory: "lot" and "avant" give "lot-avant.png".
    const QString chemin = prefixe + QLatin1Char('-') + nom + QStringLiteral(".png");
    if (!d->developView->grab().save(chemin, "PNG"))
        ecrireErreur(QStringLiteral("capture impossible a enregistrer : %1\n").arg(chemin));
    // Printed even when the image could not be saved, so the exposure can still be checked. The
    // three texts go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign in the path is not taken for a marker.
    ecrireErreur(QStringLiteral("preuve lot %1 : exposition = %2 -> %3\n")
                     .arg(nom, QString::number(d->developView->reglagesEnCours().exposure, 'f', 2), chemin));
}

// ---- job-stack proof

void MainWindow::preuvePassagers(const QString& scenario) {
    if (d->pileTravaux == nullptr) return;
    // Scenarios are words searched for anywhere in the text, so they combine: "pile etape" sets up
    // the job lines and the synchronous step together.
    const auto a = [&scenario](const char* mot) { return scenario.contains(QLatin1String(mot)); };
    // "detail" needs the same jobs as "pile", since it opens a card on them afterwards.
    if (a("pile") || a("detail")) {
        d->nouvellesImport = 44;
        d->doublonsImport = 2;
        d->problemesImport = 1;
        if (d->barreImport != nullptr) {
            d->barreImport->setRange(0, 120);
            d->barreImport->setValue(47);
        }
        mettreAJourProgressionImport(tr("Import\u00a0: 47 sur 120 photos"), true, true);
        d->pileTravaux->montrer(1);
        d->libelleExport = tr("Export\u00a0: 12 sur 30 fichiers");
        if (d->statusExportProgression != nullptr) {
            d->statusExportProgression->setRange(0, 30);
            d->statusExportProgression->setValue(12);
        }
        d->pileTravaux->montrer(2);
        d->texteGalerie = tr("Préparation de la galerie…");
        // The flag and the 0 to 0 range go together: Qt shows such a range as a busy bar with no
        // percentage.
        d->galerieIndeterminee = true;
        d->galerieAnnulee = false;
        if (d->statusGalerieProgression != nullptr) d->statusGalerieProgression->setRange(0, 0);
        d->pileTravaux->montrer(3);
        d->pileTravaux->montrer(4);
    }
    if (a("etape")) {
        d->libelleEtapeSynchrone = tr("Ouverture du catalogue…");
        d->pileTravaux->montrer(5);
    }
    if (a("notification"))
        montrerConfirmation(texteBilanFinImport(44, false), {{tr("Éjecter"), [] {}}}, false);
    const QString colles = tr("Réglages collés sur %1").arg(compteEtNom(1, tr("photo")));
    // "message" takes precedence over "ancienne"; both show the same sentence, through two
    // different calls.
    if (a("message"))
        updateStatus(colles, Ordinaire);
    else if (a("ancienne"))
        montrerConfirmation(colles, {}, true);
    if (a("erreur"))
        montrerErreur(tr("Export\u00a0: 2 fichiers en échec"), tr("Détails de l'export"),
                      {QStringLiteral("DSCF0012.RAF"), QStringLiteral("DSCF0013.RAF")}, {});
    d->pileTravaux->rafraichir();

    const bool detail = a("detail");
    // The card to open is that of the synchronous step when the scenario has one, otherwise the
    // import's.
    const int carte = a("etape") ? 5 : 1;
    // Two waits of 360 ms: the first lets the lines appear before a card is opened, the second
    // lets the card settle before positions are measured. The report is written in both cases,
    // after about 720 ms.
    QTimer::singleShot(360, this, [this, detail, carte] {
        if (detail && d->pileTravaux != nullptr) d->pileTravaux->ouvrirInterne(carte, true);
        QTimer::singleShot(360, this, [this] { rapportPreuvePassagers(); });
    });
}

void MainWindow::rapportPreuvePassagers() {
    const auto dansFenetre = [this](const QWidget* w) {
        // mapTo() requires an ancestor. A widget that is not inside this window, such as a
        // separate top-level one, goes through global coordinates, so that the rectangles share
        // the window's origin.
        const QPoint origine = isAncestorOf(w) ? w->mapTo(this, QPoint(0, 0)) : mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
        return QRect(origine, w->size());
    };
    QString rapport = QStringLiteral("PREUVE fenetre %1\n").arg(rectTexte(QRect(0, 0, width(), height())));
    for (const QRect& ilot : ilotsDeCommandes()) rapport += QStringLiteral("PREUVE ilot %1\n").arg(rectTexte(ilot));
    if (d->pileTravaux != nullptr) rapport += QStringLiteral("PREUVE traits %1\n").arg(rectTexte(d->pileTravaux->zoneTraits()));
    // The casts give the bars, declared with different classes, one common type for the list. Null
    // and hidden bars are left out of the report.
    for (QWidget* trait : {static_cast<QWidget*>(d->barreImport), static_cast<QWidget*>(d->statusExportProgression),
                           static_cast<QWidget*>(d->statusGalerieProgression),
                           static_cast<QWidget*>(d->statusConstructionApercus),
                           static_cast<QWidget*>(d->statusEtapeSynchrone)})
        if (trait != nullptr && trait->isVisible())
            rapport += QStringLiteral("PREUVE trait %1 %2\n").arg(trait->objectName(), rectTexte(dansFenetre(trait)));
    if (d->pileTravaux != nullptr && d->pileTravaux->carte() != nullptr && d->pileTravaux->carte()->isVisible())
        rapport += QStringLiteral("PREUVE carte %1\n").arg(rectTexte(dansFenetre(d->pileTravaux->carte())));
    if (d->statusBubble != nullptr && d->statusBubble->isVisible())
        rapport += QStringLiteral("PREUVE notification %1\n").arg(rectTexte(dansFenetre(d->statusBubble)));
    // The report is gathered in one string and written at once, so its lines stay together in the
    // output.
    ecrireErreur(rapport);
}

}  // namespace vantorel
