#pragma once

#include "plugin/clap/ClapAbi.h"

#include <string>

namespace tembra::clap
{
    /** A reverse-domain identifier made from a web address and a product token: the host name of
        the address without a leading "www.", its labels in reverse order, then the token.
        "https://www.example.org/x" and "tool" give "org.example.tool". */
    std::string reverseDomainId (const std::string& webSite, const std::string& token);

    /** The one plug-in descriptor of Tembra.clap (built once, lives for the whole process). */
    const clap_plugin_descriptor& descriptor();
}
