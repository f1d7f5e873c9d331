/*
 * Derives a reference colour temperature for a photo, from camera white balance multipliers or
 * from averaged neutral pixels, and converts between kelvins and a slider position around it. Both
 * builders go through one daylight plausibility test and return an anchor marked invalid when it
 * fails. The slider functions work in mireds (1e6 / kelvins), where equal slider steps shift by
 * equal amounts, and return 0 for an unusable anchor. Nothing here keeps state between calls.
 */
#include "engine/ops/camera/wb_anchors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/ops/camera/dcp_profile.h"

namespace vantorel::engine::wb {
namespace {

struct AnchorOffsetRow {
    std::string_view maker, model;
    double mireds;
};

// Rows must already be in the form anchorNormalise produces, with the maker as a single word, or
// the lookup never matches them.
constexpr AnchorOffsetRow kAnchorOffsets[] = {
    {"CANON", "EOS 5D MARK III", 0},  {"CANON", "EOS R6", -1.2}, {"FUJIFILM", "X-T3", -4.2},
    {"LEICA", "M8", -3.8},            {"NIKON", "Z 6", 37.3},    {"SONY", "ILCE-7CR", 18.4},
};

// Whitespace runs become one space, ends trimmed, a-z upper-cased.
std::string anchorNormalise(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Set only once something has been written, which drops leading whitespace; a trailing
            // run stays pending and is never written.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return out;
}

// Temperature of a linear colour when it is close enough to daylight to be a white.
std::optional<double> anchorTemperature(double r, double g, double b, bool rec2020) {
    for (double v : {r, g, b})
        if (!std::isfinite(v) || !(v > 0)) return std::nullopt;
    static constexpr double kSrgb[3][3] = {
        {0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.072175}, {0.0193339, 0.119192, 0.9503041}};
    static constexpr double kRec2020[3][3] = {
        {0.636958, 0.1446169, 0.168881}, {0.2627002, 0.6779981, 0.0593017}, {0, 0.0280727, 1.0609851}};
    const auto& m = rec2020 ? kRec2020 : kSrgb;
    const double X = m[0][0] * r + m[0][1] * g + m[0][2] * b;
    const double Y = m[1][0] * r + m[1][1] * g + m[1][2] * b;
    const double Z = m[2][0] * r + m[2][1] * g + m[2][2] * b;
    const double s = X + Y + Z;
    if (!(s > 1e-9)) return std::nullopt;
    const double x = X / s, y = Y / s;
    if (std::fabs(0.1858 - y) < 1e-4) return std::nullopt;
    const double t = dcp::cctFromXy(x, y);
    // Written as a negated range so that a NaN temperature is rejected too.
    if (!(t >= 2000 && t <= 25000)) return std::nullopt;
    const double u = 1000.0 / t;
    // Chromaticity of the CIE daylight locus at t. A strongly green or magenta colour can still
    // yield a plausible temperature, so distance from this curve decides.
    const double xd = t <= 7000 ? -4.607 * u * u * u + 2.9678 * u * u + 0.09911 * u + 0.244063
                                : -2.0064 * u * u * u + 1.9018 * u * u + 0.24748 * u + 0.23704;
    const double yd = -3 * xd * xd + 2.87 * xd - 0.275;
    if (std::hypot(x - xd, y - yd) > 0.08) return std::nullopt;
    return t;
}

bool anchorUsable(const TemperatureAnchor& a) { return a.valid && a.kelvins > 0; }

}  // namespace

TemperatureAnchor anchorFromCameraWhite(double const (*camToSrgb)[3], double const* asShot, double const* daylight,
                                        std::string_view maker, std::string_view model) {
    TemperatureAnchor none{0, false, false};
    if (!camToSrgb || !asShot || !daylight) return none;
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(asShot[c]) || !(asShot[c] > 1e-6) || !std::isfinite(daylight[c]) || !(daylight[c] > 1e-6))
            return none;
    const double ratio[3] = {daylight[0] / asShot[0], daylight[1] / asShot[1], daylight[2] / asShot[2]};
    bool identity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(camToSrgb[i][j] - (i == j ? 1.0 : 0.0)) <= 1e-9)) identity = false;
    // With no matrix and equal ratios the white would come out as plain grey whatever the light,
    // so it carries no information.
    if (identity && ratio[0] == ratio[1] && ratio[1] == ratio[2]) return none;
    double white[3];
    for (int i = 0; i < 3; ++i)
        white[i] = camToSrgb[i][0] * ratio[0] + camToSrgb[i][1] * ratio[1] + camToSrgb[i][2] * ratio[2];
    const std::optional<double> t = anchorTemperature(white[0], white[1], white[2], false);
    if (!t) return none;
    double kelvins = *t;
    const double o = anchorOffsetMireds(maker, model);
    // The offset is added in mireds: 5000 K is 200, and +37.3 gives 237.3, about 4214 K.
    if (o != 0 && 1e6 / kelvins + o > 0) kelvins = std::clamp(1e6 / (1e6 / kelvins + o), 2000.0, 25000.0);
    return {kelvins, false, true};
}

TemperatureAnchor anchorFromNeutralMeans(double r, double g, double b, bool rec2020) {
    const std::optional<double> t = anchorTemperature(r, g, b, rec2020);
    if (!t) return {0, true, false};
    return {*t, true, true};
}

double anchorOffsetMireds(std::string_view maker, std::string_view model) {
    std::string mk = anchorNormalise(maker);
    const std::string md = anchorNormalise(model);
    if (mk.empty() || md.empty()) return 0;
    // Only the maker's first word counts, so "Nikon Corporation" matches NIKON; the model must
    // match whole.
    if (const auto sp = mk.find(' '); sp != std::string::npos) mk.resize(sp);
    for (const AnchorOffsetRow& row : kAnchorOffsets)
        if (row.maker == mk && row.model == md) return row.mireds;
    return 0;
}

int anchorOffsetCount() { return int(std::size(kAnchorOffsets)); }

// One slider unit is 0.9 mired, and positive values raise the kelvins: from 5000 K, +100 gives 200
// - 90 = 110 mireds, about 9091 K. The floor of 20 mireds (50000 K) keeps the divisor positive.
double kelvinsForSlider(const TemperatureAnchor& anchor, double slider) {
    if (!anchorUsable(anchor)) return 0;
    const double m = std::max(1e6 / anchor.kelvins - 0.9 * std::clamp(slider, -250.0, 250.0), 20.0);
    return std::clamp(1e6 / m, 1500.0, 50000.0);
}

// Inverse of kelvinsForSlider, except where that one hit a limit: from 5000 K, slider 250 gives
// 50000 K, which maps back to 200.
double sliderForKelvins(const TemperatureAnchor& anchor, double kelvins) {
    if (!anchorUsable(anchor)) return 0;
    const double target = kelvins > 50000 ? 20.0 : kelvins < 1500 ? 666.6666666666666 : 1e6 / kelvins;
    return std::clamp((1e6 / anchor.kelvins - target) / 0.9, -250.0, 250.0);
}

// Equals the slider at -250, since 250 * 0.9 = 225; change these together. A 5000 K anchor reaches
// down to about 2353 K.
double kelvinsMinForAnchor(const TemperatureAnchor& anchor) {
    if (!anchorUsable(anchor)) return 0;
    return std::clamp(1e6 / std::max(1e6 / anchor.kelvins + 225, 20.0), 1500.0, 50000.0);
}

double kelvinsMaxForAnchor(const TemperatureAnchor& anchor) {
    if (!anchorUsable(anchor)) return 0;
    return std::clamp(1e6 / std::max(1e6 / anchor.kelvins - 225, 20.0), 1500.0, 50000.0);
}

}  // namespace vantorel::engine::wb
