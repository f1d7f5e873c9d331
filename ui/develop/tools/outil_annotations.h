#pragma once
// Annotations on the develop page: annotation mode, the layer of strokes
// drawn over the photo (points normalised to the annotation target), the
// stroke being drawn, the eraser, and the pen's tool, colour and width.
// Reading and storing the layer comes with the annotation tool's own work:
// until then opening a photo starts an empty layer and storing keeps nothing.
//
// Input comes in widget coordinates with the target rectangle the owner
// computes; the owner leaves the other modes around these switches and
// answers the signals. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>

namespace vantorel {

class DevelopSession;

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
    const QList<Trait>& calque() const { return calque_; }
    void poserCalque(const QList<Trait>& calque) { calque_ = calque; }
    // Reads the open photo's layer; stores it.
    void loadAnnotations();
    void saveAnnotations();
    void syncAnnotToolButtons();
    bool gomme() const { return gomme_; }
    void poserGomme(bool gomme) { gomme_ = gomme; }

    // ---- Canvas input in annotation mode, `cible` the annotation target
    // A left press inside the target: erases the stroke within 1 % of it
    // (eraser) or starts a stroke. False outside the target or the mode.
    bool appuyer(const QPointF& p, const QRect& cible);
    // A move while a stroke is drawn: a point every 3 pixels, clamped to the
    // target. False when no stroke is drawn.
    bool deplacer(const QPointF& p, const QRect& cible);
    // The stroke ends and is added to the layer; false when none was drawn.
    bool relacher();
    bool enTrace() const { return enTrace_; }
    const Trait& traitEnCours() const { return traitEnCours_; }

    // Drops the stroke in progress.
    void oublierGestes();
    // What a photo opened or closed clears: the stroke, the pen's tool and
    // the layer. Annotation mode stays.
    void oublierPhoto();

signals:
    void pageDemandee(const QString& id);
    void repeindre();

private:
    DevelopSession& session_;
    bool actif_ = false;
    int outil_ = 0;
    Trait traitEnCours_;
    QList<Trait> calque_;
    bool enTrace_ = false;
    bool gomme_ = false;
    int couleur_ = 0;
    int epaisseur_ = 1;
};

}  // namespace vantorel
