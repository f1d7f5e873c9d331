/*
 * Asks the file manager over D-Bus to select a file, with opening the parent folder as the
 * fallback. The service is checked by blocking calls first; the request itself is asynchronous,
 * and a watcher handles its answer or error later.
 */
#include "platform/revelation_fichier.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vantorel::plateforme {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

void ouvrirDossier(const QString& chemin) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(chemin).absolutePath()));
}

// Registered now, or started by the bus on the first call.
bool serviceDisponible(const QDBusConnection& bus) {
    QDBusConnectionInterface* annuaire = bus.interface();
    if (annuaire == nullptr) return false;
    // A failed query yields false here, so the list of activatable names is still tried.
    if (annuaire->isServiceRegistered(kService).value()) return true;
    const QDBusReply<QStringList> activables = annuaire->call(QStringLiteral("ListActivatableNames"));
    return activables.isValid() && activables.value().contains(kService);
}

} // namespace

void revelerFichierSur(const QString& chemin, const QDBusConnection& bus) {
    if (!bus.isConnected() || !serviceDisponible(bus)) {
        ouvrirDossier(chemin);
        return;
    }
    QDBusMessage appel = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                        kService, QStringLiteral("ShowItems"));
    // ShowItems takes URIs, so a space in the path travels as %20; the second argument is the
    // startup id, left empty.
    appel << QStringList{QUrl::fromLocalFile(QFileInfo(chemin).absoluteFilePath()).toString(QUrl::FullyEncoded)}
          << QString();
    // No answer within 5 seconds counts as an error and opens the folder. The application owns the
    // watcher, which otherwise deletes itself after the answer.
    auto* veilleur = new QDBusPendingCallWatcher(bus.asyncCall(appel, 5000), QCoreApplication::instance());
    QObject::connect(veilleur, &QDBusPendingCallWatcher::finished, veilleur, [veilleur, chemin] {
        if (veilleur->isError()) ouvrirDossier(chemin);
        veilleur->deleteLater();
    });
}

void revelerFichier(const QString& chemin) { revelerFichierSur(chemin, QDBusConnection::sessionBus()); }

} // namespace vantorel::plateforme
