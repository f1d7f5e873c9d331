/*
 * Reads a zip archive in two steps that share only the Entree records. lireRepertoire locates the
 * end record from the back of the file, loads the central directory in one piece and turns it into
 * entries. extraireEntree then seeks to one entry's local header, and copies or inflates its data
 * block by block while counting bytes and updating the CRC. Sizes and CRC come from the central
 * directory, not from the local header. Both functions seek for themselves, so the file position
 * between calls does not matter.
 */
#include "ai/zip_lecture.h"

#include <zlib.h>

#include <memory>

namespace vantorel::zip {

namespace {

constexpr std::size_t kTampon = 262144;
// An end record is 22 bytes plus a comment of at most 65535, so 65557 bytes from the end are
// enough to reach its start.
constexpr long kQueue = 66000;

bool zipEchec(std::string* erreur, const std::string& m) {
    if (erreur != nullptr) *erreur = m;
    return false;
}

// Zip numbers are little-endian; building them from bytes works at unaligned addresses and on any
// host byte order. The casts keep the shifts unsigned.
std::uint32_t u16(const unsigned char* p) { return p[0] | (std::uint32_t(p[1]) << 8); }
std::uint32_t u32(const unsigned char* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The bound comes first because the position is about to be cast to a signed offset.
bool aller(std::FILE* f, std::uint64_t pos) {
    return pos <= static_cast<std::uint64_t>(INT64_MAX) && ::fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
}

std::string guillemets(const std::string& nom) { return "« " + nom + " »"; }

}  // namespace

bool lireRepertoire(std::FILE* f, std::vector<Entree>* entrees, std::string* erreur) {
    if (f == nullptr || entrees == nullptr) return zipEchec(erreur, "archive illisible");
    if (::fseeko(f, 0, SEEK_END) != 0) return zipEchec(erreur, "archive illisible");
    const off_t fin = ::ftello(f);
    if (fin < 0) return zipEchec(erreur, "archive illisible");
    const std::uint64_t taille = static_cast<std::uint64_t>(fin);
    if (taille < 22) return zipEchec(erreur, "archive tronquee");
    const std::uint64_t n = taille < kQueue ? taille : kQueue;
    std::vector<unsigned char> queue(n, 0);
    if (!aller(f, taille - n) || std::fread(queue.data(), 1, n, f) != n) return zipEchec(erreur, "archive illisible");
    std::int64_t ou = -1;
    // Searches backwards from the last place where a whole 22-byte record fits; the size test
    // above keeps that start from being negative.
    for (std::int64_t i = static_cast<std::int64_t>(n) - 22; i >= 0; --i)
        if (u32(&queue[i]) == 0x06054B50u) {
            ou = i;
            break;
        }
    if (ou < 0) return zipEchec(erreur, "ce fichier n'est pas une archive valide");
    const unsigned char* e = &queue[ou];
    const std::uint32_t nombre = u16(e + 10);
    const std::uint64_t tailleRep = u32(e + 12);
    const std::uint64_t decalageRep = u32(e + 16);
    // All-ones fields are the format's sign that the real values are in Zip64 records.
    if (tailleRep == 0xFFFFFFFFu || decalageRep == 0xFFFFFFFFu || nombre == 0xFFFF)
        return zipEchec(erreur, "archive au format Zip64, non pris en charge");
    // The directory must lie before its end record: a crafted size is
    // refused before anything is allocated for it.
    const std::uint64_t debutEnregistrement = taille - n + static_cast<std::uint64_t>(ou);
    if (decalageRep + tailleRep > debutEnregistrement || decalageRep + tailleRep > taille)
        return zipEchec(erreur, "repertoire central illisible");
    std::vector<unsigned char> rep(tailleRep);
    if (!aller(f, decalageRep) || (tailleRep > 0 && std::fread(rep.data(), 1, tailleRep, f) != tailleRep))
        return zipEchec(erreur, "repertoire central illisible");
    entrees->clear();
    std::uint64_t c = 0;
    for (std::uint32_t i = 0; i < nombre; ++i) {
        // The 46 fixed bytes must be present before h is read; the name, whose length they give,
        // gets its own check below.
        if (c + 46 > tailleRep) return zipEchec(erreur, "repertoire central tronque");
        const unsigned char* h = &rep[c];
        if (u32(h) != 0x02014B50u) return zipEchec(erreur, "repertoire central corrompu");
        Entree x;
        x.methode = static_cast<std::uint16_t>(u16(h + 10));
        x.crc = u32(h + 16);
        x.tailleCompressee = u32(h + 20);
        x.tailleDecompressee = u32(h + 24);
        const std::uint64_t lNom = u16(h + 28), lExtra = u16(h + 30), lCommentaire = u16(h + 32);
        x.decalageEnTete = u32(h + 42);
        if (c + 46 + lNom > tailleRep) return zipEchec(erreur, "repertoire central tronque");
        x.nom.assign(reinterpret_cast<const char*>(h + 46), lNom);
        if (x.tailleCompressee == 0xFFFFFFFFu || x.tailleDecompressee == 0xFFFFFFFFu ||
            x.decalageEnTete == 0xFFFFFFFFu)
            return zipEchec(erreur, "entree au format Zip64, non pris en charge : " + x.nom);
        entrees->push_back(std::move(x));
        c += 46 + lNom + lExtra + lCommentaire;
    }
    return true;
}

// Walks the components between slashes. In "a/../b" the second starts at 2 with length 2 and is
// refused, while "..a" has length 3 and passes. A trailing "/" leaves an empty last component,
// which is accepted.
bool nomDEntreeSur(const std::string& nom) {
    if (nom.empty() || nom[0] == '/' || nom[0] == '\\' || nom.find(':') != std::string::npos) return false;
    std::size_t debut = 0;
    while (true) {
        const std::size_t fin = nom.find('/', debut);
        const std::size_t l = (fin == std::string::npos ? nom.size() : fin) - debut;
        if (l == 2 && nom.compare(debut, 2, "..") == 0) return false;
        if (fin == std::string::npos) return true;
        debut = fin + 1;
    }
}

// The entry's name serves only for messages; the caller chooses the target path. Failures before
// the fopen leave an existing target as it was, while the fopen itself truncates it.
bool extraireEntree(std::FILE* f, const Entree& entree, const std::filesystem::path& cible,
                    const std::function<bool()>& annuler, std::string* erreur) {
    const std::string nom = guillemets(entree.nom);
    if (entree.methode != 0 && entree.methode != 8)
        return zipEchec(erreur, "methode de compression non prise en charge dans " + nom);
    unsigned char local[30];
    if (f == nullptr || !aller(f, entree.decalageEnTete) || std::fread(local, 1, 30, f) != 30 ||
        u32(local) != 0x04034B50u)
        return zipEchec(erreur, "en-tete local introuvable pour " + nom);
    // The name and extra lengths are taken from the local header, since its extra field may differ
    // from the directory's. With the header at 1000, a name of 9 and an extra of 28, the data
    // starts at 1067.
    if (!aller(f, entree.decalageEnTete + 30 + u16(local + 26) + u16(local + 28)))
        return zipEchec(erreur, "donnees introuvables pour " + nom);
    std::error_code ec;
    if (cible.has_parent_path()) std::filesystem::create_directories(cible.parent_path(), ec);
    std::FILE* out = std::fopen(cible.c_str(), "wb");
    if (out == nullptr) return zipEchec(erreur, "ecriture impossible : " + cible.string());

    z_stream z{};
    bool zOuvert = false;
    // Closes what is still open before removing the target; zOuvert and out must therefore be
    // updated as soon as either is released.
    auto abandon = [&](const std::string& m) {
        if (zOuvert) inflateEnd(&z);
        if (out != nullptr) std::fclose(out);
        std::filesystem::remove(cible, ec);
        return zipEchec(erreur, m);
    };
    std::unique_ptr<unsigned char[]> entreeTampon(new (std::nothrow) unsigned char[kTampon]);
    std::unique_ptr<unsigned char[]> sortieTampon(new (std::nothrow) unsigned char[kTampon]);
    if (!entreeTampon || !sortieTampon) return abandon("decompression indisponible");
    uLong crc = crc32(0L, Z_NULL, 0);
    if (entree.methode == 8) {
        // Negative window bits select raw deflate, as zip entries carry no zlib header or trailer.
        if (inflateInit2(&z, -15) != Z_OK) return abandon("decompression indisponible");
        zOuvert = true;
    }
    std::uint64_t reste = entree.tailleCompressee, ecrit = 0;
    bool fini = false;
    // An empty stored entry skips the loop and passes the final check with size 0 and CRC 0.
    while (reste > 0) {
        if (annuler && annuler()) return abandon("");
        const std::size_t demande = reste < kTampon ? static_cast<std::size_t>(reste) : kTampon;
        const std::size_t lu = std::fread(entreeTampon.get(), 1, demande, f);
        if (lu == 0) return abandon("archive tronquee dans " + nom);
        if (entree.methode == 0) {
            crc = crc32(crc, entreeTampon.get(), static_cast<uInt>(lu));
            if (std::fwrite(entreeTampon.get(), 1, lu, out) != lu)
                return abandon("ecriture interrompue (disque plein ?)");
            ecrit += lu;
            if (ecrit > entree.tailleDecompressee) return abandon("contenu corrompu dans " + nom);
        } else if (!fini) {
            z.next_in = entreeTampon.get();
            z.avail_in = static_cast<uInt>(lu);
            // One input block can fill the output several times: 600 KiB of output takes two full
            // buffers and a third of 90112 bytes. A partly filled buffer means that the input is
            // used up.
            while (true) {
                z.next_out = sortieTampon.get();
                z.avail_out = static_cast<uInt>(kTampon);
                const int r = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR only means no progress was possible, as when the previous call used
                // the last input byte while exactly filling the output.
                if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                    return abandon("donnees illisibles dans " + nom);
                const std::size_t produit = kTampon - z.avail_out;
                if (produit > 0) {
                    crc = crc32(crc, sortieTampon.get(), static_cast<uInt>(produit));
                    if (std::fwrite(sortieTampon.get(), 1, produit, out) != produit)
                        return abandon("ecriture interrompue (disque plein ?)");
                    ecrit += produit;
                    // Checking after each write stops an entry that expands beyond its declared
                    // size at most one buffer too late.
                    if (ecrit > entree.tailleDecompressee) return abandon("contenu corrompu dans " + nom);
                }
                if (r == Z_STREAM_END) fini = true;
                if (r == Z_STREAM_END || z.avail_out != 0) break;
            }
        }
        reste -= lu;
    }
    if (zOuvert) {
        inflateEnd(&z);
        zOuvert = false;
    }
    // fclose flushes buffered data, so a full disk may show up only here. out is cleared first
    // because abandon would close it again.
    const int fermeture = std::fclose(out);
    out = nullptr;
    if (fermeture != 0) return abandon("ecriture interrompue (disque plein ?)");
    if (ecrit != entree.tailleDecompressee || crc != entree.crc) return abandon("contenu corrompu dans " + nom);
    return true;
}

}  // namespace vantorel::zip
