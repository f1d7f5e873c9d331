/*
 * Runs an image restoration graph over a whole picture, tile by tile. restaurerAvecModele checks
 * the plane, opens one session and gives appliquerParTuiles a callback that turns a tile into
 * planes, runs the graph and interleaves its output again. ExecuteurOnnx picks the graph and its
 * catalogue parameters from the model id, with deblurring sent down its own path. The factory's
 * preparer opens graphs with the same kind of settings ahead of use.
 */
#include "ai/runtime/restauration.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "ai/model_catalogue.h"
#include "ai/runtime/outil_deflou.h"
#include "ai/runtime/session.h"

namespace vantorel::ai {

namespace {

using Horloge = std::chrono::steady_clock;

bool echecRestauration(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

double depuisRestauration(Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); }

// present and executer both go by this list, so an id left out of it is refused by both.
bool estModeleDeRestauration(ModelId id) {
    return id == kModeleDebruitage || id == kModeleAgrandissement2x || id == kModeleAgrandissement4x ||
           id == kModeleDeflou;
}

std::string grapheDuModele(const ModelStore& store, ModelId id) {
    return id == kModeleDeflou ? cheminModeleDeflou(store) : store.chemin(id);
}

}  // namespace

// The checks and the first cancellation test come before the session is loaded, so a bad plane
// costs no load. destination must not be null, whereas erreur, releve and p.tuiles may be.
bool restaurerAvecModele(const std::string& cheminGraphe, const ParametresRestauration& p, const PlanF32& source,
                         PlanF32* destination, std::string* erreur, const CancelToken* annulation,
                         RelevePhasesRestauration* releve) {
    if (destination == nullptr) return echecRestauration(erreur, "destination nulle");
    if (source.width < 1 || source.height < 1 || source.channels < 1 ||
        static_cast<int64_t>(source.data.size()) != int64_t(source.width) * source.height * source.channels)
        return echecRestauration(erreur, "image source incoherente");
    if (source.channels != p.canauxEntree)
        return echecRestauration(erreur, "le modele attend " + std::to_string(p.canauxEntree) + " canaux, l'image en a " +
                                 std::to_string(source.channels));
    if (cancelRequested(annulation)) return echecRestauration(erreur, "traitement annule");

    const Horloge::time_point t0 = Horloge::now();
    std::unique_ptr<Session> session = Session::charger(cheminGraphe, p.cpuSeulement ? Backend::Cpu : Backend::CoreMl,
                                                        erreur, p.fils, p.mlProgram, p.rapide, p.unites, p.graphe);
    // Added before the null test, so the time of a failed load counts too. The sums let one record
    // gather several runs.
    if (releve != nullptr) releve->chargement += depuisRestauration(t0);
    if (!session) return false;

    OptionsTuilage o;
    o.cote = p.cote;
    o.recouvrement = p.recouvrement;
    o.facteur = p.facteur;
    o.tailleFixe = true;
    o.annulation = annulation;
    o.releve = releve;
    const int64_t cote = int64_t(p.cote) * p.facteur;
    // With a tile side of 256, a factor of 2 and 3 output channels, a tile must return 512 x 512 x
    // 3 = 786432 values.
    const int64_t attendues = cote * cote * p.canauxSortie;
    // Announced once the session is open and before the first tile, so that the total is known
    // when tuileFaite is first called.
    if (p.tuiles != nullptr) p.tuiles->planifier(nombreDeTuiles(source.width, source.height, o));

    TensorF32 entree, sortie;  // kept for the whole run
    const auto traitement = [&](const PlanF32& tuile, PlanF32* resultat, std::string* message) {
        Horloge::time_point t = Horloge::now();
        const int32_t c = tuile.channels;
        const std::size_t n = std::size_t(tuile.width) * tuile.height;
        entree.forme = {1, c, tuile.height, tuile.width};
        entree.valeurs.resize(n * c);
        // Interleaved to planar: two RGB pixels r0 g0 b0 r1 g1 b1 become r0 r1 g0 g1 b0 b1.
        for (int32_t k = 0; k < c; ++k) {
            float* d = entree.valeurs.data() + n * k;
            const float* s = tuile.data.data() + k;
            for (std::size_t i = 0; i < n; ++i) d[i] = s[i * c];
        }
        if (releve != nullptr) releve->preparationEntree += depuisRestauration(t);
        t = Horloge::now();
        const bool ok = session->executer(entree, &sortie, message);
        if (releve != nullptr) releve->inference += depuisRestauration(t);
        if (!ok) return false;
        t = Horloge::now();
        // Must precede the loops below: they take their bounds from the parameters, so a shorter
        // output would be read past its end.
        if (static_cast<int64_t>(sortie.valeurs.size()) != attendues) {
            echecRestauration(message, "le modele a rendu " + std::to_string(sortie.valeurs.size()) + " valeurs, " +
                               std::to_string(attendues) + " etaient attendues");
            if (releve != nullptr) releve->conversionSortie += depuisRestauration(t);
            return false;
        }
        std::vector<float>& v = sortie.valeurs;
        // Scales the output so that its mean equals the input's: means of 0.4 and 0.5 give k =
        // 0.8. Means near zero, negative or NaN fail the test and leave the output as it is. This
        // comes before the clamp, so values pushed above 1 are still cut when p.borner is set.
        if (p.conserverMoyenne) {
            double me = 0, ms = 0;
            for (float x : entree.valeurs) me += x;
            for (float x : v) ms += x;
            me /= double(entree.valeurs.size());
            ms /= double(v.size());
            if (me > 0.000001 && ms > 0.000001) {
                const float k = static_cast<float>(me / ms);
                for (float& x : v) x *= k;
            }
        }
        const int32_t co = p.canauxSortie;
        const std::size_t m = std::size_t(cote) * cote;
        resultat->width = resultat->height = static_cast<int32_t>(cote);
        resultat->channels = co;
        resultat->data.resize(m * co);
        // Planar to interleaved, clamped on the way when asked (a NaN passes
        // through the clamp).
        for (int32_t k = 0; k < co; ++k) {
            const float* __restrict s = v.data() + m * k;
            float* __restrict d = resultat->data.data() + k;
            if (p.borner)
                for (std::size_t i = 0; i < m; ++i) {
                    const float x = s[i];
                    d[i * co] = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
                }
            else
                for (std::size_t i = 0; i < m; ++i) d[i * co] = s[i];
        }
        // Reached by successful tiles alone; the early returns above report no progress.
        if (p.tuiles != nullptr) p.tuiles->tuileFaite();
        if (releve != nullptr) releve->conversionSortie += depuisRestauration(t);
        return true;
    };
    return appliquerParTuiles(source, o, traitement, destination, erreur);
}

bool ExecuteurOnnx::present(const ModelStore& store, ModelId id) const {
    return estModeleDeRestauration(id) && socleDisponible() && store.present(id);
}

bool ExecuteurOnnx::executer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output,
                             std::string* error, const CancelToken* cancel) {
    if (!estModeleDeRestauration(id)) return echecRestauration(error, "ce modele ne se lance pas en restauration");
    // Deblurring leaves before the catalogue lookup, as executerDeflou takes the store itself and
    // not a set of parameters.
    if (id == kModeleDeflou) return executerDeflou(store, input, output, error, cancel);
    ParametresRestauration p;
    if (!parametresDuCatalogue(id, &p)) return echecRestauration(error, "parametres introuvables pour ce modele");
    return restaurerAvecModele(grapheDuModele(store, id), p, input, output, error, cancel, nullptr);
}

// ignorerPlafond matters just for the tools passed on to the base class; the three handled here
// don't look at it. A raised cancel flag returns false without setting a message.
bool FabriqueOutilsOnnx::preparer(OutilIA outil, const ModelStore& store, const std::atomic<bool>* annule,
                                  std::string* erreur, bool ignorerPlafond) {
    std::vector<ModelId> modeles;
    if (outil == OutilIA::Debruitage)
        modeles = {kModeleDebruitage};
    else if (outil == OutilIA::Agrandissement)
        modeles = {kModeleAgrandissement2x, kModeleAgrandissement4x};
    else if (outil == OutilIA::Deflou)
        modeles = {kModeleDeflou};
    else
        return FabriqueOutilsIA::preparer(outil, store, annule, erreur, ignorerPlafond);
    ExecuteurOnnx executeur;
    int ouverts = 0;
    for (ModelId id : modeles) {
        if (annule != nullptr && annule->load()) return false;
        if (!executeur.present(store, id)) continue;  // the x2 and x4 models are installed apart
        ParametresRestauration p;
        parametresDuCatalogue(id, &p);
        // The session is not kept here: what counts is whether the graph opens. The arguments
        // mirror those of restaurerAvecModele and should change with them, so that preparation
        // exercises the settings used later.
        if (!Session::charger(grapheDuModele(store, id), p.cpuSeulement ? Backend::Cpu : Backend::CoreMl, erreur,
                              p.fils, p.mlProgram, p.rapide, p.unites, p.graphe))
            return false;
        ++ouverts;
    }
    // One opened graph is enough: with the x2 model installed alone, ouverts is 1 and upscaling
    // counts as prepared. With neither, the call fails with the not-installed message.
    return ouverts > 0 || echecRestauration(erreur, messageModeleAbsent());
}

std::size_t FabriqueOutilsOnnx::sessionsEnCache() const { return statistiquesCacheSessions().sessions; }
void FabriqueOutilsOnnx::viderSessions() { viderCacheSessions(); }

}  // namespace vantorel::ai
