/*
 * Maps between demosaicing method names and the decoder's enumeration. The mapping is not one to
 * one: several names select Menon, so a name converted to a method and back can change, as
 * "rcd-ca" comes back as "menon". The "-ca" request is not part of the method, so
 * demosaicLateralCa has to read it from the stored text.
 */
#include "engine/model/demosaic_names.h"

#include <string_view>

namespace vantorel::engine {

DecodeOptions::Demosaic demosaicFromString(const std::string& text) {
    struct Entry {
        std::string_view name;
        DecodeOptions::Demosaic method;
    };
    static constexpr Entry kDemosaicNames[] = {
        {"linear", DecodeOptions::Linear}, {"vng", DecodeOptions::Vng},
        {"ppg", DecodeOptions::Ppg},       {"ahd", DecodeOptions::Ahd},
        {"dcb", DecodeOptions::Dcb},       {"dht", DecodeOptions::Dht},
        {"aahd", DecodeOptions::Aahd},     {"menon", DecodeOptions::Menon},
        {"menon-ca", DecodeOptions::Menon}, {"amaze", DecodeOptions::Menon},
        {"rcd", DecodeOptions::Menon},     {"amaze-ca", DecodeOptions::Menon},
        {"rcd-ca", DecodeOptions::Menon},
    };
    for (const Entry& e : kDemosaicNames)
        if (e.name == text) return e.method;
    return DecodeOptions::Auto;
}

std::string demosaicToString(DecodeOptions::Demosaic method) {
    switch (method) {
        case DecodeOptions::Linear: return "linear";
        case DecodeOptions::Vng: return "vng";
        case DecodeOptions::Ppg: return "ppg";
        case DecodeOptions::Ahd: return "ahd";
        case DecodeOptions::Dcb: return "dcb";
        case DecodeOptions::Dht: return "dht";
        case DecodeOptions::Aahd: return "aahd";
        case DecodeOptions::Menon: return "menon";
        case DecodeOptions::Auto: break;
    }
    return "auto";
}

bool demosaicLateralCa(const std::string& text) {
    // The length test keeps size() - 3 from wrapping below zero and rejects a bare "-ca".
    return text.size() >= 4 && text.compare(text.size() - 3, 3, "-ca") == 0;
}

}  // namespace vantorel::engine
