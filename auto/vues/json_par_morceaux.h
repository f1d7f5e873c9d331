#pragma once
// A large JSON document read on several threads: the long arrays of its top
// object are cut between their elements and each piece read apart. The
// result is what QJsonDocument::fromJson gives for the whole text.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vantorel {

// Arrays of the top object longer than `seuil` bytes are read in pieces on
// the query pool; any doubt (a key met twice, a piece that does not read)
// reads the whole text at once, with its error.
QJsonDocument lireJsonParMorceaux(const QByteArray& texte, QJsonParseError* erreur, qsizetype seuil = 1 << 20);

}  // namespace vantorel
