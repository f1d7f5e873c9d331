#pragma once
// The one way the side panels ask the user something: text prompts, warning
// and information boxes, yes-or-no questions, modal dialogs and context menus.
// The panels hold an instance they can be given, so that tests answer in
// place of the user. Messages are shown as plain text: names in them are
// imported data. Interface thread only.

#include <QString>

#include <optional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace vantorel {

class InvitesVolet {
public:
    virtual ~InvitesVolet();
    // The entered text, or nothing when cancelled.
    virtual std::optional<QString> demanderTexte(QWidget* parent, const QString& titre, const QString& libelle,
                                                 const QString& initial);
    // A warning box with an OK button.
    virtual void avertir(QWidget* parent, const QString& titre, const QString& texte);
    // An information box with an OK button.
    virtual void informer(QWidget* parent, const QString& titre, const QString& texte);
    // Yes and No, No by default; true for Yes.
    virtual bool confirmer(QWidget* parent, const QString& titre, const QString& texte);
    // Runs a modal dialog; its result code.
    virtual int executer(QDialog& dialogue);
    // Runs a context menu at a global position; the chosen action or null.
    virtual QAction* executerMenu(QMenu& menu, const QPoint& global);
};

} // namespace vantorel
