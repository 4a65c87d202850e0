#include "UncoveredLetter.h"

#include <QFontDatabase>
#include <QRawFont>

#include <vector>

namespace morvex::test {

std::optional<char32_t> letterNoFaceHas()
{
    // Letters of scripts that machines often lack, written left to right and in the Basic
    // Multilingual Plane first.
    static const char32_t kLetters[] = {
        0x0C20,  // Telugu
        0x0C85,  // Kannada
        0x0D05,  // Malayalam
        0x0B85,  // Tamil
        0x0B05,  // Oriya
        0x0A85,  // Gujarati
        0x0A05,  // Gurmukhi
        0x0D85,  // Sinhala
        0x1780,  // Khmer
        0x0F40,  // Tibetan
        0x1000,  // Myanmar
        0x0E81,  // Lao
        0x1681,  // Ogham
        0x16A0,  // Runic
        0xA840,  // Phags-pa
        0x11103, // Chakma
        0x0780,  // Thaana
        0x0710,  // Syriac
        0x07CA,  // N'Ko
        0x1E900, // Adlam
    };
    std::vector<QRawFont> faces;
    for (const QString& family : QFontDatabase::families())
        for (const QString& style : QFontDatabase::styles(family)) {
            QRawFont face = QRawFont::fromFont(QFontDatabase::font(family, style, 12));
            if (face.isValid())
                faces.push_back(std::move(face));
        }
    for (char32_t letter : kLetters) {
        bool held = false;
        for (const QRawFont& face : faces)
            if ((held = face.supportsCharacter(static_cast<uint>(letter))))
                break;
        if (!held)
            return letter;
    }
    return std::nullopt;
}

}  // namespace morvex::test
