#pragma once
// The develop view's deferred build: its builders, run one step per
// event-loop slice after the first frame, and at once by any entry point
// that needs one of them first. Interface thread only.

#include <functional>

#include "ui/develop/etapes_construction.h"

class QObject;

namespace vantorel {

class ConstructionPanneau {
public:
    // The builders, in the order the slices run them: the edit page's colour
    // and curve contents and its sections' rows (that page is on screen),
    // then the small tool pages, then the masks page.
    enum class Etape { Couleurs, Courbe, Lignes, Pages, Masques };

    // What the view gives a builder's widgets once it finished.
    struct Liens {
        std::function<void(Etape)> apres;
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

private:
    void tranche();

    QObject* contexte_;
    Liens liens_;
    EtapesConstruction etapes_[5];
    bool enCours_ = false;
    bool trancheProgrammee_ = false;
    std::function<void(bool)> observateur_;
};

}  // namespace vantorel
