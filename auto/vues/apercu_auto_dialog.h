#pragma once
// The Auto preview dialog: photo by photo, a reduced render with the photo's
// current settings beside one with the settings a computation proposes (for
// a crop, also the uncropped render with the proposed frame). One photo is
// computed at a time on a thread of its own; nothing is written. Interface
// thread only, except the computation, called on the computing thread.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "catalog/photo_record.h"

class QAction;
class QCheckBox;
class QLabel;
class QToolButton;

namespace vantorel {

class AttenteRonde;
namespace taches {
class DerniereTache;
}
namespace engine {
struct DevelopParams;
struct RenderOutput;
}  // namespace engine

// The 8-bit RGB pixels of a render as a QImage (a copy); null when the
// render carries an error or its bytes do not make width x height x 3.
QImage renderOutputToQImage(const engine::RenderOutput& sortie);

// One computation's result, written by the computing thread and read by the
// interface thread once that thread finished.
struct ResultatApercu {
    QImage avant;
    QImage apres;
    QImage apresSansRecadrage;  // crop previews only: the crop reset to the whole frame
    QRectF cadre;               // the proposed crop in fractions of the uncropped frame
    QList<QString> notes;
    QString erreur;  // empty when fine
    std::shared_ptr<const resources::CatalogResources> ressources;
    quint64 generation = 0;  // of those resources when the computation started
};

class ApercuAutoDialog : public QDialog {
    Q_OBJECT
public:
    // Replaces the settings it receives (the photo's current ones) with the
    // proposed ones and returns true, or returns false, maybe with notes.
    using Calcul = std::function<bool(const PhotoRecord&, engine::DevelopParams*, QList<QString>*)>;

    // Each record's develop settings text is its "before" state; the first
    // photo's computation starts when the list is not empty.
    ApercuAutoDialog(std::vector<PhotoRecord> photos, Calcul calcul, bool recadrage, const QString& description,
                     QWidget* parent);
    // Cancels the computation and never waits: the running one ends on its
    // own on the pool, its result dropped.
    ~ApercuAutoDialog() override;

    // Shows photo i; ignored outside the list and while a photo computes.
    void afficherPhoto(int i);
    bool calculEnCours() const { return enCours; }
    int indexAffiche() const { return indexCourant; }
    const ResultatApercu& resultat() const { return resultatAffiche; }

    // Computations of every dialog not ended yet, closed dialogs' too.
    static int calculsActifs();
    // Waits until none is left, at most `ms` milliseconds (negative: no
    // limit); true when none is left.
    static bool attendreCalculs(int ms);

private:
    void majNavigation();
    void terminerApercu(ResultatApercu resultat);
    void afficherImages();

    std::vector<PhotoRecord> photos;
    Calcul calcul;
    bool recadrage = false;
    // One computation at a time; cancelled when the dialog finishes.
    std::unique_ptr<taches::DerniereTache> tache;
    bool enCours = false;
    bool termine = false;
    int indexCourant = -1;
    ResultatApercu resultatAffiche;

    QLabel* labelNom = nullptr;
    QToolButton* boutonPrecedent = nullptr;
    QToolButton* boutonSuivant = nullptr;
    QCheckBox* caseCadre = nullptr;
    QLabel* legendeAvant = nullptr;
    QWidget* vueAvant = nullptr;
    QWidget* vueApres = nullptr;
    AttenteRonde* attente = nullptr;
    QLabel* labelEtat = nullptr;
};

}  // namespace vantorel
