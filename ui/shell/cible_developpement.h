#pragma once
// What the window's commands ask of the develop view: whether a photo is
// open, its undo and redo stacks by gesture number, speed-edit steps and
// opening one setting's section. The develop page's wiring provides it.
// Interface thread only.

#include <QString>
#include <QtGlobal>

#include "catalog/photo_record.h"

namespace vantorel {

class CibleDeveloppement {
public:
    virtual ~CibleDeveloppement() = default;
    virtual bool photoOuverte() const = 0;
    // A local change (a brush stroke, a mask edit) not yet in the history.
    virtual bool annulationLocaleEnAttente() const = 0;
    // Gesture number of the top of the undo or redo stack; 0 when empty.
    virtual qint64 numeroAnnulable() const = 0;
    virtual qint64 numeroRetablissable() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // The setting takes its value at the start of the drag plus delta;
    // final commits it to the catalogue and the history.
    virtual void nudgeParam(const QString& setting, double delta, bool final) = 0;
    virtual void ouvrirReglage(const QString& key) = 0;

    // Before/after comparison and soft proofing (nothing by default).
    virtual void copierVersAvant() {}
    virtual void prendreReferenceAvant(const PhotoRecord&) {}
    virtual void permuterAvantApres() {}
    virtual void activerEpreuvage(bool) {}
};

// Which history a window-wide undo or redo goes to.
enum class CibleGeste { Aucune, Developpement, Lots };

// Undo: a pending local change of the develop view first, then the larger
// gesture number (the more recent gesture); 0 means an empty stack.
inline CibleGeste cibleAnnulation(qint64 developpement, bool localEnAttente, qint64 lots) {
    if (localEnAttente) return CibleGeste::Developpement;
    if (developpement == 0 && lots == 0) return CibleGeste::Aucune;
    return developpement > lots ? CibleGeste::Developpement : CibleGeste::Lots;
}

inline CibleGeste cibleRetablissement(qint64 developpement, qint64 lots) {
    return cibleAnnulation(developpement, false, lots);
}

} // namespace vantorel
