/*
 * Turns the detail, defringe, capture sharpening, render curve, demosaic and lens parts of a
 * develop record into members of a JSON root, and reads them back. Sliders go through the shared
 * field tables, while switches, texts and recorded facts are handled key by key, so each such key
 * in a writer needs its twin in the matching reader. Values left out on writing rely on the
 * reader's fallback to restore them. A lens correction embedded in the text must also pass the
 * numeric checks at the end, which sample its polynomials over the radius; a failure there throws
 * out of the whole read.
 */
#include "engine/model/detail_groups.h"

#include <cmath>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/json_number_arrays.h"
#include "engine/model/setting_fields.h"

namespace vantorel::engine::jsonio {

namespace {

// The switches, noise-profile names and recorded camera facts beside the
// table's sliders (setting_fields.h).
Json detailGroupJson(const DevelopParams& p) {
    const DetailSettings& d = p.detail;
    const DetailSettings def;
    Json o = Json::object();
    writeFields(o, p, kChampsDetail);
    // The four switches are stored only when true; an absent key reads back as the member's
    // default, false. A switch whose default became true could no longer be saved as off this way.
    if (d.autoNoise) putBool(o, "autoNoise", true);
    if (d.neuralNoise) putBool(o, "neuralNoise", true);
    if (d.neuralDeblur) putBool(o, "neuralDeblur", true);
    if (d.profiledNoise) putBool(o, "profiledNoise", true);
    if (!d.profiledMaker.empty()) putText(o, "profiledMaker", d.profiledMaker);
    if (!d.profiledModel.empty()) putText(o, "profiledModel", d.profiledModel);
    if (d.profiledIso != def.profiledIso) putDouble(o, "profiledIso", d.profiledIso, def.profiledIso);
    if (d.profiledLongEdge != def.profiledLongEdge)
        putDouble(o, "profiledLongEdge", d.profiledLongEdge, def.profiledLongEdge);
    return o;
}

// Each member read here falls back to its default, not to the value already in r, so a group that
// lacks "profiledIso" resets it to 0.
void detailGroupRead(const Json& g, DevelopParams& r) {
    DetailSettings& d = r.detail;
    const DetailSettings def;
    readFields(g, r, kChampsDetail);
    d.autoNoise = readBool(g, "autoNoise", def.autoNoise);
    d.profiledNoise = readBool(g, "profiledNoise", def.profiledNoise);
    d.profiledMaker = readText(g, "profiledMaker", def.profiledMaker);
    d.profiledModel = readText(g, "profiledModel", def.profiledModel);
    d.profiledIso = readDouble(g, "profiledIso", def.profiledIso);
    d.profiledLongEdge = readDouble(g, "profiledLongEdge", def.profiledLongEdge);
    d.neuralNoise = readBool(g, "neuralNoise", def.neuralNoise);
    d.neuralDeblur = readBool(g, "neuralDeblur", def.neuralDeblur);
}

Json detailEmbeddedJson(const CorrectionObjectifFichier& e) {
    const CorrectionObjectifFichier def;
    Json o = Json::object();
    putInt(o, "source", e.source);
    o["centre"] = numberArray(e.centre, def.centre);
    putDouble(o, "rayon", e.rayon, def.rayon);
    // The two flags are not stored themselves: the presence of a set's key stands for its flag,
    // and the reader derives the flag from it.
    if (e.avecDistorsion) o["distorsion"] = numberArray(e.distorsion, def.distorsion);
    if (e.avecVignetage) o["vignetage"] = numberArray(e.vignetage, def.vignetage);
    return o;
}

// A coefficient set is kept only when whole; without any set the file's
// correction is meaningless and returns to its defaults. Numbers no lens
// gives refuse the whole text (OutOfRange).
CorrectionObjectifFichier detailEmbeddedRead(const Json& g) {
    CorrectionObjectifFichier e;
    e.source = readInt(g, "source", 0);
    if (const Json* c = findMember(g, "centre")) takeNumberArray(*c, &e.centre);
    e.rayon = readDouble(g, "rayon", 1);
    if (const Json* d = findMember(g, "distorsion")) e.avecDistorsion = takeNumberArray(*d, &e.distorsion);
    if (const Json* v = findMember(g, "vignetage")) e.avecVignetage = takeNumberArray(*v, &e.vignetage);
    // Tested before the plausibility check, so a group with no usable set gives the defaults even
    // if its radius is out of range, instead of refusing the text.
    if (!e.avecDistorsion && !e.avecVignetage) return CorrectionObjectifFichier();
    if (!correctionObjectifPlausible(e)) throw OutOfRange("correction d'objectif embarquee hors limites");
    return e;
}

Json detailLensJson(const LensCorrection& l) {
    const LensCorrection def;
    Json o = Json::object();
    putBool(o, "enabled", l.enabled);
    // Unlike the switches of "detail", these are written even when false: they default to true, so
    // a missing key would turn the correction back on.
    putBool(o, "distortion", l.distortion);
    putBool(o, "vignetting", l.vignetting);
    putBool(o, "chromaticAberration", l.chromaticAberration);
    putText(o, "cameraMaker", l.cameraMaker);
    putText(o, "cameraModel", l.cameraModel);
    putText(o, "lensModel", l.lensModel);
    putDouble(o, "focalLen", l.focalLen, def.focalLen);
    putDouble(o, "aperture", l.aperture, def.aperture);
    putDouble(o, "distanceM", l.distanceM, def.distanceM);
    // Same condition as the reader's: without a set, a source or centre alone would be dropped on
    // reading anyway.
    if (l.embarquee.avecDistorsion || l.embarquee.avecVignetage)
        o["embarquee"] = detailEmbeddedJson(l.embarquee);
    return o;
}

LensCorrection detailLensRead(const Json& g) {
    const LensCorrection def;
    LensCorrection l;
    l.enabled = readBool(g, "enabled", def.enabled);
    l.distortion = readBool(g, "distortion", def.distortion);
    l.vignetting = readBool(g, "vignetting", def.vignetting);
    l.chromaticAberration = readBool(g, "chromaticAberration", def.chromaticAberration);
    l.cameraMaker = readText(g, "cameraMaker", def.cameraMaker);
    l.cameraModel = readText(g, "cameraModel", def.cameraModel);
    l.lensModel = readText(g, "lensModel", def.lensModel);
    l.focalLen = readDouble(g, "focalLen", def.focalLen);
    l.aperture = readDouble(g, "aperture", def.aperture);
    l.distanceM = readDouble(g, "distanceM", def.distanceM);
    if (const Json* e = findMember(g, "embarquee"); e && e->is_object() && !e->empty())
        l.embarquee = detailEmbeddedRead(*e);
    return l;
}

}  // namespace

void writeDetailGroups(const DevelopParams& p, Json& root) {
    const DevelopParams def;
    root["detail"] = detailGroupJson(p);

    if (champsModifies(kChampsDefringe, p)) writeFieldGroup(root, p, "defringe", kChampsDefringe);
    if (champsModifies(kChampsNetteteCapture, p)) writeFieldGroup(root, p, "captureSharpen", kChampsNetteteCapture);

    // Either a changed mode or a changed slider brings out the whole group, so the sliders are
    // never stored without their mode. Any mode other than 1 is written as "standard" and comes
    // back as 0.
    if (p.renderCurveMode != def.renderCurveMode || champsModifies(kChampsCourbeRendu, p)) {
        Json o = Json::object();
        putText(o, "mode", p.renderCurveMode == 1 ? "sigmoid" : "standard");
        writeFields(o, p, kChampsCourbeRendu);
        root["renderCurve"] = std::move(o);
    }

    // Compared with the literal "auto" and not with the record default, so an untouched record
    // still stores its "menon".
    if (p.demosaic != "auto") putText(root, "demosaic", p.demosaic);

    root["lens"] = detailLensJson(p.lens);
}

void readDetailGroups(const Json& root, DevelopParams& r) {
    if (const Json* g = group(root, "detail")) detailGroupRead(*g, r);
    readFieldGroup(root, r, "defringe", kChampsDefringe);
    readFieldGroup(root, r, "captureSharpen", kChampsNetteteCapture);

    // Without this group the mode in r stays as the caller passed it. Since the writer omits the
    // group at its defaults, r must start as a default record for a faithful round trip.
    if (const Json* g = group(root, "renderCurve")) {
        r.renderCurveMode = readText(*g, "mode", "standard") == "sigmoid" ? 1 : 0;
        readFields(*g, r, kChampsCourbeRendu);
    }

    // An absent key reads as "auto" (the writer leaves "auto" out), not the
    // record default "menon".
    r.demosaic = readText(root, "demosaic", "auto");

    // Assigned once the lens group has been read whole: if the embedded correction throws, r.lens
    // keeps its former value, but the groups read above are already changed.
    if (const Json* g = group(root, "lens")) r.lens = detailLensRead(*g);
}

}  // namespace vantorel::engine::jsonio

namespace vantorel::engine {

// Real lenses move a point of the picture by tens of percent at most, and
// their falloff asks a corner gain of about 8 (three stops) at worst; the
// Fujifilm tables read here stop at 10. The bounds leave a wide margin over
// that and keep every sample of the correction finite and of the picture's
// order (coefficients of 1e300 rendered an all-white picture).
namespace {

constexpr double kRayonSourceMax = 16;
constexpr double kGainVignetageMax = 64;
// Number of steps, so 1025 samples with both ends included; a power of two keeps each i / 1024
// exact.
constexpr int kEchantillonsPlausibles = 1024;

}  // namespace

bool distorsionObjectifPlausible(const std::array<double, 4>& k) {
    for (double c : k)
        if (!std::isfinite(c)) return false;
    for (int i = 0; i <= kEchantillonsPlausibles; ++i) {
        const double r = double(i) / kEchantillonsPlausibles, f = r * r;
        const double source = r * (k[0] + f * (k[1] + f * (k[2] + f * k[3])));
        // Negated so that a NaN, which huge finite coefficients can produce by overflow, is
        // refused too. With k = {20, 0, 0, 0}, i = 819 gives about 15.996 and passes, i = 820
        // gives about 16.016 and fails.
        if (!(std::fabs(source) <= kRayonSourceMax)) return false;
    }
    return true;
}

bool vignetageObjectifPlausible(const std::array<double, 5>& v) {
    for (double c : v)
        if (!std::isfinite(c)) return false;
    for (int i = 0; i <= kEchantillonsPlausibles; ++i) {
        const double r = double(i) / kEchantillonsPlausibles, f = r * r;
        const double gain = 1 + f * (v[0] + f * (v[1] + f * (v[2] + f * (v[3] + f * v[4]))));
        // The gain is 1 at the centre, so a refusal comes from further out. With v0 = -1 and the
        // rest 0, it stays positive up to i = 1023 and reaches 0 at r = 1, which the strict bound
        // refuses; v0 = 63 ends exactly at 64 and passes.
        if (!(gain > 0 && gain <= kGainVignetageMax)) return false;
    }
    return true;
}

bool correctionObjectifPlausible(const CorrectionObjectifFichier& c) {
    // A set whose flag is off is skipped whatever its coefficients hold, but the centre and radius
    // below are checked in all cases.
    if (c.avecDistorsion && !distorsionObjectifPlausible(c.distorsion)) return false;
    if (c.avecVignetage && !vignetageObjectifPlausible(c.vignetage)) return false;
    // The centre may lie up to one picture width or height outside the frame. Written as a negated
    // range, the test also refuses NaN.
    for (double x : c.centre)
        if (!(x >= -1 && x <= 2)) return false;
    // The radius normalises the corrected zone's half-diagonal: never a tiny
    // part of the picture's.
    return c.rayon >= 1.0 / 64 && c.rayon <= 4;
}

}  // namespace vantorel::engine
