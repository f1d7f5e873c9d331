#pragma once
// A worker double for the Auto panel's passes: adds `pas` EV to the
// exposure, fails for a path ending in "echec", counts its calls and, while
// held, makes each call wait until it is let go or the observed pass is
// stopped.

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "auto/edition_auto.h"
#include "auto/vues/panneau_auto.h"
#include "engine/model/develop_params.h"
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/support/attente_gtest.h"

#include <gtest/gtest.h>

namespace vantorel::essaispanneau {

class OuvrierDouble : public CalculsAuto {
public:
    std::atomic<int> appels{0};
    std::atomic<int> enCours{0};
    std::atomic<double> pas{0.5};
    // Each photo's own tone and colour, drawn from its path, as a real
    // retouching gives: every written settings text differs.
    std::atomic<bool> varie{false};

    void retenir() {
        std::lock_guard<std::mutex> v(m_);
        retenu_ = true;
    }
    // The first n calls go through, the others are held.
    void retenirApres(int n) {
        std::lock_guard<std::mutex> v(m_);
        libres_ = n;
    }
    void lacher() {
        {
            std::lock_guard<std::mutex> v(m_);
            retenu_ = false;
            libres_ = -1;
        }
        cv_.notify_all();
    }
    // A held call also ends once this pass is asked to stop.
    void observer(std::shared_ptr<const EtatPassage> etat) {
        std::lock_guard<std::mutex> v(m_);
        etat_ = std::move(etat);
    }

    bool autoPourPhoto(const QString& chemin, double, const ReglagesAuto&, engine::DevelopParams* out,
                       autoedit::ResultatAuto*) override {
        const int rang = ++appels;
        ++enCours;
        {
            std::unique_lock<std::mutex> v(m_);
            while ((retenu_ || (libres_ >= 0 && rang > libres_)) && !(etat_ && etat_->arret.load()))
                cv_.wait_for(v, std::chrono::milliseconds(2));
        }
        --enCours;
        if (chemin.endsWith(QLatin1String("echec"))) return false;
        out->exposure += pas.load();
        if (varie.load()) {
            const std::size_t h = qHash(chemin);
            auto part = [h](int decalage, int pasMax) { return double((h >> decalage) % 2001) / 2000.0 * pasMax; };
            out->exposure += part(0, 2) - 1;
            out->contrast = part(11, 40) - 20;
            out->highlights = -part(22, 60);
            out->shadows = part(33, 50);
            out->whites = part(5, 30) - 15;
            out->blacks = -part(16, 25);
            out->temperature = part(27, 2000) - 1000;
            out->tint = part(38, 40) - 20;
            out->vibrance = part(44, 30);
        }
        return true;
    }
    bool modeAutoPourPhoto(const QString&, double, double, const autoedit::StyleProfile&, engine::DevelopParams*,
                           autoedit::Suggestion*) override {
        return false;
    }
    bool autoSurApercu(const ImageBuffer&, double, const ReglagesAuto&, engine::DevelopParams*,
                       autoedit::ResultatAuto*, const QString&) override {
        return false;
    }
    bool baseForPhoto(const QString&, double, double, const autoedit::StyleProfile&, engine::DevelopParams*,
                      autoedit::Suggestion*) override {
        return false;
    }
    QString raisonMesureImpossible(const QString&) override { return {}; }
    std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord&, const engine::DevelopParams&,
                                                 const ImageBuffer*) override {
        return std::nullopt;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool retenu_ = false;
    int libres_ = -1;
    std::shared_ptr<const EtatPassage> etat_;
};

// A worker double installed for each test, two batch workers.
class AvecOuvrierDouble : public ::testing::Test {
protected:
    void SetUp() override {
        preparer();
        ouvrier = std::make_shared<OuvrierDouble>();
        installerOuvrierAuto(ouvrier);
        // ARL_FILS_ESSAIS=4 runs the passes on four workers (the sanitizer's run).
        const int fils = qEnvironmentVariableIntValue("ARL_FILS_ESSAIS");
        PanneauAuto::imposerNombreFils(fils > 0 ? fils : 2);
    }
    void TearDown() override {
        ouvrier->lacher();
        installerOuvrierAuto(nullptr);
        PanneauAuto::imposerNombreFils(0);
    }
    std::unique_ptr<PanneauAuto> panneau(Contexte& c, int mode = PanneauAuto::Retouching) {
        auto p = std::make_unique<PanneauAuto>(c.fabriquer(), nullptr);
        p->choisirMode(mode);
        return p;
    }
    static void attendreFin(const PanneauAuto& p) { QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 20000); }

    std::shared_ptr<OuvrierDouble> ouvrier;
};

}  // namespace vantorel::essaispanneau
