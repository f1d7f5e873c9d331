/*
 * Stores a per-process token in drag data under a private format, and recognises the program's own
 * drags by comparing those bytes.
 */
#include "ui/library/origine_glisser.h"

#include <QMimeData>
#include <QRandomGenerator>

namespace vantorel {

const QString& formatOrigineGlisser() {
    static const QString format = QStringLiteral("application/x-ardelune-origine");
    return format;
}

const QByteArray& jetonOrigineGlisser() {
    static const QByteArray jeton = [] {
        QByteArray octets(16, Qt::Uninitialized);
        // Four 32-bit words fill exactly the 16 bytes. The static is initialised once, so each
        // later call returns the same token.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(octets.data()), 4);
        return octets;
    }();
    return jeton;
}

void marquerOrigineGlisser(QMimeData* donnees) {
    if (donnees != nullptr) donnees->setData(formatOrigineGlisser(), jetonOrigineGlisser());
}

bool vientDeCetteApplication(const QMimeData* donnees) {
    return donnees != nullptr && donnees->hasFormat(formatOrigineGlisser()) &&
           donnees->data(formatOrigineGlisser()) == jetonOrigineGlisser();
}

} // namespace vantorel
