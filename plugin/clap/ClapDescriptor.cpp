/*
 * Builds the plug-in's single CLAP descriptor from the product constants, with an id made by
 * reversing the labels of the maker's web host and appending the product token. descriptor()
 * builds its data on its first call and returns the same object on every later one.
 */
#include "plugin/clap/ClapDescriptor.h"
#include "plugin/ProductInfo.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tembra::clap
{
    std::string reverseDomainId (const std::string& webSite, const std::string& token)
    {
        auto host = webSite;

        if (const auto scheme = host.find ("://"); scheme != std::string::npos)
            host.erase (0, scheme + 3);

        // Keeps only the host: the text ends at the first path, port, query or fragment sign, so
        // "Example.org:8080/x" becomes "Example.org".
        host = host.substr (0, host.find_first_of ("/:?#"));

        if (const auto at = host.rfind ('@'); at != std::string::npos)
            host.erase (0, at + 1);

        std::transform (host.begin(), host.end(), host.begin(), [] (unsigned char c) { return (char) std::tolower (c); });

        if (host.rfind ("www.", 0) == 0)
            host.erase (0, 4);

        std::vector<std::string> labels;

        // Splits on dots and drops empty labels. For "a..b." this yields "a" and "b"; an empty
        // host yields no labels, and the id is then the token alone.
        for (size_t start = 0; start <= host.size();)
        {
            const auto dot = std::min (host.find ('.', start), host.size());

            if (dot > start)
                labels.push_back (host.substr (start, dot - start));

            start = dot + 1;
        }

        std::string id;

        for (auto it = labels.rbegin(); it != labels.rend(); ++it)
            id += *it + ".";

        return id + token;
    }

    const clap_plugin_descriptor& descriptor()
    {
        // Static, so the string outlives the descriptor that points into it through c_str().
        static const std::string id = reverseDomainId (product::makerWebSite, product::token);
        // The feature list ends with nullptr, which marks its end for the host.
        static const char* const features[] = { "audio-effect", "compressor", "stereo", nullptr };

        static const clap_plugin_descriptor d {
            clapVersion,
            id.c_str(),
            product::name,
            product::maker,
            product::makerWebSite,
            "",
            "",
            product::version,
            "Stereo VCA bus compressor",
            features
        };

        return d;
    }
}
