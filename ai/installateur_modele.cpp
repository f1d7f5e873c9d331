/*
 * Installs a model from a zip package, either the copy bundled with the application or one fetched
 * by the transport. Under a lock per model, the package goes to a ".partiel" file, is checked
 * against its SHA-256, renamed to a temporary name and extracted into a preparation folder. That
 * folder then takes the place of the installed one, which is set aside and not deleted until the
 * new files are verified and the package has its final name. A rollback object knows these names
 * and is run by a guard on each return after it is armed. The public entry points differ in where
 * the model description comes from and whether downloading is allowed.
 */
#include "ai/installateur_modele.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "ai/empreintes.h"
#include "ai/journal_magasin.h"
#include "ai/onnx_reecriture.h"
#include "ai/zip_lecture.h"
#include "engine/model/file_access.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

// No-break space for French punctuation; a macro, so that it joins the string literals next to it.
#define NB "\u00a0"

// 1 MiB, the unit of copying in transfererComplet, and so the most that is copied between two
// looks at the cancel function.
constexpr size_t kBloc = 1 << 20;
// The largest package read.
constexpr std::uint64_t kPaquetMax = std::uint64_t(16) << 30;

// symlink_status does not follow links, so a link is refused even when it leads to a good file. On
// error file_size returns the largest value, which is > 0: the final !ec is what rejects it, and
// it must stay last.
bool fichierRegulierNonVide(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec)) && fs::file_size(p, ec) > 0 && !ec;
}

bool fichierRegulier(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

// 0 stands for absent, a link, or unreadable as well as empty. The download loop uses it as the
// resume offset, where 0 means starting from the beginning.
long long tailleDe(const fs::path& p) {
    std::error_code ec;
    if (!fichierRegulier(p)) return 0;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<long long>(n);
}

// Owns the FILE and closes it at scope end. fermer sets the pointer to null, so an early close
// followed by the destructor closes once.
struct Fichier {
    std::FILE* f = nullptr;
    void fermer() {
        if (f) std::fclose(f);
        f = nullptr;
    }
    ~Fichier() { fermer(); }
};

// A package for reading, opened once without blocking: a FIFO or a device
// at its name (or a link, where links are refused) gives null at once.
std::FILE* ouvrirLecture(const std::string& chemin, engine::LiensSymboliques liens) {
    engine::FichierRegulier ouvert = engine::ouvrirFichierRegulier(chemin, kPaquetMax, nullptr, nullptr, liens);
    std::FILE* f = ouvert.ouvert() ? ::fdopen(ouvert.descripteur(), "rb") : nullptr;
    // Once fdopen succeeds the FILE owns the descriptor and fclose will close it, so `ouvert` has
    // to let go of it. When fdopen fails it keeps it.
    if (f != nullptr) ouvert.liberer();
    return f;
}

// The folder of the first ".onnx" entry, "" at the top level, "\x01" when none.
std::string prefixeDuModeleDansPaquet(const std::vector<zip::Entree>& entrees) {
    for (const zip::Entree& e : entrees) {
        // The final slash stays in the prefix so that whole folder names are compared:
        // "a/b/m.onnx" gives "a/b/", which does not match "a/bc/x". "m.onnx" gives "", which
        // matches every entry, hence a separate value for "none".
        if (e.nom.size() >= 5 && e.nom.compare(e.nom.size() - 5, 5, ".onnx") == 0) {
            const size_t barre = e.nom.rfind('/');
            return barre == std::string::npos ? std::string() : e.nom.substr(0, barre + 1);
        }
    }
    return std::string(1, '\x01');
}

// Hashing reads the whole package, so it comes after the two cheap file tests.
bool installeEtConforme(const ModelInfo& info, const fs::path& dossier, const fs::path& paquet) {
    return fichierRegulierNonVide(dossier / info.fichier) && fichierRegulier(paquet) &&
           sha256DuFichier(paquet.string()) == info.empreintePaquet;
}

// Derives the variant from the installed model file. The result is written under ".part" and takes
// its final name after its hash matches, so an interrupted run leaves nothing under that name.
// `message` must not be null.
bool preparerVarianteRapide(const ModelInfo& info, const fs::path& dossier, std::string* message) {
    const fs::path cible = dossier / info.fichierDerive;
    // An existing variant is accepted on its presence alone, without hashing it again.
    if (fichierRegulierNonVide(cible)) return true;
    if (info.empreinteDerivee.empty()) {
        *message = "aucune empreinte de référence pour la variante";
        return false;
    }
    const fs::path part = fs::path(cible.string() + ".part");
    std::error_code ec;
    std::string erreur;
    if (!deriverOnnxFp16((dossier / info.fichier).string(), part.string(), &erreur)) {
        fs::remove(part, ec);
        *message = erreur;
        return false;
    }
    if (sha256DuFichier(part.string()) != info.empreinteDerivee) {
        fs::remove(part, ec);
        *message = "empreinte inattendue de la variante dérivée";
        return false;
    }
    fs::rename(part, cible, ec);
    if (ec) {
        fs::remove(part, ec);
        *message = "impossible d'écrire la variante dérivée";
        return false;
    }
    return true;
}

// Waits `ms` milliseconds, looking at the cancel function at least every 20 ms or so; false when
// cancelled. A wait of 50 sleeps about 20, 20 and 10. With 0 the cancel function is still asked
// once.
bool attendre(int ms, const std::function<bool()>& annuler) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (annuler && annuler()) return false;
        const auto reste = fin - std::chrono::steady_clock::now();
        if (reste <= std::chrono::steady_clock::duration::zero()) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(reste, std::chrono::milliseconds(20)));
    }
}

}  // namespace

TransportEmbarque::~TransportEmbarque() = default;

// Copies the bundled package from chemin_; the source argument is ignored. The destination is
// truncated, so a copy starts at byte 0 and does not resume. On failure or cancel the incomplete
// file stays for the caller to deal with.
bool TransportEmbarque::transfererComplet(const std::string&, const std::string& destination,
                                          const std::function<void(long long, long long)>& progression,
                                          const std::function<bool()>& annuler, std::string* message) {
    auto dire = [&](const char* texte) {
        if (message) *message = texte;
        return false;
    };
    Fichier source{ouvrirLecture(chemin_, engine::LiensSymboliques::suivis)};
    if (!source.f) return dire("Le modèle fourni avec l'application est illisible.");
    Fichier cible{std::fopen(destination.c_str(), "wb")};
    if (!cible.f) return dire("Impossible d'écrire dans le dossier des modèles.");
    const long long total = tailleDe(chemin_);
    std::unique_ptr<char[]> bloc(new char[kBloc]);
    long long fait = 0;
    for (;;) {
        const size_t n = std::fread(bloc.get(), 1, kBloc, source.f);
        if (n == 0) {
            if (std::ferror(source.f)) return dire("Le modèle fourni avec l'application est illisible.");
            // Closed by hand because buffered bytes may reach the disk only now, and a full disk
            // then shows up in fclose's result. The pointer is cleared whatever the result, or the
            // destructor would close it a second time.
            const int r = std::fclose(cible.f);
            cible.f = nullptr;
            if (r != 0) return dire("Écriture interrompue (disque plein" NB "?).");
            return true;
        }
        // A cancel returns false without touching *message, unlike the failures.
        if (annuler && annuler()) return false;
        if (std::fwrite(bloc.get(), 1, n, cible.f) != n) return dire("Écriture interrompue (disque plein" NB "?).");
        fait += static_cast<long long>(n);
        if (progression) progression(fait, total);
    }
}

// `t` may be null: installation then works from a bundled package alone. `renommer` is used for
// the two folder moves of the placement step; the package's own renames call fs::rename directly.
InstallateurModele::InstallateurModele(ModelStore m, TransportPaquet* t)
    : magasin(std::move(m)), transport(t), delais(delaisEntreEssaisParDefaut()),
      renommer([](const fs::path& de, const fs::path& vers, std::error_code& ec) { fs::rename(de, vers, ec); }) {}

RapportInstallation InstallateurModele::installer(ModelId id, const ProgressionInstallation& progression,
                                                  const std::function<bool()>& annuler) const {
    const ModelInfo* info = infoDuModele(id);
    if (!info) return {EtatInstallation::ModeleInconnu, "Modèle inconnu du catalogue.", 0};
    return installerInterne(*info, progression, annuler, false);
}

RapportInstallation InstallateurModele::installerPaquet(const ModelInfo& info,
                                                        const ProgressionInstallation& progression,
                                                        const std::function<bool()>& annuler) const {
    return installerInterne(info, progression, annuler, false);
}

// Bundled package or nothing: the last argument forbids the transport. The empty functions mean no
// progress and no cancel, which is why installerInterne tests both before calling them.
RapportInstallation InstallateurModele::extraireDuPaquetEmbarque(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (!info) return {EtatInstallation::ModeleInconnu, "Modèle inconnu du catalogue.", 0};
    return installerInterne(*info, {}, {}, true);
}

RapportInstallation InstallateurModele::extraireDuPaquetEmbarque(const ModelInfo& info) const {
    return installerInterne(info, {}, {}, true);
}

// Shared path of the entry points. Returns up to the arming of `retour` have changed no installed
// file; later ones go through the rollback, by `echec` or by the guard. The `essais` of the report
// counts transfers started, so it stays 0 when a partial file already on disk proves complete.
RapportInstallation InstallateurModele::installerInterne(const ModelInfo& info,
                                                         const ProgressionInstallation& progression,
                                                         const std::function<bool()>& annulerAppelant,
                                                         bool embarqueSeulement) const {
    using E = EtatInstallation;
    auto signaler = [&](PhaseInstallation p, long long a, long long b) {
        if (progression) progression(p, a, b);
    };
    auto annule = [&] { return annulerAppelant && annulerAppelant(); };

    // 1-2: the source.
    const FichierFourni fourni = paquetEmbarque(info);
    // A damaged bundled package does not count as one: an ordinary installation then goes on to
    // the transport, while a bundled-only extraction stops with the reason.
    const bool parEmbarque = fourni.etat == EtatFourni::Valide;
    std::unique_ptr<TransportEmbarque> embarque;
    TransportPaquet* t = transport;
    if (parEmbarque) {
        // `embarque` owns the transport that `t` points to, so it is declared at function scope to
        // outlive the download rounds.
        embarque = std::make_unique<TransportEmbarque>(fourni.chemin);
        t = embarque.get();
    } else if (embarqueSeulement) {
        return {E::SourceIndisponible,
                fourni.etat == EtatFourni::Endommage && !fourni.message.empty()
                    ? fourni.message
                    : "Aucun modèle fourni avec l'application pour « " + info.titre + " ».",
                0};
    } else if (!t) {
        return {E::SourceIndisponible, "Aucun moyen de récupérer le modèle.", 0};
    }
    // 3-5: what may be installed, and where.
    if (info.empreintePaquet.empty())
        return {E::AuthenticiteInverifiable,
                "Aucune empreinte de référence pour « " + info.titre +
                    " »" NB ": son authenticité ne peut pas être vérifiée, l'installation est refusée.",
                0};
    if (magasin.racine().empty()) return {E::EcritureImpossible, "Impossible de situer le dossier des modèles.", 0};
    const std::string dossierTexte = dossierDeModele(magasin.racine(), info.paquet);
    if (dossierTexte.empty()) {
        journaliserMagasin(magasin, "REFUS d'installer le paquet « " + info.paquet + " » : chemin hors du magasin");
        // An empty folder path has two causes, the store's root or the package name; testing the
        // root again picks the right message.
        if (!racineDeMagasinAcceptable(magasin.racine()))
            return {E::MagasinRefuse,
                    "Le dossier des modèles n'est pas un emplacement utilisable : rien n'a été installé ni supprimé.",
                    0};
        return {E::MagasinRefuse,
                "Le nom de paquet « " + info.paquet +
                    " » ne désigne pas un modèle du magasin : rien n'a été installé ni supprimé.",
                0};
    }
    const fs::path R = formeCanoniqueDeRacine(magasin.racine());
    const fs::path D = dossierTexte;
    {
        std::error_code ec;
        fs::create_directories(R, ec);
        if (ec || !fs::is_directory(R, ec))
            return {E::EcritureImpossible, "Impossible de créer le dossier des modèles" NB ": " + magasin.racine(), 0};
    }
    poserTemoinMagasin(magasin);
    // Reached with a damaged package only when downloading is allowed, since the bundled-only case
    // has already returned.
    if (fourni.etat == EtatFourni::Endommage)
        journaliserMagasin(magasin, "paquet fourni avec l'application IGNORE pour « " + info.cle +
                                        " » : empreinte inattendue (" + fourni.chemin + ")");

    // 9: the lock, released last on every return.
    VerrouInstallation verrou;
    // The lock file lies beside the model folder, not in it, because the folder itself is renamed
    // and replaced while the lock is held. Waiting for another installation can be cancelled.
    switch (prendreVerrou(
        verrou, D.string() + ".lock",
        [&](const std::string& texte) {
            journaliserMagasin(magasin, "attente : une autre installation de « " + info.cle + " » est en cours (" +
                                            texte + ")");
        },
        annulerAppelant)) {
    case IssueVerrou::Annule:
        return {E::Annule, {}, 0};
    case IssueVerrou::Refuse:
        return {E::EcritureImpossible,
                "Le dossier des modèles refuse le verrou d'installation" NB ": rien n'a été installé ni supprimé.", 0};
    case IssueVerrou::Acquis:
        break;
    }
    if (!verrou.contenuPrecedent.empty())
        journaliserMagasin(magasin, "verrou perime de « " + info.cle + " » repris, son proprietaire est mort (" +
                                        verrou.contenuPrecedent + ")");

    // 10: what interrupted installations left.
    nettoyerRestes(magasin, D, info.paquet);

    // 11: work already done.
    const fs::path paquetFinal = R / info.paquet;
    // A fixed name, unlike the ".part-" names below, so that a later installation finds the bytes
    // and resumes. The lock keeps two installations of the same model from writing it together.
    const fs::path partiel = fs::path(paquetFinal.string() + ".partiel");
    // Tested after the lock is taken, so a caller that waited sees what the other one extracted.
    if (embarqueSeulement && fichierRegulierNonVide(D / info.fichier)) {
        if (verrou.aAttendu)
            journaliserMagasin(magasin, "« " + info.cle + " » deja extrait apres attente : rien n'est reecrit");
        return {E::Installe, {}, 0};
    }
    // A package without its extracted model is handed to step 15 as a partial file, which checks
    // its hash and saves the download. An existing partial file is not overwritten. If the rename
    // fails, the installation simply goes on to download.
    if (!embarqueSeulement && !parEmbarque) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(partiel, ec)) && fichierRegulierNonVide(paquetFinal) &&
            !fichierRegulierNonVide(D / info.fichier)) {
            std::error_code er;
            fs::rename(paquetFinal, partiel, er);
            journaliserMagasin(magasin, "paquet complet deja present pour « " + info.cle + " », repris comme reprise : " +
                                            (er ? er.message() : std::string("fait")));
        }
    }
    // Only after a wait: the other installation has just done the same work. Without a wait, a
    // request for a model already installed does install it again.
    if (verrou.aAttendu && installeEtConforme(info, D, paquetFinal)) {
        journaliserMagasin(magasin, "« " + info.cle + " » deja installe et conforme apres attente : rien n'est reecrit");
        return {E::Installe, {}, 0};
    }

    // 12: this installation's names and its rollback.
    const std::string S = suffixeUnique();
    // Everything the rollback needs is set before `arme`. The suffix keeps this installation's
    // temporary names apart from those of any other.
    RetourArriere retour;
    retour.magasin = &magasin;
    retour.cle = info.cle;
    retour.dossier = D;
    retour.precedent = D.string() + ".precedent-" + S;
    retour.preparation = D.string() + ".part-" + S;
    retour.paquetTemporaire = paquetFinal.string() + ".part-" + S;
    retour.arme = true;
    // Covers the returns that do not call `echec`. Locals are destroyed in reverse order: `paquet`
    // is closed, then the rollback runs, and the lock is released after that.
    struct Garde {
        RetourArriere& r;
        ~Garde() { r.restaurerVersionPrecedente(); }
    } garde{retour};
    const fs::path temporaire = retour.paquetTemporaire;
    // The package being extracted; closed before a cancel's removals so that
    // freeing its blocks happens on their thread.
    Fichier paquet;
    // Rolls back before building the report. The guard calls the rollback again on return, and
    // `queue` may have called it earlier, so restaurerVersionPrecedente has to accept repeated
    // calls.
    auto echec = [&](E etat, std::string message, int essais) {
        if (etat == E::Annule) {
            paquet.fermer();
            retour.differerSuppressions = true;
        }
        retour.restaurerVersionPrecedente();
        return RapportInstallation{etat, std::move(message), essais};
    };

    // 13-14.
    if (annule()) return {E::Annule, {}, 0};
    signaler(PhaseInstallation::Telechargement, 0, 0);
    const std::vector<std::string> sources =
        parEmbarque ? std::vector<std::string>{fourni.chemin} : adressesAmontDuPaquet(info);
    // n delays allow n + 1 rounds: with three, rounds r = 0, 1 and 2 are followed by a wait and r
    // = 3 ends the loop. A bundled copy has no delay, hence a single round.
    const std::vector<int> attentes = parEmbarque ? std::vector<int>{} : delais;
    // Marks the sources that answered with a refusal; later rounds skip them.
    std::vector<bool> refusee(sources.size(), false);
    std::string derniereErreur;
    int essais = 0;
    bool obtenu = false;

    // 15: a partial file that is already whole.
    if (!parEmbarque && fichierRegulierNonVide(partiel)) {
        signaler(PhaseInstallation::Verification, 0, 0);
        // A mismatch here is not an error: the file is probably just incomplete, so it is kept and
        // the first round resumes from its size.
        const std::string calcule = sha256DuFichier(partiel.string(), nullptr, annule);
        if (annule()) return echec(E::Annule, {}, 0);
        if (calcule == info.empreintePaquet) {
            std::error_code ec;
            fs::rename(partiel, temporaire, ec);
            if (ec)
                return echec(E::EcritureImpossible,
                             "Impossible de ranger le fichier téléchargé : rien n'a été installé.", 0);
            journaliserMagasin(magasin, "partiel de « " + info.cle + " » deja entier et conforme : range sans requete");
            obtenu = true;
        } else {
            signaler(PhaseInstallation::Telechargement, 0, 0);
        }
    }

    // 16: download rounds.
    bool premiereDifference = false;
    for (size_t r = 0; !obtenu; ++r) {
        if (sources.empty()) break;
        for (size_t i = 0; i < sources.size() && !obtenu; ++i) {
            if (refusee[i]) continue;
            const std::string& source = sources[i];
            // Goes round again only after the first hash mismatch; every other outcome leaves by
            // break or return.
            for (;;) {
                // Measured again before each transfer, because a cut one may have added bytes.
                // Bytes begun from one source may be continued from another; the hash of the whole
                // file settles whether they fit together.
                const long long depuis = tailleDe(partiel);
                if (depuis >= 1)
                    journaliserMagasin(magasin, "reprise de « " + info.cle + " » a " + std::to_string(depuis) +
                                                    " octets (" + source + ")");
                const std::function<void(long long, long long)> octets = [&](long long a, long long b) {
                    signaler(PhaseInstallation::Telechargement, a, b);
                };
                const std::function<bool()> arreter = [&] { return annule(); };
                const ResultatTransfert res = t->transferer(source, partiel.string(), depuis, octets, arreter);
                ++essais;
                // annule() is asked too, in case the transport reports a cancel as some other
                // outcome. The ".partiel" file is not among the names given to `retour`, so what
                // was received remains for a later resume.
                if (res.etat == EtatTransfert::Annule || annule()) return echec(E::Annule, {}, essais);
                if (res.etat == EtatTransfert::Termine) {
                    signaler(PhaseInstallation::Verification, 0, 0);
                    std::string erreurEmpreinte;
                    const std::string calcule = sha256DuFichier(partiel.string(), &erreurEmpreinte, arreter);
                    if (annule()) return echec(E::Annule, {}, essais);
                    if (!calcule.empty() && calcule == info.empreintePaquet) {
                        std::error_code ec;
                        fs::rename(partiel, temporaire, ec);
                        if (ec)
                            return echec(E::EcritureImpossible,
                                         "Impossible de ranger le fichier téléchargé : rien n'a été installé.",
                                         essais);
                        obtenu = true;
                        break;
                    }
                    std::error_code ec;
                    // Deleted because a resume would build on wrong bytes; the next transfer then
                    // starts at 0.
                    fs::remove(partiel, ec);
                    journaliserMagasin(magasin, "empreinte inattendue pour « " + info.cle + " » (" +
                                                    (calcule.empty() ? erreurEmpreinte : calcule) +
                                                    "), fichier supprime");
                    if (!premiereDifference) {
                        // One flag for the whole installation, not one per source. If source A
                        // gives a mismatch, is tried again and gets cut, a mismatch from source B
                        // is the second one and ends the installation.
                        premiereDifference = true;
                        continue;  // the same source again, from the start
                    }
                    return echec(E::EmpreinteInattendue,
                                 calcule.empty() && !erreurEmpreinte.empty()
                                     ? erreurEmpreinte
                                     : "Le fichier reçu ne correspond pas à ce qui était attendu : il a été "
                                       "supprimé, rien n'a été installé. Réessayez ; si l'échec se répète, c'est "
                                       "la source amont qu'il faut vérifier.",
                                 essais);
                }
                derniereErreur = res.message;
                const bool refus = res.etat == EtatTransfert::Refus;
                // A refusal rules the source out for good, while a cut leaves it in for the next
                // round.
                if (refus) refusee[i] = true;
                journaliserMagasin(magasin, std::string(refus ? "refus" : "coupure") + " de « " + source +
                                                " » : " + res.message);
                break;
            }
        }
        if (obtenu) break;
        bool toutesRefusees = true;
        for (bool b : refusee) toutesRefusees = toutesRefusees && b;
        // r counts finished rounds from 0, so attentes[r] below is in range once this test has
        // passed.
        if (toutesRefusees || r >= attentes.size()) break;
        if (!attendre(attentes[r], annulerAppelant)) return echec(E::Annule, {}, essais);
        journaliserMagasin(magasin, "nouvel essai " + std::to_string(r + 2) + " pour « " + info.cle + " »");
    }
    if (!obtenu) {
        retour.restaurerVersionPrecedente();
        // A failed bundled copy is removed, whereas a partial download is kept, as the last
        // message below promises.
        if (parEmbarque) {
            std::error_code ec;
            fs::remove(partiel, ec);
            return {E::SourceIndisponible,
                    derniereErreur.empty() ? "La copie du modèle fourni avec l'application a échoué." : derniereErreur,
                    essais};
        }
        const std::string raison = derniereErreur.empty() ? "panne inconnue" : derniereErreur;
        // With no source at all the loop leaves this true, so an empty list gives the "no source"
        // message rather than the one about an interrupted download.
        bool toutesRefusees = true;
        for (bool b : refusee) toutesRefusees = toutesRefusees && b;
        if (toutesRefusees)
            return {E::SourceIndisponible,
                    "Aucune source ne sert « " + info.titre + " » pour l'instant (" + raison +
                        "). Réessayez plus tard" NB "; si l'échec se répète, c'est la source amont qu'il faut vérifier.",
                    essais};
        return {E::SourceIndisponible,
                "Le téléchargement de « " + info.titre + " » s'est interrompu après " + std::to_string(essais) +
                    " essais (" + raison +
                    "). Vérifiez la connexion puis réessayez" NB ": il reprendra là où il s'est arrêté.",
                essais};
    }

    // 17.
    signaler(PhaseInstallation::Verification, 1, 1);
    if (annule()) return echec(E::Annule, {}, essais);

    // 18: extraction.
    signaler(PhaseInstallation::Installation, 0, 0);
    std::vector<std::pair<std::string, std::uint64_t>> extraits;
    {
        paquet.f = ouvrirLecture(temporaire.string(), engine::LiensSymboliques::refuses);
        if (!paquet.f) return echec(E::PaquetInvalide, "Le paquet téléchargé est illisible.", essais);
        std::vector<zip::Entree> entrees;
        std::string erreur;
        if (!zip::lireRepertoire(paquet.f, &entrees, &erreur)) return echec(E::PaquetInvalide, erreur + ".", essais);
        // Only the folder holding the first model is installed, without its leading path. With the
        // prefix "m/", "m/a.onnx" becomes "a.onnx", while "doc/x.txt" and the folder entry
        // "m/sub/" are skipped.
        const std::string prefixe = prefixeDuModeleDansPaquet(entrees);
        if (prefixe == std::string(1, '\x01'))
            return echec(E::PaquetInvalide, "Le paquet téléchargé ne contient aucun modèle.", essais);
        std::error_code ec;
        fs::create_directories(retour.preparation, ec);
        if (ec) return echec(E::EcritureImpossible, "Impossible de créer le dossier du modèle.", essais);
        std::vector<const zip::Entree*> aExtraire;
        long long total = 0, fait = 0;
        for (const zip::Entree& e : entrees) {
            if (e.nom.compare(0, prefixe.size(), prefixe) != 0 || (!e.nom.empty() && e.nom.back() == '/')) continue;
            // Points into `entrees`, which must not change until the extraction loop is over.
            aExtraire.push_back(&e);
            total += static_cast<long long>(e.tailleDecompressee);
        }
        for (const zip::Entree* e : aExtraire) {
            const std::string relatif = e->nom.substr(prefixe.size());
            if (relatif.empty()) continue;
            // Checked after the prefix is cut, since that is the name joined to the folder. Under
            // "m/", the entry "m//x" leaves "/x", and joining an absolute path with fs::path's
            // operator/ discards the folder on the left.
            if (!zip::nomDEntreeSur(relatif))
                return echec(E::PaquetInvalide, "Le paquet contient un chemin refusé" NB ": « " + e->nom + " ».",
                             essais);
            if (annule()) return echec(E::Annule, {}, essais);
            std::string erreurEntree;
            if (!zip::extraireEntree(paquet.f, *e, retour.preparation / relatif, annulerAppelant, &erreurEntree)) {
                // A cancel also makes the extraction stop, so it is asked about first; otherwise
                // it would be reported as an invalid package.
                if (annule()) return echec(E::Annule, {}, essais);
                return echec(E::PaquetInvalide,
                             erreurEntree.empty() ? "Le paquet n'a pas pu être ouvert." : erreurEntree + ".", essais);
            }
            // Name and expected size are kept for the comparison made once the folder is in place.
            extraits.emplace_back(relatif, e->tailleDecompressee);
            fait += static_cast<long long>(e->tailleDecompressee);
            signaler(PhaseInstallation::Installation, fait, total);
        }
        paquet.fermer();
    }

    // Placement, verification, commit.
    if (!fichierRegulierNonVide(retour.preparation / info.fichier))
        return echec(E::PaquetInvalide, "Le paquet ne contenait pas le fichier attendu (« " + info.fichier + " »).",
                     essais);
    std::error_code ec;
    // The link itself is examined, so even a dangling link at D counts as something to move aside.
    const bool precedenteExiste = fs::exists(fs::symlink_status(D, ec));
    if (precedenteExiste) {
        std::error_code er;
        // Moved, not deleted, so that the rollback can put it back; it also frees the name D, as a
        // folder cannot be renamed onto one that has content.
        renommer(D, retour.precedent, er);
        if (er)
            return echec(E::EcritureImpossible,
                         "Impossible de remplacer le modèle installé" NB ": la version précédente est restée en place.",
                         essais);
    }
    // Ends the failure message with what really happened, so when there is a previous version it
    // runs the rollback itself. It must therefore be called before `echec`, and its text kept.
    auto queue = [&](bool verification) {
        if (!precedenteExiste)
            return std::string(verification ? "il a été retiré, rien n'a été installé." : "rien n'a été installé.");
        return std::string(retour.restaurerVersionPrecedente()
                               ? "la version précédente a été remise en place."
                               : "la version précédente sera remise en place à la prochaine installation.");
    };
    signaler(PhaseInstallation::Installation, 0, 0);
    {
        std::error_code er;
        // Both names lie in the same parent folder, so the files appear under D in one step and D
        // is not seen half filled.
        renommer(retour.preparation, D, er);
        if (er) {
            const std::string q = queue(false);
            return echec(E::EcritureImpossible, "Impossible d'installer le modèle dans son dossier" NB ": " + q,
                         essais);
        }
    }
    bool conforme = fichierRegulierNonVide(D / info.fichier);
    for (const auto& [nom, taille] : extraits) {
        if (!conforme) break;
        std::error_code e2;
        // e2 is read after file_size has set it. An extracted file that is absent, replaced by a
        // link or of another size fails the check.
        conforme = fichierRegulier(D / nom) && fs::file_size(D / nom, e2) == taille && !e2;
    }
    // The package is hashed again because it is about to take its final name; this costs a full
    // read, so it is skipped if a file check already failed.
    conforme = conforme && sha256DuFichier(temporaire.string()) == info.empreintePaquet;
    if (!conforme) {
        // With no previous version there is nothing to swap back, so the new folder is removed
        // here.
        if (!precedenteExiste) supprimerDossierDeModele(magasin, D);
        const std::string q = queue(true);
        return echec(E::PaquetInvalide, "Le modèle installé n'a pas passé la vérification" NB ": " + q, essais);
    }
    {
        std::error_code er;
        // The commit step: the package gets its final name only after the folder has been
        // verified, replacing an older package of that name. Until it succeeds the previous folder
        // is still there to be restored.
        fs::rename(temporaire, paquetFinal, er);
        if (er) {
            if (!precedenteExiste) supprimerDossierDeModele(magasin, D);
            const std::string q = queue(false);
            return echec(E::EcritureImpossible, "Impossible d'écrire dans le dossier des modèles" NB ": " + q, essais);
        }
    }
    // Set before anything else can return: the guard still calls the rollback at the end, now with
    // the installation marked as done. Only after this may the previous folder be deleted.
    retour.engage = true;
    if (precedenteExiste) supprimerDossierDeModele(magasin, retour.precedent);
    oublierExtractionEchouee(magasin.racine(), info.paquet);

    // A failure here does not undo the installation: the state stays Installe and the message
    // explains what is slower. Callers can thus receive a text along with a success.
    if (!info.fichierDerive.empty()) {
        signaler(PhaseInstallation::Installation, 0, 0);
        std::string raison;
        if (!preparerVarianteRapide(info, D, &raison))
            return {E::Installe,
                    "Le modèle est installé. Sa variante rapide n'a pas pu être préparée (" + raison +
                        ")" NB ": le débruitage utilise les poids d'origine, corrects mais plus lents.",
                    essais};
    }
    journaliserMagasin(magasin, "installation de « " + info.cle + " » terminee" +
                                    (parEmbarque ? std::string(" (paquet fourni avec l'application)") : std::string()));
    return {E::Installe, {}, essais};
}

// A null transport is enough, as a bundled-only extraction returns before the transport would be
// needed. *erreur is written only on failure.
bool extraireAvecInstallateur(const ModelStore& magasin, ModelId id, std::string* erreur) {
    const RapportInstallation r = InstallateurModele(magasin, nullptr).extraireDuPaquetEmbarque(id);
    if (r.etat == EtatInstallation::Installe) return true;
    if (erreur) *erreur = r.message;
    return false;
}

}  // namespace vantorel::ai
