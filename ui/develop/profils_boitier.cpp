/*
 * Finds the DCP files of a camera model by walking two folders under the application's profile
 * folder, and keeps each result in a static table for later calls. Separately, a scoped helper
 * remembers a widget's first tooltip in a dynamic property and, when destroyed, rebuilds the
 * tooltip from it and a label's text.
 */
#include "ui/develop/profils_boitier.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QStandardPaths>
#include <QVariant>
#include <QWidget>

namespace vantorel {

namespace {

constexpr int kProfilsMax = 24;

}  // namespace

QString dossierProfilsBoitier() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/CameraProfiles");
}

QStringList profilsDcpPourBoitier(const QString& modele, bool rafraichir) {
    const QString m = modele.trimmed();
    // An empty string is contained in every file name, so without this return the search would
    // list unrelated profiles.
    if (m.isEmpty()) return {};
    // Keyed by the folder too: the data location changes with the settings in tests.
    static QHash<QString, QStringList> cache;
    const QString racine = dossierProfilsBoitier();
    // Case folding gives "X100" and "x100" one entry, in step with the case-insensitive match
    // below.
    const QString cle = racine + QChar(u'\n') + m.toCaseFolded();
    if (!rafraichir)
        if (auto it = cache.constFind(cle); it != cache.constEnd()) return *it;
    QStringList trouves;
    for (const QString& dossier : {racine + QStringLiteral("/Ardelune"), racine + QStringLiteral("/Camera Profiles")}) {
        if (!QFileInfo(dossier).isDir()) continue;
        QDirIterator it(dossier, {QStringLiteral("*.dcp")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        // The limit counts matches over both folders together, so a full first folder leaves the
        // second unread.
        while (it.hasNext() && trouves.size() < kProfilsMax) {
            it.next();
            if (it.fileName().contains(m, Qt::CaseInsensitive)) trouves << it.filePath();
        }
        if (trouves.size() >= kProfilsMax) break;
    }
    // An empty result is kept too: a profile installed later shows up only after a call with
    // `rafraichir`.
    cache.insert(cle, trouves);
    return trouves;
}

InfobulleAvecDetail::InfobulleAvecDetail(QLabel* info, QWidget* widget) : info_(info), widget_(widget) {
    // Set once per widget, so a later helper does not take an already extended tooltip as the base
    // and pile up details.
    if (widget_ != nullptr && !widget_->property("infobulleBase").isValid())
        widget_->setProperty("infobulleBase", widget_->toolTip());
}

InfobulleAvecDetail::~InfobulleAvecDetail() {
    if (widget_ == nullptr) return;
    const QString base = widget_->property("infobulleBase").toString();
    const QString detail = info_ != nullptr ? info_->text().trimmed() : QString();
    widget_->setToolTip(detail.isEmpty() ? base : base + QStringLiteral("\n\n") + detail);
}

}  // namespace vantorel
