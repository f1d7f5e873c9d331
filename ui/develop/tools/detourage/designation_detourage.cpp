/*
 * Turns mouse and key events on the view into prompts, and prompts into a zone that can be handed
 * to the cut-out. A gesture updates the designation, then asks for a decode, or for an encode
 * first when the photo has none; the encode result starts the decode of the gestures gathered
 * meanwhile. Work functions receive values and shared pointers, while their results come back to
 * methods that update the state. Photo generations stamped on the encoding and the zone decide
 * whether a result still applies. One flag bars a second launch while a task runs, so each result
 * handler must lower it before anything else.
 */
#include "ui/develop/tools/detourage/designation_detourage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/vue/planificateur_passe_detail.h"
#include "ai/vue/reglages_analyse.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel {
namespace {

// The free functions have no tr() of their own; the texts are looked up in the context of the
// develop view, so they must be present there in the translations.
QString trDesignation(const char* t) { return QCoreApplication::translate("vantorel::DevelopView", t); }

// Work half of the encode. It gets its inputs as arguments and never touches the designation
// object, which may be gone before a model load ends.
SegEncodeResult encoderPhoto(std::shared_ptr<ai::Segmenteur> segmenteur, std::shared_ptr<ImageBuffer> base,
                             engine::DevelopParams reglages, float iso) {
    SegEncodeResult r;
    std::string message;
    if (!segmenteur) {
        segmenteur = ai::ReserveModeles::instance()->segmenteur(ai::ModelStore(ai::ModelStore::racineParDefaut()),
                                                                &message, nullptr);
        if (!segmenteur) {
            r.erreur = QString::fromStdString(message);
            return r;
        }
    }
    // Returned before the render and the encode are tried, so a model that loaded is kept by
    // surEncodage even when a later step fails.
    r.segmenteur = segmenteur;
    const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1024);
    const auto rendu = engine::render(reduite, reglages, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr,
                                      nullptr);
    // The loop below reads three samples per pixel, so the size is checked first: 1024 x 683 must
    // give 2,098,176 samples.
    if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
        r.erreur = trDesignation("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    ai::PlanF32 plan{rendu.width, rendu.height, 3, std::vector<float>(rendu.rgb.size())};
    // Samples are brought to the 0..1 range: 255 becomes 1.0 and 128 about 0.502.
    for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;
    std::unique_ptr<ai::ImageEncodee> e = segmenteur->encoder(plan, &message);
    if (e) r.encodage = std::move(e);
    else r.erreur = QString::fromStdString(message);
    return r;
}

SegDecodeResult decoderPrompts(std::shared_ptr<ai::Segmenteur> segmenteur, std::shared_ptr<ai::ImageEncodee> encodage,
                               std::vector<ai::PointDeSelection> points) {
    SegDecodeResult r;
    ai::MasqueSelection sel;
    std::string message;
    if (!segmenteur->segmenter(*encodage, points, &sel, &message)) {
        r.erreur = QString::fromStdString(message);
        return r;
    }
    r.score = sel.score;
    const ai::PlanF32& m = sel.masque;
    // A mask of another shape leaves r.masque empty without an error text; surDecodage then treats
    // it as nothing found.
    if (m.width >= 1 && m.height >= 1 && m.channels == 1 && m.data.size() == std::size_t(m.width) * m.height)
        r.masque = engine::ops::rasterMaskFit(m.data.data(), m.width, m.height, 0.001, 1024);
    return r;
}

}  // namespace

void SurimpressionDesignation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (peindre_) peindre_(p);
}

// The object is a child of the view, so it is destroyed with it and vue_ is used without a null
// test.
DesignationDetourage::DesignationDetourage(QWidget* vue, Liens liens) : QObject(vue), vue_(vue), l_(std::move(liens)) {
    // A model load cannot stop: the work holds only copies and ends unseen.
    tache_.attendreALaFin(false);
}

DesignationDetourage::~DesignationDetourage() = default;

// Stricter than active(): the mode may still be on while no photo is open, and gestures are then
// ignored.
bool DesignationDetourage::actif() const { return active_ && l_.photoOuverte && l_.photoOuverte(); }

// Holding an encoding is not enough, it must belong to the current photo. During an encode the
// pointer is empty, so this stays false until the result is stored.
bool DesignationDetourage::encodee() const { return encodage_ && generationEncodage_ == l_.generationPhoto(); }

bool DesignationDetourage::zoneCourante() const {
    return zoneDesignee_.width >= 1 && zoneDesignee_.height >= 1 && !zoneDesignee_.weights.empty() &&
           generationZone_ == l_.generationPhoto();
}

void DesignationDetourage::entrer() {
    // The filter is installed once and stays after quitter(); it lets events through while the
    // mode is off. Installing it at each entry would handle one event several times.
    if (!installe_) {
        vue_->installEventFilter(new FiltreDetourage(this, [this](QEvent* e) { return filtrerEvenement(e); }));
        vue_->setProperty("filtreDetourage", true);
        installe_ = true;
    }
    active_ = true;
    designation_.vider();
    zoneDesignee_ = {};
    erreurDesignation_.clear();
    pinceauObjetArme_ = false;
    objetAuPinceau_ = false;
    geste_ = 0;
    traitObjet_.clear();
    vue_->setCursor(Qt::CrossCursor);
    // The encoding outlives quitter(), so coming back to the same photo costs no new encode.
    if (!encodee()) lancerEncodage();
}

// The zone and the encoding are kept: the zone stays readable until the next entry, and the
// encoding serves again. active_ falls first so that majPastilles() hides the overlay.
void DesignationDetourage::quitter() {
    active_ = false;
    designation_.vider();
    traitObjet_.clear();
    geste_ = 0;
    pinceauObjetArme_ = false;
    majPastilles();
}

void DesignationDetourage::decoderOuEncoder() {
    // While an encode is in flight nothing more is started; surEncodage decodes the gestures
    // gathered by then in one go.
    if (encodee()) lancerDecodage();
    else if (!tacheEnVol_) lancerEncodage();
}

void DesignationDetourage::clic(const QPointF& n, Qt::KeyboardModifiers mods) {
    if (!actif()) return;
    const bool exclu = mods & Qt::AltModifier;
    // A plain click replaces, while Shift or Alt adds to what is there. Alt gives inclus = false
    // and remplacer = false: an exclusion point next to the existing ones.
    const bool remplacer = !(mods & (Qt::AltModifier | Qt::ShiftModifier));
    if (designation_.ajouterClic({std::clamp(n.x(), 0.0, 1.0), std::clamp(n.y(), 0.0, 1.0), !exclu}, remplacer))
        decoderOuEncoder();
    if (l_.majDesignation) l_.majDesignation();
    majPastilles();
}

void DesignationDetourage::poserCadre(const QRectF& n, Qt::KeyboardModifiers mods) {
    if (!actif()) return;
    // A box may be dragged in any direction: from (0.8, 0.7) to (0.2, 0.3) it becomes left 0.2,
    // top 0.3, right 0.8, bottom 0.7.
    const QRectF r = n.normalized();
    const bool remplacer = !(mods & (Qt::AltModifier | Qt::ShiftModifier));
    if (designation_.poserCadre(r.left(), r.top(), r.right(), r.bottom(), remplacer, 0.005)) decoderOuEncoder();
    if (l_.majDesignation) l_.majDesignation();
    majPastilles();
}

void DesignationDetourage::poserTrait(const QList<QPointF>& points) {
    if (!actif() || !pinceauObjetArme_ || points.isEmpty()) return;
    std::vector<std::pair<double, double>> trait;
    for (const QPointF& p : points) trait.emplace_back(p.x(), p.y());
    if (designation_.poserTrait(trait, 0.02)) {
        objetAuPinceau_ = true;
        // A stroke needs no further press: the next decode result starts the cut-out. Both flags
        // are set before the decode is asked for, and objetAuPinceau_ selects how a failure is
        // reported.
        detourageApresDesignation_ = true;
        decoderOuEncoder();
    }
    if (l_.majDesignation) l_.majDesignation();
    if (l_.majPointage) l_.majPointage();
}

bool DesignationDetourage::annulerGeste() {
    if (!active_) return false;
    if (!designation_.annuler()) return false;
    // With prompts left, the zone is decoded again. With none, lancerDecodage would return at once
    // and the old zone would remain, so it is emptied here.
    if (!designation_.clics.empty() || designation_.cadrePose) decoderOuEncoder();
    else zoneDesignee_ = {};
    if (l_.majDesignation) l_.majDesignation();
    majPastilles();
    return true;
}

void DesignationDetourage::relancer() {
    decoderOuEncoder();
    if (l_.majDesignation) l_.majDesignation();
}

void DesignationDetourage::lancerEncodage() {
    if (tacheEnVol_ || !l_.photoOuverte || !l_.photoOuverte()) return;
    std::shared_ptr<ImageBuffer> base = l_.base ? l_.base() : nullptr;
    if (!base) return;
    tacheEnVol_ = true;
    // The generation is stamped at launch, so surEncodage can tell that the photo changed
    // meanwhile. The old encoding must go at the same time, or encodee() would pair it with the
    // new generation.
    generationEncodage_ = l_.generationPhoto();
    encodage_.reset();
    // The settings and the ISO are read here and captured by value, so the work itself never calls
    // the view's functions.
    tache_.lancer([segmenteur = segmenteur_, base, reglages = ai::vue::reglagesPourAnalyse(l_.reglages()),
                   iso = l_.iso ? l_.iso() : 0.f](const CancelToken&) { return encoderPhoto(segmenteur, base, reglages, iso); },
                  [this](SegEncodeResult r) { surEncodage(std::move(r)); });
}

void DesignationDetourage::lancerDecodage() {
    if ((designation_.clics.empty() && !designation_.cadrePose) || !encodage_ || !segmenteur_) return;
    // Requests collapse: three clicks made during a decode raise the same flag, and one later
    // decode takes the points of all three.
    if (tacheEnVol_) {
        decodageARelancer_ = true;
        return;
    }
    tacheEnVol_ = true;
    auto points = designation_.points(encodage_->largeurOrigine(), encodage_->hauteurOrigine());
    tache_.lancer([segmenteur = segmenteur_, encodage = encodage_, points = std::move(points)](
                      const CancelToken&) { return decoderPrompts(segmenteur, encodage, points); },
                  [this](SegDecodeResult r) { surDecodage(std::move(r)); });
}

void DesignationDetourage::surEncodage(SegEncodeResult r) {
    // Lowered before the early returns; a dropped result would otherwise block any later encode or
    // decode.
    tacheEnVol_ = false;
    // Kept even when the photo has changed, since the model does not depend on it; the next encode
    // skips the load.
    if (!segmenteur_ && r.segmenteur) segmenteur_ = r.segmenteur;
    if (!l_.photoOuverte() || generationEncodage_ != l_.generationPhoto()) return;
    if (!r.encodage) {
        erreurDesignation_ = r.erreur;
        // A cut-out was waiting for this encode. A stroke reports the error and leaves
        // designation, while a pointing click falls back to the whole photo. The flag falls first,
        // so the failure is handled once.
        if (detourageApresDesignation_) {
            detourageApresDesignation_ = false;
            if (objetAuPinceau_) {
                objetAuPinceau_ = false;
                if (l_.echecObjet) l_.echecObjet(r.erreur);
                if (l_.sortir) l_.sortir();
            } else if (l_.detourerTout) {
                l_.detourerTout();
            }
        } else if (l_.majDesignation) {
            l_.majDesignation();
        }
        return;
    }
    encodage_ = std::move(r.encodage);
    erreurDesignation_.clear();
    if (!designation_.clics.empty() || designation_.cadrePose) lancerDecodage();
    if (l_.majDesignation) l_.majDesignation();
}

void DesignationDetourage::surDecodage(SegDecodeResult r) {
    tacheEnVol_ = false;
    // A result that comes after leaving designation or changing photo must not fill the zone.
    if (!l_.photoOuverte() || generationEncodage_ != l_.generationPhoto() || !active_) return;
    const bool erreur = !r.erreur.isEmpty();
    if (erreur) {
        // The zone of an earlier decode is left in place; only the error text changes.
        erreurDesignation_ = r.erreur;
    } else {
        zoneDesignee_ = std::move(r.masque);
        generationZone_ = l_.generationPhoto();
    }
    std::shared_ptr<ImageBuffer> base = l_.base ? l_.base() : nullptr;
    // Edge refinement is asked for only when this zone is to stay: not when another decode is due,
    // nor when the cut-out starts right away.
    if (!erreur && !decodageARelancer_ && !detourageApresDesignation_ && base) {
        ai::vue::DemandePasseDetail d;
        d.zone = zoneDesignee_;
        for (const auto& c : designation_.clics) d.clics.push_back({c.x, c.y, c.inclus});
        d.base = base;
        d.reglages = l_.reglages();
        d.iso = l_.iso ? l_.iso() : 0.f;
        d.segmenteur = segmenteur_;
        d.detoureur = l_.detoureur ? l_.detoureur() : nullptr;
        d.racineMagasin = l_.racineDetourage ? l_.racineDetourage() : std::string();
        const quint64 generation = l_.generationPhoto();
        // The patch may arrive after this object is gone, hence the guarded pointer. The
        // generation taken here lets the callback drop a patch meant for another photo.
        QPointer<DesignationDetourage> moi(this);
        ai::vue::PlanificateurPasseDetail::planifier(
            this, std::move(d), [moi, generation](const engine::ops::RasterRustine& rustine) {
                if (!moi || !moi->actif() || generation != moi->l_.generationPhoto() ||
                    generation != moi->generationZone_)
                    return;
                if (engine::ops::rasterMaskAjouterRustine(&moi->zoneDesignee_, rustine) && moi->l_.majDesignation)
                    moi->l_.majDesignation();
            });
    }
    // The pending decode goes first and detourageApresDesignation_ stays raised, so the waiting
    // cut-out uses the latest prompts rather than this outdated zone.
    if (decodageARelancer_) {
        decodageARelancer_ = false;
        lancerDecodage();
        if (l_.majDesignation) l_.majDesignation();
    } else if (detourageApresDesignation_) {
        detourageApresDesignation_ = false;
        const bool vide = erreur || zoneDesignee_.weights.empty();
        // An empty zone ends a stroke with a message, but sends a pointing click to the whole
        // photo. When a zone is found, objetAuPinceau_ stays set and can be read or cleared
        // through its accessors.
        if (objetAuPinceau_ && vide) {
            objetAuPinceau_ = false;
            if (l_.echecObjet)
                l_.echecObjet(erreur ? r.erreur : trDesignation("Aucun objet trouvé sous le trait. Repeignez-le."));
            if (l_.sortir) l_.sortir();
        } else if (vide) {
            if (l_.detourerTout) l_.detourerTout();
        } else if (l_.detourerZone) {
            l_.detourerZone(zoneDesignee_);
        }
    } else if (l_.majDesignation) {
        l_.majDesignation();
    }
}

bool DesignationDetourage::filtrerEvenement(QEvent* e) {
    // Handled before the activity test so that the overlay keeps covering the view. Returning
    // false lets the view have its own resize as well.
    if (e->type() == QEvent::Resize) {
        if (surimpression_) surimpression_->setGeometry(0, 0, vue_->width(), vue_->height());
        return false;
    }
    if (!actif()) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        const QPointF n = l_.normaliser(m->position());
        if (n.x() < 0) return false;
        // The modifiers of the press are kept for the release, so letting go of Shift before the
        // mouse button does not change the gesture.
        modsAppui_ = m->modifiers();
        positionAppui_ = m->position();
        cadreDebut_ = cadreFin_ = n;
        if (pinceauObjetArme_) {
            geste_ = 3;
            traitObjet_ = {n};
            majPastilles();
        } else if (modsAppui_ & Qt::ShiftModifier) {
            // With Shift the press may still become a click or a box, so nothing is added yet; the
            // movement decides.
            geste_ = 1;
        } else {
            clic(n, modsAppui_);
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (geste_ == 0) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        const QPointF n = l_.normaliser(m->position());
        if (geste_ == 1 || geste_ == 2) {
            const QPointF d = m->position() - positionAppui_;
            // The threshold is in view pixels: a move of (3, 2) is about 3.6 and stays a click,
            // (3, 3) is about 4.24 and becomes a box. Coming back closer does not undo it.
            if (geste_ == 1 && std::hypot(d.x(), d.y()) > 4.0) geste_ = 2;
            // Positions off the image are skipped, so the corner stays at the last point inside
            // it.
            if (n.x() >= 0) cadreFin_ = n;
        } else if (geste_ == 3 && n.x() >= 0) {
            traitObjet_.append(n);
        }
        majPastilles();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (geste_ == 0) return false;
        const int g = geste_;
        // Cleared before the gesture is applied, because the calls below repaint the overlay and
        // must see the placed box, not a drag still going on.
        geste_ = 0;
        if (g == 2) {
            poserCadre(QRectF(cadreDebut_, cadreFin_), modsAppui_);
        } else if (g == 3) {
            const QList<QPointF> points = std::move(traitObjet_);
            // A moved-from list has no guaranteed content, and majPastilles() tests it for
            // emptiness.
            traitObjet_.clear();
            poserTrait(points);
        } else {
            // Shift was pressed without a real drag: the click goes where the press was and, with
            // Shift kept, adds to the designation.
            clic(cadreDebut_, modsAppui_);
        }
        majPastilles();
        return true;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Undo is taken only while a gesture can be undone; otherwise the key goes on to the view.
        if (k->matches(QKeySequence::Undo) && !designation_.pile.empty()) {
            annulerGeste();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            if (l_.sortir) l_.sortir();
            else quitter();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (l_.actionDetourer) l_.actionDetourer();
            return true;
        }
        return false;
    }
    case QEvent::ShortcutOverride: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt deliver the key as a KeyPress instead of firing an Undo
        // shortcut. The condition must match the one in KeyPress, or the key would be taken from
        // the shortcut for nothing.
        if (k->matches(QKeySequence::Undo) && !designation_.pile.empty()) {
            e->accept();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void DesignationDetourage::majPastilles() {
    const bool montrer = actif() && (!designation_.clics.empty() || designation_.cadrePose || geste_ == 2 ||
                                     !traitObjet_.isEmpty());
    // The overlay is created when there is first something to show; after that, calls with nothing
    // to show go on and hide it.
    if (!surimpression_ && !montrer) return;
    if (!surimpression_) {
        surimpression_ = new SurimpressionDesignation(vue_, [this](QPainter& p) { peindrePastilles(p); });
        surimpression_->setObjectName(QStringLiteral("detouragePastilles"));
        // The overlay covers the whole view, so without this it would take the presses meant for
        // the event filter.
        surimpression_->setAttribute(Qt::WA_TransparentForMouseEvents);
        surimpression_->setAttribute(Qt::WA_NoSystemBackground);
        surimpression_->setFocusPolicy(Qt::NoFocus);
    }
    surimpression_->setProperty("pastillesVertes", designation_.inclus());
    surimpression_->setProperty("pastillesRouges", designation_.exclus());
    surimpression_->setProperty("cadre", designation_.cadrePose || geste_ == 2);
    surimpression_->setProperty("pointsTrait", int(traitObjet_.size()));
    if (montrer) {
        surimpression_->setGeometry(0, 0, vue_->width(), vue_->height());
        surimpression_->raise();
    }
    surimpression_->setVisible(montrer);
    surimpression_->update();
}

void DesignationDetourage::peindrePastilles(QPainter& p) const {
    const QRect cible = l_.cible ? l_.cible() : QRect();
    if (cible.width() < 1 || cible.height() < 1) return;
    if (l_.affiche) p.setClipRect(l_.affiche());
    // Gestures are stored in image coordinates and converted at each paint, so they follow the
    // image when it is moved or zoomed.
    auto vue = [this](double x, double y) { return l_.versVue(QPointF(x, y)); };
    QPointF a, b;
    bool cadre = false;
    // A drag in progress hides the box already placed, which is still in the designation until the
    // release.
    if (geste_ == 2) a = cadreDebut_, b = cadreFin_, cadre = true;
    else if (designation_.cadrePose)
        a = QPointF(designation_.cadreX0, designation_.cadreY0), b = QPointF(designation_.cadreX1, designation_.cadreY1),
        cadre = true;
    if (cadre) {
        const QPolygonF poly({vue(a.x(), a.y()), vue(b.x(), a.y()), vue(b.x(), b.y()), vue(a.x(), b.y())});
        p.setBrush(Qt::NoBrush);
        // A wide dark line under the white dashes keeps the box readable on both light and dark
        // photos.
        p.setPen(QPen(QColor(0, 0, 0, 150), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawPolygon(poly);
        p.setPen(QPen(Qt::white, 1.2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawPolygon(poly);
    }
    if (!traitObjet_.isEmpty()) {
        QColor accent = vue_->palette().color(QPalette::Highlight);
        accent.setAlpha(110);
        // The width is 4% of the longer side of the target, at least 2 pixels: a 1500 x 1000
        // target gives 60.
        const double largeur = std::max(2.0, 0.04 * std::max(cible.width(), cible.height()));
        p.setPen(QPen(accent, largeur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // A path with a single point has no segment to draw; drawPoint with the round cap shows a
        // dot from the press on.
        if (traitObjet_.size() == 1) {
            p.drawPoint(vue(traitObjet_[0].x(), traitObjet_[0].y()));
        } else {
            QPainterPath chemin(vue(traitObjet_[0].x(), traitObjet_[0].y()));
            for (qsizetype i = 1; i < traitObjet_.size(); ++i) chemin.lineTo(vue(traitObjet_[i].x(), traitObjet_[i].y()));
            p.drawPath(chemin);
        }
    }
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Painted last, so the dots stay above the box and the stroke; their radius of 5 does not
    // follow the zoom.
    for (const auto& c : designation_.clics) {
        p.setBrush(c.inclus ? QColor(40, 200, 90) : QColor(230, 60, 60));
        p.drawEllipse(vue(c.x, c.y), 5.0, 5.0);
    }
}

}  // namespace vantorel
