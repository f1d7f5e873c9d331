/*
 * Puts a main window into scripted states, chosen by options and environment variables, then saves
 * captures or writes measured rectangles to stderr. brancher() is the entry: it ties the library
 * hooks to the adoption of a catalogue and schedules the job-stack scenario. The hooks wait for
 * the background listing, then run in a fixed order from labels to the requested space; writing
 * labels leaves that method and enters it again once they landed. Waits are polls on timers with
 * the window as context, so they end with it. Callbacks capture the window and wrap it in a new
 * PreuvesFenetre.
 */
#include "tests/ui/shell/preuves/preuves_fenetre.h"

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/controleur_espace_lots.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "metadata/formulation_comptes.h"
#include "tests/ui/develop/preuves/audit_a.h"
#include "tests/ui/develop/preuves/etapes_preuve.h"
#include "tests/ui/develop/preuves/preuve_degrade.h"
#include "tests/ui/develop/preuves/scenarios_ouverture.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/preuve.h"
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
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsEffect>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// The bytes are written in the local encoding and flushed at once, so a process reading stderr
// sees each line when it is produced.
void preuvesEcrireErreur(const QString& ligne) {
    const QByteArray octets = ligne.toLocal8Bit();
    std::cerr.write(octets.constData(), octets.size());
    std::cerr.flush();
}

// A decimal 32-bit integer, else `sinon`.
int preuvesEntier(const QString& texte, int sinon) {
    // toInt() also fails on an empty text and on overflow: "3000000000" does not fit an int and
    // gives `sinon`. Base 10 is explicit, so "010" is 10 and "0x10" is refused.
    bool ok = false;
    const int n = texte.toInt(&ok, 10);
    return ok ? n : sinon;
}

// A rectangle at 4,8 that is 120 wide and 32 high gives "4,8 120x32".
QString preuvesRectTexte(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Gives null both for a null widget and for one of another class, so callers test the result.
CollapsibleSection* preuvesSectionDossiers(QWidget* section) { return qobject_cast<CollapsibleSection*>(section); }

// Set while the hooks run again once their labels landed: not written twice.
bool preuvesEtiquettesPosees = false;

// The job-stack proof's wait after the window is made: 9 s, or
// ARL_PREUVE_PASSAGERS_DELAI (ms, below 120000) when set.
int delaiPassagers() {
    // An unset variable reads as an empty text and fails to parse, which gives 9000, as do "-1"
    // and "120000". "0" is accepted and means no wait.
    bool ok = false;
    const int ms = qEnvironmentVariable("ARL_PREUVE_PASSAGERS_DELAI").toInt(&ok);
    return ok && ms >= 0 && ms < 120000 ? ms : 9000;
}

// Shown and at full opacity: no fade under way.
bool preuvesOpaque(const QWidget* w) {
    // A fade is recognised by an enabled graphics effect; an effect left on the widget but
    // disabled counts as opaque. A null widget is never opaque.
    return w != nullptr && w->isVisible() && (w->graphicsEffect() == nullptr || !w->graphicsEffect()->isEnabled());
}

// The shown passengers, the bubble and, when `carte`, the open card at full
// opacity.
bool preuvesPassagersPoses(MainWindow* f, bool carte) {
    PileTravaux* pile = f->pileDesTravaux();
    // With no stack there is nothing to wait for; false would make the caller sit out its whole
    // delay.
    if (pile == nullptr) return true;
    // Ranks start at 1 and go up to 5, the same ranks that preuvePassagers() shows. Those not
    // shown don't hold up the wait.
    for (int rang = 1; rang <= 5; ++rang)
        if (const PileTravaux::Travail* t = pile->parRang(rang); t != nullptr && t->montre && !preuvesOpaque(t->trait))
            return false;
    const QFrame* bulle = MainWindow::Private::de(*f).etat->statusBubble;
    if (bulle != nullptr && bulle->isVisible() && !preuvesOpaque(bulle)) return false;
    // When the card is expected, a missing or still hidden one counts as not ready, so the wait
    // covers its opening too.
    return !carte || preuvesOpaque(pile->carte());
}

// Runs `suite` once `pret` holds, looked at every 20 ms, or after `plafondMs`
// at the latest.
void preuvesQuandPret(MainWindow* f, std::function<bool()> pret, int plafondMs, std::function<void()> suite) {
    // The clock starts at the call, so the 20 ms before the first look count towards the limit.
    auto depuis = std::make_shared<QElapsedTimer>();
    depuis->start();
    auto essai = std::make_shared<std::function<void()>>();
    // The function knows itself only weakly; the pending timer holds the strong reference. A
    // strong capture would form a cycle and never be freed, whereas here it goes when no timer is
    // left.
    std::weak_ptr<std::function<void()>> faible = essai;
    *essai = [f, faible, depuis, pret = std::move(pret), plafondMs, suite = std::move(suite)] {
        std::shared_ptr<std::function<void()>> soi = faible.lock();
        if (!soi) return;
        // The limit is tested before `pret`, and `suite` runs in both cases: with 360 ms, a
        // condition that never holds still lets the proof go on at the first look after that time.
        // `suite` must therefore accept an unready state.
        if (depuis->elapsed() < plafondMs && !pret()) {
            QTimer::singleShot(20, f, [soi] { (*soi)(); });
            return;
        }
        suite();
    };
    // Even the first look goes through a timer, so `suite` never runs inside the caller.
    QTimer::singleShot(20, f, [essai] { (*essai)(); });
}

}  // namespace

void PreuvesFenetre::brancher(MainWindow& fenetre) {
    MainWindow* f = &fenetre;
    // The hooks run at each adoption, not just the first. The connection has to be made before the
    // catalogue is adopted, as a signal emitted earlier is not replayed.
    QObject::connect(f, &MainWindow::catalogueAdopte, f, [f] { PreuvesFenetre(*f).appliquerCrochets(); });
    // The develop view is built now, so that its first opening runs its scenarios.
    if (DevelopView* vue = f->vueDeveloppement()) {
        ScenariosOuverture::brancher(*vue);
        brancherAuditA(*vue);
        brancherPreuveDegrade(*vue);
        brancherEtapesPreuve(*vue);
    }
    // The scenario is read here and carried by the callback, so a later change of the environment
    // has no effect on it.
    if (qEnvironmentVariableIsSet("ARL_PREUVE_PASSAGERS"))
        QTimer::singleShot(delaiPassagers(), Qt::CoarseTimer, f, [f, scenario = qEnvironmentVariable("ARL_PREUVE_PASSAGERS")] {
            PreuvesFenetre(*f).preuvePassagers(scenario);
        });
}

void PreuvesFenetre::appliquerCrochets() {
    MainWindow::Private& d = MainWindow::Private::de(*f_);
    if (!f_->catalogue()) return;
    if (!optionsFenetre().crochetsBibliotheque()) return;
    // Without a lister there is no answer to wait for, so the hooks run at once on the rows the
    // model has.
    if (f_->listeur() == nullptr) {
        appliquerCrochetsBibliotheque();
        return;
    }
    // The rows come from the background listing: the hooks wait for the one
    // asked now (an earlier answer is dropped) and for this catalogue.
    MainWindow* f = f_;
    // The weak pointer keeps a replaced catalogue from being held alive by the callback, and the
    // comparison drops the callback when another catalogue has taken its place meanwhile.
    std::weak_ptr<Catalog> cible = f->catalogue();
    // The callback is in place before the listing is requested, so the answer can't arrive with
    // nobody to receive it.
    d.bibliotheque->rappelApresListe = [f, cible] {
        if (f->catalogue() && cible.lock() == f->catalogue()) PreuvesFenetre(*f).appliquerCrochetsBibliotheque();
    };
    // The number returned for this request is kept, which is how the answer awaited is told apart
    // from one asked earlier.
    d.bibliotheque->generationAttendue = f->listeur()->requestList(f->espaceBibliotheque().baseFilter());
}

void PreuvesFenetre::appliquerCrochetsBibliotheque() {
    MainWindow::Private& d = MainWindow::Private::de(*f_);
    const std::shared_ptr<Catalog>& catalogue = f_->catalogue();
    LibraryModel* modele = f_->modele();
    if (!catalogue || modele == nullptr) return;

    const OptionsFenetre& options = optionsFenetre();
    const QString etiquette = options.etiquette;
    // The flag stops the loop: the write's callback calls this method again, and without it the
    // labels would be written again and again.
    if (!etiquette.isEmpty() && !preuvesEtiquettesPosees) {
        // A refused write is reported, and the hooks below still run since they don't depend on
        // it.
        if (!crochetsEcritureAutorises()) {
            preuvesEcrireErreur(QStringLiteral("ARL_SET_LABEL ignore : reserve aux preuves et aux reglages isoles\n"));
        } else {
            // A missing or unreadable count gives 0, and no photo is then labelled. A count above
            // the number of rows stops at the last row.
            const int n = preuvesEntier(options.nombreEtiquettes, 0);
            std::vector<std::int64_t> ids;
            for (int i = 0; i < modele->rowCount() && i < n; ++i)
                if (const PhotoRecord* r = modele->recordAt(i)) ids.push_back(r->id);
            if (!ids.empty()) {
                // Written on the catalogue's writer; the other hooks follow
                // once the labels landed, on the rows that show them.
                MainWindow* f = f_;
                // The ids and the label are captured by value because the first function runs
                // later, on the writer, when these locals are gone. It answers with an empty text
                // on success and with the reason otherwise; the second function receives that
                // text.
                f_->ecrireAuCatalogue(
                    [ids, cle = etiquette.toStdString()](Catalog& c) {
                        return c.setColorLabelOfPhotos(ids, cle) ? std::string()
                                                                 : std::string("libelles refuses par le catalogue");
                    },
                    [f](const QString& refus) {
                        if (!refus.isEmpty()) {
                            preuvesEcrireErreur(QStringLiteral("ARL_SET_LABEL : ecriture impossible : %1\n").arg(refus));
                            f->zoneEtat().updateStatus(MainWindow::tr("Échec d'écriture du libellé"));
                        }
                        // The reload and the second pass happen after a refusal too, so a failed
                        // label doesn't block the remaining hooks.
                        if (f->modele() != nullptr) f->modele()->reload();
                        // Raised only around the nested call, so that the next catalogue adopted
                        // gets its labels as well.
                        preuvesEtiquettesPosees = true;
                        PreuvesFenetre(*f).appliquerCrochetsBibliotheque();
                        preuvesEtiquettesPosees = false;
                    });
                // The rest is left to the callback; going on here would run the hooks below twice,
                // the first time on rows without their labels.
                return;
            }
        }
    }

    // Sections open without touching their stored states.
    if (options.ongletDossiers == QLatin1String("1"))
        if (CollapsibleSection* s = preuvesSectionDossiers(d.bibliotheque->sectionSourcesDossiers))
            s->setExpandedSansPersister(true);

    const QString dossier = options.dossierChoisi;
    if (!dossier.isEmpty()) {
        // The folder is set on the source before the filters are applied, so the new listing
        // already covers it; the panel's selection is then brought in line.
        d.bibliotheque->source.setDossier(dossier);
        if (CollapsibleSection* s = preuvesSectionDossiers(d.bibliotheque->sectionSourcesDossiers))
            s->setExpandedSansPersister(true);
        f_->espaceBibliotheque().applyFiltersNow();
        if (d.bibliotheque->foldersPanel != nullptr) d.bibliotheque->foldersPanel->selectFolder(dossier);
    }

    if (options.infosGrille == QLatin1String("1") && d.coquille.infosButton != nullptr)
        d.coquille.infosButton->setChecked(true);

    FilterDrawer::Filter filtre;
    // Kept apart from the filter's content, because a rating of "0" is a filter given on purpose
    // yet may look like none.
    bool filtreDonne = false;
    const QString note = options.filtreNote;
    if (!note.isEmpty()) {
        // Out-of-range ratings are brought to the nearest end: "7" gives 5 and "-2" gives 0. An
        // unreadable text counts as 0.
        filtre.rating = std::clamp(preuvesEntier(note, 0), 0, 5);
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
    if (filtreDonne && d.bibliotheque->filterDrawer != nullptr) {
        d.bibliotheque->filterDrawer->setFilter(filtre);
        f_->espaceBibliotheque().applyFiltersNow();
        f_->updateFilterButton();
    }
    if ((filtreDonne || options.filtresGrille == QLatin1String("1")) && d.bibliotheque->filterPopup != nullptr)
        ouvrirFiltresQuandPret();

    const int choisies = preuvesEntier(options.selectionGrille, 0);
    const int lignes = modele->rowCount();
    JustifiedGridView* grille = f_->grille();
    if (choisies >= 1 && grille != nullptr && grille->selectionModel() != nullptr && lignes > 0) {
        QItemSelectionModel* choix = grille->selectionModel();
        // The current index is set before the selection, as setting it can change what is
        // selected; ClearAndSelect then has the last word. Asking for 10 among 4 rows selects rows
        // 0 to 3, and the test on `lignes` keeps the last index from being -1.
        grille->setCurrentIndex(modele->index(0, 0));
        choix->select(QItemSelection(modele->index(0, 0), modele->index(std::min(choisies, lignes) - 1, 0)),
                      QItemSelectionModel::ClearAndSelect);
    }

    const QString preuveLot = options.preuveLot;
    // Two rows are the minimum: the first is the source of the settings and the others receive
    // them.
    if (!preuveLot.isEmpty() && modele->rowCount() >= 2 && f_->vueDeveloppement() != nullptr) {
        if (crochetsEcritureAutorises())
            lancerPreuveLot(preuveLot);
        else
            preuvesEcrireErreur(QStringLiteral("ARL_PREUVE_LOT ignore : reserve aux preuves et aux reglages isoles\n"));
    }

    const QString espace = options.espace;
    // Comes last so that the space opens over the folder, filter and selection set above.
    if (!espace.isEmpty()) ouvrirEspaceDemande(espace);
}

void PreuvesFenetre::ouvrirFiltresQuandPret() {
    // Retried every 20 ms until the filter button has a width and the
    // window shows; the timers die with the window.
    MainWindow* f = f_;
    // Same ownership as in preuvesQuandPret(), with the pending timer holding the function, but
    // without a time limit: a window that is slow to show still gets its popup.
    auto essai = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> faible = essai;
    *essai = [f, faible] {
        const MainWindow::Private& d = MainWindow::Private::de(*f);
        // A popup that is gone or already open ends the retries.
        if (d.bibliotheque->filterPopup == nullptr || d.bibliotheque->filterPopup->isVisible()) return;
        if (d.coquille.filterButton != nullptr && d.coquille.filterButton->width() >= 1 && f->isVisible()) {
            f->espaceBibliotheque().showFilterPopup();
            return;
        }
        if (auto encore = faible.lock()) QTimer::singleShot(20, f, [encore] { (*encore)(); });
    };
    QTimer::singleShot(20, f, [essai] { (*essai)(); });
}

// An unknown name does nothing. The names are compared whole, except that any text beginning with
// "auto" starts the automatic mode.
void PreuvesFenetre::ouvrirEspaceDemande(const QString& espace) {
    const MainWindow::Private& d = MainWindow::Private::de(*f_);
    if (espace == QLatin1String("albums")) {
        f_->ouvrirAlbums();
    } else if (espace == QLatin1String("galeries")) {
        f_->ouvrirGaleries();
    } else if (espace == QLatin1String("comparer")) {
        f_->enterCompare(false);
    } else if (espace == QLatin1String("detail")) {
        f_->ouvrirConsultation(0);
    } else if (espace.startsWith(QLatin1String("auto"))) {
        f_->espaceModeAuto().autoEditSelection();
        // Only "auto-options" goes on to unfold the advanced section; other "auto" names stop once
        // the mode is started.
        if (espace != QLatin1String("auto-options") || f_->pageModeAuto() == nullptr) return;
        // The page and the section may be destroyed during the wait, so they are held by QPointer,
        // which turns null instead of dangling.
        QPointer<PageModeAuto> page = f_->pageModeAuto();
        auto* avancees = page->findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"));
        if (avancees == nullptr) return;
        avancees->setExpandedSansPersister(true);
        QPointer<CollapsibleSection> section = avancees;
        // Scrolled to once the section has opened and is laid out, within the former 500 ms.
        const auto ouverte = [section] {
            // A section that is gone counts as ready, which ends the wait early; the next step
            // then finds it null and does nothing. Full height is required as well as a finished
            // animation, because scrolling to a half-laid-out section would stop short.
            return !section || (!section->animationEnCours() && section->height() >= section->sizeHint().height());
        };
        preuvesQuandPret(f_, ouverte, 500, [page, section] {
            if (!page || !section) return;
            if (auto* defilement = page->findChild<QScrollArea*>(QStringLiteral("autoEditScroll")))
                defilement->ensureWidgetVisible(section, 50, 50);
        });
    } else if (espace == QLatin1String("tri")) {
        // The dock's view action is a toggle: it opens a closed dock but would close one that is
        // already open.
        if (d.modeAuto->dockTriAssiste != nullptr) d.modeAuto->dockTriAssiste->toggleViewAction()->trigger();
    } else if (espace == QLatin1String("dossiers")) {
        if (d.bibliotheque->sourcesPanel != nullptr)
            if (auto* bouton = d.bibliotheque->sourcesPanel->findChild<QPushButton*>(QStringLiteral("volet.dossiers")))
                bouton->click();
    } else if (espace == QLatin1String("carree")) {
        f_->afficherGrille(true);
    } else if (espace == QLatin1String("personnes") || espace == QLatin1String("calendrier")) {
        // The option's text is handed on as the entry's name, so both must be spelled the same.
        if (d.bibliotheque->sourcesPanel != nullptr) d.bibliotheque->sourcesPanel->choisirEntree(espace);
    } else if (espace == QLatin1String("locaux")) {
        if (d.coquille.masquesAction != nullptr) d.coquille.masquesAction->trigger();
    } else if (espace == QLatin1String("seconde")) {
        if (d.menus->secondeFenetreAction != nullptr) d.menus->secondeFenetreAction->trigger();
    }
}

// ---- batch proof

void PreuvesFenetre::lancerPreuveLot(const QString& prefixe) {
    const std::shared_ptr<Catalog>& catalogue = f_->catalogue();
    LibraryModel* modele = f_->modele();
    JustifiedGridView* grille = f_->grille();
    // Row 0 of the current list is the source; an empty list gives no record and ends the proof
    // here.
    const PhotoRecord* premiere = modele != nullptr ? modele->recordAt(0) : nullptr;
    if (!catalogue || premiere == nullptr || f_->vueDeveloppement() == nullptr || grille == nullptr) return;
    // The permission is checked here as well as at the call, since this method itself changes a
    // photo's stored settings.
    if (!crochetsEcritureAutorises()) {
        preuvesEcrireErreur(QStringLiteral("ARL_PREUVE_LOT ignore : reserve aux preuves et aux reglages isoles\n"));
        return;
    }
    // Strong settings make the paste visible in the captures. The exposure is also the value
    // capturerPreuveLot() prints, so the two printed lines can be compared.
    engine::DevelopParams source;
    source.exposure = 2.0;
    source.contrast = 60;
    source.saturation = 45;
    const std::string json = engine::toJson(source);
    // The id is copied now, as the record belongs to the model, which is reloaded before the id is
    // used again.
    const qint64 id = premiere->id;
    // The source is written on the catalogue's writer; the paste follows
    // once it landed.
    MainWindow* f = f_;
    f_->ecrireAuCatalogue(
        [id, json, libelle = MainWindow::tr("Preuve\u00a0: source du lot").toStdString()](Catalog& c) {
            // The history entry is added only if the settings were stored; a failure of either one
            // is reported as a refusal and no capture is made.
            return c.setDevelopParams(id, json) && c.appendDevelopHistory(id, json, libelle)
                       ? std::string()
                       : std::string("ecriture de la source impossible");
        },
        [f, id, prefixe](const QString& refus) {
            if (!refus.isEmpty()) {
                preuvesEcrireErreur(QStringLiteral("preuve lot : ecriture de la source impossible\n"));
                return;
            }
            const MainWindow::Private& d = MainWindow::Private::de(*f);
            // The model, the grid and the view are fetched and tested again, because time has
            // passed since the write was asked.
            LibraryModel* modele = f->modele();
            JustifiedGridView* grille = f->grille();
            if (modele == nullptr || grille == nullptr || f->vueDeveloppement() == nullptr) return;
            modele->reload();
            if (d.bibliotheque->sourcesPanel != nullptr) d.bibliotheque->sourcesPanel->actualiserCompteursDiffere();
            // If the develop view is already on the source photo, it still holds the settings from
            // before the write and has to read them again.
            if (f->vueDeveloppement()->idPhotoAffichee() == id) f->vueDeveloppement()->resynchroniserDepuisCatalogue();

            const int lignes = modele->rowCount();
            if (lignes < 2 || grille->selectionModel() == nullptr) return;
            // The targets are the rows after the source: with 5 rows, rows 1 to 4 are selected.
            // Row 1 is then the photo shown, so that the photo before it is the source at row 0.
            grille->setCurrentIndex(modele->index(1, 0));
            grille->selectionModel()->select(QItemSelection(modele->index(1, 0), modele->index(lignes - 1, 0)),
                                             QItemSelectionModel::ClearAndSelect);
            f->espaceDeveloppement().showDetailForRow(1);

            // Step 0 waits for the photo to be drawn (a fit factor below 1),
            // saves "avant" and pastes; step 1 saves "apres" once the pasted
            // settings are shown and rendered, their histogram computed and
            // its curves still, on two looks in a row, or 1.5 s after the paste.
            struct Suivi {
                engine::DevelopParams avant;
                QElapsedTimer depuis;
                // Set by the histogram's signal, which is connected just before the paste, so an
                // older histogram can't be taken for the new one.
                bool histogrammeNeuf = false;
                HistogramPanel::Trace trace;
            };
            auto etape = std::make_shared<std::function<void(int)>>();
            // A strong capture of itself would keep the function alive for ever; the pending timer
            // owns it between two steps.
            std::weak_ptr<std::function<void(int)>> faible = etape;
            auto suivi = std::make_shared<Suivi>();
            *etape = [f, faible, prefixe, suivi](int n) {
                std::shared_ptr<std::function<void(int)>> soi = faible.lock();
                DevelopView* vue = f->vueDeveloppement();
                if (!soi || vue == nullptr) return;
                HistogramPanel* histogramme = vue->findChild<HistogramPanel*>();
                if (n == 0) {
                    // This step has no time limit: it looks again every 50 ms until the photo has
                    // a fit factor, since a capture taken earlier would show no picture.
                    if (vue->zoom().fitFactor() >= 1.0) {
                        QTimer::singleShot(50, f, [soi] { (*soi)(0); });
                        return;
                    }
                    PreuvesFenetre(*f).capturerPreuveLot(prefixe, QStringLiteral("avant"));
                    // Kept before the paste, so that step 1 can tell by comparison that the view
                    // has taken the new settings.
                    suivi->avant = vue->session().params();
                    if (histogramme != nullptr)
                        QObject::connect(histogramme, &HistogramPanel::histogrammeChange, vue,
                                         [suivi] { suivi->histogrammeNeuf = true; });
                    f->espaceLots().pasteSettingsFromPreviousPhoto();
                    suivi->depuis.start();
                    QTimer::singleShot(50, f, [soi] { (*soi)(1); });
                    return;
                }
                const RenderScheduler& rendus = vue->scheduler();
                // Changed settings alone are not enough: the preview and the full-resolution
                // render must be neither waiting nor running, and the picture shown must not be a
                // provisional one.
                bool rendu = !(vue->session().params() == suivi->avant) && !rendus.apercuEnAttente() &&
                             !rendus.apercuEnCours() && !rendus.pleineResEnAttente() && !rendus.pleineResEnCours() &&
                             !rendus.affichageProvisoire();
                if (histogramme != nullptr) {
                    const HistogramPanel::Trace& t = histogramme->traceAffichee();
                    // The curves are compared with those of the previous look, which is why the
                    // trace is stored at each look, ready or not.
                    const bool immobile = t.luma == suivi->trace.luma && t.red == suivi->trace.red &&
                                          t.green == suivi->trace.green && t.blue == suivi->trace.blue;
                    suivi->trace = t;
                    rendu = rendu && suivi->histogrammeNeuf && !histogramme->calculEnCours() && immobile;
                }
                // `n` counts looks in a row: a ready look moves 1 to 2, a second one captures, and
                // an unready look goes back to 1. After 1500 ms the capture is taken whatever the
                // state, so the proof always produces its second picture while the view lives.
                if (suivi->depuis.elapsed() < 1500 && (!rendu || n < 2)) {
                    QTimer::singleShot(50, f, [soi, n, rendu] { (*soi)(rendu ? n + 1 : 1); });
                    return;
                }
                PreuvesFenetre(*f).capturerPreuveLot(prefixe, QStringLiteral("apres"));
            };
            // The view gets 300 ms to start loading the photo just opened before the first look.
            QTimer::singleShot(300, f, [etape] { (*etape)(0); });
        });
}

void PreuvesFenetre::capturerPreuveLot(const QString& prefixe, const QString& nom) {
    DevelopView* vue = f_->vueDeveloppement();
    if (vue == nullptr) return;
    // The prefix may contain a folder: "/tmp/lot" and "avant" give "/tmp/lot-avant.png".
    const QString chemin = prefixe + QLatin1Char('-') + nom + QStringLiteral(".png");
    if (!vue->grab().save(chemin, "PNG"))
        preuvesEcrireErreur(QStringLiteral("capture impossible a enregistrer : %1\n").arg(chemin));
    // Written even when the picture could not be saved, so the exposure can still be checked. Two
    // decimals are fixed, so 2.0 reads "2.00".
    preuvesEcrireErreur(QStringLiteral("preuve lot %1 : exposition = %2 -> %3\n")
                            .arg(nom, QString::number(vue->session().params().exposure, 'f', 2), chemin));
}

// ---- job-stack proof

void PreuvesFenetre::preuvePassagers(const QString& scenario) {
    MainWindow::Private& d = MainWindow::Private::de(*f_);
    PileTravaux* pile = f_->pileDesTravaux();
    if (pile == nullptr) return;
    // Words are searched anywhere in the scenario, so several can be combined, as in
    // "pile,message". "detail" also brings up the stack that "pile" shows.
    const auto a = [&scenario](const char* mot) { return scenario.contains(QLatin1String(mot)); };
    if (a("pile") || a("detail")) {
        // The counters are set by hand with no import running, and they agree with the bar: 44
        // new, 2 duplicates and 1 problem make the 47 photos done out of 120.
        d.imports->nouvellesImport = 44;
        d.imports->doublonsImport = 2;
        d.imports->problemesImport = 1;
        if (d.etat->barreImport != nullptr) {
            d.etat->barreImport->setRange(0, 120);
            d.etat->barreImport->setValue(47);
        }
        f_->espaceImports().mettreAJourProgressionImport(MainWindow::tr("Import\u00a0: 47 sur 120 photos"), true, true);
        pile->montrer(1);
        d.etat->libelleExport = MainWindow::tr("Export\u00a0: 12 sur 30 fichiers");
        if (d.etat->statusExportProgression != nullptr) {
            // Each job gets its label and range before montrer() is called for its rank, so it
            // doesn't appear with old values.
            d.etat->statusExportProgression->setRange(0, 30);
            d.etat->statusExportProgression->setValue(12);
        }
        pile->montrer(2);
        d.etat->texteGalerie = MainWindow::tr("Préparation de la galerie…");
        d.etat->galerieIndeterminee = true;
        d.etat->galerieAnnulee = false;
        // The gallery has no known total, and the 0 to 0 range gives a busy bar to match
        // `galerieIndeterminee`.
        if (d.etat->statusGalerieProgression != nullptr) d.etat->statusGalerieProgression->setRange(0, 0);
        pile->montrer(3);
        pile->montrer(4);
    }
    if (a("etape")) {
        d.etat->libelleEtapeSynchrone = MainWindow::tr("Ouverture du catalogue…");
        pile->montrer(5);
    }
    if (a("notification"))
        f_->zoneEtat().montrerConfirmation(texteBilanFinImport(44, false), {{MainWindow::tr("Éjecter"), [] {}}}, false);
    const QString colles = MainWindow::tr("Réglages collés sur %1").arg(compteEtNom(1, MainWindow::tr("photo")));
    // "message" and "ancienne" carry the same text by two different paths; when both words are
    // present, "message" wins.
    if (a("message"))
        f_->zoneEtat().updateStatus(colles, MainWindow::Ordinaire);
    else if (a("ancienne"))
        f_->zoneEtat().montrerConfirmation(colles, {}, true);
    if (a("erreur"))
        f_->zoneEtat().montrerErreur(MainWindow::tr("Export\u00a0: 2 fichiers en échec"), MainWindow::tr("Détails de l'export"),
                          {QStringLiteral("DSCF0012.RAF"), QStringLiteral("DSCF0013.RAF")}, {});
    // Called after the jobs and messages are set, so the waits below start from the stack's final
    // content.
    pile->rafraichir();

    MainWindow* f = f_;
    const bool detail = a("detail");
    // The card to open is that of rank 5 when the synchronous step is asked for, otherwise that of
    // the import at rank 1.
    const int carte = a("etape") ? 5 : 1;
    // Each step once the fades have ended, within the former 360 ms.
    preuvesQuandPret(f, [f] { return preuvesPassagersPoses(f, false); }, 360, [f, detail, carte] {
        // The card opens only after the first fades, then a second wait covers its own fade before
        // the report. Without "detail" that second wait asks nothing new and normally ends at its
        // first look.
        if (detail && f->pileDesTravaux() != nullptr) f->pileDesTravaux()->ouvrirInterne(carte, true);
        preuvesQuandPret(f, [f, detail] { return preuvesPassagersPoses(f, detail); }, 360,
                         [f] { PreuvesFenetre(*f).rapportPreuvePassagers(); });
    });
}

void PreuvesFenetre::rapportPreuvePassagers() {
    const MainWindow::Private& d = MainWindow::Private::de(*f_);
    MainWindow* f = f_;
    // mapTo() needs an ancestor, so a widget in another top-level window, such as a floating card,
    // goes through global coordinates. Both ways give positions relative to the main window, which
    // makes the rectangles comparable.
    const auto dansFenetre = [f](const QWidget* w) {
        const QPoint origine =
            f->isAncestorOf(w) ? w->mapTo(f, QPoint(0, 0)) : f->mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
        return QRect(origine, w->size());
    };
    // The window's own rectangle starts at 0,0 because the report uses its coordinates: a window
    // of 1400 by 900 gives "PREUVE fenetre 0,0 1400x900".
    QString rapport = QStringLiteral("PREUVE fenetre %1\n").arg(preuvesRectTexte(QRect(0, 0, f->width(), f->height())));
    for (const QRect& ilot : f->zoneEtat().ilotsDeCommandes())
        rapport += QStringLiteral("PREUVE ilot %1\n").arg(preuvesRectTexte(ilot));
    PileTravaux* pile = f->pileDesTravaux();
    if (pile != nullptr) rapport += QStringLiteral("PREUVE traits %1\n").arg(preuvesRectTexte(pile->zoneTraits()));
    // The casts give the bars one common type, which the braced list needs. Only visible bars get
    // a line, so one missing from the report means it was not shown.
    for (QWidget* trait :
         {static_cast<QWidget*>(d.etat->barreImport), static_cast<QWidget*>(d.etat->statusExportProgression),
          static_cast<QWidget*>(d.etat->statusGalerieProgression),
          static_cast<QWidget*>(d.etat->statusConstructionApercus), static_cast<QWidget*>(d.etat->statusEtapeSynchrone)})
        if (trait != nullptr && trait->isVisible())
            rapport +=
                QStringLiteral("PREUVE trait %1 %2\n").arg(trait->objectName(), preuvesRectTexte(dansFenetre(trait)));
    if (pile != nullptr && pile->carte() != nullptr && pile->carte()->isVisible())
        rapport += QStringLiteral("PREUVE carte %1\n").arg(preuvesRectTexte(dansFenetre(pile->carte())));
    if (d.etat->statusBubble != nullptr && d.etat->statusBubble->isVisible())
        rapport += QStringLiteral("PREUVE notification %1\n").arg(preuvesRectTexte(dansFenetre(d.etat->statusBubble)));
    // The report is gathered first and written in one go, so its lines stay together in the
    // output.
    preuvesEcrireErreur(rapport);
}

}  // namespace vantorel
