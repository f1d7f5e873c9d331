// The crop page: frame ratio and its lock, straightening, the limit to the
// image, the guide overlay, turns and mirrors, the Upright modes with their
// guides and the seven transformation sliders. The page edits the crop
// tool's draft and commits it under its own labels; it never writes the
// live settings itself.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Geometrie = engine::DevelopParams::Geometry;

// The transformation sliders: label, object name, range, default, step,
// tooltip and the draft field they edit.
struct Transformation {
    // Kept as plain untranslated text because the table is constexpr; QT_TRANSLATE_NOOP marks it
    // for the translators and tr() looks it up when the row is built and when its edit is
    // committed.
    const char* libelle;
    const char* nom;
    // min and max serve twice: they bound the slider and clamp the value before it enters the
    // draft.
    double min, max, defaut, pas;
    const char* infobulle;
    // Pointer to member, so one loop can read or write the seven fields with g.*champ instead of a
    // branch per slider.
    double Geometrie::*champ;
};

// A row's index is also its slider's index in the page's transformations array, so the order here
// must match for the build, the edit handler and the sync. The loops spell out 7; a new row means
// changing them and the array too. Échelle is the one row not centred on zero: 50 to 150, neutral
// at 100.
constexpr Transformation kTransformations[7] = {
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Verticale"), "perspVSlider", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView",
                       "Redresse les verticales convergentes (une valeur positive élargit le haut)."),
     &Geometrie::perspVert},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Horizontale"), "perspHSlider", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redresse les horizontales convergentes (prise de vue de biais)"),
     &Geometrie::perspHorz},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rotation"), "transformRotation", -10, 10, 0, 0.1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Fait pivoter l'image transformée (degrés)."), &Geometrie::rotation},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aspect"), "transformAspect", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Élargit (positif) ou allonge (négatif) l'image, pour rendre ses "
                                                "proportions après une correction forte."),
     &Geometrie::aspect},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Échelle"), "transformEchelle", 50, 150, 100, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Agrandit ou réduit l'image dans le cadre (%)."), &Geometrie::echelle},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Décalage X"), "transformDecalageX", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Déplace l'image vers la gauche ou la droite."),
     &Geometrie::decalageX},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Décalage Y"), "transformDecalageY", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Déplace l'image vers le haut ou le bas."), &Geometrie::decalageY},
};

// Holds no mode number: an entry's position in the table below is its mode.
struct ModeUpright {
    const char* libelle;
    const char* nom;
    const char* infobulle;
};

// The index is the value stored in the geometry's upright field, the button's id in the group and
// the combo's row. Reordering would change the meaning of stored settings, and majUprightUi
// expects Guidé at 2 to show the guides row.
constexpr ModeUpright kModesUpright[6] = {
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Désactivé"), "uprightAucun",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune correction automatique.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto"), "uprightAuto",
     QT_TRANSLATE_NOOP("vantorel::DevelopView",
                       "Redresse le niveau et les verticales, corrige les horizontales avec mesure.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Guidé"), "uprightGuide",
     QT_TRANSLATE_NOOP("vantorel::DevelopView",
                       "Tracez sur l'image deux à quatre lignes à rendre verticales ou horizontales.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Niveau"), "uprightNiveau",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Remet l'horizon et les lignes dominantes de niveau.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vertical"), "uprightVertical",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rend les verticales parallèles et droites (bâtiments).")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Complet"), "uprightComplet",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corrige à la fois le niveau, les verticales et les horizontales.")},
};

// Returns an empty row owned by its parent. Callers cast layout() statically to QHBoxLayout, so
// the layout made here must stay of that type.
QWidget* rangee(const char* nom, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(nom));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    return w;
}

}  // namespace

// A coroutine in two steps, parted by the co_await below. Its locals, hote included, are used
// again after the pause, so the host layout must still exist when the build resumes. Code that
// touches the page in between must cope with second-step controls that are still null.
EtapesConstruction DevelopView::buildCropPanel(QVBoxLayout* hote) {
    // This reference is held across the pause. The handlers fetch the controls again through
    // recadrage_ when they run.
    ControlesRecadrage& pg = recadrage_->page();
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(8);

    // Title and reset.
    QWidget* titre = rangee("cropTitreRow", page);
    titre->layout()->addWidget(flatCaption(tr("Recadrer et agrandir"), titre));
    // The caption takes the spare width, which pushes the reset button to the right edge.
    static_cast<QHBoxLayout*>(titre->layout())->setStretch(0, 1);
    auto* reset = new QPushButton(titre);
    reset->setObjectName(QStringLiteral("cropResetBtn"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setToolTip(
        tr("Réinitialiser%1: repart de la pleine trame, sans angle, rotation ni transformation (Retour arrière).")
            .arg(theme::kNbsp));
    reset->setAccessibleName(tr("Réinitialiser le recadrage"));
    reset->setIconSize(QSize(14, 14));
    reset->setFixedSize(20, 20);
    // The icon is drawn in a theme colour, so its drawing is passed as a callable that reads the
    // current palette instead of being set once.
    theme::attacherGesteApparence(reset, [reset] {
        reset->setIcon(iconeOutilTeinte(ToolRail::Reset, theme::detail::gJetons.txtdim, 14));
    });
    theme::reappliquerApparence(reset, [] {
        return QStringLiteral("QPushButton{background:transparent;border:none;padding:0px;min-width:20px;"
                              "min-height:20px;border-radius:4px;}QPushButton:hover{background:%1;}")
            .arg(theme::detail::gJetons.hoverbg.name());
    });
    static_cast<QHBoxLayout*>(titre->layout())->addWidget(reset, 0, Qt::AlignVCenter);
    connect(reset, &QPushButton::clicked, recadrage_, &OutilRecadrage::reinitialiserGeometrie);
    l->addWidget(titre);

    // Ratio and its lock.
    QWidget* format = rangee("cropFormatRow", page);
    auto* lFormat = static_cast<QHBoxLayout*>(format->layout());
    lFormat->addWidget(new QLabel(tr("Aspect"), format));
    pg.comboRapport = new QComboBox(format);
    pg.comboRapport->setObjectName(QStringLiteral("cropRatioCombo"));
    // The row number is what choixRapport stores and what the sync puts back, with 0 for Libre, so
    // the order matters.
    pg.comboRapport->addItems({tr("Libre"), QStringLiteral("3:2"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                               QStringLiteral("1:1")});
    pg.comboRapport->setToolTip(tr("Rapport largeur/hauteur du cadre (X\u00a0: orientation)"));
    lFormat->addWidget(pg.comboRapport, 1);
    pg.boutonVerrou = new QPushButton(format);
    pg.boutonVerrou->setObjectName(QStringLiteral("cropLockBtn"));
    pg.boutonVerrou->setCheckable(true);
    poserBoutonIconeSeule(pg.boutonVerrou, ToolRail::Lock,
                          tr("Fige les proportions du cadre quand vous tirez les poignées."));
    pg.boutonVerrou->setAccessibleName(tr("Verrouiller le rapport"));
    lFormat->addWidget(pg.boutonVerrou);
    l->addWidget(format);
    // activated fires on a user's choice, not on setCurrentIndex, so the sync can set this combo
    // without coming back here.
    connect(pg.comboRapport, &QComboBox::activated, this, [this](int i) {
        // Stored before crop mode opens: opening it runs syncCropControlsFromDraft, which sets the
        // combo from choixRapport and would otherwise put the former ratio back.
        recadrage_->page().choixRapport = i;
        enterCropMode();
        recadrage_->appliquerRapportAuCadre();
        // The limit comes after the ratio and before the commit, so the frame recorded under
        // "Format" is the one already fitted.
        recadrage_->limiterCadreSiDemande();
        recadrage_->validerGesteGeometrie(tr("Format"));
        update();
    });
    connect(pg.boutonVerrou, &QPushButton::clicked, this, [this](bool coche) {
        ControlesRecadrage& p = recadrage_->page();
        if (coche) {
            enterCropMode();
            p.rapportVerrouille = true;
            // Read after enterCropMode, since the ratio to freeze is that of the draft's frame.
            const Geometrie& g = recadrage_->brouillon();
            // The crop edges are scaled by this size before dividing, so the ratio is that of the
            // frame as measured, not of its raw edge values. With a 6000 by 4000 size and a frame
            // spanning 0.5 each way, 3000 / 2000 gives 1.5, where the bare spans would give 1.
            const QSizeF repere = recadrage_->tailleRepereRecadrage();
            const double largeur = (g.cropRight - g.cropLeft) * repere.width();
            const double hauteur = (g.cropBottom - g.cropTop) * repere.height();
            // A frame without height gives 0.0 rather than a division by zero; it is the same
            // value that unlocking writes.
            p.rapportFige = hauteur > 0.0 ? largeur / hauteur : 0.0;
        } else {
            p.rapportVerrouille = false;
            p.rapportFige = 0.0;
        }
        // Refreshed once the flag and the frozen ratio are both set, for locking and unlocking
        // alike.
        recadrage_->majEtatVerrouRapport();
        recadrage_->majRatioActuelLabel();
        update();
    });

    // Made without text; majRatioActuelLabel is called whenever the ratio, the lock or the limit
    // changes here, and at each sync.
    pg.infoRapport = new QLabel(page);
    pg.infoRapport->setObjectName(QStringLiteral("cropRatioInfo"));
    theme::reappliquerApparence(pg.infoRapport, [] { return hintStyleSheet(); });
    l->addWidget(pg.infoRapport);

    // Straightening.
    QWidget* angle = rangee("cropAngleRow", page);
    auto* lAngle = static_cast<QHBoxLayout*>(angle->layout());
    pg.boutonRedresser = new QPushButton(angle);
    pg.boutonRedresser->setObjectName(QStringLiteral("cropRedresserBtn"));
    pg.boutonRedresser->setCheckable(true);
    poserBoutonIconeSeule(pg.boutonRedresser, ToolRail::Level,
                          tr("Redresser\u00a0: tracez l'horizon ou une verticale sur l'image (Échap pour annuler)."));
    pg.boutonRedresser->setAccessibleName(tr("Redresser"));
    lAngle->addWidget(pg.boutonRedresser, 0, Qt::AlignBottom);
    pg.redressement = new SliderRow(tr("Désincliner"), -45, 45, 0, 0.1, angle);
    pg.redressement->setObjectName(QStringLiteral("cropAngleSlider"));
    pg.redressement->setToolTip(tr("Redressement (degrés)\u00a0; molette sur l'image aussi"));
    lAngle->addWidget(pg.redressement, 1);
    auto* desincliner = new QPushButton(tr("Auto"), angle);
    desincliner->setObjectName(QStringLiteral("cropDesinclinerAuto"));
    desincliner->setAccessibleName(tr("Désincliner"));
    desincliner->setToolTip(tr("Désincliner%1: cherche l'horizon ou les verticales de la photo et la redresse.")
                                .arg(theme::kNbsp));
    desincliner->setMinimumHeight(22);
    lAngle->addWidget(desincliner, 0, Qt::AlignBottom);
    l->addWidget(angle);
    connect(desincliner, &QPushButton::clicked, this, &DevelopView::runAutoDeskew);
    // The button is checkable, so coche is its state after the click. Arming opens crop mode
    // first; disarming leaves the mode as it is and just restores the arrow cursor.
    connect(pg.boutonRedresser, &QPushButton::clicked, this, [this](bool coche) {
        if (coche) {
            enterCropMode();
            setCursor(Qt::CrossCursor);
        } else {
            setCursor(Qt::ArrowCursor);
        }
        recadrage_->armerRegle(coche);
        update();
    });
    connect(pg.redressement, &SliderRow::valueChanged, this, [this](double v) {
        // The sync also moves this slider. Without this guard, opening a photo would enter crop
        // mode and write to the draft as if the user had dragged.
        if (synchronisationControles_) return;
        enterCropMode();
        recadrage_->brouillon().angleDeg = std::clamp(v, -45.0, 45.0);
        // Fits the frame to the new angle before the render and the preview are scheduled, so both
        // start from the adjusted draft.
        recadrage_->limiterCadreSiDemande();
        scheduleRender();
        scheduleDragPreview();
        update();
    });
    // A drag edits the draft at each valueChanged but is committed here, at its end, so one
    // gesture makes one "Redressement" entry instead of one per tenth of a degree.
    connect(pg.redressement, &SliderRow::editingFinished, this,
            [this] { recadrage_->validerGesteGeometrie(tr("Redressement")); });

    // Limit to the image.
    QWidget* limiter = rangee("cropLimiterRow", page);
    pg.limiterImage = new QCheckBox(tr("Limiter à l'image"), limiter);
    pg.limiterImage->setObjectName(QStringLiteral("cropLimiterImage"));
    pg.limiterImage->setToolTip(
        tr("Garde le cadre dans la photo%1: aucun coin vide après rotation ou transformation.").arg(theme::kNbsp));
    static_cast<QHBoxLayout*>(limiter->layout())->addWidget(pg.limiterImage, 1);
    l->addWidget(limiter);
    // toggled also fires when the sync calls setChecked, unlike clicked; hence the guard on the
    // first line.
    connect(pg.limiterImage, &QCheckBox::toggled, this, [this](bool coche) {
        if (synchronisationControles_) return;
        enterCropMode();
        recadrage_->brouillon().limiterCadre = coche;
        recadrage_->limiterCadreSiDemande();
        recadrage_->majRatioActuelLabel();
        // Ticking a box has no end of gesture to wait for, so the change is committed at once.
        recadrage_->validerGesteGeometrie(tr("Limiter à l'image"));
        scheduleRender();
        update();
    });

    // Guide overlay.
    auto* superposition = new QWidget(page);
    superposition->setObjectName(QStringLiteral("cropOverlayRow"));
    auto* lSup = new QVBoxLayout(superposition);
    lSup->setContentsMargins(0, 0, 0, 0);
    lSup->setSpacing(8);
    lSup->addWidget(new QLabel(tr("Superposition de recadrage"), superposition));
    pg.comboSuperposition = new QComboBox(superposition);
    pg.comboSuperposition->setObjectName(QStringLiteral("cropOverlayCombo"));
    pg.comboSuperposition->addItems({tr("Tiers"), tr("Grille"), tr("Nombre d'or"), tr("Diagonales"), tr("Aucune")});
    pg.comboSuperposition->setToolTip(tr("Guides affichés sur le cadre de recadrage (touche O\u00a0: cycle)"));
    // The stored preference may be out of range or not a number: 9 becomes 4 (Aucune), and text
    // that does not convert becomes 0 (Tiers).
    pg.choixSuperposition =
        std::clamp(QSettings().value(QStringLiteral("recadrage/superposition"), 0).toInt(), 0, 4);
    pg.comboSuperposition->setCurrentIndex(pg.choixSuperposition);
    lSup->addWidget(pg.comboSuperposition);
    l->addWidget(superposition);
    // The overlay is a display preference, not part of the photo's geometry: it goes to the page
    // and to QSettings, and a repaint is enough, with no draft edit or commit.
    connect(pg.comboSuperposition, &QComboBox::activated, this, [this](int i) {
        recadrage_->page().choixSuperposition = i;
        QSettings().setValue(QStringLiteral("recadrage/superposition"), i);
        update();
    });

    // Turns and mirrors.
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(tr("Faire pivoter"), page));
    auto* pivots = new QWidget(page);
    pivots->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lPivots = new QHBoxLayout(pivots);
    lPivots->setContentsMargins(0, 0, 0, 0);
    lPivots->setSpacing(8);
    // std::function gives the four lambdas one common type so that they fit in a table.
    const std::tuple<const char*, ToolRail::Icon, QString, std::function<void()>> geo[] = {
        {"cropRotationGauche", ToolRail::RotateLeft, tr("Pivoter d'un quart de tour vers la gauche ([)"),
         [this] { rotateCrop(-1); }},
        {"cropRotationDroite", ToolRail::RotateRight, tr("Pivoter d'un quart de tour vers la droite (])"),
         [this] { rotateCrop(+1); }},
        {"cropMiroirHorizontal", ToolRail::FlipHorizontal, tr("Retourner horizontalement (Maj+M\u00a0: vertical)"),
         [this] { flipCropAxis(false); }},
        {"cropMiroirVertical", ToolRail::FlipVertical, tr("Retourner verticalement"), [this] { flipCropAxis(true); }},
    };
    for (const auto& [nom, icone, infobulle, action] : geo) {
        auto* b = new QPushButton(pivots);
        b->setObjectName(QLatin1String(nom));
        poserBoutonOutilGeo(b, icone, infobulle);
        lPivots->addWidget(b, 1);
        // connect keeps its own copy of the action, so the button does not depend on the table
        // once the build has ended.
        connect(b, &QPushButton::clicked, this, action);
    }
    l->addWidget(pivots);

    // The build may pause here with the page half made. The sync tests the straightening slider
    // alone before using the limit box and the ratio and overlay combos, so those must stay above
    // this line. Controls made below need their own null test, as the sync does for each
    // transformation row and majUprightUi for its combo.
    co_await etapeSuivante();

    // Upright: the hidden exclusive buttons hold the mode, the combo shows it.
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(tr("Géométrie"), page));
    auto* upright = new QWidget(page);
    upright->setObjectName(QStringLiteral("cropUprightRow"));
    auto* grille = new QGridLayout(upright);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setHorizontalSpacing(8);
    grille->setVerticalSpacing(8);
    // Three equal columns: the label takes one and the combo the other two.
    for (int c = 0; c < 3; ++c) grille->setColumnStretch(c, 1);
    grille->addWidget(new QLabel(tr("Upright"), upright), 0, 0);
    pg.comboUpright = new QComboBox(upright);
    pg.comboUpright->setObjectName(QStringLiteral("cropTransformation"));
    pg.comboUpright->setToolTip(
        tr("Upright conserve votre cadrage et l'ajuste si nécessaire pour éviter les bords vides."));
    grille->addWidget(pg.comboUpright, 0, 1, 1, 2);
    pg.groupeUpright = new QButtonGroup(upright);
    pg.groupeUpright->setExclusive(true);
    for (int mode = 0; mode < 6; ++mode) {
        auto* b = new QPushButton(tr(kModesUpright[mode].libelle), upright);
        b->setObjectName(QLatin1String(kModesUpright[mode].nom));
        b->setToolTip(tr(kModesUpright[mode].infobulle));
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Hidden but still enabled: click() works on a button that is not shown, and the combo
        // relies on it.
        b->hide();
        // The explicit id is the mode, so idClicked hands lancerUpright the mode itself. Without
        // it the group would assign negative ids.
        pg.groupeUpright->addButton(b, mode);
        pg.boutonsUpright[size_t(mode)] = b;
        pg.comboUpright->addItem(b->text(), mode);
    }
    // setChecked does not emit idClicked, so this sets the starting state without launching a
    // correction.
    pg.boutonsUpright[0]->setChecked(true);
    l->addWidget(upright);
    // The combo forwards to the hidden button, so both ways of choosing end in lancerUpright.
    // Picking the current mode again runs it again: an exclusive button that is already checked
    // stays checked but still emits its click.
    connect(pg.comboUpright, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i <= 5) recadrage_->page().boutonsUpright[size_t(i)]->click();
    });
    connect(pg.groupeUpright, &QButtonGroup::idClicked, this, &DevelopView::lancerUpright);

    // Stays empty and hidden until majUprightUi finds a message to show.
    pg.infoUpright = hintLabel(QString(), page);
    pg.infoUpright->setObjectName(QStringLiteral("cropUprightInfo"));
    pg.infoUpright->hide();
    l->addWidget(pg.infoUpright);

    pg.rangeeGuides = rangee("cropGuidesRow", page);
    auto* lGuides = static_cast<QHBoxLayout*>(pg.rangeeGuides->layout());
    pg.compteGuides = new QLabel(pg.rangeeGuides);
    pg.compteGuides->setObjectName(QStringLiteral("cropGuidesCompte"));
    pg.compteGuides->setToolTip(
        tr("Tracez sur l'image des lignes à rendre verticales ou horizontales, quatre au plus. Une loupe suit le "
           "pointeur. Saisissez le bout d'un guide pour le réajuster%1; Suppr retire le guide survolé.")
            .arg(theme::kNbsp));
    lGuides->addWidget(pg.compteGuides, 1);
    pg.effacerGuides = new QPushButton(tr("Effacer les guides"), pg.rangeeGuides);
    pg.effacerGuides->setObjectName(QStringLiteral("cropEffacerGuides"));
    pg.effacerGuides->setMinimumHeight(22);
    pg.effacerGuides->setToolTip(tr("Retire les guides tracés et leur correction."));
    lGuides->addWidget(pg.effacerGuides);
    // majUprightUi shows the row in guided mode.
    pg.rangeeGuides->hide();
    l->addWidget(pg.rangeeGuides);
    connect(pg.effacerGuides, &QPushButton::clicked, this, [this] {
        enterCropMode();
        recadrage_->brouillon().guides.clear();
        // The index of the held guide is dropped along with the list; kept, it would point into an
        // empty one.
        recadrage_->page().guideSaisi = -1;
        // Run after the list is emptied, so that the correction drawn from the guides goes with
        // them, as the tooltip promises.
        recalculerUprightGuide(true);
    });

    // Transformation.
    auto* section = new CollapsibleSection(QStringLiteral("crop-transformation"), tr("Transformation"), page);
    section->setObjectName(QStringLiteral("section-crop-transformation"));
    auto* contenu = new QWidget(section);
    auto* lContenu = new QVBoxLayout(contenu);
    lContenu->setContentsMargins(0, 8, 0, 10);
    lContenu->setSpacing(8);
    auto* curseurs = new QWidget(contenu);
    curseurs->setObjectName(QStringLiteral("cropTransformSliders"));
    auto* lCurseurs = new QVBoxLayout(curseurs);
    lCurseurs->setContentsMargins(0, 0, 0, 0);
    lCurseurs->setSpacing(6);
    // The seven sliders share one handler body for edits, but each one commits under its own
    // label.
    for (size_t i = 0; i < 7; ++i) {
        const Transformation& t = kTransformations[i];
        auto* r = new SliderRow(tr(t.libelle), t.min, t.max, t.defaut, t.pas, curseurs);
        r->setObjectName(QLatin1String(t.nom));
        r->setToolTip(tr(t.infobulle));
        lCurseurs->addWidget(r);
        pg.transformations[i] = r;
        connect(r, &SliderRow::valueChanged, this, [this] {
            if (synchronisationControles_) return;
            ControlesRecadrage& p = recadrage_->page();
            double valeurs[7];
            // The values are copied before crop mode opens, because opening it makes the sync
            // reset the sliders from the draft. If Verticale is dragged to 25 with the mode
            // closed, the sync puts the row back to the draft's 0, while valeurs[0] still holds
            // 25.
            for (size_t k = 0; k < 7; ++k) valeurs[k] = p.transformations[k]->value();
            enterCropMode();
            Geometrie& g = recadrage_->brouillon();
            for (size_t k = 0; k < 7; ++k) {
                const Transformation& tk = kTransformations[k];
                const double v = std::clamp(valeurs[k], tk.min, tk.max);
                // The seven fields are written together, not just the one that moved, so the draft
                // matches the whole set of sliders as read above.
                g.*tk.champ = v;
                // Gives the row back the value the user set, which the sync may have replaced on
                // entering the mode.
                p.transformations[k]->setValue(v);
            }
            recadrage_->limiterCadreSiDemande();
            scheduleRender();
            scheduleDragPreview();
            update();
        });
        // i is captured by value, so each row keeps its own index, and the label is translated at
        // the time of the commit.
        connect(r, &SliderRow::editingFinished, this, [this, i] { recadrage_->validerGesteGeometrie(tr(kTransformations[i].libelle)); });
    }
    lContenu->addWidget(curseurs);
    section->setContent(contenu);
    l->addWidget(section);

    l->addStretch(1);
    compacterCombos(page);
    // The page joins the host last, once both steps are done, so the host never holds a half-built
    // page.
    hote->addWidget(zonePage);
}

// Carries values one way, from the model to the controls. The source is the draft while crop mode
// is active and the session's settings otherwise, so the page shows the photo's geometry even with
// the tool closed.
void DevelopView::syncCropControlsFromDraft() {
    ControlesRecadrage& p = recadrage_->page();
    // The page may not be built yet when a photo opens. This slider stands for the whole first
    // step, which is made without a pause.
    if (p.redressement == nullptr) return;
    // The former value is saved and put back, rather than false: a sync called inside another
    // guarded update must not lift the outer guard when it returns.
    const bool avant = synchronisationControles_;
    synchronisationControles_ = true;
    const Geometrie& g = recadrage_->actif() ? recadrage_->brouillon() : session_.params().geometry;
    p.redressement->setValue(g.angleDeg);
    // The transformation rows come in the page's second step: a photo opened
    // between its two steps finds them unmade, and the end of the build fills them.
    for (size_t k = 0; k < 7; ++k)
        if (SliderRow* r = p.transformations[k]) r->setValue(g.*kTransformations[k].champ);
    p.limiterImage->setChecked(g.limiterCadre);
    // The ratio and overlay choices come from the page, not from the geometry, so they carry over
    // from one photo to the next.
    p.comboRapport->setCurrentIndex(p.choixRapport);
    p.comboSuperposition->setCurrentIndex(p.choixSuperposition);
    majUprightUi();
    recadrage_->majEtatVerrouRapport();
    recadrage_->majRatioActuelLabel();
    synchronisationControles_ = avant;
}

// Needs no guard of its own: setChecked and setCurrentIndex emit neither idClicked nor activated,
// so showing the mode does not launch it.
void DevelopView::majUprightUi() {
    ControlesRecadrage& p = recadrage_->page();
    // The combo is made in the second step. No pause follows it, so once it exists the buttons,
    // the message and the guides row used below exist too.
    if (p.comboUpright == nullptr) return;
    const Geometrie& g = recadrage_->actif() ? recadrage_->brouillon() : session_.params().geometry;
    // An unknown mode is shown as Désactivé: 7 or -1 gives 0, which also keeps the index within
    // the six buttons. The stored value is left untouched.
    const int mode = g.upright < 0 || g.upright > 5 ? 0 : g.upright;
    p.boutonsUpright[size_t(mode)]->setChecked(true);
    p.comboUpright->setCurrentIndex(mode);
    // Buttons and combo are locked together while a correction is running, and click() does
    // nothing on a disabled button.
    for (QPushButton* b : p.boutonsUpright) b->setEnabled(!p.uprightEnCours);
    p.comboUpright->setEnabled(!p.uprightEnCours);
    p.infoUpright->setText(p.messageUpright);
    p.infoUpright->setVisible(!p.messageUpright.isEmpty());
    // Two guides read "Guides : 2 / 4". The 4 is fixed text; the limit itself is not enforced
    // here.
    p.compteGuides->setText(tr("Guides%1: %2 / 4").arg(theme::kNbsp).arg(g.guides.size()));
    // 2 is Guidé in kModesUpright. In another mode the row is hidden, but the guides stay in the
    // geometry.
    p.rangeeGuides->setVisible(mode == 2);
    p.effacerGuides->setEnabled(!g.guides.empty());
}



}  // namespace vantorel
