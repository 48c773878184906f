#include "kit/MakerMark.h"

namespace olvar
{
    const juce::Path& makerMarkPath()
    {
        static const juce::Path mark = []
        {
            constexpr float centre = 128.0f, outer = 112.0f, inner = 70.0f;

            juce::Path p;
            p.addEllipse (centre - outer, centre - outer, 2.0f * outer, 2.0f * outer);
            p.addEllipse (centre - inner, centre - inner, 2.0f * inner, 2.0f * inner);
            // The bar stays clear of the ring, so the even-odd rule fills it.
            p.addRoundedRectangle (centre - 54.0f, centre - 10.0f, 108.0f, 20.0f, 6.0f);
            p.setUsingNonZeroWinding (false);
            return p;
        }();

        return mark;
    }
}
