#include "export/FontNameTable.h"

#include <QtEndian>

#include <array>

namespace morvex {
namespace {

// The name table: format, count, storage offset (6 bytes), then 12-byte records of platform,
// encoding, language, name id, length and offset into the storage.
constexpr qsizetype kHeaderBytes = 6;
constexpr qsizetype kRecordBytes = 12;
// Records with longer strings are skipped.
constexpr int kMaxStringBytes = 4096;

quint16 u16(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

struct Candidate {
    int rank = 0;  // higher is better
    QString text;
};

int rankOf(quint16 platform, quint16 encoding, quint16 language)
{
    // -1 means a record with this platform and encoding is not read at all.
    if (platform == 3 && (encoding == 1 || encoding == 10))
        return language == 0x0409 ? 4 : 3;
    if (platform == 0)
        return 2;
    if (platform == 1 && encoding == 0)
        return language == 0 ? 1 : 0;
    return -1;
}

QString decode(const QByteArray& raw, quint16 platform)
{
    if (platform == 1)
        return QString::fromLatin1(raw);  // Mac Roman; its ASCII part is what names use
    QString s;
    s.reserve(raw.size() / 2);
    // Read as big-endian UTF-16, two bytes per unit; an odd trailing byte is dropped.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        s += QChar(u16(raw, i));
    return s;
}

}  // namespace

FontNames parseFontNameTable(const QByteArray& table)
{
    FontNames names;
    if (table.size() < kHeaderBytes)
        return names;
    const quint16 count = u16(table, 2);
    const quint16 storage = u16(table, 4);
    // One slot for each name id from 0 to 16; higher ids are skipped.
    std::array<Candidate, 17> best{};
    for (quint16 r = 0; r < count; ++r) {
        const qsizetype at = kHeaderBytes + static_cast<qsizetype>(r) * kRecordBytes;
        // A count larger than the table can hold stops at the last whole record.
        if (at + kRecordBytes > table.size())
            break;
        const quint16 platform = u16(table, at), encoding = u16(table, at + 2), language = u16(table, at + 4);
        const quint16 id = u16(table, at + 6), length = u16(table, at + 8), offset = u16(table, at + 10);
        if (id >= best.size() || length == 0 || length > kMaxStringBytes)
            continue;
        const int rank = rankOf(platform, encoding, language);
        // A later record replaces the kept one only with a strictly higher rank; on a tie the
        // first one stays.
        if (rank < 0 || (!best[id].text.isEmpty() && rank <= best[id].rank))
            continue;
        // Both values are widened to qsizetype before adding, so storage 65000 plus offset 1000
        // does not wrap a quint16.
        const qsizetype start = static_cast<qsizetype>(storage) + offset;
        if (start + length > table.size())
            continue;
        QString text = decode(table.mid(start, length), platform).trimmed();
        // Line breaks inside a name become spaces and NULs are dropped, so each name stays on one
        // line.
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QChar(0));
        if (!text.isEmpty())
            best[id] = {rank, text};
    }
    // The typographic family (id 16) wins over the legacy family (id 1). The licence description
    // (id 13) wins over the licence URL (id 14).
    names.family = !best[16].text.isEmpty() ? best[16].text : best[1].text;
    names.copyright = best[0].text;
    names.licence = !best[13].text.isEmpty() ? best[13].text : best[14].text;
    return names;
}

FontNames fontNames(const QRawFont& face)
{
    // An invalid face gives empty names without reading any table.
    FontNames names = face.isValid() ? parseFontNameTable(face.fontTable("name")) : FontNames{};
    if (names.family.isEmpty() && face.isValid())
        names.family = face.familyName();
    return names;
}

}  // namespace morvex
