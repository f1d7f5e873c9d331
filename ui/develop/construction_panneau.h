#pragma once
// The develop view's deferred build: its builders, run one step per
// event-loop slice after the first frame, and at once by any entry point
// that needs one of them first; and the edit sections whose rows wait for
// it. Interface thread only.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "ui/develop/etapes_construction.h"

class QObject;
class QWidget;

namespace vantorel {

struct PanneauEdition;

class ConstructionPanneau {
public:
    // The builders, in the order the slices run them: the edit page's colour
    // and curve contents and its sections' rows (that page is on screen),
    // then the small tool pages, then the masks page.
    enum class Etape { Couleurs, Courbe, Lignes, Pages, Masques };

    // What the view gives a builder's widgets once it finished; the panel
    // the deferred rows go in, the window whose tab order they join, and
    // what the built view gives them (its combos hand the focus back).
    struct Liens {
        std::function<void(Etape)> apres;
        PanneauEdition* panneau = nullptr;
        std::function<QWidget*()> fenetre;
        std::function<bool()> vueConstruite;
        std::function<void(QWidget*)> combosRendentLeFocus;
    };

    // The slices are queued on `contexte` (the view).
    explicit ConstructionPanneau(QObject* contexte);

    // True unless set off: views made from now on build in slices.
    static bool differee();
    // False: views made from now on build everything at construction.
    static void poserDiffereePourTest(bool differee);

    void poserLiens(Liens liens);
    // Replaces the builder of `etape`; it runs from the next slice or call.
    void poser(Etape etape, EtapesConstruction etapes);
    bool finie(Etape etape) const;
    bool terminee() const;
    // Runs `etape`'s next step, or all of them; nothing from inside a step
    // (a step that reaches an entry point does not resume itself).
    void avancer(Etape etape, bool jusquAuBout);
    // The first unfinished builder's next step, or every builder to its end.
    void avancerTout(bool jusquAuBout);
    // Queues the next slice, unless one is queued or all is built.
    void programmerTranche();
    // Called before (true) and after (false) each slice's step; none by default.
    void observerTranches(std::function<void(bool avant)> observateur);

    // Registers section `id` and makes its rows now (no deferred build, or
    // the section left open), or after the first frame: `construire` makes
    // them in the section's content and returns them in order, `apres` shows
    // the session in them once made if a sync reached them before.
    // `avant`: the widget the rows follow in the tab order, when they are not
    // made at the section's place in the build.
    void sectionAuxLignes(const QString& id, std::function<QList<QWidget*>()> construire,
                          std::function<void()> apres, QWidget* avant = nullptr);
    // A sync that found the rows of section `id` (every section: empty) not made yet.
    void lignesASynchroniser(const QString& id);
    // The rows of edit section `id` when they wait for the first frame; nothing otherwise.
    void terminerLignes(const QString& id);

private:
    struct LignesDifferees {
        QString id;
        QString titre;
        std::function<QList<QWidget*>()> construire;
        std::function<void()> apres;
        QPointer<QWidget> avant;
        QPointer<QObject> filtre;
        bool faites = false;
        bool aSynchroniser = false;
    };

    void tranche();
    // One section's rows per step.
    EtapesConstruction construireLignes();
    // The rows in the section's content, in its layout, then what a build at
    // once gives them.
    void faireLignes(LignesDifferees& lignes);

    QObject* contexte_;
    Liens liens_;
    EtapesConstruction etapes_[5];
    bool enCours_ = false;
    bool trancheProgrammee_ = false;
    std::function<void(bool)> observateur_;
    QList<LignesDifferees> lignesDifferees_;
};

}  // namespace vantorel
