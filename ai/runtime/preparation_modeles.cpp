/*
 * Prepares the AI tools one at a time ahead of use and records the outcome in a journal with one
 * entry per tool. evaluer comes first: it compares current signatures with the journal's and sets
 * the states from which executer picks its work. executer takes the first waiting tool in priority
 * order, runs the preparer without the lock, then records the state and, on success, the duration.
 * Queries read the same states under verrou_, and the time estimates combine recorded durations
 * with the pace of this run. The private helpers expect the lock to be held and must not take it,
 * since a std::mutex can't be locked twice by one thread.
 */
#include "ai/runtime/preparation_modeles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/image_tools.h"
#include "ai/modeles_prepares.h"
#include "ai/runtime/session.h"
#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace {

// Closes the signatures built by signatureDeLOutil. Changing it makes the journal's entries stop
// matching, so their tools are prepared again.
const char* const kVersionSignature = "rq-l5-1";
// The largest preparation journal read: a line a tool.
constexpr std::size_t kJournalOctetsMax = std::size_t(1) << 20;

// The first line of a small system file, without its line end; empty when
// it cannot be read.
std::string premiereLigne(const char* chemin) {
    std::ifstream f(chemin);
    std::string l;
    if (!f || !std::getline(f, l)) return {};
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == '\0')) l.pop_back();
    return l;
}

// Returns what follows the colon and blanks of the first "model name" line: "model name : X 100"
// gives "X 100". When the file can't be opened or has no such line, the loop ends and the result
// is empty.
std::string modeleDuProcesseur() {
    std::ifstream f("/proc/cpuinfo");
    std::string l;
    while (std::getline(f, l)) {
        if (l.rfind("model name", 0) != 0) continue;
        const std::size_t deux = l.find(':');
        if (deux == std::string::npos) continue;
        std::size_t debut = l.find_first_not_of(" \t", deux + 1);
        return debut == std::string::npos ? std::string() : l.substr(debut);
    }
    return {};
}

}  // namespace

const std::vector<OutilIA>& ordreDePreparation() {
    static const std::vector<OutilIA> ordre = {OutilIA::Visage,     OutilIA::Paysage, OutilIA::Profondeur,
                                               OutilIA::Identite,   OutilIA::Debruitage, OutilIA::Deflou,
                                               OutilIA::Objet,      OutilIA::Agrandissement, OutilIA::Generatif,
                                               OutilIA::Detourage};
    return ordre;
}

// The table is indexed by the numeric value of OutilIA, so its order must follow the enum and not
// the order of preparation. The keys are written to the journal: renaming one orphans its entry,
// and the tool is prepared again.
const char* cleDeLOutil(OutilIA outil) {
    static const char* const cles[] = {"debruitage", "detourage",      "objet",    "visage", "profondeur", "paysage",
                                       "deflou",     "agrandissement", "identite", "visuel", "generatif"};
    const int32_t v = static_cast<int32_t>(outil);
    return v >= 0 && v <= 10 ? cles[v] : "?";
}

// Indexed like cleDeLOutil: value 1, whose key is "detourage", gives 1800 seconds.
double estimationParDefaut(OutilIA outil) {
    static const double secondes[] = {3, 1800, 16, 1, 1, 1, 6, 37, 1, 1, 25};
    const int32_t v = static_cast<int32_t>(outil);
    return v >= 0 && v <= 10 ? secondes[v] : 30;
}

std::string identifiantMachine() {
    static const std::string id = [] {
        std::string processeur = modeleDuProcesseur();
        const std::string produit = premiereLigne("/sys/devices/virtual/dmi/id/product_name");
        // The space is added just when both parts exist: "A" and "B" give "A B", while a product
        // name alone gives "B".
        if (!produit.empty()) processeur += (processeur.empty() ? "" : " ") + produit;
        return processeur.empty() ? std::string("machine") : processeur;
    }();
    return id;
}

// An empty path turns the journal off: evaluer then reads nothing and ecrireJournal returns at
// once.
std::string cheminJournalPreparation() {
    const std::string dossier = dossierCacheModeles();
    if (dossier.empty()) return {};
    return (std::filesystem::path(dossier) / "preparation.tsv").string();
}

// Keeping just the last folder and the file name lets a model be recognised after its root folder
// has moved: "/a/modeles/x.onnx" gives "modeles/x.onnx".
std::string identifiantStableDuModele(const std::string& chemin) {
    const std::filesystem::path p(chemin);
    const std::string parent = p.parent_path().filename().string();
    const std::string nom = p.filename().string();
    return parent.empty() ? nom : parent + "/" + nom;
}

// One graph without a file empties the whole signature, which evaluer turns into the state Absent.
// The field order and separators are part of the comparison with the journal, so altering them
// makes recorded tools count as changed.
std::string signatureDeLOutil(const ModelStore& store, OutilIA outil) {
    std::string s;
    // The cut-out is signed for the model the store's choice prepares.
    for (const GrapheOutil& g : graphesDeLOutil(outil, store)) {
        const std::string chemin = g.modele == kModeleDeflou ? cheminModeleDeflou(store)
                                   : store.present(g.modele) ? store.chemin(g.modele)
                                                             : std::string();
        struct stat st {};
        if (chemin.empty() || ::stat(chemin.c_str(), &st) != 0) return {};
        // Joined in 64 bits: 2 s and 5 ns give 2000000005.
        const int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
        s += identifiantStableDuModele(chemin);
        s += '|';
        s += std::to_string(int64_t(st.st_size));
        s += '|';
        s += std::to_string(ns);
        s += '|';
        s += std::to_string(static_cast<int>(g.backend));
        s += '|';
        s += std::to_string(g.fils);
        s += g.mlProgram ? "|1|" : "|0|";
        s += g.unites;
        s += g.options.suffixe();
        // signatureCanonique cuts the text at this character, so it has to close each graph's
        // fields.
        s += ';';
    }
    return s + versionOrt() + "|" + identifiantMachine() + "|" + kVersionSignature;
}

// Shortens the text before the first '|' of a segment when it holds a '/'. "/m/x/a.onnx|10;v|pc|s"
// becomes "x/a.onnx|10;v|pc|s", and a second pass changes nothing. The last segment has no ';'
// after it and ends the loop.
std::string signatureCanonique(const std::string& signature) {
    std::string sortie;
    std::size_t debut = 0;
    for (;;) {
        const std::size_t fin = signature.find(';', debut);
        std::string segment = signature.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        const std::size_t barre = segment.find('|');
        if (barre != std::string::npos && segment.substr(0, barre).find('/') != std::string::npos)
            segment = identifiantStableDuModele(segment.substr(0, barre)) + segment.substr(barre);
        sortie += segment;
        if (fin == std::string::npos) break;
        sortie += ';';
        debut = fin + 1;
    }
    return sortie;
}

bool signaturesEquivalentes(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.empty() || b.empty()) return false;
    return signatureCanonique(a) == signatureCanonique(b);
}

PreparationModeles::PreparationModeles(std::string racine, std::string cheminJournal)
    : ordre_(ordreDePreparation()),
      racine_(std::move(racine)),
      cheminJournal_(std::move(cheminJournal)),
      preparateur_([](OutilIA outil, const ModelStore& magasin, const std::atomic<bool>* annulation,
                          std::string* erreur) {
          ReserveModeles& reserve = *ReserveModeles::instance();
          // A tool already ready in the pool stays loaded; liberer below concerns just a tool that
          // this preparer has loaded itself.
          if (reserve.pret(outil, magasin.racine())) return true;
          const bool ok = reserve.preparer(outil, magasin, annulation, erreur, true);
          reserve.liberer(outil);
          return ok;
      }),
      signature_([](const ModelStore& magasin, OutilIA outil) { return signatureDeLOutil(magasin, outil); }),
      horloge_([] { return std::chrono::steady_clock::now(); }) {}

// Takes effect with the next tool: executer copies the preparer under the lock before it runs it,
// so a call in progress keeps its own function.
void PreparationModeles::remplacerPreparateur(Preparateur preparateur) {
    std::lock_guard<std::mutex> l(verrou_);
    preparateur_ = std::move(preparateur);
}

void PreparationModeles::remplacerSignature(Signature signature) {
    std::lock_guard<std::mutex> l(verrou_);
    signature_ = std::move(signature);
}

// The clock is called with verrou_ held, so it must not call back into this object.
void PreparationModeles::remplacerHorloge(Horloge horloge) {
    std::lock_guard<std::mutex> l(verrou_);
    horloge_ = std::move(horloge);
}

// Tools that are absent, ready or failed don't count as remaining, so one failure doesn't hold the
// flag down for good.
void PreparationModeles::marquerSelonLesEtats() const {
    bool reste = false;
    for (const auto& [outil, e] : etats_)
        if (e == EtatPreparation::APreparer || e == EtatPreparation::EnCours) reste = true;
    marquerModelesPrepares(!reste);
}

// The journal and the signatures are gathered without the lock, since that reads files, then
// stored together with the states under it. Queries therefore answer during the reading and don't
// see a half-made evaluation.
void PreparationModeles::evaluer() {
    std::map<std::string, EntreeJournal> journal;
    // A regular file within its bound, never waited on: anything else is no journal.
    std::string texte;
    if (!cheminJournal_.empty() &&
        engine::lireFichierRegulier(cheminJournal_, kJournalOctetsMax, texte) == engine::LectureFichier::ok) {
        std::istringstream f(texte);
        std::string l;
        while (std::getline(f, l)) {
            // A line holds the key, the signature and milliseconds, separated by tabs. One with
            // fewer than two tabs is skipped, and a repeated key keeps its last line. "visage",
            // "S" and "1500" give signature S and 1.5 seconds.
            const std::size_t t1 = l.find('\t');
            if (t1 == std::string::npos) continue;
            const std::size_t t2 = l.find('\t', t1 + 1);
            if (t2 == std::string::npos) continue;
            journal[l.substr(0, t1)] = {l.substr(t1 + 1, t2 - t1 - 1), std::atoll(l.c_str() + t2 + 1) / 1000.0};
        }
    }
    Signature signature;
    {
        std::lock_guard<std::mutex> l(verrou_);
        signature = signature_;
    }
    const ModelStore magasin(racine_);
    std::map<OutilIA, std::string> signatures;
    for (OutilIA outil : ordreDePreparation()) signatures[outil] = signature(magasin, outil);

    std::lock_guard<std::mutex> l(verrou_);
    journal_ = std::move(journal);
    signatures_ = std::move(signatures);
    for (OutilIA outil : ordreDePreparation()) {
        std::string& s = signatures_[outil];
        EtatPreparation e = EtatPreparation::APreparer;
        if (s.empty()) {
            e = EtatPreparation::Absent;
        } else if (auto it = journal_.find(cleDeLOutil(outil));
                   it != journal_.end() && signaturesEquivalentes(it->second.signature, s)) {
            e = EtatPreparation::Pret;
            // Takes over the current spelling of an equivalent signature, so that the next journal
            // write stores it in that form.
            it->second.signature = s;
        }
        // The state is set afresh whatever it was, so a tool that failed earlier waits again after
        // a new evaluation.
        etats_[outil] = e;
    }
    dejaEvalue_ = true;
    marquerSelonLesEtats();
}

// The search restarts at the head of ordre_ for each tool, which lets prioriser decide what comes
// next. A failed tool becomes Echec and is not picked again in this run, so failures can't make
// the loop endless.
void PreparationModeles::executer(const std::atomic<bool>* annulation) {
    const auto leve = [&] { return annulation != nullptr && annulation->load(); };
    while (!leve()) {
        OutilIA outil{};
        Preparateur preparateur;
        double estimee = 0;
        {
            std::lock_guard<std::mutex> l(verrou_);
            bool trouve = false;
            for (OutilIA o : ordre_) {
                // A tool without a state gets Inconnu, which is not waiting: before evaluer has
                // run, the loop finds nothing and ends.
                auto [it, nouveau] = etats_.try_emplace(o, EtatPreparation::Inconnu);
                if (it->second == EtatPreparation::APreparer) {
                    outil = o;
                    trouve = true;
                    break;
                }
            }
            if (!trouve) break;
            etats_[outil] = EtatPreparation::EnCours;
            debutEnCours_ = horloge_();
            preparateur = preparateur_;
            // Taken before the run, because success overwrites the journal entry it is read from,
            // and facteur needs the duration that was expected.
            estimee = estimation(outil);
        }
        std::string message;
        // The lock is free here, so queries and prioriser answer during a long preparation.
        // racine_ is set by the constructor alone and can be read without it.
        const bool ok = preparateur(outil, ModelStore(racine_), annulation, &message);

        std::lock_guard<std::mutex> l(verrou_);
        const auto fin = horloge_();
        // A raised flag outweighs the result, even a success: the tool goes back to waiting and
        // nothing is recorded. Leaving the loop also releases this lock before the function takes
        // it again below.
        if (leve()) {
            etats_[outil] = EtatPreparation::APreparer;
            break;
        }
        if (ok) {
            etats_[outil] = EtatPreparation::Pret;
            const double duree = std::chrono::duration<double>(fin - debutEnCours_).count();
            journal_[cleDeLOutil(outil)] = {signatures_[outil], duree};
            secondesEstimeesFaites_ += estimee;
            secondesReellesFaites_ += duree;
            // Written after each success, so a run that stops early keeps the tools already done.
            ecrireJournal();
            std::fprintf(stderr, "[preparation] %s pret en %.1f s\n", nomDeLOutil(outil), duree);
        } else {
            etats_[outil] = EtatPreparation::Echec;
            std::fprintf(stderr, "[preparation] %s : %s\n", nomDeLOutil(outil), message.c_str());
        }
    }
    std::lock_guard<std::mutex> l(verrou_);
    marquerSelonLesEtats();
}

// Writes a neighbouring file and renames it over the journal once it is complete, so a failed
// write leaves the previous journal in place. Durations are cut to whole milliseconds: 1.2345 s is
// stored as 1234.
void PreparationModeles::ecrireJournal() const {
    if (cheminJournal_.empty()) return;
    const std::filesystem::path chemin(cheminJournal_);
    std::error_code ec;
    if (chemin.has_parent_path()) std::filesystem::create_directories(chemin.parent_path(), ec);
    const std::string partiel = cheminJournal_ + ".partiel";
    bool bon = false;
    {
        std::ofstream f(partiel, std::ios::binary | std::ios::trunc);
        for (const auto& [cle, e] : journal_)
            f << cle << '\t' << e.signature << '\t' << static_cast<long long>(e.secondes * 1000) << '\n';
        // Closing flushes the buffer, so a full disk shows in fail() before the rename is decided.
        f.close();
        bon = !f.fail();
    }
    if (bon) std::filesystem::rename(partiel, chemin, ec);
}

EtatPreparation PreparationModeles::etat(OutilIA outil) const {
    std::lock_guard<std::mutex> l(verrou_);
    auto it = etats_.find(outil);
    return it == etats_.end() ? EtatPreparation::Inconnu : it->second;
}

bool PreparationModeles::evalue() const {
    std::lock_guard<std::mutex> l(verrou_);
    return dejaEvalue_;
}

bool PreparationModeles::aFaire() const {
    std::lock_guard<std::mutex> l(verrou_);
    for (const auto& [outil, e] : etats_)
        if (e == EtatPreparation::APreparer || e == EtatPreparation::EnCours) return true;
    return false;
}

int PreparationModeles::prets() const {
    std::lock_guard<std::mutex> l(verrou_);
    return static_cast<int>(std::count_if(etats_.begin(), etats_.end(),
                                          [](const auto& p) { return p.second == EtatPreparation::Pret; }));
}

// Relies on the numeric order of the enum: all states above Absent count, including Pret and
// Echec. This is thus the total and not what is left: 6 ready, 1 failed and 3 waiting give 10.
int PreparationModeles::aPreparer() const {
    std::lock_guard<std::mutex> l(verrou_);
    return static_cast<int>(std::count_if(etats_.begin(), etats_.end(),
                                          [](const auto& p) { return p.second > EtatPreparation::Absent; }));
}

// Counts tools, not time, and a failure counts as done, so the value can reach 1 without all tools
// being ready. 3 ready, 1 failed and 4 waiting give 4 / 8 = 0.5.
double PreparationModeles::progression() const {
    std::lock_guard<std::mutex> l(verrou_);
    int faits = 0, total = 0;
    for (const auto& [outil, e] : etats_) {
        if (e > EtatPreparation::Absent) ++total;
        if (e == EtatPreparation::Pret || e == EtatPreparation::Echec) ++faits;
    }
    return total == 0 ? 0.0 : double(faits) / double(total);
}

// A recorded duration serves even when its signature no longer matches; without a positive one the
// default applies.
double PreparationModeles::estimation(OutilIA outil) const {
    auto it = journal_.find(cleDeLOutil(outil));
    return it != journal_.end() && it->second.secondes > 0 ? it->second.secondes : estimationParDefaut(outil);
}

// How much slower or faster this machine runs than expected. It stays 1 until 20 expected seconds
// are done, which also keeps the divisor above zero. 40 expected seconds done in 60 give 1.5; done
// in 200 they give 5, held to 4.
double PreparationModeles::facteur() const {
    if (secondesEstimeesFaites_ < 20) return 1;
    return std::clamp(secondesReellesFaites_ / secondesEstimeesFaites_, 0.25, 4.0);
}

double PreparationModeles::resteDeLOutil(OutilIA outil) const {
    auto it = etats_.find(outil);
    if (it == etats_.end()) return 0;
    const double r = estimation(outil) * facteur();
    if (it->second == EtatPreparation::APreparer) return r;
    if (it->second != EtatPreparation::EnCours) return 0;
    const double e = std::chrono::duration<double>(horloge_() - debutEnCours_).count();
    // With r = 100, 30 s of work leave 70 and 90 s leave 10. Past that point the remainder grows
    // with the overrun and does not reach zero: after 200 s it is max(10, 50) = 50.
    if (e <= 0.9 * r) return r - e;
    return std::max(0.1 * r, 0.25 * e);
}

double PreparationModeles::secondesAvantPret(OutilIA outil) const {
    std::lock_guard<std::mutex> l(verrou_);
    auto it = etats_.find(outil);
    if (it == etats_.end() || (it->second != EtatPreparation::APreparer && it->second != EtatPreparation::EnCours))
        return 0;
    // Adds up ordre_ as far as this tool, itself included; tools that are ready, failed or absent
    // add zero. If the first three need 5, 0 and 8 seconds, the third is announced in 13.
    double somme = 0;
    for (OutilIA o : ordre_) {
        somme += resteDeLOutil(o);
        if (o == outil) break;
    }
    return somme;
}

double PreparationModeles::secondesRestantes() const {
    std::lock_guard<std::mutex> l(verrou_);
    double somme = 0;
    for (OutilIA o : ordreDePreparation()) somme += resteDeLOutil(o);
    return somme;
}

// The other tools keep their relative order: C moved to the front of A, B, C gives C, A, B. The
// tool being prepared is not interrupted, and a tool outside the list is ignored.
void PreparationModeles::prioriser(OutilIA outil) {
    std::lock_guard<std::mutex> l(verrou_);
    auto it = std::find(ordre_.begin(), ordre_.end(), outil);
    if (it == ordre_.end()) return;
    ordre_.erase(it);
    ordre_.insert(ordre_.begin(), outil);
}

}  // namespace vantorel::ai
