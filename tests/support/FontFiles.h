#pragma once

// Font files that tests, benchmarks and tools load by path, where Debian installs them
// (scripts/install-deps.sh --test: fonts-lato, fonts-texgyre, fonts-wqy-zenhei, fonts-dejavu-core).

namespace morvex::test::fontfiles {

inline constexpr char kLatoBlack[] = "/usr/share/fonts/truetype/lato/Lato-Black.ttf";
inline constexpr char kLatoBlackItalic[] = "/usr/share/fonts/truetype/lato/Lato-BlackItalic.ttf";
inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kWqyZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
// The TeX Gyre faces are CFF-flavoured OpenType.
inline constexpr char kHerosBold[] = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-bold.otf";
inline constexpr char kTermesRegular[] = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";
inline constexpr char kChorusMediumItalic[] =
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrechorus-mediumitalic.otf";

} // namespace morvex::test::fontfiles
