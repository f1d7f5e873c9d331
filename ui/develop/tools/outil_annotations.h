#pragma once
// Annotations on the develop page: annotation mode, the layer of strokes
// drawn over the photo (points normalised to the annotation target), the
// stroke being drawn, the eraser, the pen's colour and width, whether the
// overlay shows, and the layer read from and stored in the catalogue. A
// layer whose stored text cannot be read is never saved over: editing stays
// off for that photo and `refus` says why.
//
// Input comes in widget coordinates with the target rectangle the owner
// computes; the owner leaves the other modes around these switches and
// answers the signals. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>

#include "ui/develop/annotation_layer.h"

class QPainter;

namespace vantorel {

class DevelopSession;
namespace taches {
class DerniereTache;
}

class OutilAnnotations : public QObject {
    Q_OBJECT

public:
    using Trait = QList<QPointF>;

    explicit OutilAnnotations(DevelopSession& session, QObject* parent = nullptr);
    ~OutilAnnotations() override;

    DevelopSession& session() const { return session_; }

    bool actif() const { return actif_; }
    // Annotation mode on or off, with none of the switches' effects.
    void poserActif(bool actif) { actif_ = actif; }
    // Annotation mode on (a stroke in progress dropped), its page shown.
    void entrer();
    // Annotation mode off, the layer stored first when `enregistrer`; false
    // when it was not on.
    bool quitter(bool enregistrer);

    // The strokes of the open photo, oldest first.
    const AnnotationLayer& calque() const { return calque_; }
    // Replaces the strokes (points only, in the pen's colour and width).
    void poserCalque(const QList<Trait>& traits);
    // Reads the open photo's layer from the catalogue; an unreadable text,
    // or one beyond the layer's bounds, leaves the layer empty, sets `refus`
    // and tells it through `message`.
    void loadAnnotations();
    // Stores the layer; false (with `message`) when it failed or when the
    // stored text did not load. Emits `etatChange`.
    bool saveAnnotations();
    // Why editing is off for this photo (its stored text did not load).
    const QString& refus() const { return refus_; }
    bool editable() const { return refus_.isEmpty(); }

    int couleur() const { return couleur_; }
    int epaisseur() const { return epaisseur_; }
    bool gomme() const { return gomme_; }
    bool visibles() const { return visibles_; }
    // Colour and width clamped; both disarm the eraser.
    void setAnnotColor(int i);
    void setAnnotWidth(int j);
    void setAnnotErase(bool on);
    void setAnnotationsVisible(bool v);
    // Removes every stroke and stores the empty layer; nothing without one.
    void clearAnnotations();
    void poserGomme(bool gomme) { setAnnotErase(gomme); }

    // ---- Canvas input in annotation mode, `cible` the annotation target
    // A left press inside the target: erases the stroke within 1 % of it
    // (eraser) or starts a stroke. False outside the target or the mode.
    bool appuyer(const QPointF& p, const QRect& cible);
    // A move while a stroke is drawn: a point every 3 pixels, clamped to the
    // target. False when no stroke is drawn.
    bool deplacer(const QPointF& p, const QRect& cible);
    // The stroke ends and is added to the layer (unless the layer is at its
    // bounds: then it is dropped with a `message`); false when none was drawn.
    bool relacher();
    bool enTrace() const { return enTrace_; }
    const Trait& traitEnCours() const { return traitEnCours_; }

    // Paints the layer into cible from its kept picture, for the paint
    // handler: never more than a few strokes are painted here; when the
    // picture lacks more, it is made on a worker and `repeindre` follows.
    void peindre(QPainter& p, const QRect& cible);
    // A picture of the layer is being made off the UI thread.
    bool renduEnCours() const;

    // Drops the stroke in progress.
    void oublierGestes();
    // What a photo opened or closed clears: the stroke, the eraser and the
    // layer. Annotation mode stays.
    void oublierPhoto();

signals:
    void pageDemandee(const QString& id);
    void repeindre();
    // The buttons follow the tool's state.
    void etatChange();
    // A status text for the view.
    void message(const QString& texte);

private:
    DevelopSession& session_;
    bool actif_ = false;
    Trait traitEnCours_;
    AnnotationLayer calque_;
    QString refus_;
    bool enTrace_ = false;
    bool gomme_ = false;
    bool visibles_ = true;
    int couleur_ = 0;
    int epaisseur_ = 1;
    std::unique_ptr<taches::DerniereTache> tacheRendu_;
    std::size_t renduDemande_ = 0;  // what the running picture job paints (0: none)
};

}  // namespace vantorel
