#pragma once
// Slideshow project files: one JSON file per project (version 1) in the
// folder "<catalogue base name>.diaporamas" beside the catalogue. Read as a
// bounded regular file, written through QSaveFile. Free functions on the
// caller's thread, no shared state.

#include <QByteArray>
#include <QString>

#include <cstddef>

#include "diaporama/diaporama_projet.h"

namespace vantorel::diaporama {

// A project file larger than this is refused as unreadable.
inline constexpr std::size_t kTailleMaxProjet = 16u << 20;

// "/Photos/Famille.vtcat" gives "/Photos/Famille.diaporamas" (not created).
QString diaporamasDirPourCatalogue(const QString& cheminCatalogue);
// The project name trimmed, every code unit but ASCII letters, digits,
// space, "-", "_" and non-ASCII letters or digits turned into "-",
// "diaporama" when empty, then ".json".
QString diaporamaFichierDuNom(const QString& nom);
QString diaporamaCheminProjet(const QString& dossier, const QString& nom);

// The indented JSON text (UTF-8) of a normalised copy of the project.
QByteArray diaporamaTexte(const DiaporamaProjet& projet);
// Writes a normalised copy of the project; false with a French message (the
// file previously at `chemin` kept).
bool diaporamaEnregistrer(const DiaporamaProjet& projet, const QString& chemin, QString* erreur);
// Reads and normalises; `*projet` changed only on success.
bool diaporamaOuvrir(const QString& chemin, DiaporamaProjet* projet, QString* erreur);
// The same from the file's bytes (`chemin` only names it in messages).
bool diaporamaLireTexte(const QByteArray& texte, const QString& chemin, DiaporamaProjet* projet, QString* erreur);

}  // namespace vantorel::diaporama
