/*
 * Stands in for the Auto service with a worker, page, report and settings store whose inputs and
 * effects a test can read. ServiceDouble creates the other objects and hands its one Journal to
 * the workers it makes, so a test scripts behaviour there and reads results from the same place. A
 * worker notes its inputs, changes the catalogue it was given, then emits its lists and its end
 * signal. The report acts through a zero-delay timer, so its callbacks run only once the event
 * loop turns.
 */
#pragma once
// Doubles of the automatic-editing service for the window's tests and
// benchmarks: a worker that really writes into the catalogue it was given
// (a marker text per photo, history step included), a page, a report that
// closes itself, and the Auto settings record kept in memory.

#include "auto/auto_edit_worker.h"
#include "catalog/catalog.h"
#include "ui/shell/service_auto_edition.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantorel::auto_doubles {

// The inputs a batch's worker was given by the window.
struct Application {
    QString profilJson;
    std::vector<int64_t> ids;
    bool includeEdited = false;
    bool baseSeule = false;
    // Empty when the worker was not given Auto settings, which tells a run on the settings record
    // from a run on a profile or on the base alone.
    std::optional<ReglagesAuto> reglages;
};

// What the service double saw and how its worker behaves.
struct Journal {
    // Counts apply and return workers alike: a batch followed by its return gives 2.
    int ouvriers = 0;
    // Overwritten at the start of runApply; runRestore leaves it as it was.
    Application derniere;
    std::vector<RapportModeAuto> rapports;
    // Has an effect only if the report also counts at least one written photo and received a
    // callback.
    bool demanderRetour = false;  // the report asks for the return
    std::function<void()> avantRetour;  // run by the report before it asks
    std::set<int64_t> signales;   // ids the worker flags
    // Atomic because the test clears it while the worker is polling it.
    std::atomic<bool> retenir{false};  // the worker waits while set
    // These handles keep a job's catalogue reachable after the window has moved to another one.
    std::vector<std::shared_ptr<Catalog>> catalogues;  // each worker's handle
    std::function<void()> auRapport;  // called as the report is built
};

// The text the double writes on a photo.
inline std::string texteAuto(int64_t id) { return "{\"exposure\":0.5,\"auto\":" + std::to_string(id) + "}"; }

// An empty text and "{}" both mean unedited; "{\"exposure\":1}" counts as edited.
inline bool editee(const std::string& texte) { return !texte.empty() && texte != "{}"; }

// An automatic-editing worker with scripted jobs on the catalogue it was given.
class OuvrierDouble : public AutoEditWorker {
public:
    OuvrierDouble(std::shared_ptr<Catalog> c, std::shared_ptr<Journal> j)
        : AutoEditWorker(std::move(c)), journal(std::move(j)) {}

    // Takes the ids in order and gives each eligible photo its marker text, while ecritsIds, avant
    // and ecrits grow together so that one index means one photo. With the texts "{}", edited, ""
    // and "{}", and edited photos excluded, it reports three written and one ignored.
    void runApply() override {
        const Application application{profileJson, ids, includeEdited, baseOnly,
                                      avecReglagesAuto ? std::optional<ReglagesAuto>(reglagesAuto) : std::nullopt};
        // Recorded before the wait, so a test can read the inputs of a batch that is still held.
        journal->derniere = application;
        while (journal->retenir.load() && !arrete()) QThread::msleep(2);
        emit phase(QStringLiteral("Écriture des réglages"));
        QList<qlonglong> ecritsIds, signales;
        QStringList avant, ecrits, noms, raisons;
        int ignorees = 0;
        bool arret = false;
        const int n = int(application.ids.size());
        for (int i = 0; i < n; ++i) {
            // Checked before each photo: a stop keeps what is already written in the lists, and
            // both end signals still go out.
            if (arrete()) {
                arret = true;
                break;
            }
            const int64_t id = application.ids[size_t(i)];
            const std::optional<PhotoRecord> r = catalogue->photoById(id);
            if (!r) continue;
            const std::string texte = r->develop_params.str();
            if (editee(texte) && !application.includeEdited) {
                ++ignorees;
                continue;
            }
            if (!catalogue->setDevelopParams(id, texteAuto(id))) continue;
            catalogue->appendDevelopHistory(id, texteAuto(id), application.reglages ? "Auto" : "Retouche auto");
            ecritsIds << id;
            // An empty stored text is noted as "{}", so a return writes "{}" for that photo.
            avant << QString::fromStdString(texte.empty() ? std::string("{}") : texte);
            ecrits << QString::fromStdString(texteAuto(id));
            if (journal->signales.count(id) != 0) {
                signales << id;
                noms << QString::fromStdString(r->file_name);
                raisons << QStringLiteral("lumière mixte");
            }
            // With six written photos this fires at 4 and 6. A photo left by one of the continue
            // statements above gives no tick.
            if ((i + 1) % 4 == 0 || i + 1 == n) emit progress(i + 1, n);
        }
        // Emitted before applyFinished, so the texts needed for a return are announced ahead of
        // the end.
        emit ecrituresFaites(ecritsIds, avant, ecrits);
        emit applyFinished(int(ecritsIds.size()), ignorees, 0, signales, noms, raisons, arret);
    }

    // Puts an earlier text back only where the stored one still equals what the batch wrote, so a
    // later edit survives. The three restore lists are matched by index, and each photo visited
    // adds to exactly one of the three counts.
    void runRestore() override {
        emit phase(QStringLiteral("Retour aux réglages d'avant"));
        int restaurees = 0, modifiees = 0, echecs = 0;
        bool arret = false;
        for (int i = 0; i < restoreIds.size(); ++i) {
            if (arrete()) {
                arret = true;
                break;
            }
            const std::optional<PhotoRecord> r = catalogue->photoById(restoreIds[i]);
            if (!r) {
                ++echecs;
                continue;
            }
            if (QString::fromStdString(r->develop_params.str()) != restoreEcrits.value(i)) {
                ++modifiees;
                continue;
            }
            if (catalogue->setDevelopParams(restoreIds[i], restoreAvant.value(i).toStdString()))
                ++restaurees;
            else
                ++echecs;
        }
        emit restoreFinished(restaurees, modifiees, echecs, arret);
    }

    std::shared_ptr<Journal> journal;
};

// Answers from public fields that the test sets directly; remplacements tells an untouched list
// from one replaced by an equal list.
class PageDouble : public PageModeAuto {
public:
    using PageModeAuto::PageModeAuto;
    void setLotIds(const std::vector<int64_t>& ids) override {
        lot = ids;
        ++remplacements;
    }
    std::vector<int64_t> lotIds() const override { return lot; }
    bool lotDepuisSelection() const override { return depuisSelection; }
    QString profileJson() const override { return profil; }
    bool includeEdited() const override { return inclure; }
    QString flagLabel() const override { return couleur; }
    bool profilModifie() const override { return modifie; }
    int palier() const override { return palier_; }

    std::vector<int64_t> lot;
    int remplacements = 0;
    bool depuisSelection = true;
    QString profil = QStringLiteral("{\"palier\":1}");
    bool inclure = false;
    QString couleur;
    bool modifie = false;
    int palier_ = 1;
    QString profilRecu;
};

class ServiceDouble : public ServiceAutoEdition {
public:
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    QList<QPair<QString, QString>> presets;
    ReglagesAuto enregistres;
    std::set<QString> references;  // catalogue paths with a reference
    // When false, effacerReference refuses and leaves the set unchanged.
    bool effacementPossible = true;

    AutoEditWorker* creerOuvrier(std::shared_ptr<Catalog> catalogue) override {
        ++journal->ouvriers;
        journal->catalogues.push_back(catalogue);
        return new OuvrierDouble(std::move(catalogue), journal);
    }
    PageModeAuto* creerPage(std::shared_ptr<Catalog>, const QString& profilJson, int, QWidget* parent) override {
        auto* page = new PageDouble(parent);
        page->profilRecu = profilJson;
        return page;
    }
    QDialog* creerRapport(const RapportModeAuto& rapport, QWidget* parent, std::function<void()> retour) override {
        if (journal->auRapport) journal->auRapport();
        journal->rapports.push_back(rapport);
        auto* d = new QDialog(parent);
        const bool demander = journal->demanderRetour && rapport.ecrites > 0 && retour;
        // avantRetour is copied here, so it must be set before the report is built. The dialog is
        // the timer's context, so nothing runs if it is destroyed first.
        QTimer::singleShot(0, d, [d, demander, retour, avant = journal->avantRetour] {
            if (avant) avant();
            if (demander) retour();
            d->accept();
        });
        return d;
    }
    QList<QPair<QString, QString>> presetsDuMagasin() override { return presets; }
    // Reads one digit after the nine-character key: in {"palier":2} the key is at 1 and the digit
    // at 10. Without the key the result is -1.
    int palierProfil(const QString& json) override {
        const int i = json.indexOf(QStringLiteral("\"palier\":"));
        return i < 0 ? -1 : json.mid(i + 9, 1).toInt();
    }
    ReglagesAuto lire() override { return enregistres; }
    // The reference flag is worked out from the path, whatever the stored record says; the other
    // fields come back as stored.
    ReglagesAuto lirePour(const QString& chemin) override {
        ReglagesAuto r = enregistres;
        r.avecReference = references.count(chemin) != 0;
        return r;
    }
    void ecrire(const ReglagesAuto& r) override { enregistres = r; }
    bool referenceExiste(const QString& chemin) override { return references.count(chemin) != 0; }
    bool effacerReference(const QString& chemin) override {
        if (!effacementPossible) return false;
        references.erase(chemin);
        return true;
    }
    QString libelleChaleur(int k) override {
        return (k > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::number(std::abs(k)) +
               QStringLiteral("\u00a0K");
    }
    // The opening mark has no closing one, so a test can tell this label from the stored name.
    QString libellePresetTraduit(const QString&, const QString& nom) override { return QStringLiteral("«") + nom; }
    QString groupeRangementPreset(const QString& groupe, const QString&) override { return groupe; }
    QString libelleGroupePresetTraduit(const QString& cle) override { return cle.toUpper(); }
};

}  // namespace vantorel::auto_doubles
