/*
 * Builds the record for the kit's about card from the product constants, the shared image cache
 * and the update checker, and turns raw bytes into a drawable for the maker's logo.
 * drawableFromData tries a raster decode first and falls back to reading the bytes as SVG text.
 * The card's update row is a lambda that asks the checker's singleton each time the card reads it,
 * so the row follows later checks instead of keeping one answer.
 */
#include "editor/AboutHookup.h"

#include "editor/Editor.h"
#include "editor/MenuCommands.h"
#include "editor/SharedAssets.h"
#include "kit/Palette.h"
#include "kit/ResourceIndex.h"
#include "plugin/ProductInfo.h"

namespace tembra::ui::aboutHookup
{
    std::unique_ptr<juce::Drawable> drawableFromData (const void* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return {};

        const auto image = juce::ImageCache::getFromMemory (data, (int) size);

        if (image.isValid())
            return makeDrawableImage (image);

        // Our own drawing, compiled in: the framework's XML reader is fine here.
        const auto text = juce::String::createStringFromData (data, (int) size);

        // Only a document whose root tag is svg is accepted; other XML, or text that does not
        // parse, gives null.
        if (const auto xml = juce::XmlDocument::parse (text); xml != nullptr && xml->hasTagName ("svg"))
            return juce::Drawable::createFromSVG (*xml);

        return {};
    }

    std::unique_ptr<juce::Drawable> loadMakerLogo()
    {
        const auto logo = olvar::makerLogoDrawing();
        // A negative size from the compiled drawing becomes zero, which drawableFromData answers
        // with null.
        return drawableFromData (logo.data, (size_t) std::max (0, logo.size));
    }

    juce::String updateFoundText (const olvar::online::UpdateInfo& info)
    {
        return "Version " + info.latest + " is available.";
    }

    olvar::AboutUpdate updateStateOf (const olvar::online::UpdateChecker& checker)
    {
        if (checker.isUpdateAvailable())
            return { 2, checker.getInfo().latest };

        const auto state = checker.getState();
        // Checker states 1 and 2 both show as 1, state 3 shows as 3, and every other state shows
        // as 0, all with no version text.
        return { state == 1 || state == 2 ? 1 : state == 3 ? 3 : 0, {} };
    }

    olvar::AboutInfo makeAboutInfo (SharedAssets& assets, std::function<void()> openManual,
                                    std::function<void (std::function<void (const juce::String&)>)> checkNow)
    {
        olvar::AboutInfo info;
        info.productName = product::name;
        info.tagline = "STEREO VCA BUS COMPRESSOR";
        info.monogram = makeDrawableImage (assets.image ("tembra-monogram@4x.png"));
        info.wordmark = makeDrawableImage (assets.image ("tembra-wordmark@4x.png"));
        info.makerLogo = loadMakerLogo();
        info.version = product::version;
        info.build = 0;
        info.trademark = juce::String (product::name) + " and " + product::maker + " are trademarks of " + product::maker + ".";
        info.manualUrl = menuCommands::manualPageAddress();
        info.webUrl = product::makerWebSite;
        info.accent = olvar::accentBlue;
        info.updateState = [] { return updateStateOf (olvar::online::UpdateChecker::instance()); };
        info.openManual = std::move (openManual);
        info.checkNow = std::move (checkNow);
        return info;
    }
}
