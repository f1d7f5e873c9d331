/*
 * Connects the shell's and the develop view's automatic-editing interfaces to the concrete worker,
 * dialog, settings and preset functions. The service creates workers whose signals note the label
 * of the finished batch in a box shared with the service, and creerRapport later shows that label.
 * A batch and its report therefore have to go through the same service object. The develop view
 * takes a separate path: an installed factory wraps an AutoEditDialog in an object that owns it,
 * runs it modally and reads its values back.
 */
#include "app/service_auto_edition_programme.h"

#include "auto/auto_edit_worker.h"
#include "auto/edition_auto.h"
#include "auto/style_profile.h"
#include "catalog/catalog.h"
#include "presets/libelles_presets.h"
#include "ui/auto/auto_edit_dialog.h"
#include "ui/shell/service_auto_edition.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QWidget>

#include <mutex>
#include <utility>

namespace vantorel {

namespace {

// The history label the last batch wrote, shared by the service and its
// workers (written on a worker's thread, read on the interface thread).
struct EtiquetteLot {
    // Guards `texte`, which is read and written only while this is held.
    std::mutex verrou;
    QString texte;
};

// The label of the newest history step of the first written photo: what
// the batch wrote ("Auto", "Base automatique" or "Retouche auto"). Run on the
// worker's thread as its batch ends, through the worker's own handle.
void noterEtiquette(AutoEditWorker* travailleur, const QList<qlonglong>& ecrits, EtiquetteLot& etiquette) {
    // Stays empty when nothing was written, the catalogue is absent or the photo has no history.
    // The empty text is still stored, so a report does not show the label of an earlier batch.
    QString texte;
    if (!ecrits.isEmpty()) {
        // Held for the history query alone and released before the label's lock is taken, so the
        // two locks are never nested here.
        QMutexLocker verrou(&travailleur->mutexCatalogue);
        if (travailleur->catalogue) {
            const std::vector<Catalog::DevelopHistoryEntry> pas =
                travailleur->catalogue->developHistory(ecrits.front(), 1);
            if (!pas.empty()) texte = QString::fromStdString(pas.front().label);
        }
    }
    const std::lock_guard<std::mutex> verrou(etiquette.verrou);
    etiquette.texte = texte;
}

class ServiceAutoEditionProgramme final : public ServiceAutoEdition {
public:
    AutoEditWorker* creerOuvrier(std::shared_ptr<Catalog> catalogue) override {
        auto* travailleur = new AutoEditWorker(std::move(catalogue));
        // The batch's written ids, then its label noted before its end
        // reaches any other receiver (both on the worker's thread).
        auto ecrits = std::make_shared<QList<qlonglong>>();
        // A direct connection runs the lambda in the emitting thread, without passing through an
        // event queue. The list is shared by both lambdas and lives as long as their connections.
        QObject::connect(travailleur, &AutoEditWorker::ecrituresFaites, travailleur,
                         [ecrits](const QList<qlonglong>& ids) { *ecrits = ids; }, Qt::DirectConnection);
        // Direct slots run in the order they were connected, and these are connected before the
        // worker is handed out, so a receiver added later finds the label already stored. The ids
        // must have arrived by then, since the lambda reads the list filled above. Capturing the
        // shared pointer rather than `this` lets the worker outlive the service.
        QObject::connect(travailleur, &AutoEditWorker::applyFinished, travailleur,
                         [travailleur, ecrits, etiquette = etiquette_] {
                             noterEtiquette(travailleur, *ecrits, *etiquette);
                         }, Qt::DirectConnection);
        return travailleur;
    }

    PageModeAuto* creerPage(std::shared_ptr<Catalog> catalogue, const QString& profilJson, int selection,
                            QWidget* parent) override {
        return new AutoEditDialog(std::move(catalogue), profilJson, selection, parent);
    }

    QDialog* creerRapport(const RapportModeAuto& rapport, QWidget* parent, std::function<void()> retour) override {
        QString etiquette;
        {
            // The text is copied inside this short scope, so the lock is not held while the dialog
            // is built.
            const std::lock_guard<std::mutex> verrou(etiquette_->verrou);
            etiquette = etiquette_->texte;
        }
        // Stands in for a report without photos. Being static, it stays valid after this method
        // returns.
        static const std::vector<PhotoRecord> aucune;
        return AutoEditDialog::buildReportDialog(rapport.ecrites, rapport.ignorees, rapport.illisibles,
                                                 rapport.nomsSignales, rapport.raisonsSignalees, rapport.annule,
                                                 rapport.libelleCouleur, parent, rapport.cheminsSignales,
                                                 rapport.reglagesSignales, std::move(retour),
                                                 rapport.photos ? *rapport.photos : aucune, etiquette);
    }

    QList<QPair<QString, QString>> presetsDuMagasin() override {
        QList<QPair<QString, QString>> liste;
        for (const auto& [groupe, nom] : AutoEditWorker::presetsDuMagasin()) liste.append({groupe, nom});
        return liste;
    }

    // Gives -1 when the JSON cannot be read as a profile, otherwise the level stored in it.
    int palierProfil(const QString& profilJson) override {
        autoedit::StyleProfile profil;
        if (!autoedit::profileFromJson(profilJson.toStdString(), &profil)) return -1;
        return profil.palier;
    }

    ReglagesAuto lire() override { return ReglagesAuto::lire(); }
    ReglagesAuto lirePour(const QString& cheminCatalogue) override { return ReglagesAuto::lirePour(cheminCatalogue); }
    void ecrire(const ReglagesAuto& reglages) override { reglages.ecrire(); }
    bool referenceExiste(const QString& cheminCatalogue) override {
        // An empty catalogue path answers false before any reference path is derived from it.
        return !cheminCatalogue.isEmpty() && QFileInfo::exists(ReglagesAuto::cheminReference(cheminCatalogue));
    }
    bool effacerReference(const QString& cheminCatalogue) override { return ReferenceAuto::effacer(cheminCatalogue); }

    // The namespace qualifier is needed: the member hides the free function of the same name, and
    // an unqualified call would call itself without end.
    QString libelleChaleur(int kelvins) override { return vantorel::libelleChaleur(kelvins); }
    QString libellePresetTraduit(const QString& groupe, const QString& nom) override {
        return vantorel::libellePresetTraduit(groupe.toStdString(), nom.toStdString());
    }
    QString groupeRangementPreset(const QString& groupe, const QString& nom) override {
        return QString::fromStdString(vantorel::groupeRangementPreset(groupe.toStdString(), nom.toStdString()));
    }
    QString libelleGroupePresetTraduit(const QString& cle) override {
        return vantorel::libelleGroupePresetTraduit(cle.toStdString());
    }

private:
    // Created with the service and shared with its workers' connections; the box is freed when the
    // last of them lets go.
    std::shared_ptr<EtiquetteLot> etiquette_ = std::make_shared<EtiquetteLot>();
};

// The develop view's side of the dialog: run modally, read back after.
class PorteDialogueAutoProgramme final : public PorteDialogueAuto {
public:
    explicit PorteDialogueAutoProgramme(AutoEditDialog* dialogue) : dialogue_(dialogue) {}
    // Owns the dialog, yet a parent widget may have destroyed it first. The QPointer is then null
    // and the delete does nothing.
    ~PorteDialogueAutoProgramme() override { delete dialogue_.data(); }

    void setLotIds(const std::vector<int64_t>& ids) override {
        if (dialogue_) dialogue_->setLotIds(ids);
    }
    // True only when the user accepts; a cancelled dialog and one already destroyed both give
    // false. The getters below likewise fall back to an empty text, false or 0 once the dialog is
    // gone.
    bool exec() override { return dialogue_ && dialogue_->exec() == QDialog::Accepted; }
    QString profileJson() const override { return dialogue_ ? dialogue_->profileJson() : QString(); }
    bool profilModifie() const override { return dialogue_ && dialogue_->profilModifie(); }
    int palier() const override { return dialogue_ ? dialogue_->palier() : 0; }

private:
    QPointer<AutoEditDialog> dialogue_;
};

}  // namespace

// Each call makes a new service with its own label box, so the caller must keep one and share it.
std::shared_ptr<ServiceAutoEdition> serviceAutoEditionProgramme() {
    return std::make_shared<ServiceAutoEditionProgramme>();
}

void installerDialogueAutoProgramme() {
    installerFabriqueDialogueAuto([](std::shared_ptr<Catalog> catalogue, const QString& profilJson, int mode,
                                     QObject* parent) -> std::unique_ptr<PorteDialogueAuto> {
        // A null parent, or one that is not a widget, makes the cast null and the dialog
        // parentless; the wrapper returned below deletes it in either case.
        auto* dialogue = new AutoEditDialog(std::move(catalogue), profilJson, mode, qobject_cast<QWidget*>(parent));
        return std::make_unique<PorteDialogueAutoProgramme>(dialogue);
    });
}

}  // namespace vantorel
