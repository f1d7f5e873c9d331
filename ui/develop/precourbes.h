#pragma once
// Ready-made tone-curve sets of the curve editor: fourteen built-in sets in
// four groups and the user's own sets kept in "precourbes.json", with the
// operations the editor builds on (dosing a set, split-tone curves from a
// palette scheme, their composition, curve equality within a tolerance and a
// small icon of a curve). Curves are on the 0..255 scale; an empty curve
// changes nothing. Interface thread, except the built-in table, which any
// thread may read once built.

#include "engine/model/tone_groups.h"
#include "engine/ops/tone_color/palette.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <vector>

namespace vantorel::precourbes {

using Courbe = std::vector<engine::CurvePoint>;

// Four curves: master (all channels), red, green, blue.
struct Jeu {
    Courbe maitre;
    Courbe rouge;
    Courbe vert;
    Courbe bleu;
};

struct PreCourbe {
    QString id;       // built-ins: a fixed word; user sets: "u:" and a UUID
    QString nom;      // shown name
    QString groupe;   // menu group
    Jeu jeu;
    bool utilisateur = false;
};

// The built-ins in table order, built (and translated) on first use.
const std::vector<PreCourbe>& integrees();
// Their groups in order of first appearance.
QStringList groupesIntegres();
// The built-in of that exact id, or null.
const PreCourbe* integree(const QString& id);

// y' = x + dose (y - x) clamped to 0..255, for every point in place; a
// non-finite dose counts as 1. Empty when the input or the result is the
// identity.
Courbe doser(const Courbe& courbe, double dose);
Jeu doser(const Jeu& jeu, double dose);

// Channel `canal` (0 red, 1 green, else blue) of the saturated colour of the
// hue, minus 0.5.
double composanteTeinte(double teinte, int canal);

// Split-tone colour curves for a scheme, a shadow hue and an amount; the
// three curves are emptied first and stay empty for scheme 0 or an amount
// that is not a positive finite number.
void courbesSplitTone(engine::SchemaPalette schema, double teinte, double quantite, Courbe& rouge, Courbe& vert,
                      Courbe& bleu);

// What the curve editor writes into the settings: the dosed pre-curve (may
// be null), its colour curves replaced by the split tone when a scheme is set.
Jeu composer(const PreCourbe* pc, engine::SchemaPalette schema, double teinte, double dose);

// Same curves after normalisation (sorted, clustered inputs merged, ends
// extended to 0 and 255), every coordinate within the tolerance.
bool memeCourbe(const Courbe& a, const Courbe& b, double tolerance);

// 20 x 20 and 40 x 40 pictures of the curve over the diagonal.
QIcon iconeMiniCourbe(const Courbe& courbe);

// The user sets in one JSON file. A file that could not be read or parsed is
// never written over: the first write after such a load moves it aside under
// a name that replaces nothing ("precourbes.illisible.json", then
// "precourbes.illisible-2.json"...), and the write fails when it cannot.
class Magasin {
public:
    explicit Magasin(QString chemin);

    // The application-data folder and "/precourbes.json".
    static QString cheminParDefaut();

    // Replaces the list by the file's content. A missing file gives true and
    // an empty list; an unreadable or invalid one false and an empty list.
    bool charger();
    // Writes the list atomically; false when nothing was written.
    bool enregistrer() const;
    // A new user set from a name (simplified) and curves (identity curves
    // become empty). Null for a blank name, or when the file could not be
    // written (then nothing is kept).
    const PreCourbe* ajouter(const QString& nom, const Jeu& jeu);
    // Removes and writes; false for an unknown id, or when the file could not
    // be written (then the entry stays).
    bool retirer(const QString& id);
    const PreCourbe* parId(const QString& id) const;

    const QString& chemin() const { return chemin_; }
    const std::vector<PreCourbe>& liste() const { return liste_; }
    // Where an unreadable file was moved, empty while none was.
    const QString& cheminMisDeCote() const { return misDeCote_; }

private:
    // Moves a file that did not load out of the way; false when it is still there.
    bool ecarterFichierIllisible() const;

    QString chemin_;
    std::vector<PreCourbe> liste_;
    // The last load failed on a file that exists: its bytes are not in liste_.
    mutable bool fichierIllisible_ = false;
    mutable QString misDeCote_;
};

}  // namespace vantorel::precourbes
