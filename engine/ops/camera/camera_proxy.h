#pragma once
// The sensor and JPEG proxies of one RAW file on one grid of at most 96
// cells on the long side, and the Sony dynamic-range-optimiser mode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "engine/ops/camera/camera_model.h"

class LibRaw;

namespace vantorel::engine::ops {

// Crop of the visible image in pixels: offsets from the margins and size.
struct CadreCapteur {
    int x0 = 0;
    int y0 = 0;
    int largeur = 0;
    int hauteur = 0;
};

// Grid of a crop: nx = round(96 w / L), ny = round(96 h / L) with L the
// longer side, halves away from zero, at least 1 each. Sizes must be > 0.
void grilleProxyBoitier(int largeur, int hauteur, int& nx, int& ny);

// Sensor pass over the crop of an unpacked decoder: fills proxy.nx, ny,
// capteur (W · (mean red · R, mean green · G, mean blue · B) per cell) and
// sature (a normalised sample >= 0.99 in the cell), and clears its JPEG
// cells. Returns the white-level fraction s: (o − black)/(max − black) for
// the largest raw sample o used when 0.75 max < o < max, else 1. Throws
// std::runtime_error "Proxy Bayer incomplet" when a cell lacks a colour, and
// "Données capteur non prises en charge par la préparation v13" when the
// decoder holds neither a mosaic nor a 3- or 4-sample image, the crop leaves
// the visible image, or black is not below white. Reads the decoder only (fcol is not const).
// `mosaique`, when given, holds the sensor rows (raw width samples apart) of a
// mosaic read without LibRaw's unpack, in place of the decoder's own.
double passeCapteurBoitier(LibRaw& raw, const CadreCapteur& cadre, const Rvb& multiplicateurs,
                           const std::array<double, 9>& W, ProxyBoitier& proxy,
                           const unsigned short* mosaique = nullptr);

// JPEG pass on preview bytes for the grid already in proxy: fills
// proxy.jpeg (linear Rec. 2020 cell means) and proxy.monochromes and returns
// true; false, leaving the JPEG cells empty, when the bytes are not a JPEG
// Qt reads, the preview exceeds 128,000,000 pixels, its proportions differ
// from the crop's (largeur × hauteur) by more than 2 %, or it does not
// decode. Any thread.
bool passeJpegBoitier(const std::uint8_t* octets, std::size_t taille, int largeur, int hauteur, ProxyBoitier& proxy);
// The same on the decoder's embedded preview, when it is a JPEG. LibRaw reads a
// thumbnail once per opening: a second call on one decoder returns false.
bool passeJpegBoitier(LibRaw& raw, int largeur, int hauteur, ProxyBoitier& proxy);

// The preview is monochrome: at most nx·ny/1000 (rounded down) cells are not grey.
bool apercuMonochrome(const ProxyBoitier& proxy);

// Sony dynamic-range-optimiser mode: 0 … 23, or -1 when unknown.
//
// LibRaw's EXIF-parser callback; context points to the int mode (start it
// at -1). Keeps the first value below 24 of a SHORT or LONG tag 0xB025 with
// count 1; the stream position is left as it was.
void rappelDroSony(void* context, int tag, int type, int count, unsigned order, void* stream, long long base);
// The mode read from a TIFF-based RAW file: header, IFD0, Exif IFD (34665),
// maker note (37500, "SONY" header skipped), tag 0xB025; -1 on any problem.
int lireDroSony(std::istream& flux, std::uint64_t taille);
int lireDroSony(const std::string& chemin);
// Modes under which the camera's JPEG tone was optimised: 1, 2, 3, 8 … 12, 16 … 23.
bool droSonyActif(int mode);

}  // namespace vantorel::engine::ops
