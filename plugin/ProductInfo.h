#pragma once

// Identity of the product, shared by both deliverables and every subsystem that names it.
namespace tembra::product
{
    inline constexpr const char* name = "Tembra";
    inline constexpr const char* maker = "Olvar";
    inline constexpr const char* version = "1.1.1";

    // The maker's web site: the one place its address is written. Everything that links to the
    // maker (update feed, manual page, CLAP identifier) is derived from it.
    inline constexpr const char* makerWebSite = "https://www.olvar.example";

    // Lower-case token of the product in identifiers made from the maker's domain.
    inline constexpr const char* token = "tembra";
}
