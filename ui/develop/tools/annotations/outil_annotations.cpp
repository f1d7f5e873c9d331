// Annotation mode, its layer of strokes and the stroke being drawn.

#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/hote_outils.h"

#include <QHashFunctions>
#include <QLocale>
#include <QPainter>
#include <QPaintDevice>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "catalog/catalog.h"
#include "ui/develop/develop_session.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

double ecartAnnotation(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Strokes painted in the paint handler onto the kept picture: a few
// milliseconds at most, whatever their length.
constexpr int kTraitsPeintsSurPlace = 32;

}  // namespace

OutilAnnotations::OutilAnnotations(DevelopSession& session, QObject* parent)
    : OutilDeveloppement(session, parent),
      tacheRendu_(std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs)) {
    relierSession();
}

OutilAnnotations::OutilAnnotations(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent),
      tacheRendu_(std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs)) {
    relierSession();
}

void OutilAnnotations::relierSession() {
    // Opening and closing both empty the layer, so one photo's strokes do not stay over the next.
    // Reading the new layer is left to loadAnnotations.
    connect(&session(), &DevelopSession::photoOpened, this, &OutilAnnotations::oublierPhoto);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilAnnotations::oublierPhoto);
    initialiserPsd();
}

OutilAnnotations::~OutilAnnotations() = default;

void OutilAnnotations::entrer() {
    actif_ = true;
    enTrace_ = false;
    traitEnCours_.clear();
    emit pageDemandee(QStringLiteral("export"));
    // The refusal was found when the layer was read; it is repeated on entry because presses will
    // be refused for that reason.
    if (!refus_.isEmpty()) emit message(refus_);
}

bool OutilAnnotations::quitter(bool enregistrer) {
    if (!actif_) return false;
    // Only finished strokes are saved: one still being drawn is not in the layer yet and is
    // dropped below.
    if (enregistrer) saveAnnotations();
    actif_ = false;
    enTrace_ = false;
    traitEnCours_.clear();
    return true;
}

// Replaces the layer in memory only, without saving or signalling. All the strokes take the
// current colour and width, and empty ones are skipped.
void OutilAnnotations::poserCalque(const QList<Trait>& traits) {
    calque_.strokes.clear();
    for (const Trait& t : traits)
        if (!t.isEmpty()) calque_.strokes.append({couleur_, epaisseur_, t});
}

void OutilAnnotations::loadAnnotations() {
    calque_.strokes.clear();
    refus_.clear();
    // Each load takes a new number, which makes the answer of an earlier queued read stale.
    const quint64 numero = ++lecture_;
    chargement_ = false;
    const std::shared_ptr<Catalog>& c = session().catalog();
    if (!c || !session().photo()) return;
    const qint64 id = session().photo()->id;
    const std::shared_ptr<taches::EcrivainCatalogue>& ecrivain = session().ecrivain();
    // With no write waiting, the catalogue already holds the latest layer and is read at once.
    if (!ecrivain || ecrivain->enAttente() == 0) {
        poserTexteLu(QString::fromStdString(c->annotations(id)));
        return;
    }
    // Behind the writes still queued (this photo's layer among them): not
    // editable meanwhile, so that no stroke replaces a layer not read yet.
    chargement_ = true;
    emit etatChange();
    ecrivain->lireApres(
        this, [c, id] { return c->annotations(id); },
        [this, numero, id](const std::string& texte) {
            // The answer may come after the user has moved on. If photo 7 was asked for as reading
            // 3 and another photo is then opened, oublierPhoto raises the number to 4 and this
            // answer is ignored.
            if (numero != lecture_ || !session().photo() || session().photo()->id != id) return;
            chargement_ = false;
            poserTexteLu(QString::fromStdString(texte));
            emit repeindre();
        });
}

void OutilAnnotations::poserTexteLu(const QString& texte) {
    QString erreur;
    bool horsLimites = false;
    if (!calque_.fromJson(texte, &erreur, &horsLimites)) {
        // A non-empty refus_ is the lock itself: appuyer and saveAnnotations both test it, and it
        // holds until the next load or change of photo.
        refus_ = horsLimites
                     ? tr("Annotations non affichées (%1)\u00a0: modification désactivée pour cette photo").arg(erreur)
                     : tr("Annotations illisibles (%1)\u00a0: modification désactivée pour cette photo").arg(erreur);
        emit message(refus_);
    }
    emit etatChange();
}

// True means that the write was queued, not that it succeeded; a later failure arrives as a
// message.
bool OutilAnnotations::saveAnnotations() {
    const std::shared_ptr<Catalog>& c = session().catalog();
    // While the stored layer is still being read, the one in memory is empty and must not be
    // written over it.
    if (!c || !session().photo() || chargement_) return false;
    bool ok = false;
    std::string erreur;
    if (!refus_.isEmpty()) {
        // The stored text did not load: the empty layer must not replace it.
        emit message(refus_);
    } else if (c->refuseIfReadOnly(&erreur) || !session().ecrivain()) {
        emit message(tr("Échec d'enregistrement des annotations (%1)").arg(QString::fromStdString(erreur)));
    } else {
        // The photo's id and the text are fixed now, because the write runs later, when another
        // photo may be open or the strokes may have changed.
        const qint64 id = session().photo()->id;
        const std::string json = calque_.toJson().toStdString();
        session().ecrivain()->ecrire(
            [c, id, json]() -> std::string {
                std::string raison;
                if (c->setAnnotations(id, json, &raison)) return {};
                // An empty string means success to the writer's callback, so a refusal without a
                // reason is given one.
                return raison.empty() ? std::string("écriture refusée par le catalogue") : raison;
            },
            this,
            [this](const QString& refus) {
                if (!refus.isEmpty()) emit message(tr("Échec d'enregistrement des annotations (%1)").arg(refus));
            });
        ok = true;
    }
    emit etatChange();
    return ok;
}

void OutilAnnotations::setAnnotColor(int i) {
    couleur_ = std::clamp(i, 0, annotationColorCount() - 1);
    // Picking a colour, or a width below, also leaves the eraser.
    gomme_ = false;
    emit etatChange();
}

void OutilAnnotations::setAnnotWidth(int j) {
    epaisseur_ = std::clamp(j, 0, annotationWidthCount() - 1);
    gomme_ = false;
    emit etatChange();
}

void OutilAnnotations::setAnnotErase(bool on) {
    gomme_ = on;
    emit etatChange();
}

void OutilAnnotations::setAnnotationsVisible(bool v) {
    visibles_ = v;
    emit etatChange();
    emit repeindre();
}

void OutilAnnotations::clearAnnotations() {
    // loadAnnotations leaves a refused or still loading layer empty, so the call ends here without
    // a write.
    if (calque_.strokes.isEmpty()) return;
    calque_.strokes.clear();
    saveAnnotations();
    emit repeindre();
}

// True means that the press is consumed, even when it draws nothing because the layer is refused
// or still loading.
bool OutilAnnotations::appuyer(const QPointF& p, const QRect& cible) {
    if (!actif_ || !cible.contains(p.toPoint()) || cible.width() <= 0 || cible.height() <= 0) return false;
    if (!refus_.isEmpty()) {
        emit message(refus_);
        return true;
    }
    if (chargement_) return true;
    // In a target starting at x = 100 and 800 wide, a press at x = 300 is stored as 0.25, so the
    // stroke follows the photo at any zoom.
    const QPointF q((p.x() - cible.left()) / cible.width(), (p.y() - cible.top()) / cible.height());
    if (gomme_) {
        // Erasing removes the whole topmost stroke under the pointer, one per press, and saves at
        // once.
        const int i = calque_.strokeHitAt(q, 0.01);
        if (i >= 0) {
            calque_.removeStroke(i);
            saveAnnotations();
        }
    } else {
        enTrace_ = true;
        traitEnCours_ = {q};
    }
    emit repeindre();
    return true;
}

bool OutilAnnotations::deplacer(const QPointF& p, const QRect& cible) {
    if (!enTrace_ || traitEnCours_.isEmpty()) return false;
    if (cible.width() > 0 && cible.height() > 0) {
        const QPointF& d = traitEnCours_.last();
        // The last point is taken back to screen units so that the spacing below is in pixels. It
        // is computed before the append, which may move the list that d refers to.
        const QPointF dernierEcran(cible.left() + d.x() * cible.width(), cible.top() + d.y() * cible.height());
        // Moves under 3 pixels add no point: on a target 800 wide, points on a horizontal line are
        // at least 0.00375 apart. The maximum here bounds this stroke alone; the layer's total is
        // checked on release.
        if (ecartAnnotation(p, dernierEcran) >= 3.0 && traitEnCours_.size() < AnnotationLayer::kPointsMax) {
            // A drag leaving the photo continues along its edge.
            traitEnCours_.append(QPointF(std::clamp((p.x() - cible.left()) / cible.width(), 0.0, 1.0),
                                         std::clamp((p.y() - cible.top()) / cible.height(), 0.0, 1.0)));
            emit repeindre();
        }
    }
    return true;
}

bool OutilAnnotations::relacher() {
    if (!enTrace_) return false;
    enTrace_ = false;
    // These are the bounds fromJson applies, so a layer that was saved can be read again. With
    // 199,000 points stored, a stroke of 1,500 would make 200,500 and is dropped whole.
    if (calque_.strokes.size() >= AnnotationLayer::kTraitsMax ||
        calque_.pointCount() + traitEnCours_.size() > AnnotationLayer::kPointsMax) {
        const QLocale fr(QLocale::French);
        emit message(calque_.strokes.size() >= AnnotationLayer::kTraitsMax
                         ? tr("Trait non ajouté\u00a0: une photo porte %1 traits au plus\u00a0; effacez-en pour en "
                              "tracer d'autres")
                               .arg(fr.toString(AnnotationLayer::kTraitsMax))
                         : tr("Trait non ajouté\u00a0: une photo porte %1 points de trait au plus\u00a0; effacez des "
                              "traits pour en tracer d'autres")
                               .arg(fr.toString(AnnotationLayer::kPointsMax)));
    } else if (!traitEnCours_.isEmpty()) {
        calque_.strokes.append({couleur_, epaisseur_, traitEnCours_});
        saveAnnotations();
    }
    traitEnCours_.clear();
    emit repeindre();
    return true;
}

void OutilAnnotations::peindre(QPainter& p, const QRect& cible) {
    if (calque_.paintKept(p, cible, kTraitsPeintsSurPlace)) return;
    const double dpr = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
    // The lowest bit is forced on so that a key is never 0, the value that means no request is
    // pending.
    const std::size_t cle = qHashMulti(calque_.empreinte(), cible.width(), cible.height(), dpr) | 1;
    if (cle == renduDemande_) return;  // already being made
    renduDemande_ = cle;
    tacheRendu_->lancer(
        [copie = calque_, taille = cible.size(), dpr](const CancelToken& arret) {
            return copie.construireRendu(taille, dpr, &arret);
        },
        [this](std::shared_ptr<AnnotationLayer::Rendu> r) {
            // Cleared before the picture is judged, so that a later paint can ask again if it is
            // refused.
            renduDemande_ = 0;
            // Strokes added meanwhile do not prevent adoption, since the picture still shows the
            // first ones; the repaint then completes it. An erased stroke that it shows does, and
            // so does a null result.
            if (calque_.adopterRendu(std::move(r))) emit repeindre();
        });
}

bool OutilAnnotations::renduEnCours() const { return tacheRendu_->enCours(); }

// Later moves and the release are then ignored, since both test this flag.
void OutilAnnotations::oublierGestes() { enTrace_ = false; }

void OutilAnnotations::oublierPhoto() {
    // Makes any read still queued for the previous photo stale.
    ++lecture_;
    chargement_ = false;
    oublierGestes();
    gomme_ = false;
    traitEnCours_.clear();
    calque_.strokes.clear();
    refus_.clear();
}

// ---- Links to the page

void OutilAnnotations::relier(const HoteOutils& hote, OutilExport& exportation) {
    QWidget* vue = hote.vue;
    // The links are called when needed, not resolved here. exportation is held by reference, so it
    // must outlive their use; without a zoom the target is an empty rectangle, which appuyer
    // refuses.
    poserLiens({.hote = [vue] { return vue; },
                .curseur =
                    [vue](Qt::CursorShape forme) {
                        if (vue != nullptr) vue->setCursor(forme);
                    },
                .boutonPsd = [&exportation] { return exportation.boutonPsd(); },
                .statutPsd = [&exportation] { return exportation.statutPsd(); },
                .cible = [zoom = hote.zoom] { return zoom != nullptr ? zoom->annotTargetRect() : QRect(); }});
    const auto rafraichir = [vue] {
        if (vue != nullptr) vue->update();
    };
    connect(this, &OutilAnnotations::pageDemandee, this, [rail = hote.rail](const QString& id) { rail().montrer(id); });
    connect(this, &OutilAnnotations::repeindre, this, rafraichir);
    connect(this, &OutilAnnotations::etatChange, this, &OutilAnnotations::synchroniserBoutons);
    connect(this, &OutilAnnotations::message, this, [this, rafraichir](const QString& texte) {
        // The text is left with the scheduler and the view is repainted; without a scheduler it is
        // dropped.
        if (rendus() != nullptr) rendus()->messageRendu() = texte;
        rafraichir();
    });
}

}  // namespace vantorel

#include "moc_outil_annotations.cpp"
