#include "export/iptc_iim.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "export/assemblage_octets.h"
#include "export/output_names.h"

namespace vantorel::exporter {

namespace {

bool iptcEchec(std::string* message, const char* texte) {
    if (message) *message = texte;
    return false;
}

// The longest prefix of `s` of at most `n` bytes that ends on a UTF-8
// character boundary (a byte that is not a continuation byte follows it).
std::size_t iptcCoupeUtf8(std::string_view s, std::size_t n) {
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

constexpr std::string_view kEntetePhotoshop{"Photoshop 3.0\0", 14};

void iptcAjouterU16(std::string& s, std::size_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// Largest IIM data length whose block, padded to even length, fits one segment.
constexpr std::size_t kIimMax = (kChargeSegmentJpegMax - 26) & ~std::size_t{1};

// Cuts the values so that their block fits one segment: every value longer
// than a common level is cut to it (at a UTF-8 boundary), the level being the
// highest that fits. The longest values give way first and every non-empty
// value keeps its share.
void couperPourUnSegment(std::array<std::string_view, 4>& valeurs, std::size_t dejaPris) {
    std::size_t fixe = 8 + 7 + dejaPris;  // 1:90, 2:00 and the keywords
    std::size_t total = 0;
    for (std::string_view v : valeurs)
        if (!v.empty()) fixe += 5, total += v.size();
    if (fixe + total <= kIimMax) return;
    const std::size_t budget = kIimMax - fixe;
    auto garde = [&valeurs](std::size_t niveau) {
        std::size_t n = 0;
        for (std::string_view v : valeurs) n += std::min(v.size(), niveau);
        return n;
    };
    // The highest level whose kept bytes fit the budget.
    std::size_t bas = 0, haut = kValeurIimMax;
    while (bas < haut) {
        const std::size_t milieu = (bas + haut + 1) / 2;
        if (garde(milieu) <= budget)
            bas = milieu;
        else
            haut = milieu - 1;
    }
    for (std::string_view& v : valeurs)
        if (v.size() > bas) v = v.substr(0, iptcCoupeUtf8(v, bas));
}

}  // namespace

void ajouterDatasetIim(std::string& iim, int record, int dataset, std::string_view valeur) {
    if (valeur.empty()) return;
    valeur = valeur.substr(0, iptcCoupeUtf8(valeur, kValeurIimMax));
    iim += '\x1C';
    iim += static_cast<char>(record);
    iim += static_cast<char>(dataset);
    iptcAjouterU16(iim, valeur.size());
    iim.append(valeur);
}

std::string blocIptcPhotoshop(const std::string& titre, const std::string& description, const std::string& droits,
                              const std::string& createur, const std::vector<std::string>& motsCles) {
    const bool sansMot = std::all_of(motsCles.begin(), motsCles.end(), [](const std::string& m) { return m.empty(); });
    if (titre.empty() && description.empty() && droits.empty() && createur.empty() && sansMot) return {};
    // In dataset order: 2:05, 2:80, 2:116, 2:120.
    std::array<std::string_view, 4> valeurs = {titre, createur, droits, description};
    std::size_t textes = 0;
    for (std::string_view& v : valeurs) {
        v = v.substr(0, iptcCoupeUtf8(v, kValeurIimMax));
        if (!v.empty()) textes += 5 + v.size();
    }
    // The keywords first take the room the texts leave, and at least half of it all.
    const std::size_t fixe = 8 + 7;
    const std::size_t budgetMots = std::max(kIimMax / 2, kIimMax - std::min(kIimMax, fixe + textes));
    std::vector<std::string_view> mots;
    std::size_t pris = 0;
    for (const std::string& m : motsCles) {
        const std::string_view v = std::string_view(m).substr(0, iptcCoupeUtf8(m, kMotCleIimMax));
        if (v.empty()) continue;
        if (pris + 5 + v.size() > budgetMots) break;
        pris += 5 + v.size();
        mots.push_back(v);
    }
    couperPourUnSegment(valeurs, pris);
    std::string iim;
    ajouterDatasetIim(iim, 1, 90, "\x1B%G");
    ajouterDatasetIim(iim, 2, 0, std::string_view("\x00\x04", 2));
    ajouterDatasetIim(iim, 2, 5, valeurs[0]);
    for (std::string_view m : mots) ajouterDatasetIim(iim, 2, 25, m);
    ajouterDatasetIim(iim, 2, 80, valeurs[1]);
    ajouterDatasetIim(iim, 2, 116, valeurs[2]);
    ajouterDatasetIim(iim, 2, 120, valeurs[3]);

    std::string bloc;
    bloc.reserve(26 + iim.size() + 1);
    bloc.append(kEntetePhotoshop);
    bloc.append("8BIM\x04\x04\x00\x00", 8);
    const std::size_t n = iim.size();
    for (int decalage : {24, 16, 8, 0}) bloc += static_cast<char>((n >> decalage) & 0xFF);
    bloc += iim;
    if (n & 1) bloc += '\0';
    return bloc;
}

namespace detail {

InsertionIptc insererIptcJpeg(std::string_view jpeg, std::string_view bloc, Assemblage& sortie, std::string* message) {
    auto octet = [&jpeg](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 4 || octet(0) != 0xFF || octet(1) != 0xD8) {
        iptcEchec(message, "le fichier exporté n'est pas un JPEG");
        return InsertionIptc::Echec;
    }
    if (bloc.size() + 2 > 0xFFFF) {
        iptcEchec(message, "bloc IPTC trop long pour un segment JPEG");
        return InsertionIptc::Echec;
    }
    std::size_t position = 2;
    if (jpeg.size() >= 6) {
        while (position + 4 <= jpeg.size() && octet(position) == 0xFF &&
               (octet(position + 1) == 0xFE || (octet(position + 1) >= 0xE0 && octet(position + 1) <= 0xEF))) {
            if (octet(position + 1) == 0xED && jpeg.size() - position >= 17 &&
                jpeg.substr(position + 4, 13) == kEntetePhotoshop.substr(0, 13))
                return InsertionIptc::DejaPresente;
            const std::size_t longueur = (std::size_t(octet(position + 2)) << 8) | octet(position + 3);
            // A length below 2 is no segment: inserting past it would cut its header.
            if (longueur < 2) break;
            position += 2 + longueur;
        }
    }
    if (position > jpeg.size()) {
        iptcEchec(message, "structure JPEG inattendue pour l'IPTC");
        return InsertionIptc::Echec;
    }
    std::string segment;
    segment.reserve(4);
    segment += '\xFF';
    segment += '\xED';
    iptcAjouterU16(segment, bloc.size() + 2);
    sortie.vue(jpeg.substr(0, position));
    sortie.ajouter(std::move(segment));
    sortie.ajouter(std::string(bloc));
    sortie.vue(jpeg.substr(position));
    return InsertionIptc::Inseree;
}

}  // namespace detail

bool incrusterIptcJpeg(const std::string& chemin, const std::string& bloc, std::string* message) {
    if (bloc.empty()) return true;
    std::string jpeg;
    if (!detail::lireFichierEntier(chemin, jpeg)) return iptcEchec(message, "fichier exporté illisible pour l'IPTC");
    detail::Assemblage sortie;
    switch (detail::insererIptcJpeg(jpeg, bloc, sortie, message)) {
        case detail::InsertionIptc::DejaPresente: return true;
        case detail::InsertionIptc::Echec: return false;
        case detail::InsertionIptc::Inseree: break;
    }
    if (detail::descripteurTemporaire(chemin) >= 0) {
        // An export's temporary file: rewritten through the descriptor that created it.
        std::string raison;
        if (!detail::reecrireTemporaire(chemin, sortie.morceaux(), jpeg, &raison))
            return iptcEchec(message, ("écriture du bloc IPTC impossible : " + raison).c_str());
        return true;
    }
    const std::string temporaire = chemin + ".iptctmp";
    ::unlink(temporaire.c_str());
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return iptcEchec(message, "écriture du bloc IPTC impossible");
    const bool ecrit = detail::ecrireMorceaux(fd, sortie.morceaux());
    if (::close(fd) != 0 || !ecrit) {
        ::unlink(temporaire.c_str());
        return iptcEchec(message, "écriture du bloc IPTC impossible");
    }
    // rename(2) replaces the output in one step: it is never missing.
    if (std::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        return iptcEchec(message, "remplacement du fichier pour l'IPTC impossible");
    }
    return true;
}

}  // namespace vantorel::exporter
