// The pages' prompts, asked of the user.

#include "ui/develop/pages_outils.h"

#include <QFileDialog>
#include <QInputDialog>

namespace vantorel {

// Puts the pages' questions to the user through Qt's modal dialogs, each call blocking until the
// dialog closes; being virtual, the methods can be overridden to answer without one.
InvitesPages::~InvitesPages() = default;

std::optional<QString> InvitesPages::demanderTexte(QWidget* parent, const QString& titre, const QString& libelle,
                                                   const QString& propose) {
    // Tells a cancel from an accepted empty field: OK on a blank field returns an empty string,
    // Cancel returns nullopt.
    bool ok = false;
    const QString texte = QInputDialog::getText(parent, titre, libelle, QLineEdit::Normal, propose, &ok);
    if (!ok) return std::nullopt;
    return texte;
}

QStringList InvitesPages::choisirFichiers(QWidget* parent, const QString& titre, const QString& dossier,
                                          const QString& filtre) {
    return QFileDialog::getOpenFileNames(parent, titre, dossier, filtre);
}

QString InvitesPages::choisirFichier(QWidget* parent, const QString& titre, const QString& depart,
                                     const QString& filtre) {
    return QFileDialog::getOpenFileName(parent, titre, depart, filtre);
}

}  // namespace vantorel
