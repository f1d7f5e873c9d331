#include "platform/affichage_natif.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScreen>

namespace vantorel::affichage {

// The system's conversion of tagged windows exists only under the "cocoa"
// platform, which this build never drives.
bool conversionDisponible() { return false; }

bool etiqueterSrgb(QWindow*) { return false; }

QByteArray profilIcc(QWindow*) { return {}; }

QString descriptionEcran(QWindow*) { return {}; }

std::function<void()> suivreProfils(std::function<void()> rappel) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || !rappel) return [] {};
    // One context object carries the connections; deleting it ends them all.
    QPointer<QObject> contexte(new QObject(application));
    const auto appeler = [rappel] { rappel(); };
    QObject::connect(application, &QGuiApplication::screenAdded, contexte, appeler);
    QObject::connect(application, &QGuiApplication::screenRemoved, contexte, appeler);
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, contexte, appeler);
    return [contexte] {
        if (contexte) delete contexte.data();
    };
}

} // namespace vantorel::affichage
