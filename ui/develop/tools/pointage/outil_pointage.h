#pragma once
// The masks page's pointing mode: arming a kind of AI mask (with the
// refusals that keep it off), the pointing buttons, the click on the photo
// that starts the mask, the hint that tells what the click or an AI mask is
// waiting for, and the waiting row's cancel. The armed kind is the masks
// tool's; this tool arms it, takes the click and keeps the page's widgets in
// step. UI thread.

#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

#include "ai/segmenteur_semantique.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QWidget;

namespace vantorel {

class OutilDetourage;
class OutilMasques;
class OutilSelectionsIA;

class OutilPointage : public OutilDeveloppement {
    Q_OBJECT

public:
    // The target of pointing mode.
    enum Genre : int {
        Aucun = 0,
        Sujet = 1,
        Ciel = 2,
        ArrierePlan = 3,  // the subject at the point, everything else masked
        Personne = 4,
        ElementPaysage = 5,
    };

    // What pointing needs of the view and of the other tools; a link left
    // empty does nothing.
    struct Liens {
        // The view: its masks page's widgets, the cursor, the focus, where
        // the person menu opens.
        QWidget* vue = nullptr;
        OutilMasques* masques = nullptr;
        OutilSelectionsIA* selections = nullptr;
        OutilDetourage* detourage = nullptr;
        // Builds what the deferred construction has not built yet.
        std::function<void()> terminerConstruction;
        // A landscape analysis runs; opens the landscape menu (which offers
        // the model's installation); starts one (class, at a point, u, v).
        std::function<bool()> selectionSemantiqueEnCours;
        std::function<void()> ouvrirMenuPaysage;
        std::function<void(ai::ClasseSemantique, bool, double, double)> lancerSelectionSemantique;
        // The cursor at rest; disarms every picker.
        std::function<void()> curseurRepos;
        std::function<void()> desarmerPipettes;
        // The masks' target rectangle and a widget point in its frame.
        std::function<QRect()> cibleMasques;
        std::function<QPointF(const QPointF&)> versRepereMasques;
        // Shows a page of the tool rail ("masks").
        std::function<void(const QString&)> choisirPage;
        // The cursor tool changed.
        std::function<void()> annoncerCurseur;
    };

    OutilPointage(const ContexteOutil& contexte, QObject* parent);
    ~OutilPointage() override;

    QString identifiant() const override { return QStringLiteral("pointage"); }
    // Sets the links; the hint and the buttons then follow the masks tool's
    // pointing changes.
    void poserLiens(Liens liens);
    // Links made from the hosting page: its widget (repainted on
    // repeindre), deferred build, cursor rules and rail, the masks, AI
    // selections, cut-out and landscape elements tools.
    void relier(const HoteOutils& hote);

    // The armed kind (Aucun without the masks tool).
    Genre genre() const;
    // A second arming of the armed kind turns it off; a refusal (no photo,
    // no render yet, an analysis of the same family running) shows its
    // reason in the hint; a missing cut-out model makes the hint offer it.
    void armer(Genre genre);
    // The click of pointing mode at a widget point: one mask per arming,
    // nothing outside the masks' target.
    void pointer(const QPointF& p);
    // A left press while a kind is armed is the click.
    bool appuyerToile(const GesteToile& geste) override;

    // The hint under the pointing buttons and the model installer button.
    void majConsigne();
    // The pointing buttons checked as the armed kind.
    void cocherBoutons();
    // Cancels what the masks page's waiting row shows.
    void annulerAttente();
    // Proof hook: shows the waiting row or the hint of `scenario` and
    // writes what it shows on stderr.
    void preuveAttente(const QString& scenario);

signals:
    void repeindre();

private:
    void refuser(const QString& texte);
    template <typename T>
    T* enfant(const char* nom) const;

    Liens liens_;
};

}  // namespace vantorel
