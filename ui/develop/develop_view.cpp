// Construction, teardown, catalogue switching and the layout shell of the
// develop view.

#include "ui/develop/develop_view.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/tools/outil_apercus_ia.h"
#include "ui/develop/tools/outil_balance_blancs.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/profil_ecran.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_recadrage.h"

namespace vantorel {

namespace {

const char* const kCleMigrationRepli = "develop/repliModules-2026-10-28";

// Margins of the filmstrip panel, by glass mode.
QMargins margesBandeau(bool verre, bool barreFilmstrip) {
    if (verre) return {10, 2, 10, 1};
    return {12, 2, 12, barreFilmstrip ? 0 : 4};
}

}  // namespace

bool fondFlouRetoucheRegle() {
    return QSettings().value(QStringLiteral("apparence/fondFlouRetouche"), false).toBool();
}

DevelopView::DevelopView(QWidget* parent)
    : QWidget(parent),
      rendus_(std::make_unique<RenderScheduler>()),
      fonduMaskField_([this] { update(); }),
      fonduClip_([this] { update(); }),
      fonduFocus_([this] { update(); }),
      fonduZone_([this] { update(); }) {
    rendus_->pyramide() = std::make_shared<PreviewPyramid>();
    fondFlouActif_ = fondFlouRetoucheRegle();
    diagRendu_ = optionsDeveloppement().diagRendu;
    setFocusPolicy(Qt::StrongFocus);
    construireOutils();
    migrerEtatsRepli();
    ecretageActif_ = QSettings().value(QStringLiteral("affichage/ecretage"), false).toBool();
    construireOutilsRetouche();
    relierSession();
    buildUi();
    ProfilEcran::instance()->installer();

    // Timers and connections, in order.
    connect(rendus_.get(), &RenderScheduler::stockageDu, this, &DevelopView::flushPreviewStore);
    connect(rendus_.get(), &RenderScheduler::apercuDu, this, &DevelopView::startRender);
    if (diagRendu_) {
        chronoDiag_.start();
        minuteurDiag_ = new QTimer(this);
        minuteurDiag_->setInterval(1000);
        connect(minuteurDiag_, &QTimer::timeout, this, &DevelopView::diagPeintureSeconde);
        minuteurDiag_->start();
    }
    connect(rendus_.get(), &RenderScheduler::pleineResDue, this, &DevelopView::startFullRender);
    connect(rendus_.get(), &RenderScheduler::ressourceModifiee, this, &DevelopView::onRessourceModifiee);
    auto garderStatut = [this](const QString& m) {
        if (!m.isEmpty()) dernierStatutRelaye_ = m;
    };
    connect(this, &DevelopView::messageModeAuto, this, garderStatut);
    connect(this, &DevelopView::messageRetoucheGenerative, this, garderStatut);
    minuteurChargement_ = new QTimer(this);
    minuteurChargement_->setInterval(1000);
    connect(minuteurChargement_, &QTimer::timeout, this, &DevelopView::majZoneChargement);

    construireIndicateurChargement();
    construireBandeauProxy();

    connect(boutonStopChargement_, &QPushButton::clicked, this, &DevelopView::demanderArretChargement);

    construireActions();
    construireEpreuvage();

    for (QComboBox* liste : findChildren<QComboBox*>())
        connect(liste, &QComboBox::activated, this, [this] { setFocus(Qt::OtherFocusReason); });
    majEtatDebruitageIa();
}

DevelopView::~DevelopView() {
    verreflottant::publierScene(nullptr, nullptr);
    if (panneauPresets_ != nullptr) disconnect(panneauPresets_, nullptr, this, nullptr);
    if (panneauFilmSim_ != nullptr) disconnect(panneauFilmSim_, nullptr, this, nullptr);
    flushPreviewStore();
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

void DevelopView::construireOutils() {
    masques_ = new OutilMasques(session_, this);
    connect(masques_, &OutilMasques::pageDemandee, this, &DevelopView::selectToolUi);
    connect(masques_, &OutilMasques::repeindre, this, qOverload<>(&QWidget::update));
    connect(masques_, &OutilMasques::modeOuvert, this, [this] {
        if (correcteur_->actif()) leaveHealMode();
    });
    connect(masques_, &OutilMasques::pointageTermine, this, [this] {
        if (!outilsArmesSansPipette() && !pipetteArmee()) curseurRepos();
    });
    remplissage_ = new OutilRemplissageGeneratif(session_, this);
    connect(remplissage_, &OutilRemplissageGeneratif::renduDemande, this, &DevelopView::scheduleRender);
    connect(remplissage_, &OutilRemplissageGeneratif::repeindre, this, qOverload<>(&QWidget::update));
    connect(remplissage_, &OutilRemplissageGeneratif::modeOuvert, this, [this] {
        if (correcteur_->actif()) leaveHealMode();
        if (masques_->modeActif()) leaveMaskMode();
    });
    selectionsIA_ = new OutilSelectionsIA(session_, this);
    connect(selectionsIA_, &OutilSelectionsIA::designationDesarmee, this, [this] {
        if (!recadrage_->actif() && !correcteur_->actif() && !pipetteArmee()) curseurRepos();
    });
    apercusIA_ = new OutilApercusIA(session_, this);
    balanceBlancs_ = new OutilBalanceBlancs(session_, this);
}

void DevelopView::migrerEtatsRepli() {
    QSettings s;
    if (s.value(QLatin1String(kCleMigrationRepli), false).toBool()) return;
    s.beginGroup(QStringLiteral("sections"));
    for (const QString& cle : s.childKeys())
        if (cle.startsWith(QLatin1String("edition-"))) s.setValue(cle, false);
    s.endGroup();
    s.beginGroup(QStringLiteral("develop/carteIA"));
    for (const QString& cle : s.childKeys()) s.setValue(cle, false);
    s.endGroup();
    s.setValue(QStringLiteral("develop/carteIA"), QString());
    s.setValue(QLatin1String(kCleMigrationRepli), true);
}

QStringList DevelopView::ordreRail() {
    static const QStringList integres = {"presets", "edit", "crop", "heal", "masks", "history", "export"};
    QSettings s;
    QStringList stocke = s.value(QStringLiteral("railOutils/ordre")).toStringList();
    for (QString& id : stocke)
        if (id == QLatin1String("annotations")) id = QStringLiteral("export");
    if (stocke.isEmpty()) return integres;
    if (!s.value(QStringLiteral("railOutils/presetsEnTeteR16"), false).toBool()) {
        stocke.removeAll(QStringLiteral("presets"));
        stocke.prepend(QStringLiteral("presets"));
        s.setValue(QStringLiteral("railOutils/ordre"), stocke);
        s.setValue(QStringLiteral("railOutils/presetsEnTeteR16"), true);
    }
    QStringList ordre;
    for (const QString& id : stocke)
        if (integres.contains(id) && !ordre.contains(id)) ordre << id;
    for (const QString& id : integres)
        if (!ordre.contains(id)) ordre << id;
    return ordre;
}

void DevelopView::buildUi() {
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    rangeeHaut_ = new QHBoxLayout();
    rangeeHaut_->setSpacing(12);
    rangeeHaut_->addStretch(1);

    hotePanneau_ = new QWidget(this);
    hotePanneau_->setObjectName(QStringLiteral("devPanelHost"));
    hotePanneau_->setFixedWidth(315);
    hotePanneau_->setMinimumHeight(0);
    hotePanneau_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* lHote = new QVBoxLayout(hotePanneau_);
    lHote->setContentsMargins(0, 0, 0, 0);
    lHote->setSpacing(0);
    panneauDev_ = new QWidget(hotePanneau_);
    panneauDev_->setObjectName(QStringLiteral("devPanel"));
    panneauDev_->setFixedWidth(315);
    panneauDev_->setMinimumHeight(0);
    panneauDev_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    panneauDev_->setAttribute(Qt::WA_StyledBackground);
    panneauDev_->installEventFilter(this);
    lHote->addWidget(panneauDev_);
    auto* lPanneau = new QVBoxLayout(panneauDev_);
    lPanneau->setContentsMargins(9, 12, 9, 12);
    lPanneau->setSpacing(10);

    // The histogram, the tab header and the pages' contents are installed by
    // their own code; the stack holds the pages in their fixed order.
    pilesModules_ = new QStackedWidget(panneauDev_);
    pilesModules_->setObjectName(QStringLiteral("retoucheModules"));
    const char* const pages[] = {"pageEdition", "pageRecadrage", "pageCorrecteur", "pageMasques",
                                 "pageHistorique", "pagePresetsDeplacee", "pageExport"};
    for (const char* nom : pages) {
        auto* page = new QWidget(pilesModules_);
        page->setObjectName(QLatin1String(nom));
        pilesModules_->addWidget(page);
    }
    lPanneau->addWidget(pilesModules_, 1);
    rangeeHaut_->addWidget(hotePanneau_);

    hotePresets_ = new QWidget(this);
    hotePresets_->setObjectName(QStringLiteral("devPresetsHost"));
    hotePresets_->setFixedWidth(260);
    hotePresets_->setMinimumHeight(0);
    hotePresets_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* lPresets = new QVBoxLayout(hotePresets_);
    lPresets->setContentsMargins(0, 0, 0, 0);
    colonnePresets_ = new QWidget(hotePresets_);
    colonnePresets_->setObjectName(QStringLiteral("devPanel"));
    colonnePresets_->setProperty("colonnePresets", true);
    colonnePresets_->setAttribute(Qt::WA_StyledBackground);
    colonnePresets_->setMinimumHeight(0);
    colonnePresets_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    colonnePresets_->setAcceptDrops(true);
    colonnePresets_->installEventFilter(this);
    auto* lColonne = new QVBoxLayout(colonnePresets_);
    lColonne->setContentsMargins(9, 0, 9, 12);
    lColonne->setSpacing(0);
    lPresets->addWidget(colonnePresets_);
    rangeeHaut_->insertWidget(0, hotePresets_);
    rangeeHaut_->setContentsMargins(12, 5, 12, 7);
    {
        const bool visible = QSettings().value(QStringLiteral("develop/presetsVisibles"), true).toBool();
        hotePresets_->setVisible(visible);
    }
    racine->addLayout(rangeeHaut_, 1);

    panneauFilmstrip_ = new QWidget(this);
    panneauFilmstrip_->setObjectName(QStringLiteral("filmstripPanel"));
    panneauFilmstrip_->setAttribute(Qt::WA_StyledBackground);
    auto* lBandeau = new QVBoxLayout(panneauFilmstrip_);
    lBandeau->setSpacing(0);
    lBandeau->setContentsMargins(margesBandeau(verreflottant::actif(), false));

    basculeFilmstrip_ = new QToolButton(panneauFilmstrip_);
    basculeFilmstrip_->setObjectName(QStringLiteral("filmstripToggle"));
    basculeFilmstrip_->setAutoRaise(true);
    basculeFilmstrip_->setArrowType(Qt::DownArrow);
    basculeFilmstrip_->setFixedSize(44, verreflottant::actif() ? 7 : 14);
    basculeFilmstrip_->setToolTip(tr("Masquer ou afficher la bande de vignettes (F)"));
    basculeFilmstrip_->setAccessibleName(tr("Bande de vignettes"));
    theme::reappliquerApparence(basculeFilmstrip_, [] {
        return QStringLiteral("QToolButton{background:transparent;border:none;border-radius:7px;padding:0;margin:0;"
                              "min-height:0;min-width:0;color:%1;}QToolButton:hover{background:%2;}")
            .arg(theme::detail::gJetons.txtdim.name(), theme::detail::gJetons.hoverbg.name());
    });
    connect(basculeFilmstrip_, &QToolButton::clicked, this, &DevelopView::toggleFilmstrip);
    lBandeau->addWidget(basculeFilmstrip_, 0, Qt::AlignHCenter);
    basculeFilmstrip_->hide();

    filmstrip_ = new FilmstripView(panneauFilmstrip_);
    connect(filmstrip_, &FilmstripView::photoClicked, this, &DevelopView::filmstripActivated);
    connect(filmstrip_, &FilmstripView::selectionChanged, this, &DevelopView::filmstripSelectionChanged);
    connect(filmstrip_, &FilmstripView::menuContextuelDemande, this,
            [this](QPoint pos) { emit menuContextuelFilmstrip(pos, filmstrip_->selectedIds()); });
    lBandeau->addWidget(filmstrip_);
    lBandeau->setSizeConstraint(QLayout::SetMinAndMaxSize);
    panneauFilmstrip_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(basculeFilmstrip_->minimumHeight() + filmstrip_->minimumHeight() + 220);
    racine->addWidget(panneauFilmstrip_);

    const QByteArray deplier = optionsDeveloppement().deplier;
    if (!deplier.isEmpty()) {
        const QStringList titres = QString::fromUtf8(deplier).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QTimer::singleShot(400, this, [this, titres] {
            for (CollapsibleSection* section : findChildren<CollapsibleSection*>())
                for (const QString& t : titres)
                    if (section->titre().compare(t.trimmed(), Qt::CaseInsensitive) == 0)
                        section->setExpandedSansPersister(true);
        });
    }
    const bool bandeau = QSettings().value(QStringLiteral("develop/filmstripVisible"), true).toBool();
    filmstrip_->setVisible(bandeau);
    poserFlecheBandeau(bandeau);
    reloadMaskList();
    syncMaskControls();
    reloadHealList();
    syncHealControls();
    for (CollapsibleSection* section : findChildren<CollapsibleSection*>())
        if (!section->aUnEtatPersiste()) section->setExpandedSansPersister(false);
}

void DevelopView::construireIndicateurChargement() {
    indicateurChargement_ = new QWidget(this);
    indicateurChargement_->setObjectName(QStringLiteral("indicateurChargement"));
    indicateurChargement_->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(indicateurChargement_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* hote = new QWidget(indicateurChargement_);
    hote->setFixedSize(18, 18);
    auto* rond = new AttenteRonde(tr("Chargement…"), hote, 14);
    rond->move(2, 2);
    rond->setObjectName(QStringLiteral("chargementRond"));
    rond->setFocusPolicy(Qt::TabFocus);
    rondChargement_ = rond;
    poserAideWidget(hote, tr("Chargement…"));
    poserAideWidget(indicateurChargement_, tr("Chargement…"));
    boutonStopChargement_ = new QPushButton(tr("Annuler"), indicateurChargement_);
    boutonStopChargement_->setObjectName(QStringLiteral("chargementStopBtn"));
    boutonStopChargement_->setProperty("arAnnuler", true);
    boutonStopChargement_->setCursor(Qt::PointingHandCursor);
    boutonStopChargement_->setMinimumHeight(24);
    boutonStopChargement_->hide();
    l->addWidget(hote, 0, Qt::AlignVCenter);
    l->addWidget(boutonStopChargement_, 0, Qt::AlignVCenter);
    indicateurChargement_->hide();
}

void DevelopView::construireActions() {
    auto ajouter = [this](const QString& texte, const QList<QKeySequence>& touches, auto&& cible) {
        auto* a = new QAction(texte, this);
        a->setShortcuts(touches);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, cible);
        return a;
    };
    actionAnnuler_ = ajouter(tr("Annuler le réglage"), {QKeySequence(QKeySequence::Undo)}, [this] { undo(); });
    actionRetablir_ = ajouter(tr("Rétablir le réglage"), {QKeySequence(QKeySequence::Redo)}, [this] { redo(); });
    QList<QKeySequence> avant = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    avant << QKeySequence(Qt::CTRL | Qt::Key_Equal) << QKeySequence(Qt::CTRL | Qt::Key_Plus);
    ajouter(tr("Zoom avant"), avant, [this] { zoomBy(1.25); });
    QList<QKeySequence> arriere = QKeySequence::keyBindings(QKeySequence::ZoomOut);
    arriere << QKeySequence(Qt::CTRL | Qt::Key_Minus);
    ajouter(tr("Zoom arrière"), arriere, [this] { zoomBy(0.8); });
    ajouter(tr("Ajuster à la fenêtre"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { setZoom(0); });
    ajouter(tr("Zoom 100 %"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)}, [this] { setZoom(1); });
}

// ---- catalogue

void DevelopView::setCatalog(std::shared_ptr<Catalog> catalog) {
    // The open photo is closed into the catalogue it came from (a pending
    // crop is committed there) before the new one is taken.
    clearPhoto();
    session_.setCatalog(std::move(catalog));
    proxy::definirMagasinActif(session_.catalog() ? session_.catalog()->catalogPath() : std::string());
    rafraichirInfobulleBase();
}

// ---- layout shell

void DevelopView::installerBarreOutils(QWidget* barre) {
    if (barre == nullptr || barre == barreOutils_) return;
    barreOutils_ = barre;
    barre->setParent(this);
    barre->installEventFilter(this);
    barre->show();
    setMinimumHeight(minimumHeight() + std::max(barre->sizeHint().height(), barre->minimumHeight()));
    alignerPanneauImage();
}

void DevelopView::installerBarreFilmstrip(QWidget* barre) {
    if (barre == nullptr || barre == barreFilmstrip_ || panneauFilmstrip_ == nullptr) return;
    barreFilmstrip_ = barre;
    auto* lBarre = qobject_cast<QHBoxLayout*>(barre->layout());
    auto* lBandeau = qobject_cast<QVBoxLayout*>(panneauFilmstrip_->layout());
    if (lBarre == nullptr || lBandeau == nullptr) return;
    lBandeau->setContentsMargins(margesBandeau(verreflottant::actif(), true));
    lBandeau->addWidget(barre);
    curseurTaillePhoto_ = new QSlider(Qt::Horizontal, barre);
    curseurTaillePhoto_->setObjectName(QStringLiteral("zoomPhoto"));
    curseurTaillePhoto_->setRange(0, 1000);
    curseurTaillePhoto_->setFixedWidth(92);
    curseurTaillePhoto_->setFocusPolicy(Qt::NoFocus);
    curseurTaillePhoto_->setAccessibleName(tr("Taille de la photo"));
    lBarre->addWidget(curseurTaillePhoto_);
    connect(curseurTaillePhoto_, &QSlider::valueChanged, this, [this](int v) {
        if (recadrage_->actif()) {
            synchroniserCurseurZoom();
            return;
        }
        const double fit = fitFactor();
        if (v < 1 || fit >= 4.0 || fit <= 0.0)
            setZoom(0);
        else
            setZoomContinuous(fit * std::pow(4.0 / fit, v / 1000.0));
    });
    connect(this, &DevelopView::zoomChange, this, &DevelopView::synchroniserCurseurZoom);
    connect(this, &DevelopView::displayImageChanged, this, &DevelopView::synchroniserCurseurZoom);
    connect(filmstrip_, &FilmstripView::hauteurVignettesChangee, this, &DevelopView::relayerApresVignettes);
    synchroniserCurseurZoom();
    relayerApresVignettes();
}

void DevelopView::relayerApresVignettes() {
    if (panneauFilmstrip_ != nullptr && panneauFilmstrip_->layout() != nullptr)
        panneauFilmstrip_->layout()->activate();
    const int haut = barreOutils_ != nullptr ? barreOutils_->height() + 220 : 220;
    setMinimumHeight(haut + (panneauFilmstrip_ != nullptr ? panneauFilmstrip_->minimumSizeHint().height() : 0));
    if (layout() != nullptr) layout()->activate();
    relayerZoneImage();
}

bool DevelopView::filmstripVisible() const { return filmstrip_ != nullptr && !filmstrip_->isHidden(); }

void DevelopView::setFilmstripModel(QAbstractItemModel* modele) {
    if (filmstrip_ != nullptr) filmstrip_->setModel(modele);
}

void DevelopView::setFilmstripCurrentRow(int ligne) {
    if (filmstrip_ != nullptr) filmstrip_->setCurrentRow(ligne);
}

QList<int> DevelopView::filmstripSelectedRows() const {
    return filmstrip_ != nullptr ? filmstrip_->selectedRows() : QList<int>();
}

QList<qint64> DevelopView::filmstripSelectedIds() const {
    return filmstrip_ != nullptr ? filmstrip_->selectedIds() : QList<qint64>();
}

void DevelopView::ajouterBasculeExifFilmstrip(QMenu* menu) {
    if (filmstrip_ != nullptr) filmstrip_->ajouterBasculeExif(menu);
}

void DevelopView::setMargeInterieure(int marge) {
    QLayout* l = layout();
    if (l == nullptr) return;
    if (l->contentsMargins() == QMargins(marge, marge, marge, marge)) return;
    l->setContentsMargins(marge, marge, marge, marge);
    l->activate();
    alignerPanneauImage();
    if ((toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0) && !recadrage_->actif()) clampFocus();
}

void DevelopView::setFondFlouActif(bool actif) {
    if (actif == fondFlouActif_) return;
    fondFlouActif_ = actif;
    update();
    emit fondFenetreChange();
}

void DevelopView::poserFlecheBandeau(bool visible) {
    if (basculeFilmstrip_ == nullptr) return;
    basculeFilmstrip_->setArrowType(visible ? Qt::DownArrow : Qt::UpArrow);
}

void DevelopView::toggleFilmstrip() {
    if (filmstrip_ == nullptr) return;
    const bool visible = filmstrip_->isHidden();
    filmstrip_->setVisible(visible);
    poserFlecheBandeau(visible);
    QSettings().setValue(QStringLiteral("develop/filmstripVisible"), visible);
    emit filmstripVisibleChanged(visible);
    if (barreFilmstrip_ != nullptr) relayerApresVignettes();
    relayerZoneImage();
}

void DevelopView::afficherColonnePresets(bool visible) {
    if (hotePresets_ == nullptr || hotePresets_->isVisible() == visible) return;
    hotePresets_->setVisible(visible);
    QSettings().setValue(QStringLiteral("develop/presetsVisibles"), visible);
    if (!visible) session_.paramsApercu().reset();
    relayerZoneImage();
    emit colonnePresetsVisibleChange(visible);
}

void DevelopView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    QTimer::singleShot(0, this, &DevelopView::alignerPanneauImage);
    if ((toile_.niveauZoom() >= 1 || toile_.zoomContinu() > 0.0) && !recadrage_->actif()) clampFocus();
    placerIndicateurChargement();
    placerBandeauProxy();
    synchroniserCurseurZoom();
    placerEpreuvage();
    update();
}

// ---- blurred window background

namespace {

// One box blur of radius r along rows then columns; ends repeat.
void flouBoite(QImage& img, int r) {
    const int w = img.width(), h = img.height();
    std::vector<QRgb> ligne(size_t(std::max(w, h)));
    auto passe = [&](int n, auto&& lire, auto&& ecrire) {
        for (int i = 0; i < n; ++i) ligne[size_t(i)] = lire(i);
        const int fenetre = 2 * r + 1;
        long sr = 0, sg = 0, sb = 0;
        auto px = [&](int i) { return ligne[size_t(std::clamp(i, 0, n - 1))]; };
        for (int k = -r; k <= r; ++k) {
            const QRgb c = px(k);
            sr += qRed(c);
            sg += qGreen(c);
            sb += qBlue(c);
        }
        for (int i = 0; i < n; ++i) {
            ecrire(i, qRgba(int(sr / fenetre), int(sg / fenetre), int(sb / fenetre), 255));
            const QRgb sort = px(i - r), entre = px(i + r + 1);
            sr += qRed(entre) - qRed(sort);
            sg += qGreen(entre) - qGreen(sort);
            sb += qBlue(entre) - qBlue(sort);
        }
    };
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        passe(w, [p](int i) { return p[i]; }, [p](int i, QRgb c) { p[i] = c; });
    }
    for (int x = 0; x < w; ++x)
        passe(h, [&img, x](int i) { return reinterpret_cast<const QRgb*>(img.constScanLine(i))[x]; },
              [&img, x](int i, QRgb c) { reinterpret_cast<QRgb*>(img.scanLine(i))[x] = c; });
}

}  // namespace

QImage DevelopView::flouFondFenetre(const QImage& source, int tw, int th, double dpr) {
    if (source.isNull() || tw <= 0 || th <= 0) return QImage();
    QImage img = source;
    if (std::max(img.width(), img.height()) > 512) img = img.scaled(512, 512, Qt::KeepAspectRatio, Qt::FastTransformation);
    img = img.convertToFormat(QImage::Format_RGB32);
    const double cible = double(tw) / th;
    if (double(img.width()) / img.height() > cible) {
        const int w = std::max(1, int(std::lround(cible * img.height())));
        img = img.copy((img.width() - w) / 2, 0, w, img.height());
    } else {
        const int h = std::max(1, int(std::lround(img.width() * double(th) / tw)));
        img = img.copy(0, (img.height() - h) / 2, img.width(), h);
    }
    QSize travail;
    if (tw >= th)
        travail = QSize(256, std::max(1, int(std::lround(th * 256.0 / tw))));
    else
        travail = QSize(std::max(1, int(std::lround(tw * 256.0 / th))), 256);
    img = img.scaled(travail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const int r = std::max(2, int(std::lround(std::max(dpr, 1.0) * 50.0 * travail.width() / tw)));
    for (int i = 0; i < 3; ++i) flouBoite(img, r);
    {
        QPainter p(&img);
        p.fillRect(img.rect(), QColor(255, 255, 255, 71));
    }
    return img.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

bool DevelopView::peindreFondFenetre(QPainter& painter, const QWidget* cible) {
    if (cible == nullptr || theme::detail::gTheme != 2 || !fondFlouActif_) return false;
    QWidget* fenetre = window();
    if (fenetre == nullptr || (cible != fenetre && !fenetre->isAncestorOf(cible))) return false;
    const QImage& source = !rendus_->image().isNull() ? rendus_->image() : rendus_->apercuRapide();
    const double dpr = devicePixelRatioF();
    const QSize taille(std::max(1, int(std::lround(fenetre->width() * dpr))),
                       std::max(1, int(std::lround(fenetre->height() * dpr))));
    CacheFondFlou& c = cacheFondFlou_;
    const int avant = c.reconstructions;
    const QImage* resultat = &c.vide;
    if (!source.isNull()) {
        const bool memes = !c.image.isNull() && c.taille == taille && c.ratio == dpr && c.photoGen == session_.photoGen();
        const bool geste = rendus_->revisions().rendue < rendus_->revisions().affichee;
        if (memes && (c.cle == source.cacheKey() || geste)) {
            resultat = &c.image;
        } else {
            c.image = flouFondFenetre(source, taille.width(), taille.height(), dpr);
            c.cle = source.cacheKey();
            c.taille = taille;
            c.ratio = dpr;
            c.photoGen = session_.photoGen();
            ++c.reconstructions;
            resultat = &c.image;
        }
    }
    if (c.reconstructions != avant) QTimer::singleShot(0, this, [this] { emit fondFenetreChange(); });
    if (resultat->isNull()) return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPoint origine = cible->mapFrom(fenetre, QPoint(0, 0));
    painter.drawImage(QRect(origine, fenetre->size()), *resultat);
    painter.restore();
    return true;
}

void DevelopView::showEvent(QShowEvent* e) { QWidget::showEvent(e); }
void DevelopView::hideEvent(QHideEvent* e) { QWidget::hideEvent(e); }

}  // namespace vantorel
