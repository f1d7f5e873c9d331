#pragma once
// Photo book project files: one indented UTF-8 JSON object per book in the
// folder "<catalogue base name>.livres" beside the catalogue, named after the
// book. Every project written or read is normalised. Free functions without
// state: any thread (the editor calls them on the interface thread).

#include <QByteArray>
#include <QString>

#include "print/livre_projet.h"

namespace vantorel::print {

// Project files larger than this are refused as unreadable.
inline constexpr qint64 kTailleMaxLivre = 16 << 20;

// The ".livres" folder beside the catalogue file (absolute, not created).
QString livresDirPourCatalogue(const QString& cheminCatalogue);
// The trimmed name, letters, digits, space, "-" and "_" kept (Unicode
// letters and numbers too), others turned into "-"; "livre" when blank;
// ".json" appended.
QString livreFichierDuNom(const QString& nom);
// dossier joined with livreFichierDuNom(nom).
QString livreCheminProjet(const QString& dossier, const QString& nom);
// Writes a normalised copy of the project through a save file, its folder
// created when missing; false with the French reason, an earlier file kept.
bool livreEnregistrer(const LivreProjet& p, const QString& chemin, QString* erreur);
// Reads the project (a regular file of at most kTailleMaxLivre bytes) and
// normalises it into *p; on failure *p is unchanged and the reason given.
bool livreOuvrir(const QString& chemin, LivreProjet* p, QString* erreur);

// The JSON document of a project as written (not normalised here).
QByteArray livreVersJson(const LivreProjet& p);
// The project of a document's bytes, normalised; false with "Livre
// illisible" (the path as given) or "Version de livre inconnue.".
bool livreDepuisJson(const QByteArray& octets, const QString& chemin, LivreProjet* p, QString* erreur);

}  // namespace vantorel::print
