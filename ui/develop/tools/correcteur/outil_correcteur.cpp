// Heal mode, its selection, the stroke being painted and the brush size.

#include "ui/develop/tools/correcteur/outil_correcteur.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

namespace vantorel {

namespace {

QString texteCorrecteur() { return QCoreApplication::translate("vantorel::DevelopView", "Correcteur"); }

double ecartCorrecteur(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

OutilCorrecteur::OutilCorrecteur(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    relierSession();
}

OutilCorrecteur::OutilCorrecteur(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    relierSession();
}

void OutilCorrecteur::relierSession() {
    poussieres_ = new PoussieresCorrecteur(*this);
    defauts_ = std::make_unique<DefautsCorrecteur>(*this);
    connect(&session(), &DevelopSession::photoOpened, this, &OutilCorrecteur::oublierPhoto);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilCorrecteur::oublierPhoto);
}

OutilCorrecteur::~OutilCorrecteur() = default;

void OutilCorrecteur::entrer() {
    actif_ = true;
    emit pageDemandee(QStringLiteral("heal"));
    emit repeindre();
}

void OutilCorrecteur::quitter() {
    if (!actif_) return;
    actif_ = false;
    traitEnCours_ = false;
    trait_.clear();
    partie_ = 0;
    indexGlisse_ = -1;
    emit pageDemandee(QStringLiteral("edit"));
    emit repeindre();
}

void OutilCorrecteur::deleteSelectedHeal() {
    auto& spots = session().params().heals;
    if (!session().photo() || selection_ < 0 || selection_ >= int(spots.size())) return;
    spots.erase(spots.begin() + selection_);
    selection_ = spots.empty() ? -1 : std::min(selection_, int(spots.size()) - 1);
    lacher();
    reloadHealList();
    syncHealControls();
    emit renduDemande();
    session().commit(texteCorrecteur());
    emit repeindre();
}

bool OutilCorrecteur::redimensionnerSelection(double pas) {
    auto& spots = session().params().heals;
    if (selection_ < 0 || selection_ >= int(spots.size())) return false;
    auto& spot = spots[size_t(selection_)];
    spot.radius = std::clamp(spot.radius + pas, 0.001, 0.25);
    syncHealControls();
    emit renduDemande();
    emit apercuGesteDemande();
    session().commit(texteCorrecteur());
    return true;
}

bool OutilCorrecteur::basculerPoussiereAuPoint(const QPointF& p) { return poussieres_->basculerPoussiereAuPoint(p); }

QRectF OutilCorrecteur::healTargetRect() const { return operations_.rectCible ? operations_.rectCible() : QRectF(); }

bool OutilCorrecteur::appuyer(const QPointF& p) {
    if (basculerPoussiereAuPoint(p)) return true;
    int index = -1;
    const int partie = hitTestHeal(p, &index);
    if (partie != 0 && index >= 0) {
        selection_ = index;
        partie_ = partie;
        indexGlisse_ = index;
        syncHealControls();
        emit repeindre();
        return true;
    }
    if (!healTargetRect().contains(p.toPoint())) return false;
    QPointF q;
    if (pointCorrecteurDepuisEcran(p, &q)) {
        trait_ = {q};
        traitEnCours_ = true;
        emit repeindre();
    }
    return true;
}

bool OutilCorrecteur::prolongerTrait(const QPointF& p) {
    QPointF q;
    if (healTargetRect().isEmpty() || !pointCorrecteurDepuisEcran(p, &q)) return false;
    if (!trait_.isEmpty() && ecartCorrecteur(p, pointEcranDepuisCorrecteur(trait_.last())) < 4.0) return false;
    trait_.append(q);
    return true;
}

void OutilCorrecteur::terminerTrait() {
    traitEnCours_ = false;
    const QList<QPointF> points = std::exchange(trait_, {});
    if (points.size() > 2)
        addHealStroke(points);
    else if (!points.isEmpty())
        addHealSpot(points.first());
}

void OutilCorrecteur::terminerGlisse() {
    partie_ = 0;
    indexGlisse_ = -1;
    session().commit(texteCorrecteur());
}

void OutilCorrecteur::poserPointeur(const QPointF& p) {
    pointeur_ = p;
    pointeurPresent_ = true;
    emit repeindre();
}

void OutilCorrecteur::oublierGestes() {
    traitEnCours_ = false;
    partie_ = 0;
    indexGlisse_ = -1;
    pointeurPresent_ = false;
}

void OutilCorrecteur::oublierPhoto() {
    oublierGestes();
    selection_ = -1;
    modeOutil_ = 0;
    rayonSurvol_ = 0.0;
    glisse_ = false;
    trait_.clear();
    modesCurseur_.clear();
}

}  // namespace vantorel
