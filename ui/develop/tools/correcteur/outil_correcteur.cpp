// Heal mode, its selection, the stroke being painted and the brush size.

#include "ui/develop/tools/correcteur/outil_correcteur.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

#include <QImage>
#include <QWidget>

#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

namespace vantorel {

namespace {

// The context is spelled out as "vantorel::DevelopView", so the label is looked up there and not
// under this class's name; another context would miss translations filed under it. Deleting,
// resizing and the end of a drag all commit with this label.
QString texteCorrecteur() { return QCoreApplication::translate("vantorel::DevelopView", "Correcteur"); }

// Both points must be in the same coordinates. prolongerTrait passes widget positions, so its
// threshold counts pixels on screen.
double ecartCorrecteur(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

OutilCorrecteur::OutilCorrecteur(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    relierSession();
}

OutilCorrecteur::OutilCorrecteur(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    relierSession();
}

// Shared end of both constructors. Opening and closing a photo both lead to oublierPhoto, because
// the selection is an index into one photo's heal list and would designate an unrelated spot in
// another.
void OutilCorrecteur::relierSession() {
    poussieres_ = new PoussieresCorrecteur(*this);
    defauts_ = std::make_unique<DefautsCorrecteur>(*this);
    connect(&session(), &DevelopSession::photoOpened, this, &OutilCorrecteur::oublierPhoto);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilCorrecteur::oublierPhoto);
}

// Defined here, where DefautsCorrecteur is a complete type: the header only forward-declares it,
// and the unique_ptr holding it could not be destroyed from there.
OutilCorrecteur::~OutilCorrecteur() = default;

// The closures copy the links they need out of `hote`, but capture `panneau` by reference, so the
// panel must outlive their use. To be called once per tool: a second call would connect the two
// signals at the end again, and each emission would run its handler twice.
void OutilCorrecteur::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    auto rendre = [this] {
        if (rendus() == nullptr) return;
        rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
        rendus()->demanderRendu(session().params(), RaisonRendu::Geste);
    };
    Operations o;
    o.repere = [this] { return repereAffiche(); };
    // While zoomed outside crop mode, the target is the zoom's display rectangle rounded to whole
    // pixels. Otherwise the rendered image's size is fitted into the free zone; with no scheduler
    // or no image yet, a 3 by 2 size stands in so that there is still a proportion to fit.
    o.rectCible = [this, zoom = hote.zoom, recadrage = hote.recadrage] {
        if (zoom->zoomActive() && !recadrage().actif()) return QRectF(zoom->zoomDisplayRect().toRect());
        const QImage image = rendus() != nullptr ? rendus()->image() : QImage();
        return QRectF(toile::rectAjuste(image.isNull() ? QSize(3, 2) : image.size(), zoom->zoneLibre()));
    };
    o.remplissageActif = [remplissage = hote.remplissage] { return remplissage().actif(); };
    o.synchronisationVue = [synchronisation = hote.synchronisation] { return synchronisation(); };
    // Uses poserActif and not entrer, so picking a spot in the list emits no page request. Mask
    // mode is switched off along with it, and in crop mode the choice changes neither mode.
    o.activerDepuisListe = [this, recadrage = hote.recadrage, masques = hote.masques] {
        if (recadrage().actif()) return;
        poserActif(true);
        masques().poserModeActif(false);
    };
    o.editionEnDirect = [&panneau] { panneau.editionEnDirect(); };
    o.brouillonRecadrage = [recadrage = hote.recadrage]() -> const engine::DevelopParams::Geometry* {
        return recadrage().actif() ? &recadrage().brouillon() : nullptr;
    };
    o.viseeCachee = [recadrage = hote.recadrage, montreAvant = hote.montreAvant] {
        return recadrage().actif() || montreAvant();
    };
    o.zoneImage = [zoom = hote.zoom] { return zoom->imageZone(); };
    o.entrerDepuisPage = [rail = hote.rail, curseurs = hote.curseurs] {
        rail().quitterRecadrage(true);
        curseurs().entrerCorrecteur();
    };
    o.entrerRemplissage = [remplissage = hote.remplissage] { remplissage().entrer(); };
    o.basculerRemplissage = [remplissage = hote.remplissage] { remplissage().basculer(); };
    o.ouvrir = [curseurs = hote.curseurs] { curseurs().ouvrirCorrecteur(); };
    o.montrerDefauts = [this, calques = hote.calques, vue](bool montres) {
        calques->poserDefautsActifs(montres);
        defauts().lancer();
        if (vue != nullptr) vue->update();
    };
    // The threshold is stored even while the view is hidden. The computation is launched only when
    // the view is on, because lancer() would otherwise turn it on.
    o.seuilDefauts = [this, calques = hote.calques](int seuil) {
        calques->poserSeuilDefauts(seuil);
        if (calques->defautsActifs()) defauts().lancer();
    };
    o.retoucherDefauts = [this] { defauts().retoucherReveles(); };
    poserOperations(std::move(o));
    // These links are given by position, unlike the named ones below, so their order has to follow
    // what poserLiens expects.
    poussieres().poserLiens({hote.montreAvant, [curseurs = hote.curseurs] { curseurs().entrerCorrecteur(); }, hote.editer});
    defauts().poserLiens({.calques = [calques = hote.calques] { return calques; },
                          .recadrageActif = [recadrage = hote.recadrage] { return recadrage().actif(); },
                          .montreAvant = hote.montreAvant,
                          .geometrie = [reglages = hote.reglagesEffectifs] { return reglages().geometry; },
                          .synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); },
                          .apercuRepris =
                              [this, &panneau, rendre] {
                                  panneau.lireReglages();
                                  // The hovered preview goes before the render is asked, so that
                                  // it is no longer set when the new spots are rendered.
                                  session().paramsApercu().reset();
                                  if (panneau.film.films != nullptr) panneau.film.films->differerVignettes(1500);
                                  rendre();
                              },
                          .valider = [this](const QString& libelle) { session().commit(libelle); },
                          .repeindre =
                              [vue] {
                                  if (vue != nullptr) vue->update();
                              }});
    connect(this, &OutilCorrecteur::controlesASynchroniser, this, &OutilCorrecteur::syncHealControls);
    connect(this, &OutilCorrecteur::listeARecharger, this, &OutilCorrecteur::reloadHealList);
}

void OutilCorrecteur::entrer() {
    actif_ = true;
    emit pageDemandee(QStringLiteral("heal"));
    emit repeindre();
}

// The guard keeps a call made outside heal mode from sending the user to the edit page. An
// unfinished stroke is discarded without becoming a spot, while the selection is kept.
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
    // After the erase the same index designates the following spot, unless the last one was
    // removed. With three spots and index 2 selected, two remain and min(2, 1) selects 1; with
    // index 0 selected, 0 stays; removing the only spot gives -1.
    selection_ = spots.empty() ? -1 : std::min(selection_, int(spots.size()) - 1);
    // The grabbed index may now be out of the list or designate a shifted spot, so the drag is let
    // go.
    lacher();
    reloadHealList();
    syncHealControls();
    emit renduDemande();
    session().commit(texteCorrecteur());
    emit repeindre();
}

// The sum is clamped, not refused: 0.248 with a step of 0.01 gives 0.25, and the result is still
// true at a limit. Each call commits, so a series of steps makes a series of commits.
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

// Without an owner the rectangle is empty, which makes prolongerTrait refuse.
QRectF OutilCorrecteur::healTargetRect() const { return operations_.rectCible ? operations_.rectCible() : QRectF(); }

// The order sets the priority: a dust circle first, then an existing spot, then a new stroke.
// Grabbing a spot commits nothing yet; terminerGlisse does. A press inside the target that does
// not map to the base is still consumed, but starts no stroke.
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
    // The last point is mapped back to the screen so that the spacing stays 4 pixels at any zoom.
    // From (100, 100), a move to (103, 102) is about 3.6 pixels away and is dropped with false;
    // (103, 103), about 4.2 away, is appended.
    if (!trait_.isEmpty() && ecartCorrecteur(p, pointEcranDepuisCorrecteur(trait_.last())) < 4.0) return false;
    trait_.append(q);
    return true;
}

void OutilCorrecteur::terminerTrait() {
    traitEnCours_ = false;
    // The points are moved out first, so the stroke is already empty when the spot is added. Two
    // points count as a click: only the first is used and the second is ignored.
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

// Nothing is committed here. The pointer's last position stays stored, and the flag alone tells
// whether it counts.
void OutilCorrecteur::oublierGestes() {
    traitEnCours_ = false;
    partie_ = 0;
    indexGlisse_ = -1;
    pointeurPresent_ = false;
}

// Sets fixed values only, so running it on a close and again on the next open gives the same
// state. The stroke's points are cleared too, since they are in the base coordinates of the photo
// being left.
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

#include "moc_outil_correcteur.cpp"
