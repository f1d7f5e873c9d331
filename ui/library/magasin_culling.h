#pragma once
// The per-catalogue memory of automatic culling, a JSON file beside the
// catalogue ("<catalogue path>.tri-auto.json"): the reason of each photo
// rejected by culling, the subject sharpness measured for each photo at 1024
// pixels, and the entries of the last pass. A plain value loaded, changed and
// saved by its user on one thread; the changes write nothing until enregistrer.

#include <QHash>
#include <QList>
#include <QString>

namespace vantorel::autotri {

struct MagasinCulling {
    struct Entree {
        qint64 id = 0;
        int avant = 0;  // flag before the pass: 1 picked, 0 none, -1 rejected
        int pose = 0;   // flag the pass set
        QString raisonAvant;
        QString raison;
    };

    QString chemin;                  // the file, set by charger
    QHash<qint64, QString> raisons;
    QHash<qint64, double> nettetes;  // finite and not negative
    QList<Entree> dernierPassage;

    // The catalogue path followed by ".tri-auto.json".
    static QString cheminPourCatalogue(const QString& cheminCatalogue);

    // Empties the memory, remembers `fichier` and reads it: true for a missing
    // file (empty memory) and for a damaged one (read as empty); false when
    // the file exists but cannot be opened. Sharpness values that are not
    // finite non-negative numbers are dropped; keys that are not decimal
    // integers read as photo 0.
    bool charger(const QString& fichier);

    // Writes the whole memory to chemin through a temporary file committed
    // over it; false (the previous file untouched) when chemin is empty or the
    // save fails.
    bool enregistrer() const;

    // The new last pass; each entry's reason replaces the photo's, an empty
    // one removes it.
    void poserPassage(const QList<Entree>& entrees);

    // The sharpness of each measurement (any records with id, valide and
    // nettete): kept when valid, finite and not negative, else removed.
    template <class Mesures>
    void poserMesures(const Mesures& mesures) {
        for (const auto& m : mesures) poserNettete(m.id, m.valide, m.nettete);
    }
    void poserNettete(qint64 id, bool valide, double nettete);

    // Manual choices: the photo leaves the last pass and takes the given
    // reason (removed when empty). Only id and raison are used.
    void poserChoixManuels(const QList<Entree>& choix);

    // The reasons as they were before the last pass; the pass is forgotten.
    void oublierDernierPassage();

private:
    void poserRaison(qint64 id, const QString& raison);
};

}  // namespace vantorel::autotri
