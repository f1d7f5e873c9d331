#pragma once
// The white balance of the develop page: the temperature anchor of the open
// photo (the Kelvins the Temperature slider's zero stands for), read from
// the camera's white or estimated from the image in the background; the
// Kelvin field beside the Temperature row; the eyedropper that makes a
// clicked area neutral; and the automatic balance of the photo (grey world,
// in the background). UI thread.

#include <QPointF>

#include <functional>
#include <memory>
#include <string>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QDoubleSpinBox;
class QWidget;

namespace vantorel {

class SliderRow;
struct LignesBalance;
struct PanneauEdition;
namespace taches {
class DerniereTache;
}

class OutilBalanceBlancs : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool needs of the view; each link may be left empty (the tool
    // then does without it).
    struct Liens {
        // The panel's Kelvin field and Temperature row, null until made.
        std::function<QDoubleSpinBox*()> champKelvins;
        std::function<const SliderRow*()> curseurTemperature;
        // Whether the view is copying the settings to its controls.
        std::function<bool()> synchronisationEnCours;
        // The settings changed: show them on the controls and ask a render.
        std::function<void()> reglagesChanges;
        // The Auto button busy (true) or free again (false).
        std::function<void(bool)> autoOccupe;
        // The base image's pixel under a widget point, false off the photo.
        std::function<bool(const QPointF&, double*, double*)> pointBase;
        // The settings the view renders with now.
        std::function<engine::DevelopParams()> reglagesRendu;
        // Repaints the view.
        std::function<void()> rafraichir;
    };

    explicit OutilBalanceBlancs(DevelopSession& session, QObject* parent = nullptr);
    OutilBalanceBlancs(const ContexteOutil& contexte, QObject* parent);
    ~OutilBalanceBlancs() override;

    QString identifiant() const override { return QStringLiteral("balance-blancs"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page and its edit panel: the panel's
    // Kelvin field, Temperature row and Auto button, replaced settings shown
    // on the panel and rendered through the scheduler, the page's base
    // point, render settings and repaint.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);

    // The row of the Auto button, the eyedropper (its click calls `pipette`)
    // and the Kelvin field under `parent`, kept in `balance`.
    QWidget* construireRangee(LignesBalance& balance, QWidget* parent, std::function<void()> pipette);

    const engine::wb::TemperatureAnchor& ancre() const { return ancre_; }
    // The anchor's Kelvins, valid once computed for the open photo.
    double temperatureEstimee() const { return ancre_.kelvins; }
    bool estimationValide() const { return ancre_.valid; }
    bool estimationEnCours() const { return enCours_; }
    // Starts the anchor of the photo at `chemin` over `base`; a result that
    // comes back after another photo was opened is dropped.
    void lancer(const std::string& chemin, std::shared_ptr<const ImageBuffer> base);
    // The same for the open photo over the render scheduler's base.
    void lancerPourPhotoOuverte();
    // Takes `ancre` when the photo it was started for is still open and no
    // later estimation was started (prendreAncre).
    void recevoir(const engine::wb::TemperatureAnchor& ancre, quint64 photoGen);
    // Takes `ancre` as the open photo's and shows it in the Kelvin field
    // (ancrePrete).
    void prendreAncre(const engine::wb::TemperatureAnchor& ancre);
    // The photo changed: no anchor, none running.
    void oublierEstimation();

    // The anchor's work, on any thread: the camera's white, else the image.
    static engine::wb::TemperatureAnchor calculer(const std::string& chemin, const ImageBuffer& base);

    // The Kelvin field from the anchor and the Temperature row (or the
    // settings): its range, value, prefix and tooltip; disabled without an
    // anchor.
    void majKelvins();
    // The Kelvins typed in the field, as one history step; nothing without
    // an anchor, while syncing, or when the slider would not move.
    void appliquerKelvins(double kelvins);
    // The eyedropper's click at widget point `p`: the area made neutral, one
    // history step; a message when the area cannot be read.
    void pipetteA(const QPointF& p);

    // The automatic white balance of the open photo, in the background; its
    // result is taken when the photo and its Auto generation are unchanged.
    // Nothing in black and white or without a base.
    void lancerAuto();
    bool autoEnCours() const { return autoEnCours_; }

signals:
    // A new anchor was taken.
    void ancrePrete();

private:
    void recevoirAuto(const engine::ops::WhiteBalanceSliders& wb);
    // The settings changed and one history step is made under the tool's name.
    void validerBalance();
    void rafraichir() const;

    engine::wb::TemperatureAnchor ancre_;
    quint64 serie_ = 0;
    bool enCours_ = false;
    std::unique_ptr<taches::DerniereTache> tache_;
    // The running automatic balance and the generations it started under.
    std::unique_ptr<taches::DerniereTache> tacheAuto_;
    bool autoEnCours_ = false;
    quint64 autoPhotoGen_ = 0;
    quint64 autoGeneration_ = 0;
    Liens liens_;
};

}  // namespace vantorel
