#pragma once

#include "kit/AboutCard.h"
#include "services/online/UpdateChecker.h"

#include <functional>
#include <memory>

namespace tembra::ui
{
    class SharedAssets;

    /** What the editor puts into the kit's about card: the product's names, pictures, version,
        legal line and web addresses, and the update row read from the update checker.
        Message thread only. */
    namespace aboutHookup
    {
        /** The about card's record; openManual and checkNow are the editor's (the user manual, and
            a manual check whose answer comes back to the card). */
        olvar::AboutInfo makeAboutInfo (SharedAssets& assets, std::function<void()> openManual,
                                        std::function<void (std::function<void (const juce::String&)>)> checkNow);

        /** The card's update row from the checker: 2 and the version while an update is available,
            1 after a check that found none, 3 after a failed check, 0 before any result. */
        olvar::AboutUpdate updateStateOf (const olvar::online::UpdateChecker& checker);

        /** The answer the card shows when its check found an update: "Version 1.2.0 is available.". */
        juce::String updateFoundText (const olvar::online::UpdateInfo& info);

        /** The maker's logo from the drawing compiled into the plug-in: a raster picture when the
            bytes are one, else an SVG document; null when neither can be read. */
        std::unique_ptr<juce::Drawable> loadMakerLogo();

        /** The same from any bytes (tests). */
        std::unique_ptr<juce::Drawable> drawableFromData (const void* data, size_t size);
    }
}
