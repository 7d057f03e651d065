/*
 * Splits a client rectangle into content and bottom band, and cuts a separator line one DPI-scaled
 * pixel high from the band's top.
 */
#include "toolkit/DialogBands.h"

#include <algorithm>

#include "toolkit/DpiScale.h"

namespace toolkit {

DialogBands SplitDialogBands(const LayoutRect& client, int bandHeight) noexcept {
    const int split = client.bottom - bandHeight;
    DialogBands bands{client, client};
    bands.content.bottom = split;
    bands.band.top = split;
    return bands;
}

DialogBandPaint BandPaintRects(const DialogBands& bands, int dpi) noexcept {
    const int lineHeight = DpiScale(dpi).Scale(1);
    DialogBandPaint paint{bands.content, bands.band, bands.band};
    const int lineBottom = std::min(bands.band.top + lineHeight, bands.band.bottom);
    // If band.bottom lies above band.top, the max keeps the separator empty at band.top instead of
    // inverted.
    paint.separator.bottom = std::max(lineBottom, bands.band.top);
    paint.band.top = paint.separator.bottom;
    return paint;
}

}  // namespace toolkit
