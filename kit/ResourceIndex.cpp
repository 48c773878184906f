/*
 * Looks up embedded bytes by their original file name in two generated resource sets, BinaryData
 * for pictures and drawings and FontData for typefaces, by scanning each set's parallel lists of
 * names. The logo drawing skips the lookup and is read directly through its generated symbol and
 * size.
 */
#include "kit/ResourceIndex.h"

#include <BinaryData.h>
#include <FontData.h>

namespace olvar
{
    namespace
    {
        // The generated sets list identifiers and file names in the same order: find the file name,
        // then fetch the data through the identifier at the same position.
        Resource findInSet (const juce::String& fileName, const char* const* identifiers, const char* const* fileNames,
                            int count, const char* (*getNamedResource) (const char*, int&))
        {
            // A linear scan on every call; the first entry whose file name equals the text exactly
            // wins.
            for (int i = 0; i < count; ++i)
            {
                if (fileName == juce::CharPointer_UTF8 (fileNames[i]))
                {
                    Resource result;
                    result.data = getNamedResource (identifiers[i], result.size);
                    return result;
                }
            }

            // No file of that name gives a Resource with null data and size 0, which isValid()
            // reports as false.
            return {};
        }
    }

    Resource findResource (const juce::String& fileName)
    {
        return findInSet (fileName, BinaryData::namedResourceList, BinaryData::originalFilenames,
                          BinaryData::namedResourceListSize, BinaryData::getNamedResource);
    }

    Resource findFontResource (const juce::String& fileName)
    {
        return findInSet (fileName, FontData::namedResourceList, FontData::originalFilenames,
                          FontData::namedResourceListSize, FontData::getNamedResource);
    }

    Resource makerLogoDrawing()
    {
        return { BinaryData::olvarhorizontalreversed_svg, BinaryData::olvarhorizontalreversed_svgSize };
    }
}
