#pragma once
// The import dialog as the window opens it: told where copies go in a
// session and how many imports are under way, run modally, then read.
// Without a service the window opens no import dialog.

#include <QString>

#include <memory>

#include "ui/shell/service_import.h"

class QWidget;

namespace vantorel {

class DialogueImport {
public:
    virtual ~DialogueImport() = default;
    virtual void setCopyDestination(const QString& dossier) = 0;
    // Imports running or waiting, for the dialog to say so.
    virtual void signalerImportsEnCours(int nombre) = 0;
    // QDialog::Accepted when the user starts the import.
    virtual int exec() = 0;
    virtual ImportRequest request() const = 0;
};

class ServiceDialogueImport {
public:
    virtual ~ServiceDialogueImport() = default;
    virtual std::unique_ptr<DialogueImport> creerDialogue(QWidget* parent) = 0;
};

}  // namespace vantorel
