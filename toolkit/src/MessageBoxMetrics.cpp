/*
 * Builds metrics for a given dpi by scaling each of the twelve listed size fields of the
 * default-constructed metrics through DpiScale; any field not listed keeps its default value.
 */
#include "toolkit/MessageBoxMetrics.h"

#include <initializer_list>

#include "toolkit/DpiScale.h"

namespace toolkit {

MessageBoxMetrics MessageBoxMetrics::ForDpi(int dpi) noexcept {
    const DpiScale scale(dpi);
    MessageBoxMetrics metrics;
    for (int* size :
         {&metrics.marginX, &metrics.marginY, &metrics.buttonMinWidth, &metrics.buttonHeight,
          &metrics.buttonGap, &metrics.buttonPadding, &metrics.minWidth, &metrics.minTextHeight,
          &metrics.maxTextWidth, &metrics.maxTextHeight, &metrics.iconWidth, &metrics.iconHeight}) {
        *size = scale.Scale(*size);
    }
    return metrics;
}

}  // namespace toolkit
