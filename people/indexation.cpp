/*
 * Fingerprints photo files and records the faces of those the people index does not know yet. The
 * run hashes an entry's file, asks the index about that hash, and calls the supplied analysis
 * function and then enregistrerPhoto only when the hash is unknown. Outcomes are tallied in a
 * BilanIndexation; a failure adds its message there and the walk goes on to the next entry.
 */
#include "people/indexation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include <unistd.h>

#include <openssl/evp.h>

#include "engine/model/file_access.h"
#include "people/index_personnes.h"
#include "people/parcours_arretable.h"

namespace vantorel::people {

namespace {

constexpr uint64_t kMio = uint64_t(1) << 20;

struct EvpLiberer {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Reads the n bytes at `depuis` and feeds them to the digest; false when the
// file ends before them (it shrank since its size was read) or cannot be read.
bool hacherPlage(int fd, EVP_MD_CTX* ctx, unsigned char* tampon, uint64_t n, uint64_t depuis) {
    // pread may return fewer bytes than asked, so the loop adds up what came until n is reached; a
    // call interrupted by a signal (EINTR) is tried again. `tampon` must have room for n bytes,
    // which the callers keep to at most kMio.
    for (uint64_t fait = 0; fait < n;) {
        const ssize_t r = ::pread(fd, tampon + fait, std::size_t(n - fait), off_t(depuis + fait));
        if (r > 0)
            fait += uint64_t(r);
        else if (r == 0 || errno != EINTR)
            return false;
    }
    return EVP_DigestUpdate(ctx, tampon, std::size_t(n)) == 1;
}

}  // namespace

std::string empreinteFichier(const std::string& chemin, std::string* erreur) {
    const auto illisible = [&]() {
        if (erreur != nullptr) *erreur = "fichier illisible : " + chemin;
        return std::string();
    };
    const engine::FichierRegulier fichier = engine::ouvrirFichierRegulier(chemin, UINT64_MAX);
    if (!fichier.ouvert()) return illisible();
    // Taken once: the hashed prefix and the ranges read below all follow from this one value.
    const uint64_t taille = fichier.taille();
    std::unique_ptr<EVP_MD_CTX, EvpLiberer> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return illisible();
    unsigned char octetsTaille[8];
    // Least significant byte first on any machine: a size of 258 gives 2, 1, then six zeros.
    for (int i = 0; i < 8; ++i) octetsTaille[i] = static_cast<unsigned char>(taille >> (8 * i));
    if (EVP_DigestUpdate(ctx.get(), octetsTaille, 8) != 1) return illisible();
    const std::unique_ptr<unsigned char[]> tampon(new unsigned char[kMio]);
    const int fd = fichier.descripteur();
    if (!hacherPlage(fd, ctx.get(), tampon.get(), std::min(taille, kMio), 0)) return illisible();
    // A 5 MiB file is read from 0 to 1 MiB and from 4 to 5 MiB; the bytes between do not count. A
    // 1.5 MiB file takes the other branch, which reads the remaining 0.5 MiB from offset 1 MiB, so
    // nothing is hashed twice.
    if (taille > 2 * kMio) {
        if (!hacherPlage(fd, ctx.get(), tampon.get(), kMio, taille - kMio)) return illisible();
    } else if (taille > kMio) {
        if (!hacherPlage(fd, ctx.get(), tampon.get(), taille - kMio, kMio)) return illisible();
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &n) != 1 || n != 32) return illisible();
    static constexpr char kChiffres[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (unsigned i = 0; i < 32; ++i) {
        hex[2 * i] = kChiffres[md[i] >> 4];
        hex[2 * i + 1] = kChiffres[md[i] & 15];
    }
    return hex;
}

Indexeur::Indexeur(IndexPersonnes& index, FonctionAnalyse analyse) : index_(index), analyse_(std::move(analyse)) {}

BilanIndexation Indexeur::indexer(const std::vector<EntreeIndexation>& entrees,
                                  const std::function<void(int, int)>& progression) {
    arret.store(false);
    BilanIndexation bilan;
    // An entry ends as already indexed, recorded or failed, exactly one of the three, so those
    // counters add up to examinees.
    bilan.annulee = parcourirJusquALArret(entrees, arret, progression, [&](const EntreeIndexation& e) {
        ++bilan.examinees;
        std::string message;
        const std::string empreinte = empreinteFichier(e.chemin, &message);
        if (empreinte.empty()) {
            ++bilan.echecs;
            // empreinteFichier has already put the path in this message.
            bilan.erreurs.push_back(message);
        } else if (index_.photoIndexee(empreinte)) {
            ++bilan.dejaIndexees;
        } else if (!analyse_) {
            ++bilan.echecs;
            bilan.erreurs.push_back(e.chemin + " : aucun analyseur");
        } else {
            std::vector<VisageAnalyse> trouves;
            const auto debut = std::chrono::steady_clock::now();
            const bool ok = analyse_(e.chemin, &trouves, &message);
            // The time of a failed analysis counts too; hashing and recording stay outside the
            // measure.
            bilan.secondesAnalyse += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            if (ok) {
                PhotoIndexee photo;
                photo.photoId = e.photoId;
                photo.chemin = e.chemin;
                photo.empreinte = empreinte;
                std::vector<Visage> visages;
                visages.reserve(trouves.size());
                for (VisageAnalyse& a : trouves) {
                    Visage v;
                    v.x0 = a.x0;
                    v.y0 = a.y0;
                    v.x1 = a.x1;
                    v.y1 = a.y1;
                    v.points = a.points;
                    v.vecteur = std::move(a.vecteur);
                    v.qualite = a.qualite;
                    visages.push_back(std::move(v));
                }
                // Zero means failure. A photo in which no face was found is passed on as well,
                // with an empty list.
                if (index_.enregistrerPhoto(photo, visages, &message) != 0) {
                    ++bilan.enregistrees;
                    bilan.visages += int32_t(visages.size());
                } else {
                    ++bilan.echecs;
                    bilan.erreurs.push_back(e.chemin + " : " + message);
                }
            } else {
                ++bilan.echecs;
                bilan.erreurs.push_back(e.chemin + " : " + message);
            }
        }
    });
    return bilan;
}

}  // namespace vantorel::people
