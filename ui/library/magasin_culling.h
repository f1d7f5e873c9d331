#pragma once
// The per-catalogue memory of automatic culling, a JSON file beside the
// catalogue ("<catalogue path>.tri-auto.json"): the reason of each photo
// rejected by culling, the subject sharpness measured for each photo at 1024
// pixels, and the entries of the last pass. This is its reading side. A plain
// value loaded by its user on one thread.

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
};

}  // namespace vantorel::autotri
