// The text that tells what fitting did to a palette, and the fitted palette
// itself; the same calls serve the command line and the web page. Lines end
// in LF.
#pragma once

#include <string>
#include <vector>

#include "fit/palette_fit.hpp"
#include "preview/palette_preview.hpp"

// The palette's colours (clamped, as the fit compares them) with their
// fitted entries, encoded colours and differences.
std::vector<PreviewRow> fitted_rows(const std::vector<Colour>& colours, const PaletteFit& fit);

// A header line and one line per colour whose fitted colour differs from the
// palette's: index from 0, the colour, the fitted colour, its entry as
// 0xHHHH and the CIEDE2000 difference before and after; nothing when no
// colour changed. before holds the palette's rows as tonemill packs them.
std::string fit_lines(const std::vector<PreviewRow>& before, const PaletteFit& fit);

// "INPUT: fitted 16 colours, dE00 mean 2.71 -> 2.05, largest 7.23 -> 4.10,
// 0 merged, 9 changed, 16 shown exactly": merged counts the colours that
// share their entry with a different colour (kept ones), shown exactly those
// whose fitted colour is their entry's encoded colour.
std::string fit_summary(const std::string& input, const std::vector<PreviewRow>& before, const PaletteFit& fit);

// STEM.fitted.pal: the fitted colours as a JASC-PAL palette.
std::string fitted_palette_text(const PaletteFit& fit);
