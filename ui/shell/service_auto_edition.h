#pragma once
// What the window asks of the automatic editing: the auto-mode worker, the
// auto-edit page, the batch report, the Auto settings record with its
// calibrated reference, the Auto presets and the learned style profile's
// stage. Handed to the window in its Services record; without it the window
// offers no automatic editing. Interface thread, except the worker's run
// slots.

#include "auto/edition_auto.h"
#include "catalog/photo_record.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

namespace vantorel {

class AutoEditWorker;
class Catalog;

// The automatic-editing page shown in the window's page stack.
class PageModeAuto : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
    ~PageModeAuto() override = default;

    // Sets the photos the page works on (its list mode).
    virtual void setLotIds(const std::vector<int64_t>& ids) = 0;
    virtual std::vector<int64_t> lotIds() const = 0;
    // The list came from the grid selection (not chosen inside the page).
    virtual bool lotDepuisSelection() const = 0;
    virtual QString profileJson() const = 0;
    virtual bool includeEdited() const = 0;
    virtual QString flagLabel() const = 0;
    // The style profile was learned or edited on the page.
    virtual bool profilModifie() const = 0;
    // The profile's learning stage, 0 to 2.
    virtual int palier() const = 0;

    // Hands the page a new selection only when its list still comes from the
    // grid selection and differs, element by element in order.
    static void remplacerLotSiDifferent(PageModeAuto* page, const std::vector<int64_t>& ids) {
        if (page == nullptr || !page->lotDepuisSelection() || page->lotIds() == ids) return;
        page->setLotIds(ids);
    }
};

// What the report of a finished batch shows.
struct RapportModeAuto {
    int ecrites = 0;
    int ignorees = 0;
    int illisibles = 0;
    QList<QString> nomsSignales;
    QList<QString> raisonsSignalees;
    bool annule = false;
    QString libelleCouleur;  // put on the flagged photos, empty for none
    QList<QString> cheminsSignales;
    QList<QString> reglagesSignales;
    // Every photo of the batch's catalogue.
    std::shared_ptr<const std::vector<PhotoRecord>> photos;
};

class ServiceAutoEdition {
public:
    virtual ~ServiceAutoEdition() = default;

    // An automatic-editing worker on that catalogue, without parent; it
    // keeps the handle. The caller fills its inputs and runs one job.
    virtual AutoEditWorker* creerOuvrier(std::shared_ptr<Catalog> catalogue) = 0;
    virtual PageModeAuto* creerPage(std::shared_ptr<Catalog> catalogue, const QString& profilJson, int selection,
                                    QWidget* parent) = 0;
    // The report dialog ("Mode auto, rapport"); retour, when given, backs
    // its return button, offered only when some photo was written.
    virtual QDialog* creerRapport(const RapportModeAuto& rapport, QWidget* parent, std::function<void()> retour) = 0;

    // The Auto presets as (group, name), in the store's order.
    virtual QList<QPair<QString, QString>> presetsDuMagasin() = 0;
    // The learning stage of a style profile text; -1 when it cannot be read.
    virtual int palierProfil(const QString& profilJson) = 0;

    virtual ReglagesAuto lire() = 0;
    // lire plus the reference of that catalogue.
    virtual ReglagesAuto lirePour(const QString& cheminCatalogue) = 0;
    virtual void ecrire(const ReglagesAuto& reglages) = 0;
    virtual bool referenceExiste(const QString& cheminCatalogue) = 0;
    // True when no reference file remains.
    virtual bool effacerReference(const QString& cheminCatalogue) = 0;

    // "+1 500 K", "−50 K" (non-zero warmth).
    virtual QString libelleChaleur(int kelvins) = 0;
    // Display label of a preset, the key it is filed under and that key's title.
    virtual QString libellePresetTraduit(const QString& groupe, const QString& nom) = 0;
    virtual QString groupeRangementPreset(const QString& groupe, const QString& nom) = 0;
    virtual QString libelleGroupePresetTraduit(const QString& cle) = 0;
};

// The develop view's side of the Auto: its Auto, base, white-balance pipette
// and calibration on the open photo.
class AutoDeveloppement {
public:
    virtual ~AutoDeveloppement() = default;
    virtual void appliquerAuto() = 0;
    virtual void appliquerModeAuto() = 0;
    virtual void baseAutomatique() = 0;
    virtual void armerPipetteBalance() = 0;
    virtual void balanceAutomatique() = 0;
    virtual void calerAutoSurPhoto() = 0;
    virtual bool calageEnCours() const = 0;
    // The view's "Réglages de la base…" action, null without one.
    virtual QAction* actionReglagesBase() const = 0;
};

}  // namespace vantorel
