#pragma once
// The crop page's controls (null until the page is built; the widgets are
// children of the page) and the small state the page edits: the format, the
// overlay, the ratio lock, the guide grabbed, the Upright analysis running.
// UI thread.

#include <QString>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vantorel {

class SliderRow;

struct ControlesRecadrage {
    SliderRow* redressement = nullptr;  // "cropAngleSlider"
    QComboBox* comboRapport = nullptr;
    QComboBox* comboSuperposition = nullptr;
    QPushButton* boutonRedresser = nullptr;
    QPushButton* desinclinerAuto = nullptr;  // "cropDesinclinerAuto"
    QPushButton* boutonVerrou = nullptr;
    QLabel* infoRapport = nullptr;
    QComboBox* comboUpright = nullptr;
    QButtonGroup* groupeUpright = nullptr;
    std::array<QPushButton*, 6> boutonsUpright{};
    QLabel* infoUpright = nullptr;
    QPushButton* effacerGuides = nullptr;
    QWidget* rangeeGuides = nullptr;
    QLabel* compteGuides = nullptr;
    // Vertical, horizontal, rotation, aspect, scale, offset X, offset Y.
    std::array<SliderRow*, 7> transformations{};
    QCheckBox* limiterImage = nullptr;
    // 0 free, 1 "3:2", 2 "4:3", 3 "16:9", 4 "1:1".
    int choixRapport = 0;
    // 0 thirds, 1 grid, 2 golden ratio, 3 diagonals, 4 none.
    int choixSuperposition = 0;
    bool rapportVerrouille = false;
    double rapportFige = 0.0;  // width / height in pixels when locked, else 0
    int guideSaisi = -1;
    // Render-request serials when crop mode was last entered, and entered or left.
    quint64 serieEntreeRecadrage = 0;
    quint64 serieBasculeRecadrage = 0;
    bool uprightEnCours = false;
    QString messageUpright;
};

}  // namespace vantorel
