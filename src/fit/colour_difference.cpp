#include "fit/colour_difference.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include <lcms2.h>

namespace {

// One transform for the whole run: making it costs more than converting a
// palette.
class SrgbToLab {
  public:
    SrgbToLab() {
        const cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        const cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (srgb != nullptr && lab != nullptr) {
            // Without optimisation the library evaluates the profiles for each
            // colour instead of interpolating in a 16-bit table.
            transform_ = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        }
        if (srgb != nullptr) cmsCloseProfile(srgb);
        if (lab != nullptr) cmsCloseProfile(lab);
    }
    ~SrgbToLab() {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
    }
    SrgbToLab(const SrgbToLab&) = delete;
    SrgbToLab& operator=(const SrgbToLab&) = delete;

    std::vector<Lab> convert(const std::vector<Colour>& colours) const {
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
        std::vector<Lab> converted(lab.size());
        for (std::size_t i = 0; i < lab.size(); ++i) converted[i] = {lab[i].L, lab[i].a, lab[i].b};
        return converted;
    }

  private:
    cmsHTRANSFORM transform_ = nullptr;
};

}  // namespace

std::vector<Lab> lab_colours(const std::vector<Colour>& colours) {
    static const SrgbToLab to_lab;
    return to_lab.convert(colours);
}

double lab_difference(const Lab& first, const Lab& second) {
    const cmsCIELab one{first.lightness, first.a, first.b};
    const cmsCIELab other{second.lightness, second.a, second.b};
    return cmsCIE2000DeltaE(&one, &other, 1.0, 1.0, 1.0);
}

std::vector<double> colour_differences(const std::vector<Colour>& first, const std::vector<Colour>& second) {
    const std::vector<Lab> first_lab = lab_colours(first);
    const std::vector<Lab> second_lab = lab_colours(second);
    std::vector<double> differences(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) differences[i] = lab_difference(first_lab[i], second_lab[i]);
    return differences;
}
