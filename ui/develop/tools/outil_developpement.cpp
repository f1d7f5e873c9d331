/*
 * Gives tools defaults that refuse canvas input, and a registry that passes an event along its
 * list until one tool answers true. The order of the ajouter calls thus decides who is asked
 * first, while painting reorders a copy by layer. The registry holds bare pointers, so a tool must
 * stay alive as long as the registry is used.
 */
#include "ui/develop/tools/outil_developpement.h"

#include <algorithm>

#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

OutilDeveloppement::OutilDeveloppement(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {}

OutilDeveloppement::OutilDeveloppement(const ContexteOutil& contexte, QObject* parent)
    : QObject(parent), session_(contexte.session), rendus_(contexte.rendus), toile_(contexte.toile) {}

OutilDeveloppement::~OutilDeveloppement() = default;

void OutilDeveloppement::demanderRenduReglages() const {
    if (rendus_ != nullptr) rendus_->demanderRendu(session_.params(), RaisonRendu::Reglage);
}

// False lets the event pass on to the next tool, so a tool overrides just the input it handles.
bool OutilDeveloppement::appuyerToile(const GesteToile&) { return false; }
bool OutilDeveloppement::deplacerToile(const GesteToile&) { return false; }
bool OutilDeveloppement::relacherToile(const GesteToile&) { return false; }
bool OutilDeveloppement::toucheToile(int, Qt::KeyboardModifiers) { return false; }
bool OutilDeveloppement::tournerToile(int, Qt::KeyboardModifiers) { return false; }
void OutilDeveloppement::peindreSurcouche(QPainter&) const {}
int OutilDeveloppement::couchePeinture() const { return 0; }
void OutilDeveloppement::oublierGestes() {}

void RegistreOutils::ajouter(OutilDeveloppement* outil) {
    // Null is refused because the other methods dereference their entries unchecked; a tool listed
    // twice would paint its overlay twice.
    if (outil != nullptr && std::find(outils_.begin(), outils_.end(), outil) == outils_.end()) outils_.push_back(outil);
}

OutilDeveloppement* RegistreOutils::trouver(const QString& identifiant) const {
    for (OutilDeveloppement* o : outils_)
        if (o->identifiant() == identifiant) return o;
    return nullptr;
}

namespace {

template <typename Offre>
OutilDeveloppement* premierQuiPrend(const std::vector<OutilDeveloppement*>& outils, Offre offre) {
    // Stops at the first acceptance: of three tools where the second takes the event, the third is
    // not called.
    for (OutilDeveloppement* o : outils)
        if (offre(*o)) return o;
    return nullptr;
}

}  // namespace

OutilDeveloppement* RegistreOutils::appuyer(const GesteToile& g) const {
    return premierQuiPrend(outils_, [&](OutilDeveloppement& o) { return o.appuyerToile(g); });
}

OutilDeveloppement* RegistreOutils::deplacer(const GesteToile& g) const {
    // A move starts again from the first tool, not from the one that took the press, so a tool
    // must know by its own state whether a drag is its own.
    return premierQuiPrend(outils_, [&](OutilDeveloppement& o) { return o.deplacerToile(g); });
}

OutilDeveloppement* RegistreOutils::relacher(const GesteToile& g) const {
    return premierQuiPrend(outils_, [&](OutilDeveloppement& o) { return o.relacherToile(g); });
}

OutilDeveloppement* RegistreOutils::touche(int t, Qt::KeyboardModifiers m) const {
    return premierQuiPrend(outils_, [&](OutilDeveloppement& o) { return o.toucheToile(t, m); });
}

OutilDeveloppement* RegistreOutils::tourner(int sens, Qt::KeyboardModifiers m) const {
    return premierQuiPrend(outils_, [&](OutilDeveloppement& o) { return o.tournerToile(sens, m); });
}

void RegistreOutils::peindreSurcouches(QPainter& peintre) const {
    std::vector<const OutilDeveloppement*> ordre(outils_.begin(), outils_.end());
    // Works on a copy because outils_ is also the input order. The stable sort keeps that order
    // within a layer: layers 1, 0, 1, 0 are painted second, fourth, first, third.
    std::stable_sort(ordre.begin(), ordre.end(), [](const OutilDeveloppement* a, const OutilDeveloppement* b) {
        return a->couchePeinture() < b->couchePeinture();
    });
    for (const OutilDeveloppement* o : ordre) o->peindreSurcouche(peintre);
}

void RegistreOutils::oublierGestes() const {
    for (OutilDeveloppement* o : outils_) o->oublierGestes();
}

}  // namespace vantorel

#include "moc_outil_developpement.cpp"
