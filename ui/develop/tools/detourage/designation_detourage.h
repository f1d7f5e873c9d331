#pragma once
// The cut-out's designation: clicks (inclusion, or exclusion with Alt), a
// box drawn with Shift, or a brush stroke over an object, turned into
// prompts for the point-and-box selector. The photo is encoded once; every
// change of the prompts is decoded into a zone raster, refined in the
// background around its edges, and handed to the cut-out. At most one
// encode or decode runs at a time; requests made meanwhile collapse into
// one later decode. Dots, box and stroke are painted by a transparent
// overlay ("detouragePastilles"). UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "ai/detoureur.h"
#include "ai/segmenteur.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"
#include "ui/tasks/taches.h"

class QEvent;
class QPainter;

namespace vantorel {

// An event filter that hands every event to a function.
class FiltreDetourage : public QObject {
public:
    FiltreDetourage(QObject* parent, std::function<bool(QEvent*)> fonction)
        : QObject(parent), fonction_(std::move(fonction)) {}
    ~FiltreDetourage() override = default;
    bool eventFilter(QObject*, QEvent* e) override { return fonction_ && fonction_(e); }

private:
    std::function<bool(QEvent*)> fonction_;
};

// A transparent widget painted by a function, antialiased.
class SurimpressionDesignation : public QWidget {
public:
    SurimpressionDesignation(QWidget* parent, std::function<void(QPainter&)> peindre)
        : QWidget(parent), peindre_(std::move(peindre)) {}
    ~SurimpressionDesignation() override = default;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(QPainter&)> peindre_;
};

struct SegEncodeResult {
    std::shared_ptr<ai::Segmenteur> segmenteur;
    std::shared_ptr<ai::ImageEncodee> encodage;  // empty on failure
    QString erreur;
};

struct SegDecodeResult {
    engine::ops::RasterMaskData masque;
    double score = 0;
    QString erreur;
};

class DesignationDetourage : public QObject {
public:
    // What the designation reads of and asks from the view.
    struct Liens {
        std::function<bool()> photoOuverte;
        std::function<quint64()> generationPhoto;
        std::function<std::shared_ptr<ImageBuffer>()> base;  // empty until loaded
        std::function<engine::DevelopParams()> reglages;     // a copy of the live settings
        std::function<float()> iso;
        std::function<QPointF(const QPointF&)> normaliser;   // view -> image 0..1, x < 0 outside
        std::function<QPointF(const QPointF&)> versVue;      // image 0..1 -> view
        std::function<QRect()> cible;                        // the mask target rectangle
        std::function<QRect()> affiche;                      // the displayed image on screen
        std::function<std::shared_ptr<ai::Detoureur>()> detoureur;  // cached matting model, may be empty
        std::function<std::string()> racineDetourage;        // the cut-out's model store
        std::function<void()> majDesignation;                // the section's designation texts
        std::function<void()> majPointage;
        std::function<void()> sortir;                        // leave designation
        std::function<void()> actionDetourer;                // Return: cut out
        // The first decode after a stroke or a pointing click starts the
        // cut-out: with the zone, or (empty zone) of the whole photo.
        std::function<void(const engine::ops::RasterMaskData&)> detourerZone;
        std::function<void()> detourerTout;
        // An object stroke found nothing: the cut-out status text.
        std::function<void(const QString&)> echecObjet;
    };

    DesignationDetourage(QWidget* vue, Liens liens);
    ~DesignationDetourage() override;

    // Enters designation (the filter and watchers made on first use),
    // empties it and encodes the photo unless already encoded.
    void entrer();
    // Leaves it: empties the designation and the stroke, disarms the brush.
    void quitter();
    bool active() const { return active_; }

    void clic(const QPointF& normalise, Qt::KeyboardModifiers mods);
    void poserCadre(const QRectF& normalise, Qt::KeyboardModifiers mods);
    void poserTrait(const QList<QPointF>& points);
    bool annulerGeste();
    void relancer();
    void lancerEncodage();
    void lancerDecodage();
    bool filtrerEvenement(QEvent* e);
    void majPastilles();
    void peindrePastilles(QPainter& p) const;

    void armerPinceau(bool arme) { pinceauObjetArme_ = arme; }
    bool pinceauArme() const { return pinceauObjetArme_; }
    bool objetAuPinceau() const { return objetAuPinceau_; }
    void oublierObjet() { objetAuPinceau_ = false; }
    void detourerApres() { detourageApresDesignation_ = true; }
    bool detourageApres() const { return detourageApresDesignation_; }

    const ai::DesignationClics& designation() const { return designation_; }
    const engine::ops::RasterMaskData& zone() const { return zoneDesignee_; }
    // The zone decoded for the current photo, or an empty one.
    bool zoneCourante() const;
    const QString& erreur() const { return erreurDesignation_; }
    bool tacheEnVol() const { return tacheEnVol_; }
    bool encodee() const;
    std::shared_ptr<ai::Segmenteur> segmenteur() const { return segmenteur_; }
    void poserSegmenteur(std::shared_ptr<ai::Segmenteur> s) { segmenteur_ = std::move(s); }
    void oublierEncodage() { encodage_.reset(); }
    QWidget* surimpression() const { return surimpression_; }

private:
    void decoderOuEncoder();
    void surEncodage(SegEncodeResult r);
    void surDecodage(SegDecodeResult r);
    bool actif() const;

    QWidget* vue_;
    Liens l_;
    bool active_ = false;
    bool installe_ = false;
    ai::DesignationClics designation_;
    engine::ops::RasterMaskData zoneDesignee_;
    quint64 generationZone_ = 0;
    std::shared_ptr<ai::ImageEncodee> encodage_;
    quint64 generationEncodage_ = 0;
    std::shared_ptr<ai::Segmenteur> segmenteur_;
    bool tacheEnVol_ = false;
    bool decodageARelancer_ = false;
    QString erreurDesignation_;
    // The encode or the decode in flight (one at a time).
    taches::DerniereTache tache_{this};
    int geste_ = 0;  // 0 none, 1 Shift press, 2 box drag, 3 stroke
    Qt::KeyboardModifiers modsAppui_;
    QPointF positionAppui_;
    QPointF cadreDebut_, cadreFin_;
    QList<QPointF> traitObjet_;
    bool pinceauObjetArme_ = false;
    bool objetAuPinceau_ = false;
    bool detourageApresDesignation_ = false;
    QPointer<SurimpressionDesignation> surimpression_;
};

}  // namespace vantorel
