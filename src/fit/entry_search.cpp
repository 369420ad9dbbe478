#include "fit/entry_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// CIEDE2000's weight of the lightness difference at mean lightness L.
double lightness_weight(double lightness) {
    const double offset = (lightness - 50) * (lightness - 50);
    return 1 + 0.015 * offset / std::sqrt(20 + offset);
}

// Each 8-bit sRGB value brought to linear light.
std::array<double, 256> linear_table() {
    std::array<double, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        const double c = static_cast<double>(value) / 255;
        table[value] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return table;
}

// CIELAB's f: cube root above the linear part.
double lab_curve(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (t * 24389 / 27 + 16) / 116; }

// The luminance of a lightness: the inverse of CIELAB's L*.
double luminance_of(double lightness) {
    const double f = (lightness + 16) / 116;
    return f > 6.0 / 29 ? f * f * f : lightness * 27 / 24389;
}

double linear(std::int32_t value) {
    static const std::array<double, 256> table = linear_table();
    return table[static_cast<std::size_t>(std::clamp(value, 0, 255))];
}

double estimated_luminance(const Colour& colour) {
    return 0.2225045 * linear(colour.red) + 0.7168786 * linear(colour.green) + 0.0606169 * linear(colour.blue);
}

Lab estimated_lab(const Colour& colour, bool with_chroma) {
    const double r = linear(colour.red), g = linear(colour.green), b = linear(colour.blue);
    const double fy = lab_curve(estimated_luminance(colour));
    Lab lab{116 * fy - 16, 0, 0};
    if (!with_chroma) return lab;
    const double fx = lab_curve((0.4360747 * r + 0.3850649 * g + 0.1430804 * b) / 0.9642);
    const double fz = lab_curve((0.0139322 * r + 0.0971045 * g + 0.7141733 * b) / 0.8249);
    lab.a = 500 * (fx - fy);
    lab.b = 200 * (fy - fz);
    return lab;
}

// One colour at a time: converting the neighbours of an entry in the same
// call would mostly convert entries that the bounds pass over.
void fill_lab(EntryPool& pool, std::size_t place) {
    pool.lab[place] = lab_colours({pool.encoded[place]}).front();
    pool.has_lab[place] = 1;
}

// least_difference with both colours' C*ab given.
double bounded_difference(const Lab& first, double chroma_first, const Lab& second, double chroma_second) {
    const double lightness = std::max(0.0, std::fabs(first.lightness - second.lightness) - lightness_margin);
    const double weight = lightness_weight((first.lightness + second.lightness) / 2) * 1.001;
    const double da = std::max(0.0, std::fabs(first.a - second.a) - 2 * chroma_margin);
    const double db = std::max(0.0, std::fabs(first.b - second.b) - 2 * chroma_margin);
    // The most that C', the mean chroma after a* is stretched by 1 + G, can
    // be: G is at most its value at the least mean chroma C*.
    const double margin = 2 * chroma_margin;
    const double least_mean = std::max(0.0, (chroma_first + chroma_second) / 2 - margin);
    const double most_mean = (chroma_first + chroma_second) / 2 + margin;
    const auto seventh = [](double c) { return c * c * c * c * c * c * c; };
    const double twenty_five = 6103515625.0;  // 25 to the 7th
    const double most_stretch = 1.5 - 0.5 * std::sqrt(seventh(least_mean) / (seventh(least_mean) + twenty_five));
    const double most_mean_prime = most_stretch * most_mean;
    // S_C = 1 + 0.045 C' and S_H = 1 + 0.015 C' T with T below 1.93: S_C
    // bounds both.
    const double chroma_weight = 1 + 0.045 * most_mean_prime;
    // The rotation term takes at most R_C sin 60 degrees of the two terms'
    // sum, R_C growing with C'.
    const double rotation = 2 * std::sqrt(seventh(most_mean_prime) / (seventh(most_mean_prime) + twenty_five));
    const double share = 1 - rotation * 0.8660255 / 2;
    // da' = (1 + G) da with G >= 0, and dC'^2 + dH'^2 = da'^2 + db^2.
    const double apart = (da * da + db * db) / (chroma_weight * chroma_weight);
    const double squared = (lightness / weight) * (lightness / weight) + share * apart;
    return std::sqrt(squared) * (1 - 1e-6);
}

}  // namespace

double estimated_lightness(const Colour& colour) {
    return estimated_lab(colour, false).lightness;
}

Lab estimated_lab(const Colour& colour) { return estimated_lab(colour, true); }

double least_difference(const Lab& first, const Lab& second) {
    return bounded_difference(first, std::sqrt(first.a * first.a + first.b * first.b), second,
                              std::sqrt(second.a * second.a + second.b * second.b));
}

EntryPool entry_pool(const std::vector<std::int32_t>& entries) {
    std::vector<std::pair<double, std::int32_t>> order;
    order.reserve(entries.size());
    std::vector<Colour> encoded(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        encoded[i] = decode_entry(entries[i]);
        order.emplace_back(estimated_luminance(encoded[i]), static_cast<std::int32_t>(i));
    }
    // Into buckets of luminance first, then each into place: faster than a
    // full sort at a time that every fit pays. Buckets even in the square
    // root of the luminance hold about as many entries each, as L* does.
    constexpr std::size_t buckets = 8192;
    const auto bucket_of = [](double luminance) {
        return std::min(buckets - 1, static_cast<std::size_t>(std::sqrt(std::max(0.0, luminance)) * buckets));
    };
    std::vector<std::size_t> starts(buckets + 1, 0);
    for (const auto& item : order) ++starts[bucket_of(item.first) + 1];
    for (std::size_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    std::vector<std::pair<double, std::int32_t>> sorted(order.size());
    for (const auto& item : order) sorted[starts[bucket_of(item.first)]++] = item;
    const auto before = [&entries](const std::pair<double, std::int32_t>& a, const std::pair<double, std::int32_t>& b) {
        return a.first < b.first || (a.first == b.first && entries[static_cast<std::size_t>(a.second)] <
                                                               entries[static_cast<std::size_t>(b.second)]);
    };
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(sorted[j], sorted[j - 1]); --j) std::swap(sorted[j], sorted[j - 1]);
    }
    EntryPool pool;
    pool.entries.reserve(entries.size());
    for (const auto& [luminance, index] : sorted) {
        pool.entries.push_back(entries[static_cast<std::size_t>(index)]);
        pool.encoded.push_back(encoded[static_cast<std::size_t>(index)]);
        pool.luminance.push_back(luminance);
    }
    pool.estimate.resize(entries.size());
    pool.estimate_chroma.resize(entries.size());
    pool.has_estimate.assign(entries.size(), 0);
    pool.lab.resize(entries.size());
    pool.has_lab.assign(entries.size(), 0);
    return pool;
}

std::vector<Candidate> nearest_entries(EntryPool& pool, const Lab& wanted, std::size_t count,
                                       const std::vector<char>& taken) {
    const auto nearer = [&pool](const Candidate& a, const Candidate& b) {
        return a.cost < b.cost || (a.cost == b.cost && pool.entries[a.place] < pool.entries[b.place]);
    };
    // The best so far, farthest on top.
    std::vector<Candidate> best;
    if (count == 0) return best;
    const double target = wanted.lightness;
    const double wanted_chroma = std::sqrt(wanted.a * wanted.a + wanted.b * wanted.b);
    std::size_t up = static_cast<std::size_t>(
        std::lower_bound(pool.luminance.begin(), pool.luminance.end(), luminance_of(target)) - pool.luminance.begin());
    std::size_t down = up;  // the next place below is down - 1
    bool up_open = up < pool.entries.size();
    bool down_open = down > 0;
    // No entry beyond a side's next place is nearer than this: its L* lies at
    // least the estimate's distance less the margin away, and the bound grows
    // with that distance faster than S_L does. The small factor covers S_L's
    // change across the margin and the rounding of the costs.
    const auto estimate_at = [&pool](std::size_t place) -> const Lab& {
        if (!pool.has_estimate[place]) {
            const Lab estimate = estimated_lab(pool.encoded[place]);
            pool.estimate[place] = estimate;
            pool.estimate_chroma[place] = std::sqrt(estimate.a * estimate.a + estimate.b * estimate.b);
            pool.has_estimate[place] = 1;
        }
        return pool.estimate[place];
    };
    const auto bound = [&](std::size_t place) {
        const double lightness = estimate_at(place).lightness;
        const double distance = std::max(0.0, std::fabs(lightness - target) - lightness_margin);
        return distance / (lightness_weight((lightness + target) / 2) * 1.001) - 1e-9;
    };
    while (up_open || down_open) {
        bool go_up = up_open;
        if (up_open && down_open) {
            go_up = pool.luminance[up] - luminance_of(target) <= luminance_of(target) - pool.luminance[down - 1];
        }
        const std::size_t place = go_up ? up : down - 1;
        if (best.size() == count && bound(place) > best.front().cost) {
            (go_up ? up_open : down_open) = false;
            continue;
        }
        if (go_up) {
            up_open = ++up < pool.entries.size();
        } else {
            down_open = --down > 0;
        }
        if (taken[place]) continue;
        if (best.size() == count && bounded_difference(wanted, wanted_chroma, estimate_at(place),
                                                       pool.estimate_chroma[place]) > best.front().cost) {
            continue;
        }
        if (!pool.has_lab[place]) fill_lab(pool, place);
        const Candidate candidate{place, lab_difference(wanted, pool.lab[place])};
        if (best.size() < count) {
            best.push_back(candidate);
            std::push_heap(best.begin(), best.end(), nearer);
        } else if (nearer(candidate, best.front())) {
            std::pop_heap(best.begin(), best.end(), nearer);
            best.back() = candidate;
            std::push_heap(best.begin(), best.end(), nearer);
        }
    }
    std::sort_heap(best.begin(), best.end(), nearer);
    return best;
}
