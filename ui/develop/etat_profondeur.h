#pragma once
// What the develop view's depth tools keep: the estimation task and its
// status, the lens-blur section's widgets, tool and brush grid, and the depth
// view's image and check boxes; plus the small event filters and the busy
// indicator they attach.

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/estimateur_profondeur.h"
#include "ui/develop/develop_view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace vantorel {

class AttenteRonde;
class BarreChargement;
class ModelInstaller;
class SliderRow;

// The model store of the depth model: $ARL_PROFONDEUR_MAGASIN when set and
// not empty, else the default store; read at every call.
std::string racineMagasinProfondeur();

// Puts a circular busy indicator right after `bouton` in its left-to-right
// box layout, shown exactly while the button is, its help repeating the
// label's current text (label may be null). Nothing outside such a layout.
void attacherRondEtat(QPushButton* bouton, QLabel* label);

// Keeps an indicator in step with its button and label.
class SuiviRondEtat : public QObject {
public:
    SuiviRondEtat(QPushButton* bouton, QWidget* conteneur, AttenteRonde* rond, QLabel* label);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> conteneur_;
    QPointer<AttenteRonde> rond_;
    QPointer<QLabel> label_;
};

// An event filter that hands each event to a function; true consumes it.
class FiltreFonction : public QObject {
public:
    FiltreFonction(QObject* parent, std::function<bool(QEvent*)> fonction)
        : QObject(parent), fonction_(std::move(fonction)) {}
    bool eventFilter(QObject*, QEvent* event) override { return fonction_(event); }

private:
    std::function<bool(QEvent*)> fonction_;
};

// The lens-blur tools' filter on the view.
class FiltreFlouObjectif : public FiltreFonction {
public:
    using FiltreFonction::FiltreFonction;
};

// The held-D filter on the application.
class FiltreZonesIA : public FiltreFonction {
public:
    using FiltreFonction::FiltreFonction;
};

class EtatProfondeur : public QObject {
public:
    explicit EtatProfondeur(QObject* parent) : QObject(parent) {}

    // ---- Estimation
    QFutureWatcher<DevelopView::ProfondeurResult> surveillant;
    std::shared_ptr<ai::EstimateurProfondeur> estimateur;
    std::shared_ptr<ai::ArretProfondeur> arret;
    std::shared_ptr<std::atomic<int>> phase;
    QTimer* minuterie = nullptr;
    int secondes = 0;
    QString message;
    quint64 generationMessage = 0;
    bool estimationPourFlou = true;
    ModelInstaller* installateur = nullptr;

    // ---- Lens blur
    int outil = 0;  // 0 none, 1 keep sharp, 2 blur, 3 focus-plane picker
    bool traitEnCours = false;
    int grilleL = 0;
    int grilleH = 0;
    std::vector<float> poidsNette;
    std::vector<float> poidsFloue;
    quint64 generationReestimation = 0;
    QWidget* section = nullptr;
    QLabel* etat = nullptr;
    BarreChargement* barre = nullptr;
    QPushButton* estimer = nullptr;
    QPushButton* arreter = nullptr;
    QPushButton* installer = nullptr;
    QCheckBox* actif = nullptr;
    QWidget* reglages = nullptr;
    SliderRow* plan = nullptr;
    SliderRow* pdc = nullptr;
    SliderRow* intensite = nullptr;
    SliderRow* transition = nullptr;
    SliderRow* pinceau = nullptr;
    QPushButton* pipette = nullptr;
    QPushButton* ajouter = nullptr;
    QPushButton* retirer = nullptr;
    QComboBox* modePinceau = nullptr;
    QPushButton* effacer = nullptr;
    QLabel* limites = nullptr;

    // ---- Depth view
    bool vueActive = false;
    QImage image;
    QString cle;
    QList<QPointer<QCheckBox>> cases;
    QAction* action = nullptr;
    FiltreZonesIA* filtreD = nullptr;
};

// The grey depth image of a map (near light, far dark), W x H Grayscale8.
QImage imageProfondeur(const engine::ops::CarteFlou& carte);

}  // namespace vantorel
