#pragma once
// Detail, optics and rendering groups of the develop record: sharpening and
// noise reduction, defringe, capture sharpening, lens correction. Their JSON
// read and write are in detail_groups.cpp (keys named after the members).

#include <array>
#include <string>

namespace vantorel::engine {

// "detail". Slider units as the develop view shows them; amounts at 0 leave
// the image unchanged. Noise mode: "Auto ISO" when autoNoise, "Auto profil
// (boîtier)" when profiledNoise, otherwise "Manuel" (the amounts as they stand).
struct DetailSettings {
    double sharpenAmount = 0;
    double sharpenRadius = 1;
    double sharpenDetail = 25;
    double luminanceNoise = 0;
    double colorNoise = 0;
    bool autoNoise = false;
    // The camera noise profile raises both noise amounts to at least its own
    // values while rendering; consulted only when profiledIso > 0.
    bool profiledNoise = false;
    double profiledStrength = 50;
    std::string profiledMaker;
    std::string profiledModel;
    double profiledIso = 0;
    double profiledLongEdge = 0;  // long image edge, pixels
    bool neuralNoise = false;
    double neuralStrength = 100;        // 0 (unchanged image) to 100 (full denoise)
    bool neuralDeblur = false;
    double neuralDeblurStrength = 100;  // 0 (unchanged image) to 100 (model output)

    bool operator==(const DetailSettings&) const = default;
};

// "defringe": neutral at amount 0.
struct Defringe {
    double amount = 0;
    double hueDeg = 300;  // fringe hue, degrees

    bool operator==(const Defringe&) const = default;
};

// "captureSharpen" (with the record's captureSharpenRadius): applied right
// after demosaicing; off at amount 0.
struct CaptureSharpen {
    double amount = 0;

    bool operator==(const CaptureSharpen&) const = default;
};

// The lens correction recorded by the camera in the photo file, kept so that
// a lens missing from the database can still be corrected.
struct CorrectionObjectifFichier {
    // 0 none, 1 Fujifilm maker notes, 2 Sony maker notes, 3 DNG opcode list.
    int source = 0;
    bool avecDistorsion = false;
    std::array<double, 4> distorsion{};  // radial distortion coefficients
    bool avecVignetage = false;
    std::array<double, 5> vignetage{};   // radial vignetting coefficients
    std::array<double, 2> centre{0.5, 0.5};  // optical centre x, y, fractions of the image
    double rayon = 1;                         // normalising radius

    bool operator==(const CorrectionObjectifFichier&) const = default;
};

// Whether the coefficients are ones a real lens gives, over the normalised
// radius r from 0 to 1: all finite, a source radius r (k0 + k1 r^2 + k2 r^4 +
// k3 r^6) within 16 of the centre, a gain 1 + v0 r^2 + ... + v4 r^10 above 0
// and at most 64. For the record as a whole: each set it carries, a finite
// centre within [-1, 2] and a radius within [1/64, 4].
bool distorsionObjectifPlausible(const std::array<double, 4>& k);
bool vignetageObjectifPlausible(const std::array<double, 5>& v);
bool correctionObjectifPlausible(const CorrectionObjectifFichier& c);

// "lens": correction from the Lensfun database (when enabled) and the
// correction embedded in the file.
struct LensCorrection {
    bool enabled = false;
    bool distortion = true;
    bool vignetting = true;
    bool chromaticAberration = true;
    // Names as the lens database knows them.
    std::string cameraMaker;
    std::string cameraModel;
    std::string lensModel;
    double focalLen = 0;      // mm
    double aperture = 0;      // f-number
    double distanceM = 1000;  // focus distance, metres
    CorrectionObjectifFichier embarquee;

    bool operator==(const LensCorrection&) const = default;
};

}  // namespace vantorel::engine
