// The deferred build's slices: one builder step per event-loop slice, in
// the builders' order, each builder followed up by the view once finished;
// and the edit sections' rows made after the first frame.

#include "ui/develop/construction_panneau.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

bool gDifferee = true;

constexpr ConstructionPanneau::Etape kOrdre[] = {
    ConstructionPanneau::Etape::Couleurs, ConstructionPanneau::Etape::Courbe, ConstructionPanneau::Etape::Lignes,
    ConstructionPanneau::Etape::Pages, ConstructionPanneau::Etape::Masques};

// Calls `faire` before a press or key on a section's header or chevron
// folds it open, or when its content is shown by any other road.
class FiltreOuverture : public QObject {
public:
    FiltreOuverture(CollapsibleSection* section, std::function<void()> faire)
        : QObject(section), faire_(std::move(faire)) {
        section->header()->installEventFilter(this);
        section->chevron()->installEventFilter(this);
        section->content()->installEventFilter(this);
        contenu_ = section->content();
    }
    bool eventFilter(QObject* objet, QEvent* e) override {
        const bool ouverture = objet == contenu_ ? e->type() == QEvent::Show
                                                 : e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress;
        if (ouverture && faire_) {
            enCours_ = true;
            std::exchange(faire_, {})();
            enCours_ = false;
        }
        return false;
    }
    // Gone at once, or once its own call returns.
    void retirer() {
        if (enCours_)
            deleteLater();
        else
            delete this;
    }

private:
    bool enCours_ = false;
    std::function<void()> faire_;
    QObject* contenu_ = nullptr;
};


}  // namespace

ConstructionPanneau::ConstructionPanneau(QObject* contexte) : contexte_(contexte) {}

bool ConstructionPanneau::differee() { return gDifferee; }

void ConstructionPanneau::poserDiffereePourTest(bool differee) { gDifferee = differee; }

void ConstructionPanneau::poserLiens(Liens liens) { liens_ = std::move(liens); }

void ConstructionPanneau::poser(Etape etape, EtapesConstruction etapes) {
    etapes_[int(etape)] = std::move(etapes);
}

bool ConstructionPanneau::finie(Etape etape) const { return etapes_[int(etape)].finie(); }

bool ConstructionPanneau::terminee() const {
    for (const EtapesConstruction& e : etapes_)
        if (!e.finie()) return false;
    return true;
}

void ConstructionPanneau::avancer(Etape etape, bool jusquAuBout) {
    EtapesConstruction& etapes = etapes_[int(etape)];
    if (enCours_ || etapes.finie()) return;
    enCours_ = true;
    if (jusquAuBout)
        etapes.terminer();
    else
        etapes.avancer();
    enCours_ = false;
    if (etapes.finie() && liens_.apres) liens_.apres(etape);
}

void ConstructionPanneau::avancerTout(bool jusquAuBout) {
    for (Etape etape : kOrdre) {
        if (finie(etape)) continue;
        avancer(etape, jusquAuBout);
        if (!jusquAuBout) return;
    }
}

void ConstructionPanneau::programmerTranche() {
    if (trancheProgrammee_ || terminee()) return;
    trancheProgrammee_ = true;
    QTimer::singleShot(0, contexte_, [this] { tranche(); });
}

void ConstructionPanneau::observerTranches(std::function<void(bool avant)> observateur) {
    observateur_ = std::move(observateur);
}

void ConstructionPanneau::tranche() {
    trancheProgrammee_ = false;
    if (terminee()) return;
    if (observateur_) observateur_(true);
    avancerTout(false);
    if (observateur_) observateur_(false);
    programmerTranche();
}

// ---- Deferred rows

void ConstructionPanneau::sectionAuxLignes(const QString& id, std::function<QList<QWidget*>()> construire,
                                          std::function<void()> apres, QWidget* avant) {
    PanneauEdition& pe = *liens_.panneau;
    QWidget* fenetre = liens_.fenetre();
    const QString titre = pe.titreEnCours;
    pe.ouvrirSection(id, titre);
    // A section the user left open shows its rows in the first frame.
    if (!ConstructionPanneau::differee() || pe.sectionOuverte->isExpanded()) {
        const QSet<QWidget*> existants =
            avant != nullptr ? construction_differee::ordreTabulation(fenetre) : QSet<QWidget*>();
        pe.ajouterSection(id, titre, construire());
        if (avant != nullptr)
            construction_differee::replacerApres(avant, {qobject_cast<CollapsibleSection*>(pe.section(id))->content()},
                                                 existants);
        return;
    }
    pe.ajouterSection(id, titre, {});
    auto* section = qobject_cast<CollapsibleSection*>(pe.section(id));
    LignesDifferees lignes;
    lignes.id = id;
    lignes.titre = titre;
    lignes.construire = std::move(construire);
    lignes.apres = std::move(apres);
    lignes.avant = avant != nullptr ? avant : fenetre->previousInFocusChain();
    lignes.filtre = new FiltreOuverture(section, [this, id] { terminerLignes(id); });
    lignesDifferees_.append(lignes);
    if (finie(Etape::Lignes)) poser(Etape::Lignes, construireLignes());
}

// Every section's rows not made yet when `id` is empty.
void ConstructionPanneau::lignesASynchroniser(const QString& id) {
    for (LignesDifferees& lignes : lignesDifferees_)
        if ((id.isEmpty() || lignes.id == id) && !lignes.faites) lignes.aSynchroniser = true;
}

void ConstructionPanneau::terminerLignes(const QString& id) {
    for (LignesDifferees& lignes : lignesDifferees_)
        if (lignes.id == id) faireLignes(lignes);
}

// One section's rows per step.
EtapesConstruction ConstructionPanneau::construireLignes() {
    for (qsizetype i = 0; i < lignesDifferees_.size(); ++i) {
        if (lignesDifferees_[i].faites) continue;
        faireLignes(lignesDifferees_[i]);
        if (i + 1 < lignesDifferees_.size()) co_await etapeSuivante();
    }
}

// The rows in the section's content, in its layout, then what a build at
// once gives them: their place in the tab order, their combo widths, and
// once the view is built, the focus hand-back of its combos and the session
// if a sync came before them.
void ConstructionPanneau::faireLignes(LignesDifferees& lignes) {
    if (lignes.faites) return;
    lignes.faites = true;
    if (lignes.filtre != nullptr) static_cast<FiltreOuverture*>(lignes.filtre.data())->retirer();
    PanneauEdition& pe = *liens_.panneau;
    QWidget* fenetre = liens_.fenetre();
    auto* section = qobject_cast<CollapsibleSection*>(pe.section(lignes.id));
    QWidget* contenu = section->content();
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(fenetre);
    QWidget* const ouvert = std::exchange(pe.contenuOuvert, contenu);
    const QString titre = std::exchange(pe.titreEnCours, lignes.titre);
    const QList<QWidget*> widgets = lignes.construire();
    pe.titreEnCours = titre;
    pe.contenuOuvert = ouvert;
    auto* l = qobject_cast<QVBoxLayout*>(contenu->layout());
    for (QWidget* w : widgets) l->addWidget(w);
    compacterCombos(contenu);
    construction_differee::replacerApres(lignes.avant.data(), {contenu}, existants);
    pe.ajouterCarteLignes(lignes.id, fenetre);
    if (liens_.vueConstruite()) {
        liens_.combosRendentLeFocus(contenu);
        if (lignes.aSynchroniser && lignes.apres) lignes.apres();
    }
    // Made in a content on screen: shown now, not at the next slice.
    if (contenu->isVisible())
        for (QWidget* w : contenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
}

}  // namespace vantorel
