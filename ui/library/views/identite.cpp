#include "ui/library/views/identite.h"

#include <QCoreApplication>
#include <QDate>
#include <QSettings>

namespace vantorel::identite {

QString auteurParDefaut() { return QSettings().value(QStringLiteral("import/auteurDefaut")).toString().trimmed(); }

QString copyrightParDefaut() {
    const QString copyright = QSettings().value(QStringLiteral("import/copyrightDefaut")).toString().trimmed();
    if (!copyright.isEmpty()) return copyright;
    const QString auteur = auteurParDefaut();
    if (auteur.isEmpty()) return {};
    return QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(auteur);
}

QString indicationCopyright() {
    const QString copyright = copyrightParDefaut();
    if (!copyright.isEmpty()) return copyright;
    return QStringLiteral("© %1 %2")
        .arg(QDate::currentDate().year())
        .arg(QCoreApplication::translate("Identite", "Votre nom"));
}

}  // namespace vantorel::identite
