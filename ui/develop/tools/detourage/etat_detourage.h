#pragma once
// What the develop view keeps of its subject cut-out: the section's and the
// background card's widgets, the running task with its flags, stage and
// seconds, and the model installer. UI thread.

#include <QColor>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "ui/develop/tools/detourage/tache_detourage.h"
#include "ui/tasks/taches.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

class BarreChargement;
class ModelInstaller;
class SliderRow;

struct EtatDetourage {
    // The section: main and cancel buttons in one row, install button,
    // status label and preparation bar.
    QPointer<QWidget> section;
    QPointer<QWidget> rangee;
    QPointer<QPushButton> bouton;
    QPointer<QPushButton> annuler;
    QPointer<QPushButton> installer;
    QPointer<QLabel> info;
    QPointer<BarreChargement> barre;
    // The background card.
    QPointer<QWidget> carte;
    QPointer<QComboBox> mode;
    QPointer<SliderRow> flou;
    QPointer<QPushButton> couleur;
    QPointer<QLabel> infoFond;

    // The run: its task (a newer run supersedes it), its cancel record,
    // stage and follow-up made anew for each run, its seconds and the photo
    // generation it started for.
    std::unique_ptr<taches::DerniereTache> tache;
    // A run let go unseen (cancelled while its model loads) and the message
    // shown then: its result only hands over the model.
    struct Suite {
        bool detachee = false;
        QString message;
    };
    std::shared_ptr<Suite> suite;
    bool enVol = false;  // launched, its result not yet taken
    std::shared_ptr<TacheDetourage::Annulation> annulation;
    std::shared_ptr<std::atomic<int>> etape;
    int secondes = 0;
    QTimer* minuteur = nullptr;
    quint64 generationLancement = 0;

    // The last message, shown while no run is active and it belongs to the
    // photo generation it was written for; the text last given to the
    // status label (the pointing hint repeats it).
    QString message;
    quint64 generationMessage = 0;
    QString statut;

    ModelInstaller* installateur = nullptr;

    // The colour prompt of "Couleur du fond…" (tests answer it); empty: the
    // platform's colour dialog.
    std::function<QColor(const QColor& depart, QWidget* parent, const QString& titre)> demanderCouleur;
};

// "Le modèle de détourage n'est pas installé. …", in the AI-help context.
QString texteModeleDetourageAbsent();

}  // namespace vantorel
