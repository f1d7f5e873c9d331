/*
 * Installs a chosen set of film looks from one downloaded archive into a folder, and counts those
 * already there. The catalogue describes the archive, while curation() pairs each wanted member
 * with its destination; the installer and the presence count both walk that list. An installation
 * takes the folder's lock, downloads, compares the digest, extracts into a working folder, then
 * moves the files into place. Until that last step the looks already installed are left as they
 * were. Cancellation is polled between the steps up to the end of the extraction.
 */
#include "ai/simulations.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ai/empreintes.h"
#include "ai/journal_magasin.h"
#include "ai/zip_lecture.h"
#include "engine/model/file_access.h"

#ifndef ARL_URL_SIMULATIONS
// The guards let the build define the address and the digest itself; these values apply when it
// doesn't.
#define ARL_URL_SIMULATIONS "https://rawtherapee.com/shared/HaldCLUT.zip"
#endif
#ifndef ARL_EMPREINTE_SIMULATIONS
#define ARL_EMPREINTE_SIMULATIONS ""
#endif

namespace vantorel::simulations {

namespace fs = std::filesystem;

// The largest collection archive read.
constexpr std::uint64_t kArchiveMax = std::uint64_t(4) << 30;

const std::vector<CollectionInfo>& catalogue() {
    static const std::vector<CollectionInfo> c{{"rawtherapee-haldclut", ARL_URL_SIMULATIONS, "Simulations de films",
                                                "CC-BY-SA", "Pat David, Pavlov Dmitry, Michael Ezra",
                                                "RawTherapee Film Simulation Collection", ARL_EMPREINTE_SIMULATIONS,
                                                421602289}};
    return c;
}

// The pointer leads into the catalogue's static vector, which is not modified once built, so the
// caller may keep it. Null for an unknown key.
const CollectionInfo* infoParCle(const std::string& cle) {
    for (const CollectionInfo& i : catalogue())
        if (i.cle == cle) return &i;
    return nullptr;
}

// Keeps the last folder and the file name: "HaldCLUT/Color/Fuji/Fuji Superia 400 2.png" becomes
// "Couleur/Fuji/Fuji Superia 400.png". Empty when the path has no folder, ends with a slash or has
// an empty last folder name; the installer refuses an empty destination.
std::string destinationDuMembre(const std::string& membre) {
    const size_t barre = membre.rfind('/');
    if (barre == std::string::npos || barre + 1 >= membre.size()) return {};
    std::string fichier = membre.substr(barre + 1);
    const std::string dossier = membre.substr(0, barre);
    const size_t b2 = dossier.rfind('/');
    const std::string marque = b2 == std::string::npos ? dossier : dossier.substr(b2 + 1);
    if (marque.empty()) return {};
    // Searched in the whole member path, file name included, and case-sensitive.
    const bool nb = membre.find("Black-and-White") != std::string::npos || membre.find("black") != std::string::npos;
    // At least 7 characters, so that something is left of the name once the 6 of the suffix are
    // cut.
    if (fichier.size() >= 7 && fichier.compare(fichier.size() - 6, 6, " 2.png") == 0)
        fichier = fichier.substr(0, fichier.size() - 6) + ".png";
    return std::string(nb ? "Noir et blanc" : "Couleur") + "/" + marque + "/" + fichier;
}

// Built once, on first use. Each member listed must exist in the archive, or the installation is
// cancelled. Two members of one folder that differ only by the " 2" suffix would get the same
// destination, so list one of them.
const std::vector<std::pair<std::string, std::string>>& curation() {
    static const std::vector<std::pair<std::string, std::string>> liste = [] {
        static const char* const membres[] = {
            "HaldCLUT/Color/Fuji/Fuji Provia 100F.png",
            "HaldCLUT/Color/Fuji/Fuji Velvia 50.png",
            "HaldCLUT/Color/Fuji/Fuji Astia 100F.png",
            "HaldCLUT/Color/Fuji/Fuji Superia 200.png",
            "HaldCLUT/Color/Fuji/Fuji Superia 400 2.png",
            "HaldCLUT/Color/Fuji/Fuji Superia Reala 100.png",
            "HaldCLUT/Color/Kodak/Kodak Portra 160 2.png",
            "HaldCLUT/Color/Kodak/Kodak Portra 400 2.png",
            "HaldCLUT/Color/Kodak/Kodak Portra 800 2.png",
            "HaldCLUT/Color/Kodak/Kodak Ektar 100.png",
            "HaldCLUT/Color/Kodak/Kodak Kodachrome 64.png",
            "HaldCLUT/Color/Kodak/Kodak Ektachrome 100 VS.png",
            "HaldCLUT/Color/Agfa/Agfa Precisa 100.png",
            "HaldCLUT/Color/Agfa/Agfa Vista 200.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford HP5 Plus 400.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford Delta 100.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford Delta 400.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford Delta 3200 2.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford FP4 Plus 125.png",
            "HaldCLUT/Black-and-White/Ilford/Ilford Pan F Plus 50.png",
            "HaldCLUT/Black-and-White/Kodak/Kodak TRI-X 400 2.png",
            "HaldCLUT/Black-and-White/Kodak/Kodak T-Max 100.png",
            "HaldCLUT/Black-and-White/Kodak/Kodak T-Max 400.png",
            "HaldCLUT/Black-and-White/Kodak/Kodak TMAX 3200 2.png",
            "HaldCLUT/Black-and-White/Kodak/Kodak BW 400 CN.png",
            "HaldCLUT/Black-and-White/Fuji/Fuji Neopan Acros 100.png",
            "HaldCLUT/Black-and-White/Agfa/Agfa APX 100.png",
            "HaldCLUT/Black-and-White/Agfa/Agfa APX 25.png",
        };
        std::vector<std::pair<std::string, std::string>> l;
        for (const char* m : membres) l.emplace_back(m, destinationDuMembre(m));
        return l;
    }();
    return liste;
}

int MagasinSimulations::looksPresents() const {
    if (racine.empty()) return 0;
    int n = 0;
    for (const auto& [membre, destination] : curation()) {
        std::error_code ec;
        const fs::path p = fs::path(racine) / destination;
        // The order counts: file_size() returns the largest value on error, which passes the > 0
        // test, so ec is read after it. An empty file doesn't count as present.
        if (fs::is_regular_file(fs::status(p, ec)) && fs::file_size(p, ec) > 0 && !ec) ++n;
    }
    return n;
}

bool MagasinSimulations::complet() const { return looksPresents() == static_cast<int>(curation().size()); }

RapportInstallation InstallateurSimulations::installer(
    const std::string& cle, const std::function<void(PhaseInstallation, long long, long long)>& progression,
    const std::function<bool()>& annuler) const {
    const CollectionInfo* info = infoParCle(cle);
    if (!info) return {EtatInstallation::CollectionInconnue, "Collection inconnue du catalogue.", 0};
    return installerCollection(*info, progression, annuler);
}

// Failures come back as a state and a text, with 0 files. Each return after the download has
// started first removes the archive or comes after its removal. `info` needn't come from the
// catalogue.
RapportInstallation InstallateurSimulations::installerCollection(
    const CollectionInfo& info, const std::function<void(PhaseInstallation, long long, long long)>& progression,
    const std::function<bool()>& annulerAppelant) const {
    using E = EtatInstallation;
    // Calling an empty std::function throws, so this wrapper and the next make both callbacks
    // optional.
    auto signaler = [&](PhaseInstallation p, long long a, long long b) {
        if (progression) progression(p, a, b);
    };
    auto annule = [&] { return annulerAppelant && annulerAppelant(); };
    if (!transport_) return {E::SourceIndisponible, "Aucun moyen de récupérer les simulations.", 0};
    // Without a reference digest nothing could be compared after the download, so the refusal
    // comes before the folder is created or the transport used.
    if (info.empreinteSha256.empty())
        return {E::AuthenticiteInverifiable,
                "Aucune empreinte de référence pour « " + info.titre +
                    " » : leur authenticité ne peut pas être vérifiée, l'installation est refusée.",
                0};
    if (magasin_.racine.empty()) return {E::EcritureImpossible, "Impossible de situer le dossier des simulations.", 0};
    const fs::path racine = magasin_.racine;
    std::error_code ec;
    fs::create_directories(racine, ec);
    if (ec || !fs::is_directory(racine, ec))
        return {E::EcritureImpossible, "Impossible de créer le dossier des simulations : " + magasin_.racine, 0};

    // One installation at a time into this folder.
    ai::VerrouInstallation verrou;
    // The archive and the working folder have fixed names, so two installations at once would
    // overwrite each other's files. `verrou` lives until this method returns and so spans all the
    // steps below.
    switch (ai::prendreVerrou(verrou, (racine / ".collection.lock").string(), {}, annulerAppelant)) {
    case ai::IssueVerrou::Annule:
        return {E::Annule, {}, 0};
    case ai::IssueVerrou::Refuse:
        return {E::EcritureImpossible, "Le dossier des simulations refuse le verrou d'installation.", 0};
    case ai::IssueVerrou::Acquis:
        break;
    }

    // Both sit under the destination folder, so the final renames normally stay on one file system
    // and copy no data.
    const fs::path archive = racine / ".collection-en-cours.zip";
    const fs::path travail = racine / ".collection-en-cours";
    // The error_code forms let a missing file or a failed removal pass without changing the result
    // being returned.
    auto oterArchive = [&] {
        std::error_code e;
        fs::remove(archive, e);
    };
    auto oterTravail = [&] {
        std::error_code e;
        fs::remove_all(travail, e);
    };
    // Clears what an interrupted installation may have left under this name.
    oterArchive();
    if (annule()) return {E::Annule, {}, 0};

    signaler(PhaseInstallation::Telechargement, 0, info.tailleAnnoncee);
    std::string message;
    const bool recu = transport_->transfererComplet(
        info.adresse, archive.string(),
        [&](long long fait, long long total) {
            // A transport that doesn't know the size reports a total below 1; the announced size
            // then stands in, so progress keeps a usable total.
            signaler(PhaseInstallation::Telechargement, fait, total < 1 ? info.tailleAnnoncee : total);
        },
        [&] { return annule(); }, &message);
    if (!recu) {
        oterArchive();
        // A cancelled transfer also comes back as a failure. Asking again separates the user's
        // stop from a source error.
        if (annule()) return {E::Annule, {}, 0};
        return {E::SourceIndisponible, message.empty() ? "Le téléchargement a échoué." : message, 0};
    }
    if (annule()) {
        oterArchive();
        return {E::Annule, {}, 0};
    }
    signaler(PhaseInstallation::Verification, 0, 0);
    std::string erreur;
    const std::string empreinte = ai::sha256DuFichier(archive.string(), &erreur);
    if (empreinte.empty()) {
        oterArchive();
        return {E::EmpreinteInattendue, erreur.empty() ? "Le fichier reçu est illisible." : erreur, 0};
    }
    // An exact text comparison: the reference must be written in the same form and letter case as
    // sha256DuFichier() returns.
    if (empreinte != info.empreinteSha256) {
        oterArchive();
        return {E::EmpreinteInattendue,
                "Le fichier reçu ne correspond pas à ce qui était attendu : il a été supprimé, rien n'a été installé. "
                "Réessayez ; si l'échec se répète, c'est que la source amont a publié une nouvelle version de la "
                "collection.",
                0};
    }
    signaler(PhaseInstallation::Verification, 1, 1);
    if (annule()) {
        oterArchive();
        return {E::Annule, {}, 0};
    }

    // Opened once without blocking nor following a link: a FIFO, a device or
    // a link put at the name since its digest was taken is refused.
    engine::FichierRegulier ouvert = engine::ouvrirFichierRegulier(archive.string(), kArchiveMax, nullptr, nullptr,
                                                                   engine::LiensSymboliques::refuses);
    std::FILE* f = ouvert.ouvert() ? ::fdopen(ouvert.descripteur(), "rb") : nullptr;
    // Once fdopen() succeeds, fclose() also closes the descriptor, so `ouvert` must let go of it
    // or it would be closed twice. When fdopen() fails, it stays with `ouvert`.
    if (f != nullptr) ouvert.liberer();
    if (!f) {
        oterArchive();
        return {E::ArchiveInvalide, "L'archive téléchargée est illisible.", 0};
    }
    std::vector<zip::Entree> entrees;
    if (!zip::lireRepertoire(f, &entrees, &erreur)) {
        std::fclose(f);
        oterArchive();
        return {E::ArchiveInvalide, erreur + ".", 0};
    }
    // Files left by an earlier run must not mix with this extraction.
    oterTravail();
    fs::create_directories(travail, ec);
    if (ec) {
        std::fclose(f);
        oterArchive();
        return {E::EcritureImpossible, "Impossible de créer le dossier de travail.", 0};
    }
    // Matches the full member name exactly. The pointer stays valid because `entrees` doesn't
    // change after the directory is read.
    auto trouver = [&](const std::string& membre) -> const zip::Entree* {
        for (const zip::Entree& e : entrees)
            if (e.nom == membre) return &e;
        return nullptr;
    };
    long long total = 0, fait = 0;
    // A member that isn't found adds nothing here; the extraction loop below reports it.
    for (const auto& [membre, destination] : curation())
        if (const zip::Entree* e = trouver(membre)) total += static_cast<long long>(e->tailleDecompressee);
    // For use only while f is open: it closes f, so a call after the fclose() that follows the
    // loop would close it twice.
    auto echecExtraction = [&](E etat, std::string texte) {
        std::fclose(f);
        oterTravail();
        oterArchive();
        return RapportInstallation{etat, std::move(texte), 0};
    };
    // Everything is extracted before anything is moved, so a missing or unreadable member ends the
    // installation with the installed looks untouched.
    for (const auto& [membre, destination] : curation()) {
        if (annule()) return echecExtraction(E::Annule, {});
        const zip::Entree* e = trouver(membre);
        if (!e)
            return echecExtraction(E::ArchiveInvalide, "La source ne contient plus « " + membre +
                                                           " » : la collection a changé, l'installation est "
                                                           "incomplète et a donc été annulée.");
        // Checked before the join: with fs::path, an absolute right-hand side replaces the left
        // one, and the file would land outside the working folder.
        if (destination.empty() || !zip::nomDEntreeSur(destination))
            return echecExtraction(E::ArchiveInvalide, "Destination refusée pour « " + membre + " ».");
        std::string erreurEntree;
        if (!zip::extraireEntree(f, *e, travail / destination, annulerAppelant, &erreurEntree)) {
            if (annule()) return echecExtraction(E::Annule, {});
            return echecExtraction(E::ArchiveInvalide,
                                   erreurEntree.empty() ? "L'archive n'a pas pu être ouverte." : erreurEntree + ".");
        }
        // Counted in decompressed bytes, as `total` is, so the last report has fait equal to
        // total.
        fait += static_cast<long long>(e->tailleDecompressee);
        signaler(PhaseInstallation::Installation, fait, total);
    }
    std::fclose(f);
    oterArchive();

    int deplaces = 0;
    // Cancellation is no longer polled here, so a late stop can't leave a mix of old and new
    // looks. A write failure returns at once, and the files already moved stay in place.
    for (const auto& [membre, destination] : curation()) {
        const fs::path de = travail / destination, vers = racine / destination;
        std::error_code e;
        fs::create_directories(vers.parent_path(), e);
        fs::rename(de, vers, e);
        // rename() fails between file systems, for instance when a brand folder is a mount point;
        // a copy then replaces it. An error from create_directories() also shows up here, since
        // the move can't succeed without the parent folder.
        if (e) {
            std::error_code e2;
            fs::copy_file(de, vers, fs::copy_options::overwrite_existing, e2);
            if (e2) {
                oterTravail();
                return {E::EcritureImpossible, "Impossible d'écrire les simulations dans leur dossier.", 0};
            }
        }
        ++deplaces;
    }
    {
        // Rewritten from `info` at each installation so that the credits and licence stay beside
        // the files. The block closes the stream before the method goes on.
        std::ofstream attribution(racine / "ATTRIBUTION.txt", std::ios::binary | std::ios::trunc);
        attribution << "Simulations de films (HaldCLUT)\nSource : " << info.source << "\n"
                    << std::string(9, ' ') << info.adresse << "\n"
                    << "Licence : Creative Commons Attribution-ShareAlike (" << info.licence << ")\n"
                    << "Auteurs : " << info.auteurs << "\n"
                    << "Ces fichiers sont des donnees (tables de correspondance\ncolorimetrique), distribues avec "
                       "attribution (boite « À propos »).\n";
    }
    // Renamed files have left this folder; copied ones are still in it and go with it.
    oterTravail();
    return {E::Installe, {}, deplaces};
}

}  // namespace vantorel::simulations
