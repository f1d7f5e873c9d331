// Construction, teardown, catalogue switching and the layout shell of the
// develop view.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_assemblage.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "presets/profils_look.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/toile_textes.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/detourage/etat_detourage.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/masques/composition_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/presets/outil_presets.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/profil_ecran.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace vantorel {

namespace {

// Settings flag that records that the one-time fold has run. Changing this text makes the fold run
// once more on profiles that already had it, and resets the folds their users have set since.
const char* const kCleMigrationRepli = "develop/repliModules-2026-10-28";

// The sections and AI cards start folded once, whatever state they kept.
void migrerEtatsRepli() {
    QSettings s;
    // A missing flag reads as false, so a new profile goes through the loop too. It finds no
    // stored states there and just gets the flag.
    if (s.value(QLatin1String(kCleMigrationRepli), false).toBool()) return;
    s.beginGroup(QStringLiteral("sections"));
    // childKeys() returns its own list, so writing values while looping does not disturb the
    // iteration. Keys already stored are rewritten and none is invented: "edition-x" becomes
    // false, while a section key without that prefix keeps its state.
    for (const QString& cle : s.childKeys())
        if (cle.startsWith(QLatin1String("edition-"))) s.setValue(cle, false);
    s.endGroup();
    s.beginGroup(QStringLiteral("develop/carteIA"));
    for (const QString& cle : s.childKeys()) s.setValue(cle, false);
    s.endGroup();
    // Written after endGroup() because QSettings prefixes keys with the open group: inside it,
    // this would land in develop/carteIA/develop/carteIA. The same path is thus used both as a
    // group of states and as a value of its own.
    s.setValue(QStringLiteral("develop/carteIA"), QString());
    // The flag goes last, so a run cut short before this point is done again at the next start.
    // Repeating it does no harm, as it writes the same values.
    s.setValue(QLatin1String(kCleMigrationRepli), true);
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here. The
// layers, the zoom and the loading helper receive references to the canvas, the scheduler and the
// layout record, so those three must be declared before them. The body then goes from tools to
// widgets to connections, and buildUi() relies on tools made earlier.
DevelopView::DevelopView(QWidget* parent)
    : QWidget(parent),
      rendus_(std::make_unique<RenderScheduler>()),
      calques_(std::make_unique<CalquesDeveloppement>(toile_, *rendus_, [this] { update(); })),
      disposition_(std::make_unique<DispositionDeveloppement>()),
      zoom_(this, toile_, *rendus_, *disposition_),
      chargement_(this, session_, toile_, *rendus_, zoom_, *disposition_),
      panneau_(std::make_unique<PanneauEdition>()),
      pages_(std::make_unique<PagesOutils>()),
      construction_(std::make_unique<ConstructionPanneau>(this)) {
    rendus_->pyramide() = std::make_shared<PreviewPyramid>();
    toile_.poserFondFlouActif(fondFlouRetoucheRegle());
    diag_ = std::make_unique<DiagnosticsRendu>(optionsDeveloppement().diagRendu, this);
    setFocusPolicy(Qt::StrongFocus);
    // Made before buildUi(), which connects the histogram's clipping button to this tool in both
    // directions.
    aides_ = new OutilAidesAffichage({session_, rendus_.get(), &toile_}, *calques_, this);
    aides_->relier(AssemblageVue::hoteOutils(this));
    AssemblageVue::relierConstruction(this);
    AssemblageVue::relierReglages(this);
    AssemblageVue::construireOutils(this);
    // The links look up recadrage_ and avantApres_ when they are called, not when they are set, so
    // they can be installed before the retouching tools exist. Nothing may call them until
    // construireOutilsRetouche() below has run.
    zoom_.poserLiens({.recadrageActif = [this] { return recadrage_->actif(); },
                      .quitterComparaison = [this] { avantApres_->poserMode(0); },
                      .pleineResolution = [this] { rendus_->demanderRendu(session_.params(), RaisonRendu::UnPourUn); },
                      .zoomChange = [this] { emit zoomChange(); }});
    // Runs before buildUi(), so a fold state read while the panel is being built is already the
    // migrated one.
    migrerEtatsRepli();
    AssemblageVue::construireOutilsRetouche(this);
    // The masks before crop: a gradient's press comes before the frame's.
    for (OutilDeveloppement* outil : {static_cast<OutilDeveloppement*>(masques_), static_cast<OutilDeveloppement*>(recadrage_),
                                       static_cast<OutilDeveloppement*>(remplissage_),
                                       static_cast<OutilDeveloppement*>(correcteur_),
                                       static_cast<OutilDeveloppement*>(annotations_)})
        outils_.ajouter(outil);
    AssemblageVue::relierSession(this);
    // Needs the mask, heal and preset tools: it builds the masks page, fills the mask and heal
    // lists, and installs the tool pages.
    buildUi();
    ProfilEcran::instance()->installer();
    installerResolveurProfilsLook();

    // Timers and connections, in order.
    AssemblageVue::relierRendus(this);
    // An empty message, as sent to clear a status, is ignored here, so the canvas keeps the last
    // text that said something.
    auto garderStatut = [this](const QString& m) {
        if (!m.isEmpty()) toile_.poserDernierStatutRelaye(m);
    };
    connect(this, &DevelopView::messageModeAuto, this, garderStatut);
    connect(this, &DevelopView::messageRetoucheGenerative, this, garderStatut);

    chargement_.installerIndicateur(avantApres_, [this] { ordonnerSurcouches(); });
    disposition_->bandeauProxy = creerBandeauApercuDynamique(this);


    AssemblageVue::construireActions(this);
    // Created after the widgets are built, which is why resizeEvent() tests this pointer before
    // using it.
    epreuvage_ = new OutilEpreuvage(session_, this);
    disposition_->boutonEpreuvage = epreuvage_->bouton();
    epreuvage_->poserLiens({[this] { return zoom_.imageZone(); }, [this] { ordonnerSurcouches(); }});
    connect(epreuvage_, &OutilEpreuvage::repeindre, this, qOverload<>(&QWidget::update));
    connect(epreuvage_, &OutilEpreuvage::activeChange, this, &DevelopView::epreuvageActiveChanged);
    // Read after the links and both connections are in place, so a change of state signalled
    // during the reading reaches the view.
    epreuvage_->relireReglages();
    declarerZonesIA();

    construction_differee::combosRendentLeFocus(this, this);
    apercusIA_->majEtatDebruitage();
    // Set as the very last step: a true value means that the tools, the pages and the actions have
    // all been through their construction.
    vueConstruite_ = true;
}

// Stops the tools' background work, cuts the panels' connections, then stops the scheduler. The
// order matters because the child widgets are deleted by the QWidget base destructor, when the
// members of this class are already gone: a signal from a panel at that moment would run a slot on
// a view half destroyed.
DevelopView::~DevelopView() {
    verreflottant::publierScene(nullptr, nullptr);
    // The stop flag exists only if a preload created one. Setting it asks the work to stop and
    // does not wait for it.
    if (selectionsIA_->modelesIA().arretPrechargement) selectionsIA_->modelesIA().arretPrechargement->store(true);
    detourage_->arreter();
    historique_->arreterApercusDynamiques();
    // Null signal and null slot act as wildcards, so this drops the connections from the panel to
    // this view whatever they are. The preset tool is a separate receiver and needs its own call.
    if (disposition_->panneauPresets != nullptr) disconnect(disposition_->panneauPresets, nullptr, this, nullptr);
    if (disposition_->panneauPresets != nullptr) disconnect(disposition_->panneauPresets, nullptr, presets_, nullptr);
    if (disposition_->panneauFilmSim != nullptr) disconnect(disposition_->panneauFilmSim, nullptr, this, nullptr);
    // Must come before the scheduler is stopped at the end: the preview write it queues is one of
    // those that the final call waits for.
    rendus_->viderStockage();
    apercusIA_->arreter();
    remplissage_->arreter();
    rendus_->prefetch().jeton->store(0, std::memory_order_release);
    if (toile_.chargement()) toile_.chargement()->arretDemande.store(true);

    // The scheduler's jobs are cancelled and waited for, so none delivers
    // once the destructor began; the preview writes queued by this view (the
    // last one just above) end first.
    rendus_->arreter();
}

// ---- construction steps

void AssemblageVue::construireOutils(DevelopView* vue) {
    // The tools built here share one session, one scheduler and one canvas through their context,
    // so an edit made by one is seen by the others without any copying. The view is their QObject
    // parent and deletes them, which is why the members are plain pointers.
    vue->masques_ = new OutilMasques(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->masques_->relier(hoteOutils(vue), *vue->panneau_);
    QObject::connect(vue->masques_, &OutilMasques::pageDemandee, vue, &DevelopView::selectToolUi);
    QObject::connect(vue->masques_, &OutilMasques::repeindre, vue, qOverload<>(&QWidget::update));
    // Masks and healing both take presses on the photo, so opening a mask mode leaves the heal
    // tool. correcteur_ is read when the signal fires, as it is not created in this function.
    QObject::connect(vue->masques_, &OutilMasques::modeOuvert, vue, [vue] {
        if (vue->correcteur_->actif()) vue->outilsCurseur().quitterCorrecteur();
    });
    // The end of a mask pick resets the cursor unless another tool is still armed, with or without
    // a pipette. Without the test, an armed pipette would lose its cursor although the next click
    // still belongs to it.
    QObject::connect(vue->masques_, &OutilMasques::pointageTermine, vue, [vue] {
        if (!vue->outilsCurseur().armesSansPipette() && !vue->outilsCurseur().pipetteArmee()) vue->outilsCurseur().curseurRepos();
    });
    vue->remplissage_ = new OutilRemplissageGeneratif(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->remplissage_, &OutilRemplissageGeneratif::renduDemande, vue, &DevelopView::scheduleRender);
    QObject::connect(vue->remplissage_, &OutilRemplissageGeneratif::repeindre, vue, qOverload<>(&QWidget::update));
    QObject::connect(vue->remplissage_, &OutilRemplissageGeneratif::messageBarre, vue, &DevelopView::messageRetoucheGenerative);
    QObject::connect(vue->remplissage_, &OutilRemplissageGeneratif::appliqueSurPhoto, vue,
                     &DevelopView::remplissageGeneratifApplique);
    vue->remplissage_->relier(hoteOutils(vue));
    vue->selectionsIA_ = new OutilSelectionsIA(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    // Same care as for the masks: with crop active, healing active or a pipette armed, the cursor
    // belongs to that tool and is left alone.
    QObject::connect(vue->selectionsIA_, &OutilSelectionsIA::designationDesarmee, vue, [vue] {
        if (!vue->recadrage_->actif() && !vue->correcteur_->actif() && !vue->outilsCurseur().pipetteArmee()) vue->outilsCurseur().curseurRepos();
    });
    vue->selectionsIA_->relier(hoteOutils(vue));
    vue->detourage_ = new OutilDetourage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->detourage_->relier(hoteOutils(vue));
    vue->apercusIA_ = new OutilApercusIA(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->apercusIA_, &OutilApercusIA::imageAffichee, vue, &DevelopView::displayImageChanged);
    QObject::connect(vue->apercusIA_, &OutilApercusIA::renduDemande, vue, &DevelopView::scheduleRender);
    QObject::connect(vue->apercusIA_, &OutilApercusIA::repeindre, vue, qOverload<>(&QWidget::update));
    vue->apercusIA_->relier(hoteOutils(vue), *vue->panneau_);
    vue->presets_ = new OutilPresets(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->presets_, &OutilPresets::renduDemande, vue, &DevelopView::scheduleRender);
    QObject::connect(vue->presets_, &OutilPresets::repeindre, vue, qOverload<>(&QWidget::update));
    // The film panel is handed over through this callback. Until then disposition_->panneauFilmSim
    // has no panel to point to, hence the null test in the destructor. The panel follows image
    // changes and commits from this moment on.
    vue->presets_->relier(hoteOutils(vue), *vue->panneau_, *vue->pages_, [vue](FilmSimPanel* films) {
        vue->disposition_->panneauFilmSim = films;
        QObject::connect(vue, &DevelopView::displayImageChanged, films, &FilmSimPanel::signalerPhoto);
        QObject::connect(vue, &DevelopView::paramsCommitted, films, &FilmSimPanel::signalerValidation);
    });
    vue->export_ = new OutilExport(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    QObject::connect(vue->export_, &OutilExport::exportNumeriqueDemande, vue, &DevelopView::exportNumeriqueDemande);
    QObject::connect(vue->export_, &OutilExport::impressionDemandee, vue, &DevelopView::impressionDemandee);
    QObject::connect(vue->export_, &OutilExport::impressionLibreDemandee, vue, &DevelopView::impressionLibreDemandee);
    QObject::connect(vue->export_, &OutilExport::livrePhotoDemande, vue, &DevelopView::livrePhotoDemande);
    vue->export_->relier(hoteOutils(vue));
    vue->balanceBlancs_ = new OutilBalanceBlancs(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->balanceBlancs_->relier(hoteOutils(vue), *vue->panneau_);
    vue->optique_ = new OutilOptique(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->detail_ = new OutilDetail(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    // The tools of the edit panel's optics, detail, colour, curve and negative sections.
    vue->optique_->relier(hoteOutils(vue), *vue->panneau_, *vue->pages_);
    // The detail tool uses this callback to ask for the full master. It is requested only while
    // zoomed in and outside crop; at fit size the call does nothing.
    vue->detail_->relier(hoteOutils(vue), *vue->panneau_, [vue] {
        if (vue->zoom_.zoomActive() && !vue->recadrage_->actif()) vue->ensureFullMaster();
    });
    // The colour, curve and negative tools have no member in the view. They are kept in outils_
    // and found there by type, as the curve callback below does with trouver<OutilCourbes>().
    auto* couleur = new OutilCouleur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->outils_.ajouter(couleur);
    // The colour contents are registered as a construction stage rather than built here. If the
    // panel is asked for them first, contenusDemandes runs the stage immediately. The QPointer
    // turns null if the widget it marks is deleted before the stage runs.
    couleur->relier(hoteOutils(vue), *vue->panneau_, [vue](QPointer<QWidget> avant) {
        vue->construction_->poser(ConstructionPanneau::Etape::Couleurs,
                                  construction_differee::contenusCouleur(*vue->panneau_, vue, avant));
        QObject::connect(vue->panneau_->couleur.couleurs, &ColorPanel::contenusDemandes, vue,
                         [vue] { vue->construction_->avancer(ConstructionPanneau::Etape::Couleurs, true); });
    });
    auto* courbes = new OutilCourbes(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    // Has to precede relier(): its callback looks the tool up in outils_ and dereferences the
    // result.
    vue->outils_.ajouter(courbes);
    courbes->relier(hoteOutils(vue), *vue->panneau_, [vue] {
        vue->construction_->poser(ConstructionPanneau::Etape::Courbe,
                                  construction_differee::contenusCourbe(*vue->panneau_, vue, *vue->outils_.trouver<OutilCourbes>()));
        QObject::connect(vue->panneau_->courbe.courbes, &CurveEditor::contenusDemandes, vue,
                         [vue] { vue->construction_->avancer(ConstructionPanneau::Etape::Courbe, true); });
    });
    auto* negatif = new OutilNegatif(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->outils_.ajouter(negatif);
    negatif->relier(hoteOutils(vue), *vue->panneau_);
}

// Builds the page from top to bottom: a row with the presets column on the left and the edit panel
// on the right, then the filmstrip under it. The gap in the middle holds no widget, as the view
// paints the photo there itself. Stored visibility is applied near the end, once the widgets
// concerned exist.
void DevelopView::buildUi() {
    DispositionDeveloppement& dispo = *disposition_;
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    // The paint event fills every pixel, the window's colour included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    dispo.rangeeHaut = new QHBoxLayout();
    dispo.rangeeHaut->setSpacing(12);
    // This stretch ends up in the middle of the row: the edit panel is appended after it and the
    // presets column is later inserted at index 0. Appending the column instead would put it on
    // the right, beyond the edit panel.
    dispo.rangeeHaut->addStretch(1);

    dispo.hotePanneau = new QWidget(this);
    dispo.hotePanneau->setObjectName(QStringLiteral("devPanelHost"));
    dispo.hotePanneau->setFixedWidth(315);
    dispo.hotePanneau->setMinimumHeight(0);
    // Ignored height with a minimum of 0 keeps a tall page from imposing its size hint on the
    // window. The panel takes whatever height the row has left.
    dispo.hotePanneau->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* lHote = new QVBoxLayout(dispo.hotePanneau);
    lHote->setContentsMargins(0, 0, 0, 0);
    lHote->setSpacing(0);
    dispo.panneauDev = new QWidget(dispo.hotePanneau);
    dispo.panneauDev->setObjectName(QStringLiteral("devPanel"));
    dispo.panneauDev->setFixedWidth(315);
    dispo.panneauDev->setMinimumHeight(0);
    dispo.panneauDev->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    dispo.panneauDev->setAttribute(Qt::WA_StyledBackground);
    // Events of the panel pass through this view's eventFilter() before the panel handles them.
    // The presets column and the tool bar are watched in the same way.
    dispo.panneauDev->installEventFilter(this);
    lHote->addWidget(dispo.panneauDev);
    auto* lPanneau = new QVBoxLayout(dispo.panneauDev);
    lPanneau->setContentsMargins(9, 12, 9, 12);
    lPanneau->setSpacing(10);

    // The histogram follows the displayed render; the tab header and the
    // pages' contents are installed by their own code; the stack holds the
    // pages in their fixed order.
    dispo.histogramme = new HistogramPanel(dispo.panneauDev);
    dispo.histogramme->setFixedHeight(123);
    // The histogram does not decide the clipping state. It starts from the layers' value, its
    // click goes to the display aids tool, and that tool's ecretageChange brings the new state
    // back, so a change made elsewhere shows here too.
    dispo.histogramme->setClippingActive(calques_->ecretageActif());
    connect(dispo.histogramme, &HistogramPanel::clippingToggleRequested, aides_, &OutilAidesAffichage::basculerEcretage);
    connect(aides_, &OutilAidesAffichage::ecretageChange, dispo.histogramme, &HistogramPanel::setClippingActive);
    lPanneau->addWidget(dispo.histogramme);
    dispo.railOutils = rail_->installer(dispo.panneauDev, RailOutils::ordre(), dispo.moduleActif);
    lPanneau->addWidget(rail_->rail());
    dispo.pilesModules = new QStackedWidget(dispo.panneauDev);
    dispo.pilesModules->setObjectName(QStringLiteral("retoucheModules"));
    // The position in this list is the page's index in the stack: 0 is the edit page and 3 the
    // masks page, and both are fetched by number below. Inserting a name before them means
    // changing those numbers as well.
    const char* const pages[] = {"pageEdition", "pageRecadrage", "pageCorrecteur", "pageMasques",
                                 "pageHistorique", "pagePresetsDeplacee", "pageExport"};
    for (const char* nom : pages) {
        auto* page = new QWidget(dispo.pilesModules);
        page->setObjectName(QLatin1String(nom));
        dispo.pilesModules->addWidget(page);
    }
    // The edit page's scroll area stands in the first page.
    auto* lEdition = new QVBoxLayout(dispo.pilesModules->widget(0));
    lEdition->setContentsMargins(0, 0, 0, 0);
    lEdition->addWidget(buildEditPanel());
    auto* lMasques = new QVBoxLayout(dispo.pilesModules->widget(3));
    lMasques->setContentsMargins(0, 0, 0, 0);
    // The masks page waits for the first frame, unless the AI tab shows first
    // (its sections move to that page).
    construction_->poser(ConstructionPanneau::Etape::Masques, masques_->composition().construire(lMasques));
    // Without a stored tab the value reads as an empty string, which differs from "ia", so a new
    // profile opens on the edit tab and the masks page can wait.
    const bool ongletIA = QSettings().value(QStringLiteral("develop/ongletEdition")).toString() == QLatin1String("ia");
    if (!ConstructionPanneau::differee() || ongletIA) {
        construction_->avancer(ConstructionPanneau::Etape::Masques, true);
    } else {
        // The page's widgets will follow this one in the tab order, as when made here.
        const QPointer<QWidget> avant(window()->previousInFocusChain());
        // Qt's focus chain is a ring, so the widget before the window is the last one in tab order
        // at this point. It is kept as a property of the page for the stage that builds it later,
        // in a QPointer that clears itself if that widget is deleted meanwhile.
        dispo.pilesModules->widget(3)->setProperty(construction_differee::kProprieteAvantPage,
                                                   QVariant::fromValue(avant));
        declarerZonesIA();  // what the page's end declares, in the same order
    }
    lPanneau->addWidget(construireEnteteOnglets(dispo.panneauDev));
    lPanneau->addWidget(dispo.pilesModules, 1);
    // Comes after the masks stage was run or put off and after the tab header was built, since the
    // tab chosen here depends on the same stored value.
    choisirOngletEdition(ongletIA);
    majEnteteOnglets();
    dispo.rangeeHaut->addWidget(dispo.hotePanneau);

    dispo.hotePresets = new QWidget(this);
    dispo.hotePresets->setObjectName(QStringLiteral("devPresetsHost"));
    dispo.hotePresets->setFixedWidth(260);
    dispo.hotePresets->setMinimumHeight(0);
    dispo.hotePresets->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* lPresets = new QVBoxLayout(dispo.hotePresets);
    lPresets->setContentsMargins(0, 0, 0, 0);
    dispo.colonnePresets = new QWidget(dispo.hotePresets);
    dispo.colonnePresets->setObjectName(QStringLiteral("devPanel"));
    // The column shares the object name devPanel with the edit panel and so its style rules. This
    // property is what tells the two apart.
    dispo.colonnePresets->setProperty("colonnePresets", true);
    dispo.colonnePresets->setAttribute(Qt::WA_StyledBackground);
    dispo.colonnePresets->setMinimumHeight(0);
    dispo.colonnePresets->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    // Drops land on the column itself, not on the view. The event filter installed next lets the
    // view handle them.
    dispo.colonnePresets->setAcceptDrops(true);
    dispo.colonnePresets->installEventFilter(this);
    auto* lColonne = new QVBoxLayout(dispo.colonnePresets);
    lColonne->setContentsMargins(9, 0, 9, 12);
    lColonne->setSpacing(0);
    lPresets->addWidget(dispo.colonnePresets);
    dispo.rangeeHaut->insertWidget(0, dispo.hotePresets);
    dispo.rangeeHaut->setContentsMargins(12, 5, 12, 7);
    {
        // Shown unless the user has hidden it: afficherColonnePresets() writes the same key.
        const bool visible = QSettings().value(QStringLiteral("develop/presetsVisibles"), true).toBool();
        dispo.hotePresets->setVisible(visible);
    }
    racine->addLayout(dispo.rangeeHaut, 1);
    // The crop, heal, history and export pages and the presets column.
    AssemblageVue::installerPagesOutils(this);

    AssemblageVue::construireBandeau(this, racine);

    const QByteArray deplier = optionsDeveloppement().deplier;
    if (!deplier.isEmpty()) {
        // The option is a comma-separated list of section titles. "Detail,,Couleur " gives two
        // entries, as empty parts are skipped, and the trailing space is trimmed when titles are
        // compared, without regard to case.
        const QStringList titres = QString::fromUtf8(deplier).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // With the view as the timer's context, the call is dropped if the view is destroyed
        // within the 400 ms.
        QTimer::singleShot(400, this, [this, titres] {
            // Deferred stages are completed first, because findChildren() can only return sections
            // that already exist.
            construction_->avancerTout(true);
            for (CollapsibleSection* section : findChildren<CollapsibleSection*>())
                for (const QString& t : titres)
                    if (section->titre().compare(t.trimmed(), Qt::CaseInsensitive) == 0)
                        section->setExpandedSansPersister(true);
        });
    }
    // toggleFilmstrip() stores this value. The arrow is set along with the visibility so that the
    // two agree from the start.
    const bool bandeau = QSettings().value(QStringLiteral("develop/filmstripVisible"), true).toBool();
    dispo.filmstrip->setVisible(bandeau);
    poserFlecheBandeau(bandeau);
    // When the masks stage was put off, its page is still empty at this point, so both mask calls
    // have to work without that page's controls.
    masques_->reloadMaskList();
    masques_->syncMaskControls();
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    construction_differee::replierSectionsSansEtat(this);
}

// The filmstrip row under the page, with its fold button.
void AssemblageVue::construireBandeau(DevelopView* vue, QVBoxLayout* racine) {
    DispositionDeveloppement& dispo = *vue->disposition_;
    dispo.panneauFilmstrip = new QWidget(vue);
    dispo.panneauFilmstrip->setObjectName(QStringLiteral("filmstripPanel"));
    dispo.panneauFilmstrip->setAttribute(Qt::WA_StyledBackground);
    auto* lBandeau = new QVBoxLayout(dispo.panneauFilmstrip);
    lBandeau->setSpacing(0);
    lBandeau->setContentsMargins(vue->margesBandeau());

    dispo.basculeFilmstrip = new QToolButton(dispo.panneauFilmstrip);
    dispo.basculeFilmstrip->setObjectName(QStringLiteral("filmstripToggle"));
    dispo.basculeFilmstrip->setAutoRaise(true);
    dispo.basculeFilmstrip->setArrowType(Qt::DownArrow);
    // The button is half as high on glass. The 9 by 5 triangle drawn by poserFlecheBandeau() fits
    // within those 7 pixels.
    dispo.basculeFilmstrip->setFixedSize(44, verreflottant::actif() ? 7 : 14);
    dispo.basculeFilmstrip->setToolTip(tr("Masquer ou afficher la bande de vignettes (F)"));
    dispo.basculeFilmstrip->setAccessibleName(tr("Bande de vignettes"));
    // The style is given as a function, not as finished text: it reads the theme's colours at each
    // call, so applying it again after a theme change gives the new ones.
    theme::reappliquerApparence(dispo.basculeFilmstrip, [] {
        return QStringLiteral("QToolButton{background:transparent;border:none;border-radius:7px;padding:0;margin:0;"
                              "min-height:0;min-width:0;color:%1;}QToolButton:hover{background:%2;}")
            .arg(theme::detail::gJetons.txtdim.name(), theme::detail::gJetons.hoverbg.name());
    });
    QObject::connect(dispo.basculeFilmstrip, &QToolButton::clicked, vue, &DevelopView::toggleFilmstrip);
    lBandeau->addWidget(dispo.basculeFilmstrip, 0, Qt::AlignHCenter);
    dispo.basculeFilmstrip->hide();

    dispo.filmstrip = new FilmstripView(dispo.panneauFilmstrip);
    QObject::connect(dispo.filmstrip, &FilmstripView::photoClicked, vue, &DevelopView::filmstripActivated);
    QObject::connect(dispo.filmstrip, &FilmstripView::selectionChanged, vue, &DevelopView::filmstripSelectionChanged);
    // The selected ids are read when the menu is asked for, so they match the selection at the
    // time of the click.
    QObject::connect(dispo.filmstrip, &FilmstripView::menuContextuelDemande, vue,
                     [vue](QPoint pos) { emit vue->menuContextuelFilmstrip(pos, vue->disposition_->filmstrip->selectedIds()); });
    lBandeau->addWidget(dispo.filmstrip);
    // Ties the panel's minimum and maximum size to those of its contents, so that the band shrinks
    // when the filmstrip is hidden and grows with taller thumbnails.
    lBandeau->setSizeConstraint(QLayout::SetMinAndMaxSize);
    dispo.panneauFilmstrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Leaves 220 pixels for the photo above the band. With a 14 pixel button and a filmstrip of at
    // least 100, the view cannot go below 334. installerBarreOutils() adds its bar to this, and
    // relayerApresVignettes() later computes the whole again.
    vue->setMinimumHeight(dispo.basculeFilmstrip->minimumHeight() + dispo.filmstrip->minimumHeight() + 220);
    racine->addWidget(dispo.panneauFilmstrip);
}

void AssemblageVue::construireActions(DevelopView* vue) {
    auto ajouter = [vue](const QString& texte, const QList<QKeySequence>& touches, auto&& cible) {
        auto* a = new QAction(texte, vue);
        a->setShortcuts(touches);
        // The shortcuts work while the focus is in the view or one of its children, so they do not
        // fire from another page of the window. Such a shortcut is live only on a widget that
        // holds the action, hence addAction() below.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        vue->addAction(a);
        QObject::connect(a, &QAction::triggered, vue, cible);
        return a;
    };
    vue->disposition_->actionAnnuler =
        ajouter(tr("Annuler le réglage"), {QKeySequence(QKeySequence::Undo)}, [vue] { vue->undo(); });
    vue->disposition_->actionRetablir =
        ajouter(tr("Rétablir le réglage"), {QKeySequence(QKeySequence::Redo)}, [vue] { vue->redo(); });
    QList<QKeySequence> avant = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    // Where plus is the shifted character of the equals key, Ctrl and that key zoom in without
    // Shift.
    avant << QKeySequence(Qt::CTRL | Qt::Key_Equal) << QKeySequence(Qt::CTRL | Qt::Key_Plus);
    ajouter(tr("Zoom avant"), avant, [vue] { vue->zoom_.zoomBy(1.25); });
    QList<QKeySequence> arriere = QKeySequence::keyBindings(QKeySequence::ZoomOut);
    arriere << QKeySequence(Qt::CTRL | Qt::Key_Minus);
    // 0.8 is the inverse of 1.25, so one step in and one step out return to the same zoom: 1.25 x
    // 0.8 = 1.
    ajouter(tr("Zoom arrière"), arriere, [vue] { vue->zoom_.zoomBy(0.8); });
    // Level 0 stands for fit to window and level 1 for one image pixel per screen pixel.
    ajouter(tr("Ajuster à la fenêtre"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [vue] { vue->zoom_.setZoom(0); });
    ajouter(tr("Zoom 100 %"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)}, [vue] { vue->zoom_.setZoom(1); });
}

// ---- catalogue

void DevelopView::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    // The open photo is closed into the catalogue it came from (a pending
    // crop is committed there) before the new one is taken.
    clearPhoto();
    session_.setCatalog(std::move(catalog), std::move(ecrivain));
    // The path is read through the session because the parameter was moved from above and is null
    // by now. A view without a catalogue passes an empty path.
    proxy::definirMagasinActif(session_.catalog() ? session_.catalog()->catalogPath() : std::string());
    rafraichirInfobulleBase();
}

// ---- layout shell

void DevelopView::installerBarreOutils(QWidget* barre) {
    // Installing the same bar twice must do nothing, or its height would be added to the minimum a
    // second time.
    if (barre == nullptr || barre == disposition_->barreOutils) return;
    disposition_->barreOutils = barre;
    // Qt hides a widget when its parent changes, so show() is needed afterwards even for a bar
    // that was visible before.
    barre->setParent(this);
    barre->installEventFilter(this);
    barre->show();
    // The larger of the two heights counts: a bar with a hint of 40 and a minimum of 48 takes a
    // view's minimum from 334 to 382.
    setMinimumHeight(minimumHeight() + std::max(barre->sizeHint().height(), barre->minimumHeight()));
    alignerPanneauImage();
}

void DevelopView::installerBarreFilmstrip(QWidget* barre) {
    DispositionDeveloppement& dispo = *disposition_;
    if (barre == nullptr || barre == dispo.barreFilmstrip || dispo.panneauFilmstrip == nullptr) return;
    // Recorded before margesBandeau() is called again, so the margins are worked out with the bar
    // known.
    dispo.barreFilmstrip = barre;
    auto* lBarre = qobject_cast<QHBoxLayout*>(barre->layout());
    auto* lBandeau = qobject_cast<QVBoxLayout*>(dispo.panneauFilmstrip->layout());
    if (lBarre == nullptr || lBandeau == nullptr) return;
    lBandeau->setContentsMargins(margesBandeau());
    lBandeau->addWidget(barre);
    dispo.curseurTaillePhoto = new QSlider(Qt::Horizontal, barre);
    dispo.curseurTaillePhoto->setObjectName(QStringLiteral("zoomPhoto"));
    dispo.curseurTaillePhoto->setRange(0, 1000);
    dispo.curseurTaillePhoto->setFixedWidth(92);
    // The slider never takes the keyboard focus, so the arrow keys keep going where they went
    // before it was dragged.
    dispo.curseurTaillePhoto->setFocusPolicy(Qt::NoFocus);
    dispo.curseurTaillePhoto->setAccessibleName(tr("Taille de la photo"));
    lBarre->addWidget(dispo.curseurTaillePhoto);
    connect(dispo.curseurTaillePhoto, &QSlider::valueChanged, this, [this](int v) {
        // Zoom is not changeable during crop: the slider is moved back to the zoom in force.
        if (recadrage_->actif()) {
            zoom_.synchroniserCurseurZoom();
            return;
        }
        // The slider runs geometrically from the fit factor to 4, so equal moves multiply the zoom
        // equally. With a fit of 0.25, position 500 gives 0.25 x 16^0.5 = 1 and position 1000
        // gives 4. Position 0 means fit, and so does a fit factor of 4 or more, or of zero or
        // less, where the scale would be empty or undefined.
        const double fit = zoom_.fitFactor();
        if (v < 1 || fit >= 4.0 || fit <= 0.0)
            zoom_.setZoom(0);
        else
            zoom_.setZoomContinuous(fit * std::pow(4.0 / fit, v / 1000.0));
    });
    connect(this, &DevelopView::zoomChange, this, [this] { zoom_.synchroniserCurseurZoom(); });
    // A new image can change the fit factor, and with it the place of an unchanged zoom on the
    // slider.
    connect(this, &DevelopView::displayImageChanged, this, [this] { zoom_.synchroniserCurseurZoom(); });
    connect(dispo.filmstrip, &FilmstripView::hauteurVignettesChangee, this, &DevelopView::relayerApresVignettes);
    zoom_.synchroniserCurseurZoom();
    relayerApresVignettes();
}

// Works from the inside out: the band's layout first, so its size hint is current, then the view's
// minimum, then the page's layout, and the image area last, as it depends on the geometry of all
// the others.
void DevelopView::relayerApresVignettes() {
    const DispositionDeveloppement& dispo = *disposition_;
    if (dispo.panneauFilmstrip != nullptr && dispo.panneauFilmstrip->layout() != nullptr)
        dispo.panneauFilmstrip->layout()->activate();
    // The minimum is rebuilt from nothing, not added to, so repeated calls do not make it drift. A
    // 48 pixel tool bar and a 120 pixel band give 48 + 220 + 120 = 388.
    const int haut = dispo.barreOutils != nullptr ? dispo.barreOutils->height() + 220 : 220;
    const int bandeau = dispo.panneauFilmstrip != nullptr ? dispo.panneauFilmstrip->minimumSizeHint().height() : 0;
    setMinimumHeight(haut + bandeau);
    if (layout() != nullptr) layout()->activate();
    relayerZoneImage();
}

FilmstripView* DevelopView::filmstrip() const { return disposition_->filmstrip; }

const QString& DevelopView::moduleActif() const { return disposition_->moduleActif; }

bool DevelopView::filmstripVisible() const {
    // isHidden() tells whether the band itself was hidden. isVisible() would also be false
    // whenever the develop view is not on screen, and would report a shown band as folded.
    return disposition_->filmstrip != nullptr && !disposition_->filmstrip->isHidden();
}

void DevelopView::setFilmstripModel(QAbstractItemModel* modele) {
    if (disposition_->filmstrip != nullptr) disposition_->filmstrip->setModel(modele);
}

void DevelopView::setFilmstripCurrentRow(int ligne) {
    if (disposition_->filmstrip != nullptr) disposition_->filmstrip->setCurrentRow(ligne);
}

QList<qint64> DevelopView::filmstripSelectedIds() const {
    return disposition_->filmstrip != nullptr ? disposition_->filmstrip->selectedIds() : QList<qint64>();
}

void DevelopView::ajouterBasculeExifFilmstrip(QMenu* menu) {
    if (disposition_->filmstrip != nullptr) disposition_->filmstrip->ajouterBasculeExif(menu);
}

// Equal margins return early and spare a new layout. Otherwise the layout is activated at once,
// since alignerPanneauImage() and the focus clamp need the new geometry and not the one still
// pending.
void DevelopView::setMargeInterieure(int marge) {
    QLayout* l = layout();
    if (l == nullptr) return;
    if (l->contentsMargins() == QMargins(marge, marge, marge, marge)) return;
    l->setContentsMargins(marge, marge, marge, marge);
    l->activate();
    alignerPanneauImage();
    // A zoomed photo may now be centred on a point the new area no longer allows. At fit size
    // there is no such point to correct, and during crop the frame governs the view.
    if ((toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0) && !recadrage_->actif()) zoom_.clampFocus();
}

void DevelopView::setFondFlouActif(bool actif) {
    if (actif == toile_.fondFlouActif()) return;
    toile_.poserFondFlouActif(actif);
    update();
    emit fondFenetreChange();
}

void DevelopView::poserFlecheBandeau(bool visible) {
    QToolButton* bouton = disposition_->basculeFilmstrip;
    if (bouton == nullptr) return;
    if (!verreflottant::actif()) {
        // The icon is cleared because a triangle may remain from a time when glass was on, and it
        // would hide the standard arrow.
        bouton->setIcon(QIcon());
        bouton->setArrowType(visible ? Qt::DownArrow : Qt::UpArrow);
        return;
    }
    // On glass a small drawn triangle, down while the band shows.
    bouton->setArrowType(Qt::NoArrow);
    // 18 by 10 device pixels at a ratio of 2 make 9 by 5 logical ones, which are the units of the
    // points below and of the icon size.
    QPixmap pm(18, 10);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before QIcon
        // takes a copy.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::detail::gJetons.txtdim);
        const QPointF bas[] = {{0, 0}, {9, 0}, {4.5, 5}};
        const QPointF haut[] = {{0, 5}, {9, 5}, {4.5, 0}};
        p.drawPolygon(visible ? bas : haut, 3);
    }
    bouton->setIcon(QIcon(pm));
    bouton->setIconSize(QSize(9, 5));
}

void DevelopView::toggleFilmstrip() {
    const DispositionDeveloppement& dispo = *disposition_;
    if (dispo.filmstrip == nullptr) return;
    // The new state is the opposite of the present one: a hidden band gives true and is shown.
    const bool visible = dispo.filmstrip->isHidden();
    dispo.filmstrip->setVisible(visible);
    poserFlecheBandeau(visible);
    QSettings().setValue(QStringLiteral("develop/filmstripVisible"), visible);
    emit filmstripVisibleChanged(visible);
    // Without the bar, the minimum height set at construction stays in force and only the image
    // area is laid out again.
    if (dispo.barreFilmstrip != nullptr) relayerApresVignettes();
    relayerZoneImage();
}

void DevelopView::afficherColonnePresets(bool visible) {
    const DispositionDeveloppement& dispo = *disposition_;
    // Hidden means hidden by us, also while the view itself is not shown.
    if (dispo.hotePresets == nullptr || !dispo.hotePresets->isHidden() == visible) return;
    dispo.hotePresets->setVisible(visible);
    QSettings().setValue(QStringLiteral("develop/presetsVisibles"), visible);
    // A hovered preset's preview ends with the column, and is rendered away.
    if (!visible) presets_->montrerApercu(std::nullopt);
    // Applied at once so that relayerZoneImage() measures the row with the column already gone or
    // back.
    if (layout() != nullptr) layout()->activate();
    relayerZoneImage();
    emit colonnePresetsVisibleChange(visible);
}

void DevelopView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Put off to the next turn of the event loop, when the child layouts have settled at the new
    // size.
    QTimer::singleShot(0, this, &DevelopView::alignerPanneauImage);
    if ((toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0) && !recadrage_->actif()) zoom_.clampFocus();
    chargement_.placerIndicateur();
    placerBandeauApercuDynamique(disposition_->bandeauProxy, zoom_.imageZone());
    // The fit factor follows the window size, so the slider's position changes even though the
    // zoom itself did not.
    zoom_.synchroniserCurseurZoom();
    if (epreuvage_ != nullptr) epreuvage_->placerDansZone();
    update();
}

// ---- blurred window background

bool DevelopView::peindreFondFenetre(QPainter& painter, const QWidget* cible) {
    // False tells the caller that nothing was painted, here as further down, so it must fill its
    // own background. True means the blurred photo was drawn.
    if (cible == nullptr || theme::detail::gTheme != 2 || !toile_.fondFlouActif()) return false;
    QWidget* fenetre = window();
    // The target must be the window or sit inside it, because mapFrom() below is defined only for
    // an ancestor.
    if (fenetre == nullptr || (cible != fenetre && !fenetre->isAncestorOf(cible))) return false;
    const QImage& source = !rendus_->image().isNull() ? rendus_->image() : rendus_->apercuRapide();
    const double dpr = devicePixelRatioF();
    // The size is in device pixels: a window 1440 wide at a ratio of 1.5 asks for 2160. The floor
    // of 1 avoids an empty image when the window has no size yet.
    const QSize taille(std::max(1, int(std::lround(fenetre->width() * dpr))),
                       std::max(1, int(std::lround(fenetre->height() * dpr))));
    const int avant = toile_.reconstructionsFondFlou();
    // True while the finished render is behind what is asked for, for example revision 7 rendered
    // and 8 displayed.
    const bool geste = rendus_->revisions().rendue < rendus_->revisions().affichee;
    const QImage* resultat = &toile_.fondFlou(source, taille, dpr, session_.photoGen(), geste);
    // A changed count means the blur was rebuilt during this call. The signal waits for the event
    // loop, since emitting it here would start repaints from within a paint. The next pass finds
    // the count unchanged and emits nothing, so the cycle ends.
    if (toile_.reconstructionsFondFlou() != avant) QTimer::singleShot(0, this, [this] { emit fondFenetreChange(); });
    if (resultat->isNull()) return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The window's corner in the target's coordinates: for a widget at (300, 40) it is (-300,
    // -40). Drawing the full-window image from there makes each widget show its own part, and
    // neighbours join without a seam.
    const QPoint origine = cible->mapFrom(fenetre, QPoint(0, 0));
    painter.drawImage(QRect(origine, fenetre->size()), *resultat);
    painter.restore();
    return true;
}


}  // namespace vantorel

#include "moc_develop_view.cpp"
