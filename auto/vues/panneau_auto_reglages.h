#pragma once
// What the Auto panel's pages, settings and state display share: the culling
// settings as JSON, the label of the default retouching preset, the
// white-balance names, the reason the panel cannot act, the undo target of a
// mode and the kept count of a review. Interface thread only.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "ui/library/reglages_culling.h"

namespace vantorel {

// The translated label of the default retouching preset.
QString libellePresetDefaut();
// 0 "Boîtier", 1 "Automatique", 2 "Boîtier ajusté", 3 "Conserver la balance
// actuelle"; empty for another index.
QString nomBalance(int i);

// What the reason the panel cannot act depends on.
struct EntreesRaison {
    bool passe = false;       // a pass runs
    bool calage = false;      // a calibration runs
    bool catalogue = false;   // a catalogue is open
    bool ecritures = false;   // it accepts writes
    bool editingSansCalcul = false;  // editing mode without its computation
    int portee = 0;           // 0 selected, 1 displayed, 2 last import
    bool porteeVide = true;
};
// Empty when nothing prevents the panel from acting.
QString raisonInactifPour(const EntreesRaison& e);
// The progress bar's help: the calibration's while one runs without a pass,
// else the pass's label.
QString aideProgression(bool passe, bool calage, const QString& libellePassage);

struct EcritureAuto;
struct PassagePrecedent;
// The undo target of a mode: the current writes (index = number of earlier
// passes) when they are valid and of that mode, else the last earlier pass of
// that mode with writes; -1 for none and for culling.
int dernierLotPour(int mode, const QList<PassagePrecedent>& passages, const QList<EcritureAuto>& ecritures,
                   int modeDernierPassage, bool dernierPassageValide);

class Catalog;
// The photos of a review currently kept (flag 1), read once for the whole
// list and then followed photo by photo as their flags change.
class CompteRetenues {
public:
    void recharger(Catalog* catalogue, const QList<qint64>& ids);
    void drapeauxChanges(Catalog* catalogue, const QList<qint64>& ids);
    int retenues() const { return retenues_; }
    void vider();

private:
    QHash<qint64, int> drapeaux_;
    int retenues_ = 0;
};

}  // namespace vantorel
