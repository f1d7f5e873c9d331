#pragma once
// A file content rebuilt from pieces: views into the bytes read (never
// copied) and small new pieces owned here. Container edits use it so that
// the compressed image data is written straight from the buffer it was read
// into. Internal to the export library.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::exporter::detail {

class Assemblage {
public:
    // Appends a view; the viewed bytes must outlive the assemblage.
    void vue(std::string_view octets) {
        if (octets.empty()) return;
        // Adjacent views of one buffer become one piece.
        if (!morceaux_.empty() && !dernierPossede_ &&
            morceaux_.back().data() + morceaux_.back().size() == octets.data()) {
            morceaux_.back() = std::string_view(morceaux_.back().data(), morceaux_.back().size() + octets.size());
        } else {
            morceaux_.push_back(octets);
            dernierPossede_ = false;
        }
        taille_ += octets.size();
    }
    // Appends new bytes, kept by the assemblage.
    void ajouter(std::string octets) {
        if (octets.empty()) return;
        possedes_.push_back(std::move(octets));
        morceaux_.push_back(possedes_.back());
        dernierPossede_ = true;
        taille_ += possedes_.back().size();
    }
    std::size_t taille() const { return taille_; }
    const std::vector<std::string_view>& morceaux() const { return morceaux_; }
    std::string enChaine() const {
        std::string s;
        s.reserve(taille_);
        for (std::string_view m : morceaux_) s.append(m);
        return s;
    }

private:
    std::deque<std::string> possedes_;  // stable addresses
    std::vector<std::string_view> morceaux_;
    std::size_t taille_ = 0;
    bool dernierPossede_ = false;
};

// Whole-file reading and writing for the container edits (POSIX, no
// buffering: a file is read once and written once).
// Reads the whole regular file (a temporary file held by an export through
// its descriptor); false when it cannot be opened or read.
bool lireFichierEntier(const std::string& chemin, std::string& octets);
// Writes every piece to an open descriptor; false on the first short write.
bool ecrireMorceaux(int fd, const std::vector<std::string_view>& morceaux);

}  // namespace vantorel::exporter::detail
