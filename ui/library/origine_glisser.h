#pragma once
// The mark that tells a photo-id drag of this running program from one made
// by another process: a random token drawn once per process, carried beside
// the payload in its own format. Another instance (another catalogue) cannot
// know it, so its ids are never taken for ours. Any thread.

#include <QByteArray>
#include <QString>

class QMimeData;

namespace vantorel {

// Format of the token ("application/x-ardelune-origine").
const QString& formatOrigineGlisser();
// This process's token: 16 random bytes from the system generator.
const QByteArray& jetonOrigineGlisser();
// Adds the token to drag data this program makes.
void marquerOrigineGlisser(QMimeData* donnees);
// True when the data carries this process's token.
bool vientDeCetteApplication(const QMimeData* donnees);

} // namespace vantorel
