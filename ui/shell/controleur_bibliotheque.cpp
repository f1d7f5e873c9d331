/*
 * Moves the sort choice between the settings and the members, and copies source and order into a
 * PhotoFilter. A new choice is stored at once, but a stored one counts only after chargerTri has
 * run.
 */
#include "ui/shell/controleur_bibliotheque.h"

#include <QSettings>

namespace vantorel {

void ControleurBibliotheque::chargerTri() {
    QSettings reglages;
    const int cle = reglages.value(QStringLiteral("bibliotheque/triCle"), 0).toInt();
    // A stored 7 or -1 becomes 0.
    cle_ = cle >= 0 && cle <= 3 ? cle : 0;
    inverse_ = reglages.value(QStringLiteral("bibliotheque/triInverse"), false).toBool();
}

void ControleurBibliotheque::choisirCle(int cle) {
    cle_ = cle;
    QSettings().setValue(QStringLiteral("bibliotheque/triCle"), cle);
}

void ControleurBibliotheque::choisirInverse(bool inverse) {
    inverse_ = inverse;
    QSettings().setValue(QStringLiteral("bibliotheque/triInverse"), inverse);
}

void ControleurBibliotheque::appliquer(PhotoFilter& f) const {
    f.collectionId = collection_;
    f.folderPrefix = dossier_.toStdString();
    f.sortKey = cle_;
    f.sortDescending = inverse_;
}

} // namespace vantorel
