#pragma once
// The heal page's controls (null until the page is built; the widgets are
// children of the page) and the page's tool: retouch or generative fill.
// UI thread.

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace vantorel {

class SliderRow;

struct ControlesCorrecteur {
    QWidget* rangeeOutilsCorrecteur = nullptr;
    std::array<QToolButton*, 4> boutonsCorrecteur{};  // by tool id: corriger, cloner, resynthese, generer
    QButtonGroup* groupeCorrecteur = nullptr;
    QLabel* indiceCorrecteur = nullptr;
    QListWidget* listeRetouches = nullptr;
    QWidget* contenuRetouche = nullptr;
    QWidget* contenuGeneratif = nullptr;
    SliderRow* tailleRetouche = nullptr;
    SliderRow* contourRetouche = nullptr;
    SliderRow* opaciteRetouche = nullptr;
    QPushButton* actualiserSource = nullptr;
    QPushButton* autreProposition = nullptr;
    QPushButton* supprimerRetouche = nullptr;
    QPushButton* moderniserRetouches = nullptr;
    QCheckBox* afficherDefauts = nullptr;
    SliderRow* seuilDefauts = nullptr;
    QPushButton* retoucherDefauts = nullptr;
    int outilCorrecteur = 3;  // the heal page's tool: 0..2 retouch, 3 generative fill
    int outilRetouche = 0;    // the remembered retouch tool
};

}  // namespace vantorel
