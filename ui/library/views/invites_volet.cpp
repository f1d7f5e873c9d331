/*
 * Puts the panels' questions to the user through Qt's modal dialogs, each call blocking until it
 * is answered. The message boxes share one helper that fixes the text format and default button;
 * the other methods hand over directly to Qt.
 */
#include "ui/library/views/invites_volet.h"

#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

namespace vantorel {

namespace {

int invitesBoite(QWidget* parent, QMessageBox::Icon icone, const QString& titre, const QString& texte,
                 QMessageBox::StandardButtons boutons, QMessageBox::StandardButton defaut) {
    QMessageBox boite(icone, titre, texte, boutons, parent);
    // Left to itself, the box would detect text that looks like HTML and render it as markup.
    boite.setTextFormat(Qt::PlainText);
    boite.setDefaultButton(defaut);
    return boite.exec();
}

} // namespace

InvitesVolet::~InvitesVolet() = default;

std::optional<QString> InvitesVolet::demanderTexte(QWidget* parent, const QString& titre, const QString& libelle,
                                                   const QString& initial) {
    bool ok = false;
    const QString texte = QInputDialog::getText(parent, titre, libelle, QLineEdit::Normal, initial, &ok);
    // Cancelling stays distinct from confirming an empty field, which returns an empty string.
    if (!ok) return std::nullopt;
    return texte;
}

void InvitesVolet::avertir(QWidget* parent, const QString& titre, const QString& texte) {
    invitesBoite(parent, QMessageBox::Warning, titre, texte, QMessageBox::Ok, QMessageBox::Ok);
}

void InvitesVolet::informer(QWidget* parent, const QString& titre, const QString& texte) {
    invitesBoite(parent, QMessageBox::Information, titre, texte, QMessageBox::Ok, QMessageBox::Ok);
}

bool InvitesVolet::confirmer(QWidget* parent, const QString& titre, const QString& texte) {
    // Only Yes gives true; pressing Enter at once picks No.
    return invitesBoite(parent, QMessageBox::Question, titre, texte, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) == QMessageBox::Yes;
}

int InvitesVolet::executer(QDialog& dialogue) { return dialogue.exec(); }

QAction* InvitesVolet::executerMenu(QMenu& menu, const QPoint& global) { return menu.exec(global); }

} // namespace vantorel
