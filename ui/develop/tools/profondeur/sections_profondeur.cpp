/*
 * Builds the depth, portrait and landscape sections as a coroutine that hands control back between
 * steps. The depth section comes first, with its head and three sub-sections, each filled by the
 * tool that owns its content. Around the lens blur, light and landscape builders, the children of
 * the host view are listed before and compared after, and the event filters found that way move to
 * a relay that must have been installed beforehand. The panel structure carries the shared state:
 * current title, list of sub-sections, final hosts and registered sections. At the end the three
 * sections are moved before the negative's one.
 */
#include "ui/develop/tools/profondeur/sections_profondeur.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

// Hands the host's events to the filters it holds, the last one first, as
// the host does with its own.
class RelaisFiltres : public QObject {
public:
    using QObject::QObject;
    // Guarded pointers, because the filters belong to other objects: one that is destroyed reads
    // as null and is skipped.
    QList<QPointer<QObject>> filtres;
    bool eventFilter(QObject* objet, QEvent* event) override {
        // Runs backwards, as Qt calls the last installed filter first. With a, b and c in the
        // list, c sees the event first, and if it returns true, b and a never do.
        for (qsizetype i = filtres.size() - 1; i >= 0; --i)
            if (QObject* f = filtres[i].data(); f != nullptr && f->eventFilter(objet, event)) return true;
        return false;
    }
};

// A snapshot of the view's direct children, taken before a builder runs so that relayerFiltres can
// tell what the builder added.
QSet<QObject*> enfants(const QWidget* vue) {
    const QObjectList liste = vue->children();
    return QSet<QObject*>(liste.begin(), liste.end());
}

// The filters a builder put on the host since `avant` move to the relay,
// in their order.
void relayerFiltres(PanneauEdition& pe, QWidget* vue, const OutilsSectionsProfondeur& outils,
                    const QSet<QObject*>& avant) {
    // The cast relies on preparerSectionsProfondeur having stored a RelaisFiltres there. With no
    // relay, the filters simply stay on the view.
    auto* relais = static_cast<RelaisFiltres*>(pe.relaisFiltresProfondeur.data());
    if (relais == nullptr) return;
    const OutilPaysage* paysage = outils.paysageFait();
    for (QObject* o : vue->children()) {
        if (avant.contains(o)) continue;
        // Only the lens blur filter and the landscape scene's person filter are moved; other new
        // children are left alone. The landscape tool is asked for only if already made, so this
        // check doesn't create it.
        const bool personne = paysage != nullptr && o == paysage->scene().filtrePersonne;
        if (dynamic_cast<FiltreFlouObjectif*>(o) == nullptr && !personne) continue;
        // Taken off the view before joining the relay, otherwise the filter would see each event
        // twice.
        vue->removeEventFilter(o);
        relais->filtres.append(o);
    }
}

// The depth section's head: the depth map's thumbnail, the light pad joins it later.
QVBoxLayout* construireTete(PanneauEdition& pe) {
    // Must run after the section is opened, since the head is made in the panel's current parent
    // for rows.
    pe.teteProfondeur = new QWidget(pe.parentLignes());
    pe.teteProfondeur->setObjectName(QStringLiteral("profondeurTete"));
    auto* lTete = new QVBoxLayout(pe.teteProfondeur);
    lTete->setContentsMargins(0, 0, 0, 0);
    lTete->setSpacing(6);
    pe.miniatureProfondeur = new QLabel(pe.teteProfondeur);
    pe.miniatureProfondeur->setObjectName(QStringLiteral("profondeurMiniature"));
    pe.miniatureProfondeur->setAlignment(Qt::AlignCenter);
    pe.miniatureProfondeur->setMinimumHeight(120);
    pe.miniatureProfondeur->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pe.miniatureProfondeur->setStyleSheet(
        QStringLiteral("QLabel#profondeurMiniature{border-radius:7px;background:rgba(255,255,255,0.05);"
                       "color:rgba(255,255,255,0.45);}"));
    pe.miniatureProfondeur->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Maintenez D pour voir la carte de profondeur en grand."));
    // Hidden at first; the tool that draws the map into it writes a picture or a text there, but
    // doesn't show it.
    pe.miniatureProfondeur->hide();
    lTete->addWidget(pe.miniatureProfondeur);
    return lTete;
}

CollapsibleSection* sousSection(PanneauEdition& pe, const char* nom, const QString& titre) {
    const QString id = QLatin1String(nom);
    auto* section = new CollapsibleSection(id, titre, pe.parentLignes(), false);
    section->setObjectName(id);
    section->setSousModule(true);
    // The list built here, in order of creation, is what ouvrirUneALaFois connects and what the
    // depth section is registered with.
    pe.sousSectionsProfondeur.append(section);
    return section;
}

// The atmosphere sub-section's block, and the light pad in the head.
void remplirAtmosphere(PanneauEdition& pe, OutilProfondeurCreative& creative, CollapsibleSection* sousAtmosphere,
                       QVBoxLayout* lTete) {
    // The light block was made in the step before, so this call builds only the atmosphere block
    // and returns the light one where it already stands.
    const QList<QWidget*> creatifs = creative.construireBlocsProfondeurCreative(sousAtmosphere);
    // The sub-sections carry the captions' titles; the captions stay aside.
    for (int i : {0, 2})
        if (i < creatifs.size() && creatifs[i] != nullptr) {
            // Given to the page instead of deleted, so the captions keep an owner and don't show
            // inside the sub-section.
            creatifs[i]->setParent(pe.page);
            creatifs[i]->hide();
        }
    pe.blocAtmosphere = creatifs.size() > 3 ? creatifs[3] : nullptr;
    if (pe.blocAtmosphere != nullptr) sousAtmosphere->setContent(pe.blocAtmosphere);
    // The pad was made with the light block; adding it to this layout moves it out of there into
    // the head, below the thumbnail, where it stays visible whichever sub-section is open.
    if (PaveLumiere* pave = creative.pave) {
        pave->setToolTip(QCoreApplication::translate("vantorel::DevelopView", 
                                                     "Déplacez la poignée pour placer la lumière. Maintenez D "
                                                     "pour voir la carte en grand."));
        lTete->addWidget(pave);
    }
}

// One sub-section open at a time.
void ouvrirUneALaFois(PanneauEdition& pe, QWidget* vue) {
    for (CollapsibleSection* section : std::as_const(pe.sousSectionsProfondeur)) {
        // Each connection keeps its own copy of the list, so clearing or refilling the panel's
        // list later doesn't change what the lambda walks through.
        const QList<CollapsibleSection*> toutes = pe.sousSectionsProfondeur;
        QObject::connect(section, &CollapsibleSection::toggled, vue, [section, toutes](bool ouverte) {
            // Closing is ignored: the closings triggered below come back here and stop at once,
            // and the user may leave all sub-sections closed.
            if (!ouverte) return;
            for (CollapsibleSection* autre : toutes)
                if (autre != section && autre->isExpanded()) autre->setExpanded(false);
        });
    }
}

// Registered where the edit panel's build registers them: before the
// negative's section, which is registered last.
template <typename Ids>
void rangerAvantNegatif(PanneauEdition& pe, const Ids& ids) {
    // Taken from the end so that removals don't shift the indexes still to visit, and prepended so
    // that the order is kept. From a, blur, b, portrait, negative, this leaves a, b, negative and
    // holds blur, portrait.
    QList<SectionEnregistree> profondeur;
    for (qsizetype i = pe.sections.size() - 1; i >= 0; --i)
        if (std::find(std::begin(ids), std::end(ids), pe.sections[i].id) != std::end(ids))
            profondeur.prepend(pe.sections.takeAt(i));
    // Starts at the end, which is where the sections go if there is no negative section. In the
    // example above it becomes 2.
    qsizetype ou = pe.sections.size();
    for (qsizetype i = 0; i < pe.sections.size(); ++i)
        if (pe.sections[i].id == QLatin1String("edition-negatif")) ou = i;
    // The position moves on with each insertion, which keeps the order: a, b, blur, portrait,
    // negative.
    for (const SectionEnregistree& s : std::as_const(profondeur)) pe.sections.insert(ou++, s);
}

}  // namespace

// To be called before construireSectionsProfondeur, and early in the view's life: the relay's rank
// among the view's filters is set here, whatever the moment the sections are built.
void preparerSectionsProfondeur(PanneauEdition& pe, QWidget* vue) {
    auto* relais = new RelaisFiltres(vue);
    vue->installEventFilter(relais);
    pe.relaisFiltresProfondeur = relais;
}

// The tools are taken by value because the coroutine goes on after its caller has returned; the
// panel, the view and the host are not copied and must stay alive until the last step.
EtapesConstruction construireSectionsProfondeur(PanneauEdition& pe, QWidget* vue, OutilsSectionsProfondeur outils,
                                                QWidget* hote) {
    // The title is changed for each section and put back at the very end.
    const QString titreAvant = pe.titreEnCours;
    // Made where they will stand, outside the column.
    const QString ids[] = {QStringLiteral("edition-flou-objectif"), QStringLiteral("edition-portrait"),
                           QStringLiteral("edition-paysage")};
    // These entries stand for the whole build and are removed once the three sections are
    // registered.
    for (const QString& id : ids) pe.hotesFinaux.insert(id, hote);

    // Each part is made in the widget that holds it: moving a filled one
    // restyles it whole. The depth section first, with its head; each
    // sub-section just before its block, in their order on screen.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Profondeur");
    pe.ouvrirSection(QStringLiteral("edition-flou-objectif"), pe.titreEnCours);
    QVBoxLayout* lTete = construireTete(pe);
    // Emptied first, so that only the sub-sections of this build are connected and registered.
    pe.sousSectionsProfondeur.clear();
    CollapsibleSection* sousFlou =
        sousSection(pe, "profondeur-flou", QCoreApplication::translate("vantorel::DevelopView", "Flou d'objectif"));
    // The snapshot is taken right before the builder and renewed for later ones, as the view may
    // gain other children while the coroutine is suspended.
    QSet<QObject*> avant = enfants(vue);
    sousFlou->setContent(outils.profondeur().construireSectionFlouObjectif(sousFlou));
    relayerFiltres(pe, vue, outils, avant);
    co_await etapeSuivante();

    CollapsibleSection* sousLumiere =
        sousSection(pe, "profondeur-lumiere",
                    QCoreApplication::translate("vantorel::DevelopView", "Lumière en profondeur"));
    avant = enfants(vue);
    // Made before the atmosphere step, which then finds the light block and its pad ready and
    // doesn't build them again.
    sousLumiere->setContent(outils.creative().construireBlocLumiere(sousLumiere));
    relayerFiltres(pe, vue, outils, avant);
    co_await etapeSuivante();

    CollapsibleSection* sousAtmosphere =
        sousSection(pe, "profondeur-atmosphere", QCoreApplication::translate("vantorel::DevelopView", "Atmosphère"));
    remplirAtmosphere(pe, outils.creative(), sousAtmosphere, lTete);
    // Comes after the third sub-section is made, since each connection needs the complete list.
    ouvrirUneALaFois(pe, vue);
    QList<QWidget*> widgets = {pe.teteProfondeur};
    for (CollapsibleSection* s : std::as_const(pe.sousSectionsProfondeur)) widgets << s;
    pe.ajouterSection(QStringLiteral("edition-flou-objectif"), pe.titreEnCours, widgets);
    pe.ajouterCarteAtmosphere(vue->window());
    co_await etapeSuivante();

    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Portrait");
    pe.ouvrirSection(QStringLiteral("edition-portrait"), pe.titreEnCours);
    pe.ajouterSection(QStringLiteral("edition-portrait"), pe.titreEnCours,
                      {outils.portrait().construireSectionPortrait(pe.parentLignes())});
    // An analysis started before the section (by the relief) counts its time in it.
    if (OutilPortrait& outil = outils.portrait(); outil.enCours && outil.minuterie != nullptr) outil.minuterie->start();
    co_await etapeSuivante();

    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Paysage");
    pe.ouvrirSection(QStringLiteral("edition-paysage"), pe.titreEnCours);
    // The same before-and-after comparison serves here to catch the landscape's person filter.
    avant = enfants(vue);
    QWidget* paysage = outils.paysage().construireSectionPaysage(pe.parentLignes());
    relayerFiltres(pe, vue, outils, avant);
    pe.ajouterSection(QStringLiteral("edition-paysage"), pe.titreEnCours, {paysage});

    // Done only now because all three sections must be registered before they can be moved
    // together.
    rangerAvantNegatif(pe, ids);
    for (const QString& id : ids) pe.hotesFinaux.remove(id);
    pe.titreEnCours = titreAvant;
}

}  // namespace vantorel
