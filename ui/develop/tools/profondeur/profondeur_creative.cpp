// The creative depth tool's blocks: the builder of the light and atmosphere
// blocks, the whole atmosphere block (fog sliders, colour wheel and swatch,
// ground fog), the estimate action of both blocks and the state they share.

#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "ai/estimateur_profondeur.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Atmosphere = engine::DevelopParams::Atmosphere;

// The fog swatch: a disc of the fog colour at full value, outlined for the theme.
QIcon pastilleBrouillard(double teinte, double saturation) {
    // Drawn at value 1, the disc shows only the hue and saturation, whatever the fog's density.
    QPixmap image(20, 20);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // QColor::fromHsvF takes parts between 0 and 1, while the wheel gives degrees and percent. A
    // hue of 210 with a saturation of 50 becomes about 0.583 and 0.5; out-of-range input is
    // clamped to the nearest end.
    const double h = std::clamp(teinte / 360.0, 0.0, 1.0), s = std::clamp(saturation / 100.0, 0.0, 1.0);
    p.setBrush(QColor::fromHsvF(float(h), float(s), 1.f, 1.f));
    // Theme 0 gets an opaque grey outline, theme 2 a faint black one and any other value a faint
    // white one; an alpha of 41 is about 16 percent.
    const int t = theme::detail::gTheme;
    p.setPen(t == 0 ? QColor(150, 150, 150) : t == 2 ? QColor(0, 0, 0, 41) : QColor(255, 255, 255, 41));
    // The one-pixel inset leaves room for the outline, which is drawn astride the ellipse's edge
    // and would be cut at the pixmap's border.
    p.drawEllipse(QRectF(1, 1, 18, 18));
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(image);
}

// Compares only the five settings a user can move with those of a default block. The map path and
// its fingerprint are left out on purpose, so a block that differs by its map alone still counts
// as inactive and can be reset.
bool atmosphereInactive(const Atmosphere& a) {
    const Atmosphere d;
    return a.densite == d.densite && a.etendue == d.etendue && a.teinte == d.teinte && a.saturation == d.saturation &&
           a.brume == d.brume;
}

}  // namespace

// The depth tool is held by reference and serves for the map, the estimate and the view, so it
// must outlive this object.
OutilProfondeurCreative::OutilProfondeurCreative(const ContexteOutil& contexte, OutilProfondeur& profondeur,
                                                 QObject* parent)
    : OutilDeveloppement(contexte, parent), profondeur_(profondeur) {}

OutilProfondeurCreative::~OutilProfondeurCreative() = default;

// Gives this tool its access to the host and the neighbouring tools as callbacks. The lambdas hold
// references to the mask, selection and crop tools and to the panel, so all of these must live as
// long as the links do.
void OutilProfondeurCreative::relier(const HoteOutils& hote, OutilMasques& masques, OutilSelectionsIA& selections,
                                     OutilRecadrage& recadrage, PanneauEdition& panneau) {
    Liens liens;
    liens.hote = hote.vue;
    liens.editer = hote.editer;
    liens.valider = [this](const QString& label) { session().commit(label); };
    liens.synchronisation = hote.synchronisation;
    liens.pointNormalise = [&masques](const QPointF& p) { return masques.pointNormaliseMasques(p); };
    // An empty image stands for "nothing rendered yet", so callers need no access to the
    // scheduler.
    liens.imageAffichee = [this] { return rendus() != nullptr ? rendus()->image() : QImage(); };
    liens.masqueSelectionne = [&masques] { return masques.masqueSelectionne(); };
    liens.pulserChampMasque = [&masques] { masques.pulseMaskField(); };
    liens.majAideMasque = [&masques](bool carte) { masques.majAideAtmosphereMasque(carte); };
    liens.majZones = [&selections] { selections.majZonesCurseurs(); };
    // The tab pointer is read at each call and may be null, so the answer follows a tab made or
    // changed after the links were set.
    liens.ongletEffets = [&panneau] {
        const OngletIA* onglet = panneau.onglets.ongletIA;
        return onglet != nullptr && onglet->actif();
    };
    liens.recadrageActif = [&recadrage] { return recadrage.actif(); };
    poserLiens(std::move(liens));
}

QString OutilProfondeurCreative::tr(const char* texte, const char* precision, int n) {
    return QCoreApplication::translate("vantorel::DevelopView", texte, precision, n);
}

// Gives the host's flag when it is linked, else this tool's own. It returns a reference, so a
// write through it reaches the shared flag, and the handlers that test it then ignore changes made
// by code instead of by the user.
bool& OutilProfondeurCreative::synchro() {
    return liens_.synchronisation ? liens_.synchronisation() : synchronisation_;
}

void OutilProfondeurCreative::editer() {
    if (liens_.editer) liens_.editer();
}

void OutilProfondeurCreative::valider(const QString& label) {
    if (liens_.valider) liens_.valider(label);
}

QPointF OutilProfondeurCreative::pointNormalise(const QPointF& pointVue) const {
    return liens_.pointNormalise ? liens_.pointNormalise(pointVue) : QPointF(-1, -1);
}

// Builds the atmosphere block, and the light block if it is still missing, then returns light
// caption, light block, atmosphere caption, atmosphere block. remplirAtmosphere picks these by
// index, hiding 0 and 2 and using 3 as content, so the order must not change.
QList<QWidget*> OutilProfondeurCreative::construireBlocsProfondeurCreative(QWidget* page) {
    const QString nb = theme::kNbsp;
    // The light block may be made in a step of its own, just before.
    if (blocLumiere == nullptr) construireBlocLumiere(page);

    blocAtmosphere = new QWidget(page);
    blocAtmosphere->setObjectName(QStringLiteral("atmosphereBloc"));
    auto* l = new QVBoxLayout(blocAtmosphere);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    etatAtmosphere = hintLabel(QString(), blocAtmosphere);
    l->addWidget(etatAtmosphere);
    estimerAtmosphere = new QPushButton(tr("Estimer la profondeur"), blocAtmosphere);
    estimerAtmosphere->setObjectName(QStringLiteral("atmosphereBlocEstimer"));
    estimerAtmosphere->setMinimumHeight(22);
    estimerAtmosphere->setToolTip(tr("Calcule localement la carte de profondeur, partagée avec le flou d'objectif."));
    connect(estimerAtmosphere, &QPushButton::clicked, this, [this] { estimerProfondeurCreative(); });
    l->addWidget(estimerAtmosphere);
    // The box comes back hidden from caseVueProfondeur; it still joins the depth tool's list,
    // which keeps its check mark and enabled state in step with the view.
    l->addWidget(profondeur_.caseVueProfondeur(blocAtmosphere, "atmosphereVueProfondeur"));

    using Champ = double Atmosphere::*;
    // Each row pairs the setting it writes, as a pointer to member, with the class field that will
    // hold its slider, so one loop can build and connect both sliders.
    struct Ligne {
        QString libelle;
        const char* nom;
        double defaut;
        QString aide;
        Champ champ;
        SliderRow** cible;
    } const lignes[] = {
        {tr("Densité du brouillard"), "atmosphereDensite", 0, tr("Épaisseur du brouillard dans les plans lointains."),
         &Atmosphere::densite, &densite},
        {tr("Portée du brouillard"), "atmospherePortee", 86,
         tr("Jusqu'où le brouillard s'étend, de l'horizon vers le premier plan%1; avec la brume au sol, jusqu'où il "
            "monte.")
             .arg(nb),
         &Atmosphere::etendue, &portee},
    };
    for (const Ligne& lg : lignes) {
        auto* row = new SliderRow(lg.libelle, 0, 100, lg.defaut, 1, blocAtmosphere);
        row->setObjectName(QLatin1String(lg.nom));
        row->setToolTip(lg.aide);
        // Copied out of the table because the table is gone once this function returns, while the
        // connected lambda lives on.
        const Champ champ = lg.champ;
        // Runs at each step of a drag: store, normalise, render, refresh. Nothing is committed
        // here; that waits for editingFinished, so a drag across many values ends in a single
        // commit.
        connect(row, &SliderRow::valueChanged, this, [this, champ](double v) {
            // majEtatProfondeurCreative raises the flag while it writes stored values into the
            // sliders; without this test those writes would come back as edits.
            if (synchro() || !session().photo()) return;
            session().params().atmosphere.*champ = v;
            normaliserAtmosphere();
            editer();
            majEtatProfondeurCreative();
        });
        connect(row, &SliderRow::editingFinished, this, [this] {
            if (session().photo()) valider(tr("Atmosphère"));
        });
        l->addWidget(row);
        *lg.cible = row;
    }

    auto* rangeeCouleur = new QWidget(blocAtmosphere);
    rangeeCouleur->setObjectName(QStringLiteral("atmosphereCouleurRangee"));
    auto* lc = new QHBoxLayout(rangeeCouleur);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(6);
    pipette = new QPushButton(rangeeCouleur);
    pipette->setObjectName(QStringLiteral("atmospherePipette"));
    poserPetitePipette(pipette,
                       tr("Pipette%1: cliquez un point de la photo pour en prendre la couleur. Échap pour sortir.").arg(nb));
    // The cross cursor is set on the host view, not on the button, so liens_.hote must be linked
    // before the pipette can be toggled.
    connect(pipette, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            liens_.hote->setCursor(Qt::CrossCursor);
        else
            liens_.hote->unsetCursor();
    });
    legende = new QLabel(tr("Couleur du brouillard"), rangeeCouleur);
    legende->setObjectName(QStringLiteral("atmosphereCouleurLegende"));
    // The lambda reads the theme's tokens when it runs instead of keeping a copy, so running it
    // again yields the current colours.
    theme::reappliquerApparence(legende, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return theme::feuilleStyleTexte(QStringLiteral("QLabel"), j.txtlab, j.fontpetite, QString());
    });
    boutonCouleur = new QToolButton(rangeeCouleur);
    boutonCouleur->setObjectName(QStringLiteral("atmosphereCouleur"));
    boutonCouleur->setAccessibleName(tr("Couleur du brouillard"));
    boutonCouleur->setToolTip(tr("Choisir la couleur du brouillard"));
    // The button has no action of its own: a click opens the menu that holds the wheel at once.
    boutonCouleur->setPopupMode(QToolButton::InstantPopup);
    lc->addWidget(pipette, 0, Qt::AlignVCenter);
    lc->addWidget(legende, 1);
    lc->addWidget(boutonCouleur, 0);
    l->addWidget(rangeeCouleur);

    // The block is only the wheel's first parent. setDefaultWidget below hands its ownership to
    // the menu's action, so the wheel lives as long as the button's menu and is not placed in the
    // block's layout.
    roue = new ColorWheel(blocAtmosphere);
    roue->setObjectName(QStringLiteral("atmosphereRoue"));
    roue->setToolTip(tr("Teinte et saturation du brouillard. Double-clic%1: gris neutre.").arg(nb));
    roue->setFixedHeight(112);
    roue->setMinimumWidth(180);
    auto* menu = new QMenu(boutonCouleur);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(roue);
    menu->addAction(action);
    boutonCouleur->setMenu(menu);
    // Shared by the live change and the commit. Hue and saturation are read from the wheel
    // together, then normalised, since a return to the default colour may make the whole block
    // inactive.
    auto appliquerRoue = [this] {
        Atmosphere& a = session().params().atmosphere;
        a.teinte = roue->teinte();
        a.saturation = roue->saturation();
        normaliserAtmosphere();
        editer();
    };
    // While the wheel is being dragged the parameters follow, without a commit.
    connect(roue, &ColorWheel::changed, this, [this, appliquerRoue] {
        if (synchro() || !session().photo()) return;
        appliquerRoue();
    });
    // A connection of its own, without the guard above, so the swatch also follows colours set by
    // code or with no photo open.
    connect(roue, &ColorWheel::changed, this, [this] { majPastilleBrouillard(); });
    // The wheel's values are applied once more before the commit, so what is committed is what the
    // wheel shows at the end of the gesture.
    connect(roue, &ColorWheel::committed, this, [this, appliquerRoue] {
        if (synchro() || !session().photo()) return;
        appliquerRoue();
        valider(tr("Atmosphère"));
        majEtatProfondeurCreative();
    });
    connect(menu, &QMenu::aboutToShow, this, [this] { majPastilleBrouillard(); });
    majPastilleBrouillard();

    brume = new QCheckBox(tr("Brume au sol"), blocAtmosphere);
    brume->setObjectName(QStringLiteral("atmosphereBrume"));
    brume->setToolTip(tr("Le brouillard monte depuis le sol%1; la Portée règle sa hauteur.").arg(nb));
    // A tick is a whole gesture in itself, so the edit and its commit happen in the same handler,
    // unlike the sliders.
    connect(brume, &QCheckBox::toggled, this, [this](bool on) {
        if (synchro() || !session().photo()) return;
        session().params().atmosphere.brume = on;
        normaliserAtmosphere();
        editer();
        valider(tr("Atmosphère"));
        majEtatProfondeurCreative();
    });
    l->addWidget(brume);

    // Called once every widget exists, since the refresh returns early as long as either block is
    // missing.
    majEtatProfondeurCreative();
    return {flatCaption(tr("Lumière en profondeur"), page), blocLumiere, flatCaption(tr("Atmosphère"), page),
            blocAtmosphere};
}

// Keeps the block in one of three forms after an edit. With all five settings at their defaults it
// is cleared, map included; with a density above 0 the photo's map is attached; with density 0
// but, say, another colour, the settings stay and no map is fetched for them.
void OutilProfondeurCreative::normaliserAtmosphere() {
    Atmosphere& a = session().params().atmosphere;
    if (atmosphereInactive(a))
        a = Atmosphere{};
    else if (a.densite > 0)
        profondeur_.poserCarteProfondeur(&a.carte, &a.empreinteCarte);
    // Must come last: the reset above may have dropped a map that a mask's own fog still needs,
    // and this call puts it back.
    assurerCarteAtmosphereMasques();
}

// Takes the colour from the wheel, not from the parameters, so it is right even before an edit has
// been stored.
void OutilProfondeurCreative::majPastilleBrouillard() {
    if (!boutonCouleur || !roue) return;
    boutonCouleur->setIcon(pastilleBrouillard(roue->teinte(), roue->saturation()));
}

// The button of both blocks does one of two things: start the estimate if the model is present,
// else start its installation. The flag is lowered before the launch, so the depth tool already
// sees that this estimate was not asked for by the lens blur.
void OutilProfondeurCreative::estimerProfondeurCreative() {
    if (ai::ModelStore(racineMagasinProfondeur()).present(14)) {
        profondeur_.estimationPourFlou = false;
        profondeur_.lancerEstimationProfondeur();
    } else {
        profondeur_.installerModeleProfondeur();
    }
}

// Brings every widget of both blocks in line with the parameters, the map, the model and any
// running job. It may be called at any time, does nothing until both blocks exist, and writes no
// setting.
void OutilProfondeurCreative::majEtatProfondeurCreative() {
    if (!blocLumiere || !blocAtmosphere) return;
    const engine::DevelopParams& reglages = session().params();
    const engine::DevelopParams::LumiereProfondeur& lp = reglages.lumiereProfondeur;
    const Atmosphere& a = reglages.atmosphere;
    const bool photo = session().photo().has_value();

    {
        bool& synchronisation = synchro();
        // The earlier value is saved and put back instead of being set to false: if a wider
        // refresh had already raised the flag, it stays raised after this one.
        const bool avant = synchronisation;
        synchronisation = true;
        const std::pair<SliderRow*, double> valeurs[] = {
            {avantPlan, lp.avant},         {arrierePlan, lp.arriere},          {limitePlans, lp.transition},
            {fonduPlans, lp.fondu},        {chaleurAvant, lp.chaleurAvant},    {intensite, lp.intensite},
            {douceur, lp.douceurSource},   {chaleur, lp.chaleurSource},        {porteeImage, lp.porteeImage},
            {porteeProfondeur, lp.porteeProfondeur}, {densite, a.densite}, {portee, a.etendue}};
        for (const auto& [row, v] : valeurs)
            if (row) row->setValue(v);
        if (roue) roue->setValues(a.teinte, a.saturation);
        if (boutonCouleur) boutonCouleur->setIcon(pastilleBrouillard(a.teinte, a.saturation));
        if (brume) {
            // The check box commits as soon as it toggles, so its signals are blocked as well as
            // guarded by the flag.
            const QSignalBlocker b(brume);
            brume->setChecked(a.brume);
        }
        synchronisation = avant;
    }

    const bool enCours = profondeur_.estimationLancee;
    const bool modele = ai::ModelStore(racineMagasinProfondeur()).present(14);
    const bool installe = profondeur_.installateur && profondeur_.installateur->enCours();
    const QString attendu = photo ? profondeur_.cheminCarteFlouAttendu() : QString();
    // No photo or no expected path gives a null map, which the rest of the method treats as "not
    // ready".
    std::shared_ptr<const engine::ops::CarteFlou> carte =
        attendu.isEmpty() ? nullptr : profondeur_.chargerCarteProfondeurUi(attendu.toStdString());
    // A map is used only if its values match its size: 4 by 3 needs exactly 12. The sides are
    // widened before the product so that it can't overflow an int. A map that fails counts as
    // absent.
    if (carte && (carte->largeur < 1 || carte->hauteur < 1 ||
                  carte->profondeurs.size() != std::size_t(carte->largeur) * std::size_t(carte->hauteur)))
        carte = nullptr;
    const bool prete = carte != nullptr;

    // The order of the cases is their priority: a running estimate is announced even if a map is
    // already there, and the model matters only when there is no map.
    QString texte;
    if (!photo)
        texte = tr("Ouvrez une photo pour estimer sa profondeur.");
    else if (enCours)
        texte = tr("Estimation de la profondeur en cours…");
    else if (prete)
        texte = tr("Carte de profondeur prête.");
    else if (modele)
        texte = tr("Estimez d'abord la profondeur de la photo%1: une seconde environ.").arg(theme::kNbsp);
    else
        texte = QCoreApplication::translate("AideModelesIA",
                                            "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le "
                                            "depuis la section Flou d'objectif, une fois (92 Mo).");

    // Without a valid map the pad is given a null one, so it doesn't keep the map of an earlier
    // photo.
    if (pave) {
        pave->setCarte(prete ? carte : nullptr);
        pave->setReglage(lp);
    }

    // The same button serves for estimating and installing, so its label follows the choice made
    // in estimerProfondeurCreative; a model that is present wins over an installation under way.
    const QString libelle =
        modele     ? tr("Estimer la profondeur")
        : installe ? tr("Installation en cours…")
                   : ModelInstaller::libelleInstallation(profondeur_.installateur, tr("Installer le modèle (92 Mo)"));
    const bool ongletIA = (liens_.ongletEffets && liens_.ongletEffets()) && photo;
    const std::pair<QLabel*, QPushButton*> paires[] = {{etatLumiere, estimerLumiere},
                                                       {etatAtmosphere, estimerAtmosphere}};
    for (int i = 0; i < 2; ++i) {
        auto [label, bouton] = paires[i];
        // Only the atmosphere pair (index 1) can show, and only on the effects tab with a photo
        // open. There, a running estimate shows the label and hides the button; with no map and no
        // estimate it is the reverse; with a map ready both are hidden. The light pair gets its
        // text but stays hidden.
        const bool montre = i == 1 && ongletIA;
        if (label) {
            label->setText(texte);
            label->setVisible(montre && enCours);
        }
        if (bouton) {
            bouton->setVisible(montre && !prete && !enCours);
            bouton->setEnabled(!installe);
            bouton->setText(libelle);
            if (!modele && !installe) ModelInstaller::retenirSiNonInstallable(ai::kModeleProfondeur, bouton);
        }
    }

    // Both blocks act through the map, so their controls stay off until it is ready, and also
    // while an estimate that may replace it is running.
    const bool actifs = photo && prete && !enCours;
    QWidget* const widgets[] = {avantPlan, arrierePlan,   limitePlans,   fonduPlans,  chaleurAvant,
                                intensite, douceur,       chaleur,       porteeImage, porteeProfondeur,
                                pave,      densite,       portee,        roue,        boutonCouleur,
                                pipette,   legende,       brume};
    for (QWidget* w : widgets)
        if (w) w->setEnabled(actifs);

    // With no photo the mask help is told the map is there, so a missing map is reported only when
    // there is a photo to estimate.
    if (liens_.majAideMasque) liens_.majAideMasque(!photo || prete);
    majOutilsLumiere();
    profondeur_.majVueProfondeur();
    if (liens_.majZones) liens_.majZones();
}

// Fog set on a mask needs a depth map too, but the map is stored in the global settings. This
// attaches one when a mask needs it, and otherwise clears a global block that holds nothing else.
void OutilProfondeurCreative::assurerCarteAtmosphereMasques() {
    engine::DevelopParams& r = session().params();
    const bool utilisee = std::any_of(r.masks.begin(), r.masks.end(),
                                      [](const engine::LocalMask& m) { return m.effets.atmosphere.densite > 0; });
    if (utilisee) {
        // A map held by the atmosphere, the light or the lens blur is enough, so one is attached
        // only when all three are empty.
        if (r.atmosphere.carte.empty() && r.lumiereProfondeur.carte.empty() && r.flouObjectif.carte.empty())
            profondeur_.poserCarteProfondeur(&r.atmosphere.carte, &r.atmosphere.empreinteCarte);
        return;
    }
    // A default block is given the current map and fingerprint, so equality means the map is all
    // that sets the real block apart from its defaults. In that case nothing uses the map, and the
    // block goes back to a plain default.
    engine::AtmosphereSettings repos;
    repos.carte = r.atmosphere.carte;
    repos.empreinteCarte = r.atmosphere.empreinteCarte;
    if (r.atmosphere == repos) r.atmosphere = engine::AtmosphereSettings{};
}

}  // namespace vantorel
