#include "ai/zip_lecture.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace vantorel::zip {

namespace {

bool echec(std::string* erreur, const std::string& message) {
    if (erreur) *erreur = message;
    return false;
}

std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

bool lireA(std::FILE* f, std::uint64_t position, void* tampon, std::size_t n) {
    if (fseeko(f, off_t(position), SEEK_SET) != 0) return false;
    return std::fread(tampon, 1, n, f) == n;
}

struct Fermeture {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool lireRepertoire(std::FILE* f, std::vector<Entree>& entrees, std::string* erreur) {
    entrees.clear();
    if (!f || fseeko(f, 0, SEEK_END) != 0) return echec(erreur, "archive illisible");
    const off_t taille = ftello(f);
    if (taille < 0) return echec(erreur, "archive illisible");
    if (taille < 22) return echec(erreur, "ce fichier n'est pas une archive valide");
    const std::uint64_t queue = std::min<std::uint64_t>(std::uint64_t(taille), 66000);
    std::vector<unsigned char> fin(queue);
    if (!lireA(f, std::uint64_t(taille) - queue, fin.data(), fin.size())) return echec(erreur, "archive tronquee");
    std::int64_t eocd = -1;
    for (std::int64_t i = std::int64_t(queue) - 22; i >= 0; --i)
        if (u32(&fin[std::size_t(i)]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) return echec(erreur, "ce fichier n'est pas une archive valide");
    const unsigned char* e = &fin[std::size_t(eocd)];
    const std::uint16_t nombre = u16(e + 10);
    const std::uint32_t tailleRep = u32(e + 12), debutRep = u32(e + 16);
    if (nombre == 0xffff || tailleRep == 0xffffffffu || debutRep == 0xffffffffu)
        return echec(erreur, "archive au format Zip64, non pris en charge");
    const std::uint64_t positionEocd = std::uint64_t(taille) - queue + std::uint64_t(eocd);
    if (std::uint64_t(debutRep) + tailleRep > positionEocd) return echec(erreur, "repertoire central tronque");
    std::vector<unsigned char> rep(tailleRep);
    if (tailleRep && !lireA(f, debutRep, rep.data(), rep.size())) return echec(erreur, "repertoire central illisible");
    std::size_t p = 0;
    for (std::uint32_t i = 0; i < nombre; ++i) {
        if (p + 46 > rep.size()) return echec(erreur, "repertoire central tronque");
        const unsigned char* h = &rep[p];
        if (u32(h) != 0x02014b50) return echec(erreur, "repertoire central corrompu");
        const std::size_t n = u16(h + 28), x = u16(h + 30), c = u16(h + 32);
        if (p + 46 + n + x + c > rep.size()) return echec(erreur, "repertoire central tronque");
        Entree en;
        en.drapeaux = u16(h + 8);
        en.methode = u16(h + 10);
        en.crc32 = u32(h + 16);
        en.tailleCompressee = u32(h + 20);
        en.tailleDecompressee = u32(h + 24);
        en.decalageEnTete = u32(h + 42);
        en.nom.assign(reinterpret_cast<const char*>(h + 46), n);
        if (en.tailleCompressee == 0xffffffffu || en.tailleDecompressee == 0xffffffffu ||
            en.decalageEnTete == 0xffffffffu)
            return echec(erreur, "entree au format Zip64, non pris en charge : " + en.nom);
        entrees.push_back(std::move(en));
        p += 46 + n + x + c;
    }
    return true;
}

bool nomDEntreeSur(const std::string& nom) {
    if (nom.empty() || nom[0] == '/' || nom[0] == '\\' || nom.find(':') != std::string::npos) return false;
    std::size_t debut = 0;
    while (debut <= nom.size()) {
        std::size_t fin = nom.find_first_of("/\\", debut);
        if (fin == std::string::npos) fin = nom.size();
        if (nom.compare(debut, fin - debut, "..") == 0 && fin - debut == 2) return false;
        debut = fin + 1;
    }
    return true;
}

bool extraireEntree(std::FILE* f, const Entree& entree, const std::filesystem::path& cible,
                    const std::function<bool()>& annuler, std::string* erreur) {
    const std::string dans = " dans « " + entree.nom + " »";
    if (entree.methode != 0 && entree.methode != 8)
        return echec(erreur, "methode de compression non prise en charge" + dans);
    if (entree.drapeaux & 1) return echec(erreur, "entree chiffree, non prise en charge" + dans);
    unsigned char local[30];
    if (!f || !lireA(f, entree.decalageEnTete, local, sizeof local)) return echec(erreur, "archive tronquee" + dans);
    if (u32(local) != 0x04034b50) return echec(erreur, "contenu corrompu" + dans);
    const std::uint64_t debut = entree.decalageEnTete + 30 + u16(local + 26) + u16(local + 28);
    if (fseeko(f, off_t(debut), SEEK_SET) != 0) return echec(erreur, "archive tronquee" + dans);

    std::error_code ec;
    if (cible.has_parent_path()) std::filesystem::create_directories(cible.parent_path(), ec);
    std::unique_ptr<std::FILE, Fermeture> sortie(std::fopen(cible.c_str(), "wb"));
    if (!sortie) return echec(erreur, "ecriture impossible" + dans);
    const auto abandon = [&](const std::string& message) {
        sortie.reset();
        std::filesystem::remove(cible, ec);
        return echec(erreur, message);
    };

    constexpr std::size_t kBloc = 1 << 20;
    std::vector<unsigned char> entreeTampon(kBloc), sortieTampon(entree.methode == 8 ? 4 * kBloc : 0);
    std::setvbuf(sortie.get(), nullptr, _IONBF, 0);
    std::uint64_t resteLu = entree.tailleCompressee, ecrit = 0;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    z_stream z{};
    if (entree.methode == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return abandon("zlib indisponible");
    const std::unique_ptr<z_stream, void (*)(z_stream*)> garde(entree.methode == 8 ? &z : nullptr,
                                                                [](z_stream* s) { inflateEnd(s); });
    const auto ecrire = [&](const unsigned char* d, std::size_t n) {
        crc = ::crc32(crc, d, uInt(n));
        ecrit += n;
        return std::fwrite(d, 1, n, sortie.get()) == n;
    };
    if (entree.methode == 0) {
        while (resteLu > 0) {
            if (annuler && annuler()) return abandon("extraction annulee" + dans);
            const std::size_t n = std::size_t(std::min<std::uint64_t>(resteLu, kBloc));
            if (std::fread(entreeTampon.data(), 1, n, f) != n) return abandon("archive tronquee" + dans);
            resteLu -= n;
            if (!ecrire(entreeTampon.data(), n)) return abandon("ecriture interrompue (disque plein ?)");
        }
    } else {
        for (bool finFlux = false; !finFlux;) {
            if (annuler && annuler()) return abandon("extraction annulee" + dans);
            if (z.avail_in == 0 && resteLu > 0) {
                const std::size_t n = std::size_t(std::min<std::uint64_t>(resteLu, kBloc));
                if (std::fread(entreeTampon.data(), 1, n, f) != n) return abandon("archive tronquee" + dans);
                resteLu -= n;
                z.next_in = entreeTampon.data();
                z.avail_in = uInt(n);
            }
            z.next_out = sortieTampon.data();
            z.avail_out = uInt(sortieTampon.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                finFlux = true;
            } else if (r == Z_BUF_ERROR) {
                if (z.avail_in == 0 && resteLu == 0) return abandon("archive tronquee" + dans);
            } else if (r != Z_OK) {
                return abandon("contenu corrompu" + dans);
            }
            const std::size_t produit = sortieTampon.size() - z.avail_out;
            if (ecrit + produit > entree.tailleDecompressee) return abandon("contenu corrompu" + dans);
            if (produit && !ecrire(sortieTampon.data(), produit))
                return abandon("ecriture interrompue (disque plein ?)");
        }
    }
    if (ecrit != entree.tailleDecompressee || crc != entree.crc32) return abandon("contenu corrompu" + dans);
    if (std::fflush(sortie.get()) != 0 || std::fclose(sortie.release()) != 0)
        return abandon("ecriture interrompue (disque plein ?)");
    return true;
}

}  // namespace vantorel::zip
