#include "fit/colour_difference.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

#include <lcms2.h>

namespace {

// One transform for the whole run: making it costs more than converting a
// palette.
class SrgbToLab {
  public:
    SrgbToLab() : SrgbToLab(cmsCreateLab4Profile(nullptr), TYPE_Lab_DBL) {}
    // To XYZ (D50) instead, for the quick conversion's tables.
    explicit SrgbToLab(cmsUInt32Number xyz_format) : SrgbToLab(cmsCreateXYZProfile(), xyz_format) {}
    ~SrgbToLab() {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
    }
    SrgbToLab(const SrgbToLab&) = delete;
    SrgbToLab& operator=(const SrgbToLab&) = delete;

    // Three doubles per colour: L*, a*, b* or X, Y, Z.
    std::vector<cmsCIELab> convert(const std::vector<Colour>& colours) const {
        if (transform_ == nullptr) throw std::bad_alloc();
        std::vector<std::uint8_t> rgb;
        rgb.reserve(colours.size() * 3);
        for (const Colour& colour : colours) {
            for (const std::int32_t component : {colour.red, colour.green, colour.blue}) {
                rgb.push_back(static_cast<std::uint8_t>(std::clamp(component, 0, 255)));
            }
        }
        std::vector<cmsCIELab> lab(colours.size());
        if (!colours.empty()) {
            cmsDoTransform(transform_, rgb.data(), lab.data(), static_cast<cmsUInt32Number>(colours.size()));
        }
        return lab;
    }

    // One colour, without the lists: the fit's search converts entries one
    // at a time.
    cmsCIELab convert(const Colour& colour) const {
        if (transform_ == nullptr) throw std::bad_alloc();
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(std::clamp(colour.red, 0, 255)),
                                     static_cast<std::uint8_t>(std::clamp(colour.green, 0, 255)),
                                     static_cast<std::uint8_t>(std::clamp(colour.blue, 0, 255))};
        cmsCIELab lab{};
        cmsDoTransform(transform_, rgb, &lab, 1);
        return lab;
    }

  private:
    SrgbToLab(cmsHPROFILE output, cmsUInt32Number output_format) {
        const cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (srgb != nullptr && output != nullptr) {
            // Without optimisation the library evaluates the profiles for each
            // colour instead of interpolating in a 16-bit table.
            transform_ = cmsCreateTransform(srgb, TYPE_RGB_8, output, output_format, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        }
        if (srgb != nullptr) cmsCloseProfile(srgb);
        if (output != nullptr) cmsCloseProfile(output);
    }

    cmsHTRANSFORM transform_ = nullptr;
};

const SrgbToLab& to_lab() {
    static const SrgbToLab transform;
    return transform;
}

cmsCIELab lab_of(const Lab& colour) { return {colour.lightness, colour.a, colour.b}; }

// X, Y and Z of each channel's 256 levels alone, the others at zero. The
// matrix of the sRGB profile adds them up, so a colour's XYZ is the sum of
// its three channels' entries, up to the library's single-precision
// rounding.
struct ChannelTables {
    std::array<std::array<std::array<double, 3>, 256>, 3> xyz;
};

ChannelTables channel_tables() {
    static const SrgbToLab to_xyz(TYPE_XYZ_DBL);
    std::vector<Colour> levels;
    for (std::int32_t level = 0; level < 256; ++level) {
        levels.push_back({level, 0, 0});
        levels.push_back({0, level, 0});
        levels.push_back({0, 0, level});
    }
    const std::vector<cmsCIELab> xyz = to_xyz.convert(levels);
    ChannelTables tables;
    for (std::size_t level = 0; level < 256; ++level) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const cmsCIELab& value = xyz[level * 3 + channel];
            tables.xyz[channel][level] = {value.L, value.a, value.b};
        }
    }
    return tables;
}

// CIELAB's companding of one tristimulus value over its white.
double lab_f(double t) {
    constexpr double limit = (24.0 / 116.0) * (24.0 / 116.0) * (24.0 / 116.0);
    return t <= limit ? (841.0 / 108.0) * t + 16.0 / 116.0 : std::cbrt(t);
}


// Not std::hypot: Lab values are far from overflow, and hypot's care costs
// as much as the rest of the bound.
double chroma(double a, double b) { return std::sqrt(a * a + b * b); }

}  // namespace

double ciede2000_hue_weight(double cosine, double sine) {
    const double radians = 1 / (180 / 3.14159265358979323846);
    const double cos2 = 2 * cosine * cosine - 1, sin2 = 2 * sine * cosine;
    const double cos3 = cosine * (4 * cosine * cosine - 3), sin3 = sine * (3 - 4 * sine * sine);
    const double cos4 = 2 * cos2 * cos2 - 1, sin4 = 2 * sin2 * cos2;
    const double at_30 = cosine * std::cos(30 * radians) + sine * std::sin(30 * radians);  // cos(h - 30)
    const double at_6 = cos3 * std::cos(6 * radians) - sin3 * std::sin(6 * radians);      // cos(3h + 6)
    const double at_63 = cos4 * std::cos(63 * radians) + sin4 * std::sin(63 * radians);   // cos(4h - 63)
    return 1 - 0.17 * at_30 + 0.24 * cos2 + 0.32 * at_6 - 0.20 * at_63;
}

std::vector<Lab> lab_colours(const std::vector<Colour>& colours) {
    const std::vector<cmsCIELab> lab = to_lab().convert(colours);
    std::vector<Lab> result(lab.size());
    for (std::size_t i = 0; i < lab.size(); ++i) result[i] = {lab[i].L, lab[i].a, lab[i].b};
    return result;
}

Lab lab_colour(const Colour& colour) {
    const cmsCIELab lab = to_lab().convert(colour);
    return {lab.L, lab.a, lab.b};
}

double lab_difference(const Lab& first, const Lab& second) {
    const cmsCIELab first_lab = lab_of(first);
    const cmsCIELab second_lab = lab_of(second);
    return cmsCIE2000DeltaE(&first_lab, &second_lab, 1.0, 1.0, 1.0);
}

Lab quick_lab(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    static const ChannelTables tables = channel_tables();
    const std::array<double, 3>& r = tables.xyz[0][red];
    const std::array<double, 3>& g = tables.xyz[1][green];
    const std::array<double, 3>& b = tables.xyz[2][blue];
    const cmsCIEXYZ* white = cmsD50_XYZ();
    const double fx = lab_f((r[0] + g[0] + b[0]) / white->X);
    const double fy = lab_f((r[1] + g[1] + b[1]) / white->Y);
    const double fz = lab_f((r[2] + g[2] + b[2]) / white->Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// CIEDE2000 is sqrt(dL'^2/S_L^2 + dC'^2/S_C^2 + dH'^2/S_H^2 + R_T dC'/S_C dH'/S_H)
// with a' = (1 + G) a. Here S_L >= 1; S_C = 1 + 0.045 C', S_H = 1 + 0.015 C' T
// with T >= 0.362 at every hue, so both are at least S = 1 + 0.0054 C';
// |R_T| <= R_C, so the last term is at most R_C / 2 (dC'^2/S_C^2 + dH'^2/S_H^2);
// and dC'^2 + dH'^2 is the squared distance between the two points (a', b).
// The margin covers quick_lab's distance from Little CMS's values (below
// 1e-4 in each coordinate over all byte colours) and the rounding here.
bool ciede2000_below(const Lab& quick, const Lab& other, double limit) {
    const double reach = (limit - 1e-2) / (1 + 1e-6);
    if (!(reach > 0)) return false;
    const double reach_squared = reach * reach;
    const double lightness = quick.lightness - other.lightness;
    const double a = quick.a - other.a;
    const double b = quick.b - other.b;
    // First with 1 + G at its largest, 1.5, R_C at 2 and S at 1: no square
    // roots, and it settles nine colours in ten of an all-distinct image.
    if (lightness * lightness + 2 * (2.25 * a * a + b * b) < reach_squared) return true;

    const double mean_chroma = (chroma(quick.a, quick.b) + chroma(other.a, other.b)) / 2;
    const double a_scale = 1.5 - 0.5 * ciede2000_chroma_weight(mean_chroma);
    const double a1 = a_scale * quick.a;
    const double a2 = a_scale * other.a;
    const double mean_chroma_prime = (chroma(a1, quick.b) + chroma(a2, other.b)) / 2;
    const double least_weight = 1 + 0.0054 * mean_chroma_prime;
    const double rotation = ciede2000_chroma_weight(mean_chroma_prime);  // R_C / 2
    const double chroma_plane = (a1 - a2) * (a1 - a2) + b * b;
    return lightness * lightness + (1 + rotation) * chroma_plane / (least_weight * least_weight) < reach_squared;
}

std::vector<double> colour_differences(const std::vector<Colour>& first, const std::vector<Colour>& second) {
    const std::vector<Lab> first_lab = lab_colours(first);
    const std::vector<Lab> second_lab = lab_colours(second);
    std::vector<double> differences(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) differences[i] = lab_difference(first_lab[i], second_lab[i]);
    return differences;
}

namespace {

// The hue's share in S_H = 1 + 0.015 C' T and in the rotation term's
// sin(2 dtheta), at their least and most over each slot of mean hue widened
// by a quarter of a degree on each side, so that a mean hue a rounding away
// from Little CMS's still falls in a slot that covers it. The slots divide a
// turn by the diamond angle, which needs no atan2: 360 to each quarter, none
// wider than a third of a degree.
constexpr std::size_t hue_slots = 1440;
constexpr double degrees = 180 / 3.14159265358979323846;

struct HueSlots {
    std::array<double, hue_slots> least_t;
    std::array<double, hue_slots> most_t;
    std::array<double, hue_slots> least_turn;
    std::array<double, hue_slots> most_turn;
    double least_t_anywhere = 0;
    double most_t_anywhere = 0;
};

// The direction (x, y) as a number in 0..4 that grows with its angle from
// the positive x axis: 1 at 90 degrees, 2 at 180, 3 at 270.
double diamond_angle(double x, double y) {
    if (y >= 0) return x >= 0 ? y / (x + y) : 1 - x / (y - x);
    return x < 0 ? 2 + y / (x + y) : 3 + x / (x - y);
}

// The hue in degrees of a diamond angle.
double diamond_hue(double diamond) {
    const double x = diamond < 2 ? 1 - diamond : diamond - 3;
    const double y = diamond < 1 ? diamond : diamond < 3 ? 2 - diamond : diamond - 4;
    const double hue = std::atan2(y, x) * degrees;
    return hue < 0 ? hue + 360 : hue;
}


// sin(2 dtheta), dtheta = 30 exp(-((h - 275) / 25)^2) degrees; below 1e-6
// more than 100 degrees from 275, where it is taken as 0 (the slack covers
// it).
double hue_turn(double hue) {
    if (hue < 175) return 0;
    const double offset = (hue - 275) / 25;
    return std::sin(2 * 30 * std::exp(-offset * offset) / degrees);
}

HueSlots hue_slot_tables() {
    // Both weights sampled every 1/16 of a degree: T changes by at most 0.042
    // a degree and sin(2 dtheta) by at most 0.036, so between two samples
    // neither strays more than 0.0014 from the nearer one.
    constexpr std::size_t per_degree = 16;
    constexpr std::size_t samples = 360 * per_degree;
    constexpr double slack = 0.002;
    std::vector<double> weight(samples), turn(samples);
    // The hue's cosine and sine turned on a step at a time: the rounding
    // that gathers over a turn stays far below the slack.
    const double step = 1 / (per_degree * degrees);
    const double step_cosine = std::cos(step), step_sine = std::sin(step);
    double cosine = 1, sine = 0;
    for (std::size_t k = 0; k < samples; ++k) {
        weight[k] = ciede2000_hue_weight(cosine, sine);
        turn[k] = hue_turn(static_cast<double>(k) / per_degree);
        const double next_cosine = cosine * step_cosine - sine * step_sine;
        sine = sine * step_cosine + cosine * step_sine;
        cosine = next_cosine;
    }
    HueSlots slots;
    for (std::size_t slot = 0; slot < hue_slots; ++slot) {
        // The samples around the slot's hues, a quarter degree wider each
        // side, and one more each way.
        const double first = diamond_hue(static_cast<double>(slot) / 360) - 0.25;
        double last = diamond_hue(static_cast<double>(slot + 1) / 360) + 0.25;
        if (last < first) last += 360;
        const auto from = static_cast<std::ptrdiff_t>(std::floor(first * per_degree)) - 1;
        const auto to = static_cast<std::ptrdiff_t>(std::ceil(last * per_degree)) + 1;
        double least = 10, most = -10, least_turn = 1, most_turn = 0;
        for (std::ptrdiff_t k = from; k <= to; ++k) {
            const auto at = static_cast<std::size_t>((k % static_cast<std::ptrdiff_t>(samples) +
                                                      static_cast<std::ptrdiff_t>(samples)) %
                                                     static_cast<std::ptrdiff_t>(samples));
            least = std::min(least, weight[at]);
            most = std::max(most, weight[at]);
            least_turn = std::min(least_turn, turn[at]);
            most_turn = std::max(most_turn, turn[at]);
        }
        slots.least_t[slot] = least - slack;
        slots.most_t[slot] = most + slack;
        slots.least_turn[slot] = std::max(0.0, least_turn - slack);
        slots.most_turn[slot] = std::min(0.8660255, most_turn + slack);
    }
    slots.least_t_anywhere = *std::min_element(slots.least_t.begin(), slots.least_t.end());
    slots.most_t_anywhere = *std::max_element(slots.most_t.begin(), slots.most_t.end());
    return slots;
}

}  // namespace

double ciede2000_floor(const Lab& first, const Lab& second) {
    static const HueSlots slots = hue_slot_tables();
    const double mean_chroma = (chroma(first.a, first.b) + chroma(second.a, second.b)) / 2;
    const double stretch = 1.5 - 0.5 * ciede2000_chroma_weight(mean_chroma);
    const double a1 = stretch * first.a;
    const double a2 = stretch * second.a;
    const double c1 = chroma(a1, first.b);
    const double c2 = chroma(a2, second.b);
    const double mean_chroma_prime = (c1 + c2) / 2;

    const double mean_lightness = (first.lightness + second.lightness) / 2;
    const double offset = (mean_lightness - 50) * (mean_lightness - 50);
    const double lightness_term = (second.lightness - first.lightness) / (1 + 0.015 * offset / std::sqrt(20 + offset));
    const double chroma_difference = c2 - c1;
    const double p = std::fabs(chroma_difference) / (1 + 0.045 * mean_chroma_prime);
    // dC'^2 + dH'^2 is the squared distance in the (a', b) plane; what the
    // subtraction may lose to rounding widens dH' both ways.
    const double plane = (a1 - a2) * (a1 - a2) + (first.b - second.b) * (first.b - second.b);
    const double hue_squared = plane - chroma_difference * chroma_difference;
    const double rounding = 1e-10 * (c1 * c1 + c2 * c2 + 1);
    const double least_hue = std::sqrt(std::max(0.0, hue_squared - rounding));
    const double most_hue = std::sqrt(std::max(0.0, hue_squared + rounding));

    // The mean hue is the direction halfway between the two hues along the
    // shorter arc; where a colour has no hue or the two are opposite, T and
    // the turn are taken at their worst.
    double least_t = slots.least_t_anywhere, most_t = slots.most_t_anywhere;
    double least_turn = 0, most_turn = 0.8660255;
    const double cross = a1 * second.b - a2 * first.b;
    const double dot = a1 * a2 + first.b * second.b;
    bool same_turn = true;  // R_T dC' dH' taken below 0, as at worst
    if (c1 > 1e-6 && c2 > 1e-6 && dot > (-1 + 1e-9) * c1 * c2) {
        const double diamond = diamond_angle(a1 / c1 + a2 / c2, first.b / c1 + second.b / c2);
        const auto slot = std::min(hue_slots - 1, static_cast<std::size_t>(std::max(0.0, diamond * 360)));
        least_t = slots.least_t[slot];
        most_t = slots.most_t[slot];
        least_turn = slots.least_turn[slot];
        most_turn = slots.most_turn[slot];
        // R_T is never above 0: where dC' and dH' differ in sign its term
        // adds.
        if (std::fabs(cross) > 1e-9 * c1 * c2) same_turn = (cross > 0) == (chroma_difference > 0);
    }
    const double least_q = least_hue / (1 + 0.015 * mean_chroma_prime * most_t);
    const double most_q = most_hue / (1 + 0.015 * mean_chroma_prime * least_t);
    const double rotation = 2 * ciede2000_chroma_weight(mean_chroma_prime);  // R_C
    double squared = lightness_term * lightness_term + p * p;
    if (same_turn) {
        // q^2 - r p q over q in [least_q, most_q] is least nearest r p / 2.
        const double r = rotation * most_turn;
        const double q = std::clamp(r * p / 2, least_q, most_q);
        squared += q * q - r * p * q;
    } else {
        squared += least_q * least_q + rotation * least_turn * p * least_q;
    }
    return std::max(0.0, std::sqrt(std::max(0.0, squared)) * (1 - 1e-6) - 1e-9);
}
