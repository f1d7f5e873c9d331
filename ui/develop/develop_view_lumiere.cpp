// The depth-light block: its two tabs, the settings page with the source,
// reach and plane sliders and the light pad, the coupling with a selected
// depth mask, the advanced reaches and the group's normalisation.

#include "ui/develop/etat_lumiere.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/model/local_mask.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/pave_lumiere.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/develop/segment_onglet.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Lumiere = engine::DevelopParams::LumiereProfondeur;

// Gives w its layout as well as returning it; callers that drop the result rely on w->layout()
// finding it later.
QVBoxLayout* colonne(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return l;
}

}  // namespace

// Builds the block's widgets and stores them in the shared EtatLumiere, through which the other
// light methods reach them. The controls write to the session's lumiereProfondeur: each change is
// an edit that normalises the parameters, and the end of a gesture is the commit. Call it once per
// view, as a second call would replace the stored pointers and install a second event filter.
QWidget* DevelopView::construireBlocLumiere(QWidget* parent) {
    EtatLumiere& e = etatLumiere();
    e.blocLumiere = new QWidget(parent);
    e.blocLumiere->setObjectName(QStringLiteral("lumiereProfondeurBloc"));
    QVBoxLayout* lb = colonne(e.blocLumiere);

    auto* barre = new BarreOnglets(e.blocLumiere);
    barre->setObjectName(QStringLiteral("lumiereOnglets"));
    auto* lo = new QHBoxLayout(barre);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(0);
    e.ongletReglages = new SegmentOnglet(tr("Réglages"), barre);
    e.ongletReglages->setObjectName(QStringLiteral("lumiereOngletReglages"));
    e.ongletReglages->setToolTip(tr("Intensité, position et couleur de la lumière."));
    e.ongletReglages->setChecked(true);
    e.ongletMasque = new SegmentOnglet(tr("Masque"), barre);
    e.ongletMasque->setObjectName(QStringLiteral("lumiereOngletMasque"));
    e.ongletMasque->setToolTip(tr("Peignez où la lumière agit."));
    lo->addWidget(e.ongletReglages, 1);
    lo->addWidget(e.ongletMasque, 1);
    connect(e.ongletReglages, &SegmentOnglet::clicked, this, [this] { choisirOngletLumiere(false); });
    connect(e.ongletMasque, &SegmentOnglet::clicked, this, [this] { choisirOngletLumiere(true); });
    lb->addWidget(barre);

    e.pageReglages = new QWidget(e.blocLumiere);
    e.pageReglages->setObjectName(QStringLiteral("lumierePageReglages"));
    QVBoxLayout* lp = colonne(e.pageReglages);
    lb->addWidget(e.pageReglages);

    e.etatLumiere = hintLabel(QString(), e.pageReglages);
    lp->addWidget(e.etatLumiere);
    e.estimerLumiere = new QPushButton(tr("Estimer la profondeur"), e.pageReglages);
    e.estimerLumiere->setObjectName(QStringLiteral("lumiereProfondeurBlocEstimer"));
    e.estimerLumiere->setMinimumHeight(22);
    e.estimerLumiere->setToolTip(tr("Calcule localement la carte de profondeur, partagée avec le flou d'objectif."));
    connect(e.estimerLumiere, &QPushButton::clicked, this, [this] { estimerProfondeurCreative(); });
    lp->addWidget(e.estimerLumiere);

    using Champ = double Lumiere::*;
    // One row of the slider table. champ points to the parameter the slider drives, couplage tells
    // whether a selected depth mask must follow it, and cible is where the new slider's pointer is
    // stored.
    struct Ligne {
        QString libelle;
        const char* nom;
        double min, max, defaut, pas;
        QString aide;
        Champ champ;
        bool couplage;
        SliderRow** cible;
    };
    // One handler serves all the sliders through the member pointer. parentLigne needs its box
    // layout beforehand, or the row is created but not laid out.
    auto creer = [this](const Ligne& lg, QWidget* parentLigne) {
        auto* row = new SliderRow(lg.libelle, lg.min, lg.max, lg.defaut, lg.pas, parentLigne);
        row->setObjectName(QLatin1String(lg.nom));
        row->setToolTip(lg.aide);
        // Copied out of lg because the handlers outlive it: the rows passed in are temporaries or
        // belong to a local array.
        const Champ champ = lg.champ;
        const bool couplage = lg.couplage;
        connect(row, &SliderRow::valueChanged, this, [this, champ, couplage](double v) {
            // Setting a slider from the parameters also emits valueChanged; without this test the
            // value would come back as a user's edit.
            if (synchronisationControles_ || !session_.photo()) return;
            session_.params().lumiereProfondeur.*champ = v;
            if (couplage) couplerMasqueProfondeurLumiere();
            normaliserLumiere();
            onParamsEdited();
            majEtatProfondeurCreative();
        });
        // valueChanged fires throughout a drag but commits nothing, so one gesture gives one
        // commit.
        connect(row, &SliderRow::editingFinished, this, [this] {
            if (session_.photo()) onParamsCommitted(tr("Lumière en profondeur"));
        });
        if (auto* l = qobject_cast<QBoxLayout*>(parentLigne->layout())) l->addWidget(row);
        *lg.cible = row;
        return row;
    };
    const QList<std::pair<double, QColor>> degrade = {{0.0, QColor(86, 118, 190)}, {1.0, QColor(214, 186, 96)}};

    creer({tr("Intensité"), "lumiereIntensite", 0, 100, 0, 1, tr("Force de la lumière placée dans la scène."),
           &Lumiere::intensite, false, &e.intensite},
          e.pageReglages);

    e.placer = new QPushButton(tr("Placer la lumière dans la photo"), e.pageReglages);
    e.placer->setObjectName(QStringLiteral("lumierePlacerPhoto"));
    e.placer->setCheckable(true);
    e.placer->setToolTip(tr("Cliquez dans la photo pour placer la lumière. Échap pour quitter."));
    connect(e.placer, &QPushButton::toggled, this, [this](bool on) {
        if (synchronisationControles_) return;
        EtatLumiere& et = etatLumiere();
        bool flouCoupe = false;
        if (on) {
            // The lens blur and the light both take clicks on the canvas, so arming this tool
            // disarms the other. flouCoupe remembers that it was armed, and its controls are
            // refreshed only then.
            flouCoupe = etatProfondeur().outil != 0;
            etatProfondeur().outil = 0;
            et.outil = 3;
        } else if (et.outil == 3) {
            et.outil = 0;
        }
        // Unchecks the add and remove buttons when this one takes over; it blocks their signals,
        // so their handlers do not run.
        majOutilsLumiere();
        if (flouCoupe) majEtatFlouObjectif();  // the lens blur's buttons and cursor follow
    });
    lp->addWidget(e.placer);

    e.pave = new PaveLumiere(e.pageReglages);
    connect(e.pave, &PaveLumiere::sourceDeplacee, this, [this](double x, double y, double profondeur) {
        if (synchronisationControles_ || !session_.photo()) return;
        Lumiere& l = session_.params().lumiereProfondeur;
        l.sourceX = x;
        l.sourceY = y;
        // A negative depth means the pad moved the light across the image only, and the former
        // depth is kept.
        if (profondeur >= 0) l.sourceProfondeur = profondeur;  // false for NaN too
        normaliserLumiere();
        // A selected depth mask follows the light during the drag, before the edit is announced,
        // so both move together in the same render.
        couplerMasqueProfondeurLumiere();
        onParamsEdited();
    });
    connect(e.pave, &PaveLumiere::sourceValidee, this, [this] {
        if (synchronisationControles_ || !session_.photo()) return;
        // The drag moved a selected depth mask along with the light, so the commit is then named
        // after the mask.
        const engine::LocalMask* m = masqueSelectionne();
        onParamsCommitted(m && m->type == engine::LocalMask::Type::Depth
                              ? tr("Masque Depth · position dans la scène")
                              : tr("Lumière en profondeur · position de la lumière"));
        majEtatProfondeurCreative();
    });
    lp->addWidget(e.pave);
    lp->addWidget(caseVueProfondeur(e.pageReglages, "lumiereVueProfondeur"));

    creer({tr("Douceur"), "lumiereDouceurSource", 0, 100, 50, 1,
           tr("Largeur de la transition entre la zone éclairée et le reste."), &Lumiere::douceurSource, false,
           &e.douceur},
          e.pageReglages);
    creer({tr("Chaleur"), "lumiereChaleurSource", -100, 100, 0, 1, tr("Couleur de la lumière, du bleu au jaune."),
           &Lumiere::chaleurSource, false, &e.chaleur},
          e.pageReglages)
        ->setTrackGradient(degrade);

    e.rangeeAvances = new RangeeIA(tr("Réglages avancés"), e.pageReglages);
    e.rangeeAvances->setObjectName(QStringLiteral("lumiereAvancesRangee"));
    e.rangeeAvances->setToolTip(tr("Portées de la lumière et réglages des plans."));
    connect(e.rangeeAvances, &RangeeIA::clicked, this, [this] {
        EtatLumiere& et = etatLumiere();
        // The row can be clicked only once built, but it is built before the panel it opens, hence
        // the test.
        if (et.avances) ouvrirAvancesLumiere(!et.rangeeAvances->ouverte());
    });
    lp->addWidget(e.rangeeAvances);

    e.avances = new QWidget(e.pageReglages);
    e.avances->setObjectName(QStringLiteral("lumiereAvances"));
    // The layout must exist before the sliders below, since creer adds them to whatever layout
    // their parent has.
    colonne(e.avances);
    creer({tr("Portée dans l'image"), "lumierePorteeImage", 0, 100, 45, 1,
           tr("Rayon de la zone éclairée autour de la poignée."), &Lumiere::porteeImage, true, &e.porteeImage},
          e.avances);
    creer({tr("Portée en profondeur"), "lumierePorteeProfondeur", 0, 100, 30, 1,
           tr("Jusqu'où, devant et derrière le plan visé, la lumière porte."), &Lumiere::porteeProfondeur, true,
           &e.porteeProfondeur},
          e.avances);
    const Ligne plans[] = {
        {tr("Exposition de l'avant-plan"), "lumiereAvantPlan", -2, 2, 0, 0.05,
         tr("Éclaircit ou assombrit les plans proches, en IL."), &Lumiere::avant, false, &e.avantPlan},
        {tr("Exposition de l'arrière-plan"), "lumiereArrierePlan", -2, 2, 0, 0.05,
         tr("Éclaircit ou assombrit les plans lointains, en IL."), &Lumiere::arriere, false, &e.arrierePlan},
        {tr("Limite entre les plans"), "lumiereTransition", 0, 100, 50, 1,
         tr("Profondeur de la frontière entre les plans, du plus proche (0) au plus lointain (100)."),
         &Lumiere::transition, false, &e.limitePlans},
        {tr("Fondu entre les plans"), "lumiereDouceur", 0, 100, 30, 1,
         tr("Largeur du fondu entre l'avant-plan et l'arrière-plan."), &Lumiere::fondu, false, &e.fonduPlans},
        {tr("Chaleur de l'avant-plan"), "lumiereChaleur", -100, 100, 0, 1, tr("Réchauffe ou refroidit l'avant-plan seul."),
         &Lumiere::chaleurAvant, false, &e.chaleurAvant},
    };
    // Filling the table's targets here is what makes e.chaleurAvant and its neighbours usable in
    // the lines that follow.
    for (const Ligne& lg : plans) creer(lg, e.avances);
    e.chaleurAvant->setTrackGradient(degrade);
    lp->addWidget(e.avances);

    // The plane sliders stay in view while the reaches are closed.
    auto* plansBloc = new QWidget(e.pageReglages);
    plansBloc->setObjectName(QStringLiteral("lumierePlans"));
    QVBoxLayout* lpl = colonne(plansBloc);
    for (SliderRow* row : {e.avantPlan, e.arrierePlan, e.limitePlans, e.fonduPlans, e.chaleurAvant})
        if (row) {
            // The rows were created inside e.avances and move out here, which leaves only the two
            // reach sliders in the part that folds.
            row->setParent(plansBloc);
            lpl->addWidget(row);
        }
    lp->addWidget(plansBloc);
    ouvrirAvancesLumiere(false);

    e.pageMasque = new QWidget(e.blocLumiere);
    e.pageMasque->setObjectName(QStringLiteral("lumierePageMasque"));
    colonne(e.pageMasque);
    construirePageMasqueLumiere(e.pageMasque);
    lb->addWidget(e.pageMasque);

    // Runs after both pages exist, because it hides one and shows the other; earlier, the mask
    // page would have stayed visible.
    choisirOngletLumiere(false);
    // The filter sits on the view itself, so mouse and key events reach filtrerEvenementLumiere
    // before the view handles them. The view is passed as its parent and so owns it.
    installEventFilter(new FiltreFlouObjectif(this, [this](QEvent* ev) { return filtrerEvenementLumiere(ev); }));
    return e.blocLumiere;
}

void DevelopView::ouvrirAvancesLumiere(bool ouvert) {
    EtatLumiere& e = etatLumiere();
    if (!e.avances) return;
    if (e.rangeeAvances) e.rangeeAvances->setOuverte(ouvert);
    e.avances->setVisible(ouvert);
}

// Copies the light's position and reaches to the selected mask if it is a depth mask; nothing
// flows back from the mask to the light. Other mask types are left alone.
void DevelopView::couplerMasqueProfondeurLumiere() {
    if (synchronisationControles_) return;
    engine::LocalMask* m = masqueSelectionne();
    if (!m || m->type != engine::LocalMask::Type::Depth) return;
    const Lumiere& l = session_.params().lumiereProfondeur;
    // The lower limit of 1 keeps the band from closing: even at reach 0 the mask spans 0.01 of
    // depth.
    const double p = std::clamp(l.porteeProfondeur, 1.0, 100.0);
    const double r = std::clamp(l.porteeImage, 1.0, 100.0);
    // The reach is the band's full width in percent, so half goes on each side: a source at 0.5
    // with reach 30 gives 0.35 to 0.65. The ends are not clamped, and a source at 0.1 gives a
    // minimum of -0.05.
    m->depth.min = l.sourceProfondeur - p / 200.0;
    m->depth.max = l.sourceProfondeur + p / 200.0;
    m->depth.volume.x = l.sourceX;
    m->depth.volume.y = l.sourceY;
    m->depth.volume.radius = r / 100.0;
    pulseMaskField();
}

// Settles which depth map the light carries, and runs before onParamsEdited so that the edit goes
// out in its final form. Settings back at their defaults become a plain default value, so an
// untouched light and one that was reset compare equal.
void DevelopView::normaliserLumiere() {
    Lumiere& l = session_.params().lumiereProfondeur;
    Lumiere sansCarte = l;
    // The map and its fingerprint are left out of the comparison, since they would make a light
    // with default settings look changed. The map is attached only when some setting has an
    // effect: intensity 40 attaches it, while softness moved to 60 at intensity 0 keeps the
    // setting and leaves the map fields as they are.
    sansCarte.carte.clear();
    sansCarte.empreinteCarte.clear();
    if (sansCarte == Lumiere{})
        l = Lumiere{};
    else if (l.intensite > 0 || l.avant != 0 || l.arriere != 0 || l.chaleurAvant != 0)
        poserCarteProfondeur(&l.carte, &l.empreinteCarte);
}

}  // namespace vantorel
