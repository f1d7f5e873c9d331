// The crop page: frame ratio and its lock, straightening, the limit to the
// image, the guide overlay, turns and mirrors, the Upright modes with their
// guides and the seven transformation sliders, built in two steps; and the
// page set from the draft. The page edits the draft and commits it under its
// own labels; it never writes the live settings itself.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Looks a text up in the one translation context that the QT_TRANSLATE_NOOP marks in these tables
// and calls also name. The two must match: a text marked under another context would not be found
// here, and Qt would hand back the French source unchanged.
QString textePage(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

using Geometrie = engine::DevelopParams::Geometry;

// The transformation sliders: label, object name, range, default, step,
// tooltip and the draft field they edit.
struct Transformation {
    // Kept as source text, since the table is built at compile time, before a translator is
    // installed; textePage() turns it into the user's language when the row is made and again when
    // an edit is committed.
    const char* libelle;
    const char* nom;
    // min and max serve twice: as the range of the row and as the clamp on what goes into the
    // draft. Both read this table, so a range is changed in one place.
    double min, max, defaut, pas;
    const char* infobulle;
    // A pointer to member, so that one loop can read or write any of the seven fields as g.*champ
    // without a branch for each slider.
    double Geometrie::*champ;
};

// The position in this table is also the row's index in page_.transformations. The change handler
// and syncCropControlsFromDraft() pair rows and fields by that index alone, and their loops have 7
// written out, so adding a row means changing those counts and the size of the page's array too.
// Échelle is a percentage, which is why it rests at 100 and not at 0.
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
     QT_TRANSLATE_NOOP("vantorel::DevelopView",
                       "Élargit (positif) ou allonge (négatif) l'image, pour rendre ses "
                       "proportions après une correction forte."),
     &Geometrie::aspect},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Échelle"), "transformEchelle", 50, 150, 100, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Agrandit ou réduit l'image dans le cadre (%)."), &Geometrie::echelle},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Décalage X"), "transformDecalageX", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Déplace l'image vers la gauche ou la droite."), &Geometrie::decalageX},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Décalage Y"), "transformDecalageY", -100, 100, 0, 1,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Déplace l'image vers le haut ou le bas."), &Geometrie::decalageY},
};

struct ModeUpright {
    const char* libelle;
    const char* nom;
    const char* infobulle;
};

// The position is the mode number itself: the value held in Geometry::upright, the button's id in
// the group and the index in the combo. Reordering the entries would change what an already stored
// mode means, and majUprightUi() relies on Guidé being number 2.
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

// Makes an empty row with no margins. Its layout is a QHBoxLayout in every case, which is what
// makes the callers' static_cast of layout() valid; with another layout type here those casts
// would be undefined behaviour.
QWidget* rangeeRecadrage(const char* nom, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(nom));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    return w;
}

}  // namespace

// A coroutine in two steps: the frame controls first, then Upright and the transformation sliders.
// Its locals live in the coroutine frame, so page, l and zonePage are still valid after the
// suspension. hote must outlive the whole build, as it is used again at the very end.
EtapesConstruction OutilRecadrage::construirePage(QVBoxLayout* hote) {
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(8);
    construireTitre(page, l);
    construireFormat(page, l);
    construireRedressement(page, l);
    construireLimite(page, l);
    construireSuperposition(page, l);
    construirePivots(page, l);

    // While suspended here, the controls of the first step exist and are connected, but
    // comboUpright and the transformation rows are still null. Code that may run in between has to
    // test them, as majUprightUi() and syncCropControlsFromDraft() do. A control moved across this
    // line needs the same care.
    co_await etapeSuivante();

    construireUpright(page, l);
    construireTransformations(page, l);
    l->addStretch(1);
    // Left until both steps are done, because the Upright combo is created in the second one.
    compacterCombos(page);
    // The page joins the host layout only once it is complete, so the host never lays out a
    // half-filled page.
    hote->addWidget(zonePage);
}

void OutilRecadrage::construireTitre(QWidget* page, QVBoxLayout* l) {
    // Title and reset.
    QWidget* titre = rangeeRecadrage("cropTitreRow", page);
    titre->layout()->addWidget(flatCaption(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recadrer et agrandir")), titre));
    // The caption takes all the spare width, which pushes the reset button to the right edge of
    // the row.
    static_cast<QHBoxLayout*>(titre->layout())->setStretch(0, 1);
    auto* reset = new QPushButton(titre);
    reset->setObjectName(QStringLiteral("cropResetBtn"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setToolTip(
        textePage(
            "Réinitialiser%1: repart de la pleine trame, sans angle, rotation ni transformation (Retour arrière).")
            .arg(theme::kNbsp));
    reset->setAccessibleName(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Réinitialiser le recadrage")));
    reset->setIconSize(QSize(14, 14));
    reset->setFixedSize(20, 20);
    // The colour is read inside the lambda and not captured, so each run tints the icon with the
    // tokens of that moment. A captured colour would stay that of the theme in use when the page
    // was built.
    theme::attacherGesteApparence(
        reset, [reset] { reset->setIcon(iconeOutilTeinte(ToolRail::Reset, theme::detail::gJetons.txtdim, 14)); });
    theme::reappliquerApparence(reset, [] {
        return QStringLiteral(
                   "QPushButton{background:transparent;border:none;padding:0px;min-width:20px;"
                   "min-height:20px;border-radius:4px;}QPushButton:hover{background:%1;}")
            .arg(theme::detail::gJetons.hoverbg.name());
    });
    static_cast<QHBoxLayout*>(titre->layout())->addWidget(reset, 0, Qt::AlignVCenter);
    connect(reset, &QPushButton::clicked, this, &OutilRecadrage::reinitialiserGeometrie);
    l->addWidget(titre);
}

void OutilRecadrage::construireFormat(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Ratio and its lock.
    QWidget* format = rangeeRecadrage("cropFormatRow", page);
    auto* lFormat = static_cast<QHBoxLayout*>(format->layout());
    lFormat->addWidget(new QLabel(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aspect")), format));
    pg.comboRapport = new QComboBox(format);
    pg.comboRapport->setObjectName(QStringLiteral("cropRatioCombo"));
    // The order matters: the index is what choixRapport stores, with 0 for the free ratio.
    pg.comboRapport->addItems({textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Libre")), QStringLiteral("3:2"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                               QStringLiteral("1:1")});
    pg.comboRapport->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rapport largeur/hauteur du cadre (X\u00a0: orientation)")));
    lFormat->addWidget(pg.comboRapport, 1);
    pg.boutonVerrou = new QPushButton(format);
    pg.boutonVerrou->setObjectName(QStringLiteral("cropLockBtn"));
    pg.boutonVerrou->setCheckable(true);
    poserBoutonIconeSeule(pg.boutonVerrou, ToolRail::Lock,
                          textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Fige les proportions du cadre quand vous tirez les poignées.")));
    pg.boutonVerrou->setAccessibleName(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Verrouiller le rapport")));
    lFormat->addWidget(pg.boutonVerrou);
    l->addWidget(format);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so the sync can set
    // this combo without coming back here; that is why there is no test of
    // pageEnSynchronisation().
    connect(pg.comboRapport, &QComboBox::activated, this, [this](int i) {
        // Stored before anything else: a sync sets the combo from choixRapport, so one that ran
        // during the next calls with the old value would put the previous ratio back on screen.
        page_.choixRapport = i;
        entrerParLeProprietaire();
        // The frame takes the new ratio, is then held to the image, and only then is committed, so
        // that the committed state is the final frame and not an intermediate one.
        appliquerRapportAuCadre();
        limiterCadreSiDemande();
        validerGesteGeometrie(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Format")));
        emit vueARepeindre();
    });
    // Locking freezes the ratio the frame has now, not the one named in the combo. clicked does
    // not fire on setChecked(), so the button can be updated by code without freezing a new ratio.
    connect(pg.boutonVerrou, &QPushButton::clicked, this, [this](bool coche) {
        ControlesRecadrage& p = page_;
        if (coche) {
            // Has to come before the frame is read: until the tool is active the current geometry
            // is the session's, as the choice in syncCropControlsFromDraft() shows, and brouillon_
            // may not match it.
            entrerParLeProprietaire();
            p.rapportVerrouille = true;
            const Geometrie& g = brouillon_;
            const QSizeF repere = tailleRepereRecadrage();
            // The crop edges are fractions of the reference size, so they are scaled before
            // dividing. With a 6000 by 4000 reference and edges 0.25 to 0.75 across and 0 to 1
            // down, the frame is 3000 by 4000 and the frozen ratio 0.75; the bare fractions would
            // give 0.5.
            const double largeur = (g.cropRight - g.cropLeft) * repere.width();
            const double hauteur = (g.cropBottom - g.cropTop) * repere.height();
            // A frame without height gives 0 instead of a division by zero. 0 is also the value
            // set on unlocking, so it stands for no frozen ratio.
            p.rapportFige = hauteur > 0.0 ? largeur / hauteur : 0.0;
        } else {
            p.rapportVerrouille = false;
            p.rapportFige = 0.0;
        }
        majEtatVerrouRapport();
        majRatioActuelLabel();
        emit vueARepeindre();
    });

    pg.infoRapport = new QLabel(page);
    pg.infoRapport->setObjectName(QStringLiteral("cropRatioInfo"));
    theme::reappliquerApparence(pg.infoRapport, [] { return hintStyleSheet(); });
    l->addWidget(pg.infoRapport);
}

void OutilRecadrage::construireRedressement(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Straightening.
    QWidget* angle = rangeeRecadrage("cropAngleRow", page);
    auto* lAngle = static_cast<QHBoxLayout*>(angle->layout());
    pg.boutonRedresser = new QPushButton(angle);
    pg.boutonRedresser->setObjectName(QStringLiteral("cropRedresserBtn"));
    pg.boutonRedresser->setCheckable(true);
    poserBoutonIconeSeule(
        pg.boutonRedresser, ToolRail::Level,
        textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redresser\u00a0: tracez l'horizon ou une verticale sur l'image (Échap pour annuler).")));
    pg.boutonRedresser->setAccessibleName(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redresser")));
    lAngle->addWidget(pg.boutonRedresser, 0, Qt::AlignBottom);
    pg.redressement = new SliderRow(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Désincliner")), -45, 45, 0, 0.1, angle);
    pg.redressement->setObjectName(QStringLiteral("cropAngleSlider"));
    pg.redressement->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement (degrés)\u00a0; molette sur l'image aussi")));
    lAngle->addWidget(pg.redressement, 1);
    auto* desincliner = new QPushButton(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto")), angle);
    desincliner->setObjectName(QStringLiteral("cropDesinclinerAuto"));
    desincliner->setAccessibleName(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Désincliner")));
    desincliner->setToolTip(
        textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Désincliner%1: cherche l'horizon ou les verticales de la photo et la redresse.")).arg(theme::kNbsp));
    desincliner->setMinimumHeight(22);
    lAngle->addWidget(desincliner, 0, Qt::AlignBottom);
    l->addWidget(angle);
    pg.desinclinerAuto = desincliner;
    connect(desincliner, &QPushButton::clicked, this, &OutilRecadrage::runAutoDeskew);
    // Arming enters the tool and asks for the cross cursor; disarming only gives the arrow back.
    // The cursor is requested by signal because it belongs to the image view and not to this page.
    // armerRegle() runs in both cases, so the ruler state follows the button.
    connect(pg.boutonRedresser, &QPushButton::clicked, this, [this](bool coche) {
        if (coche) {
            entrerParLeProprietaire();
            emit curseurDemande(Qt::CrossCursor);
        } else {
            emit curseurDemande(Qt::ArrowCursor);
        }
        armerRegle(coche);
        emit vueARepeindre();
    });
    connect(pg.redressement, &SliderRow::valueChanged, this, [this](double v) {
        // setValue() during a sync can come back through this signal. Without this return, merely
        // showing a photo's angle would enter the tool and write to the draft.
        if (pageEnSynchronisation()) return;
        entrerParLeProprietaire();
        // Same bounds as the slider, applied again at the draft so that it holds whatever value
        // the signal carries: 50 would be stored as 45.
        brouillon_.angleDeg = std::clamp(v, -45.0, 45.0);
        limiterCadreSiDemande();
        // Each movement updates the picture but commits nothing. The commit waits for
        // editingFinished below, so a drag from 0 to 3.5 degrees passes through many values and is
        // committed once, as "Redressement".
        emit renduDemande();
        emit apercuGesteDemande();
        emit vueARepeindre();
    });
    connect(pg.redressement, &SliderRow::editingFinished, this,
            [this] { validerGesteGeometrie(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement"))); });
}

void OutilRecadrage::construireLimite(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Limit to the image.
    QWidget* limiter = rangeeRecadrage("cropLimiterRow", page);
    pg.limiterImage = new QCheckBox(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Limiter à l'image")), limiter);
    pg.limiterImage->setObjectName(QStringLiteral("cropLimiterImage"));
    pg.limiterImage->setToolTip(
        textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Garde le cadre dans la photo%1: aucun coin vide après rotation ou transformation."))
            .arg(theme::kNbsp));
    static_cast<QHBoxLayout*>(limiter->layout())->addWidget(pg.limiterImage, 1);
    l->addWidget(limiter);
    // toggled, unlike clicked, also fires when the sync calls setChecked(), hence the test on the
    // first line. A tick is a complete gesture in itself, so it is committed at once, without an
    // editingFinished step.
    connect(pg.limiterImage, &QCheckBox::toggled, this, [this](bool coche) {
        if (pageEnSynchronisation()) return;
        entrerParLeProprietaire();
        // The flag goes into the draft before the limit is applied, so that ticking the box
        // already pulls in a frame that sticks out of the photo, and the commit holds both the
        // flag and the corrected frame.
        brouillon_.limiterCadre = coche;
        limiterCadreSiDemande();
        majRatioActuelLabel();
        validerGesteGeometrie(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Limiter à l'image")));
        emit renduDemande();
        emit vueARepeindre();
    });
}

// The guide drawn over the frame is a display preference: it is kept in QSettings and applies to
// whichever photo is open. Changing it neither enters the tool nor touches the draft; it only asks
// for a repaint.
void OutilRecadrage::construireSuperposition(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Guide overlay.
    auto* superposition = new QWidget(page);
    superposition->setObjectName(QStringLiteral("cropOverlayRow"));
    auto* lSup = new QVBoxLayout(superposition);
    lSup->setContentsMargins(0, 0, 0, 0);
    lSup->setSpacing(8);
    lSup->addWidget(new QLabel(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Superposition de recadrage")), superposition));
    pg.comboSuperposition = new QComboBox(superposition);
    pg.comboSuperposition->setObjectName(QStringLiteral("cropOverlayCombo"));
    pg.comboSuperposition->addItems({textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Tiers")), textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grille")), textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Nombre d'or")),
                                     textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Diagonales")), textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune"))});
    pg.comboSuperposition->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Guides affichés sur le cadre de recadrage (touche O\u00a0: cycle)")));
    // The stored value may be absent or out of range. An absent or non-numeric one reads as 0,
    // "Tiers"; a 9 is brought down to 4, "Aucune". The combo therefore gets an index it has, and
    // choixSuperposition stays in 0 to 4. A new guide means raising the 4.
    pg.choixSuperposition = std::clamp(QSettings().value(QStringLiteral("recadrage/superposition"), 0).toInt(), 0, 4);
    pg.comboSuperposition->setCurrentIndex(pg.choixSuperposition);
    lSup->addWidget(pg.comboSuperposition);
    l->addWidget(superposition);
    connect(pg.comboSuperposition, &QComboBox::activated, this, [this](int i) {
        page_.choixSuperposition = i;
        QSettings().setValue(QStringLiteral("recadrage/superposition"), i);
        emit vueARepeindre();
    });
}

void OutilRecadrage::construirePivots(QWidget* page, QVBoxLayout* l) {
    // Turns and mirrors.
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Faire pivoter")), page));
    auto* pivots = new QWidget(page);
    pivots->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lPivots = new QHBoxLayout(pivots);
    lPivots->setContentsMargins(0, 0, 0, 0);
    lPivots->setSpacing(8);
    // One entry per button: object name, icon, tooltip and action. The direction is -1 for a turn
    // to the left and +1 to the right; the flag of flipCropAxis() is true for the vertical mirror.
    const std::tuple<const char*, ToolRail::Icon, QString, std::function<void()>> geo[] = {
        {"cropRotationGauche", ToolRail::RotateLeft, textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pivoter d'un quart de tour vers la gauche ([)")),
         [this] { rotateCrop(-1); }},
        {"cropRotationDroite", ToolRail::RotateRight, textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pivoter d'un quart de tour vers la droite (])")),
         [this] { rotateCrop(+1); }},
        {"cropMiroirHorizontal", ToolRail::FlipHorizontal,
         textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retourner horizontalement (Maj+M\u00a0: vertical)")), [this] { flipCropAxis(false); }},
        {"cropMiroirVertical", ToolRail::FlipVertical, textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retourner verticalement")),
         [this] { flipCropAxis(true); }},
    };
    for (const auto& [nom, icone, infobulle, action] : geo) {
        auto* b = new QPushButton(pivots);
        b->setObjectName(QLatin1String(nom));
        poserBoutonOutilGeo(b, icone, infobulle);
        lPivots->addWidget(b, 1);
        // connect() keeps its own copy of the action, which it needs, since the table is a local
        // that is gone when this method returns.
        connect(b, &QPushButton::clicked, this, action);
    }
    l->addWidget(pivots);
}

void OutilRecadrage::construireUpright(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Upright: the hidden exclusive buttons hold the mode, the combo shows it.
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Géométrie")), page));
    auto* upright = new QWidget(page);
    upright->setObjectName(QStringLiteral("cropUprightRow"));
    auto* grille = new QGridLayout(upright);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setHorizontalSpacing(8);
    grille->setVerticalSpacing(8);
    for (int c = 0; c < 3; ++c) grille->setColumnStretch(c, 1);
    grille->addWidget(new QLabel(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Upright")), upright), 0, 0);
    pg.comboUpright = new QComboBox(upright);
    pg.comboUpright->setObjectName(QStringLiteral("cropTransformation"));
    pg.comboUpright->setToolTip(
        textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Upright conserve votre cadrage et l'ajuste si nécessaire pour éviter les bords vides.")));
    grille->addWidget(pg.comboUpright, 0, 1, 1, 2);
    pg.groupeUpright = new QButtonGroup(upright);
    pg.groupeUpright->setExclusive(true);
    // The same number is used as button id, array index and combo position, so that a choice in
    // any of them needs no conversion. The buttons are never put in the grid: they hold the
    // exclusive state and carry the click, while the combo is what the user sees.
    for (int mode = 0; mode < 6; ++mode) {
        auto* b = new QPushButton(textePage(kModesUpright[mode].libelle), upright);
        b->setObjectName(QLatin1String(kModesUpright[mode].nom));
        b->setToolTip(textePage(kModesUpright[mode].infobulle));
        b->setCheckable(true);
        b->setMinimumHeight(22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->hide();
        pg.groupeUpright->addButton(b, mode);
        pg.boutonsUpright[size_t(mode)] = b;
        pg.comboUpright->addItem(b->text(), mode);
    }
    pg.boutonsUpright[0]->setChecked(true);
    l->addWidget(upright);
    // The choice goes through the hidden button instead of calling lancerUpright() directly.
    // Picking "Vertical", index 4, clicks button 4, the group checks it, unchecks the previous one
    // and emits idClicked(4). click() works on a hidden button but does nothing on a disabled one,
    // so a run in progress cannot be started over from here. Picking the current mode again still
    // emits, and so runs it again.
    connect(pg.comboUpright, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i <= 5) page_.boutonsUpright[size_t(i)]->click();
    });
    // idClicked answers to clicks and not to setChecked(), which lets majUprightUi() check the
    // button of the current mode without launching a correction.
    connect(pg.groupeUpright, &QButtonGroup::idClicked, this, &OutilRecadrage::lancerUpright);

    pg.infoUpright = hintLabel(QString(), page);
    pg.infoUpright->setObjectName(QStringLiteral("cropUprightInfo"));
    // Both this line of information and the guides row start hidden; majUprightUi() shows the
    // first when there is a message and the second in guided mode.
    pg.infoUpright->hide();
    l->addWidget(pg.infoUpright);

    pg.rangeeGuides = rangeeRecadrage("cropGuidesRow", page);
    auto* lGuides = static_cast<QHBoxLayout*>(pg.rangeeGuides->layout());
    pg.compteGuides = new QLabel(pg.rangeeGuides);
    pg.compteGuides->setObjectName(QStringLiteral("cropGuidesCompte"));
    pg.compteGuides->setToolTip(
        textePage(
            "Tracez sur l'image des lignes à rendre verticales ou horizontales, quatre au plus. Une loupe suit le "
            "pointeur. Saisissez le bout d'un guide pour le réajuster%1; Suppr retire le guide survolé.")
            .arg(theme::kNbsp));
    lGuides->addWidget(pg.compteGuides, 1);
    pg.effacerGuides = new QPushButton(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Effacer les guides")), pg.rangeeGuides);
    pg.effacerGuides->setObjectName(QStringLiteral("cropEffacerGuides"));
    pg.effacerGuides->setMinimumHeight(22);
    pg.effacerGuides->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retire les guides tracés et leur correction.")));
    lGuides->addWidget(pg.effacerGuides);
    pg.rangeeGuides->hide();
    l->addWidget(pg.rangeeGuides);
    connect(pg.effacerGuides, &QPushButton::clicked, this, [this] {
        entrerParLeProprietaire();
        brouillon_.guides.clear();
        // guideSaisi is the index of the guide being held. Once the list is empty any index would
        // point past its end, so it goes back to -1, for none.
        page_.guideSaisi = -1;
        // Run after the list is emptied, so that the correction is worked out from no guides and
        // does not keep the effect of those just removed.
        recalculerUprightGuide(true);
    });
}

void OutilRecadrage::construireTransformations(QWidget* page, QVBoxLayout* l) {
    ControlesRecadrage& pg = page_;
    // Transformation.
    auto* section = new CollapsibleSection(QStringLiteral("crop-transformation"), textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Transformation")), page);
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
    for (size_t i = 0; i < 7; ++i) {
        const Transformation& t = kTransformations[i];
        auto* r = new SliderRow(textePage(t.libelle), t.min, t.max, t.defaut, t.pas, curseurs);
        r->setObjectName(QLatin1String(t.nom));
        r->setToolTip(textePage(t.infobulle));
        lCurseurs->addWidget(r);
        pg.transformations[i] = r;
        // One handler body for all seven rows: whichever moved, the whole set is copied to the
        // draft. As with the angle, movement previews and the end of the gesture commits.
        connect(r, &SliderRow::valueChanged, this, [this] {
            if (pageEnSynchronisation()) return;
            ControlesRecadrage& p = page_;
            double valeurs[7];
            // All seven values are read before the tool is entered. If entering refills the rows
            // from the draft, the value just dragged would be replaced by the old one; the local
            // copy keeps it.
            for (size_t k = 0; k < 7; ++k) valeurs[k] = p.transformations[k]->value();
            entrerParLeProprietaire();
            Geometrie& g = brouillon_;
            for (size_t k = 0; k < 7; ++k) {
                const Transformation& tk = kTransformations[k];
                const double v = std::clamp(valeurs[k], tk.min, tk.max);
                g.*tk.champ = v;
                // The row is set again from the local copy, which brings it back to the user's
                // value if it was refilled in between, and keeps the row and the draft equal after
                // the clamp. For Rotation, 12 would give 10 in both.
                p.transformations[k]->setValue(v);
            }
            limiterCadreSiDemande();
            emit renduDemande();
            emit apercuGesteDemande();
            emit vueARepeindre();
        });
        // i is captured by value, so each row commits under its own label: a drag on Aspect is
        // committed as "Aspect", even though the change handler rewrote all seven fields.
        connect(r, &SliderRow::editingFinished, this,
                [this, i] { validerGesteGeometrie(textePage(kTransformations[i].libelle)); });
    }
    lContenu->addWidget(curseurs);
    section->setContent(contenu);
    l->addWidget(section);
}

// Sets the page from the draft while the tool is active, and otherwise from the session's own
// geometry, so the controls show the open photo before the tool is entered. The ratio and the
// overlay are not in the geometry: they come from the page's own state.
void OutilRecadrage::syncCropControlsFromDraft() {
    ControlesRecadrage& p = page_;
    // The angle row stands for the whole first step: nothing suspends between the controls of that
    // step, so if it exists the combos and the checkbox used below exist too.
    if (p.redressement == nullptr) return;
    // Raised so that the setValue() and setChecked() calls below are not taken for edits. The
    // previous value is kept and put back, not a plain false: when one sync runs inside another,
    // the inner one leaves the flag up and the rest of the outer one stays covered.
    const bool avant = std::exchange(synchronisation_, true);
    const Geometrie& g = actif_ ? brouillon_ : session().params().geometry;
    p.redressement->setValue(g.angleDeg);
    // The transformation rows come in the page's second step: a photo opened
    // between its two steps finds them unmade, and the end of the build fills them.
    for (size_t k = 0; k < 7; ++k)
        if (SliderRow* r = p.transformations[k]) r->setValue(g.*kTransformations[k].champ);
    p.limiterImage->setChecked(g.limiterCadre);
    p.comboRapport->setCurrentIndex(p.choixRapport);
    p.comboSuperposition->setCurrentIndex(p.choixSuperposition);
    majUprightUi();
    majEtatVerrouRapport();
    majRatioActuelLabel();
    synchronisation_ = avant;
}

// Brings the Upright controls in line with the geometry and with the state of the current run:
// mode, availability, message and guides. It can be called at any time, as it launches nothing.
void OutilRecadrage::majUprightUi() {
    ControlesRecadrage& p = page_;
    // Null until the second step of the build. The other Upright controls are created in the same
    // uninterrupted run, so this one test covers them all.
    if (p.comboUpright == nullptr) return;
    const Geometrie& g = actif_ ? brouillon_ : session().params().geometry;
    // A mode outside 0 to 5 is shown as 0, "Désactivé", which also keeps the array index below in
    // range. Only the display falls back: the value in the geometry is left as it is.
    const int mode = g.upright < 0 || g.upright > 5 ? 0 : g.upright;
    p.boutonsUpright[size_t(mode)]->setChecked(true);
    p.comboUpright->setCurrentIndex(mode);
    // The buttons are disabled along with the combo, because it is their click that launches a
    // correction; closing the combo alone would leave that path open during a run.
    for (QPushButton* b : p.boutonsUpright) b->setEnabled(!p.uprightEnCours);
    p.comboUpright->setEnabled(!p.uprightEnCours);
    p.infoUpright->setText(p.messageUpright);
    p.infoUpright->setVisible(!p.messageUpright.isEmpty());
    p.compteGuides->setText(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Guides%1: %2 / 4")).arg(theme::kNbsp).arg(g.guides.size()));
    // 2 is Guidé in kModesUpright. In other modes the row is hidden, but the guides stay in the
    // geometry and their count is still kept up to date.
    p.rangeeGuides->setVisible(mode == 2);
    p.effacerGuides->setEnabled(!g.guides.empty());
}

// True while values are being set by code, either by this page or by the view that owns the tool.
// Handlers of signals that also fire on such changes ask this first. The view's link is tested
// before it is called, since it may not have been set.
bool OutilRecadrage::pageEnSynchronisation() const {
    return synchronisation_ || (liens_.synchronisationVue && liens_.synchronisationVue());
}

// Puts only the angle row in line, for a change of angle that did not come from the slider. It
// reads the draft whether or not the tool is active, unlike the full sync, so the draft must
// already hold the angle to show. The flag is raised and restored in the same way, so the slider's
// handler does not write the value back.
void OutilRecadrage::poserAnglePage() {
    if (page_.redressement == nullptr) return;
    const bool avant = std::exchange(synchronisation_, true);
    page_.redressement->setValue(brouillon_.angleDeg);
    synchronisation_ = avant;
}

}  // namespace vantorel
