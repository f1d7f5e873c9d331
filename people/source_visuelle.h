#pragma once
// What the visual indexing run needs of each photo: the fingerprint of its
// file's content, and the 224 x 224 RGB square the CLIP encoder reads, taken
// from the catalogue's proxy when one serves (so an offline original is
// indexed too), else decoded from the original.

#include <memory>
#include <string>

#include "ai/image_tools.h"
#include "ai/recherche_visuelle.h"

namespace vantorel::proxy {
class MagasinProxys;
}

namespace vantorel::visuel {

// The original's fingerprint (proxy::empreinteOriginal) when the file
// exists, its message when it cannot be read; else the one recorded in the
// photo's proxy entry; else empty with "original introuvable et aucun
// proxy". Any thread.
std::string empreinteVisuelle(const EntreeVisuelle& entree, const proxy::MagasinProxys* proxys, std::string* erreur);

// The photo as a 224 x 224 x 3 plane of display sRGB in 0..1: from its
// current proxy (or, when the original is offline, the one recorded for the
// photo), a readable linear or display sRGB one, reduced first when its
// short side exceeds 448 (*source "proxy"); else from the original through
// people::chargerImagePourVisages ("image" for the common picture suffixes,
// "apercu" otherwise), whose message a failure gives. "image incohérente : "
// path when no square comes of it. Any thread.
bool chargerImageVisuelle(const EntreeVisuelle& entree, const proxy::MagasinProxys* proxys, ai::PlanF32* image,
                          std::string* source, std::string* erreur);

// The `taille` x `taille` centre of the plane once its short side is scaled
// to `taille` (bilinear when enlarging, area average in double precision
// otherwise); the empty plane when the input is not a valid RGB plane or
// `taille` < 1.
ai::PlanF32 carreCentral(const ai::PlanF32& image, int taille);

// Binds an encoder and the catalogue's proxy store (may be null) into the
// indexing run's source. Must outlive every source it gives.
class AnalyseurVisuel {
public:
    AnalyseurVisuel(ai::EncodeurClip& encodeur, std::shared_ptr<proxy::MagasinProxys> proxys)
        : encodeur_(encodeur), proxys_(std::move(proxys)) {}
    // empreinteVisuelle, and chargerImageVisuelle then the encoder's image
    // embedding.
    SourceVisuelle source();

private:
    ai::EncodeurClip& encodeur_;
    std::shared_ptr<proxy::MagasinProxys> proxys_;
};

}  // namespace vantorel::visuel
