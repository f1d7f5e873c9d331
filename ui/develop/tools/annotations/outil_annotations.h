#pragma once
// Annotations on the develop page: annotation mode, the layer of strokes
// drawn over the photo (points normalised to the annotation target), the
// stroke being drawn, the eraser, the pen's colour and width, whether the
// overlay shows, and the layer read from and stored in the catalogue. A
// layer whose stored text cannot be read is never saved over: editing stays
// off for that photo and `refus` says why.
//
// Also the annotations panel of the export page, its buttons kept in step
// with the tool, the overlay on the canvas, and the layered PSD export.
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
#include <functional>
#include <memory>

#include "ui/develop/tools/annotations/annotation_layer.h"
#include "ui/develop/tools/annotations/export_psd_annote.h"
#include "ui/tasks/taches.h"
#include "ui/develop/tools/outil_developpement.h"

class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
class QWidget;

namespace vantorel {

struct HoteOutils;
class OutilExport;
namespace taches {
class DerniereTache;
}

class OutilAnnotations : public OutilDeveloppement {
    Q_OBJECT

public:
    using Trait = QList<QPointF>;

    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The widget the save dialog opens over; the canvas cursor.
        std::function<QWidget*()> hote;
        std::function<void(Qt::CursorShape)> curseur;
        // The export page's PSD button and status line (null until built).
        std::function<QPushButton*()> boutonPsd;
        std::function<QLabel*()> statutPsd;
        // Where the strokes are drawn on the canvas.
        std::function<QRect()> cible;
    };

    explicit OutilAnnotations(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilAnnotations(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilAnnotations() override;

    QString identifiant() const override { return QStringLiteral("annotations"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page (its cursor, zoom, rail and repaints, the
    // render status line) and to the export page's PSD controls.
    void relier(const HoteOutils& hote, OutilExport& exportation);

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
    // Reads the open photo's layer from the catalogue, at once when its
    // writer is idle, else behind its queue (no stroke until then: see
    // enChargement); an unreadable text, or one beyond the layer's bounds,
    // leaves the layer empty, sets `refus` and tells it through `message`.
    void loadAnnotations();
    // Hands the layer to the catalogue's writer; false (with `message`) when
    // refused at once, when the stored text did not load or is not read yet.
    // A write refused later is told through `message`. Emits `etatChange`.
    bool saveAnnotations();
    // Why editing is off for this photo (its stored text did not load).
    const QString& refus() const { return refus_; }
    bool editable() const { return refus_.isEmpty(); }
    // The layer is read behind the writer's queue: no stroke is taken meanwhile.
    bool enChargement() const { return chargement_; }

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
    void oublierGestes() override;
    // The canvas gestures, offered by the registry.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    // What a photo opened or closed clears: the stroke, the eraser and the
    // layer. Annotation mode stays.
    void oublierPhoto();

    // ---- The panel of the export page
    QWidget* construirePanneau(QWidget* parent);
    // Its buttons, the PSD button and status follow the tool.
    void synchroniserBoutons();
    // The eraser armed or not, the canvas cursor with it in annotation mode.
    void choisirGomme(bool gomme);
    // The layer and the stroke being drawn over `rectImage`, when shown.
    void peindreCalque(QPainter& p, const QRectF& rectImage);

    // ---- Layered PSD export of the open photo with its strokes, in the
    // background (ARL_PSD_OUT: that file, no dialog, waited for).
    void exporterPsd();
    bool psdEnCours() const { return psdEnCours_; }

signals:
    void pageDemandee(const QString& id);
    void repeindre();
    // The buttons follow the tool's state.
    void etatChange();
    // A status text for the view.
    void message(const QString& texte);

private:
    void relierSession();
    void initialiserPsd();
    void poserTexteLu(const QString& texte);
    void surPsdFini(const ResultatPsd& r);

    Liens liens_;
    bool actif_ = false;
    quint64 lecture_ = 0;      // the layer's newest reading; an older one is dropped
    bool chargement_ = false;  // a reading behind the writer's queue is awaited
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

    // The panel's buttons (null until built) and the PSD task.
    QList<QPushButton*> boutonsCouleur_;
    QList<QPushButton*> boutonsEpaisseur_;
    QPushButton* boutonGomme_ = nullptr;
    QPushButton* boutonEffacer_ = nullptr;
    QToolButton* boutonVisibles_ = nullptr;
    bool psdEnCours_ = false;
    std::unique_ptr<taches::DerniereTache> tachePsd_;
};

}  // namespace vantorel
