/*
 * Finds fonts by name among the faces Qt's font database lists, and picks faces of a family by
 * bold and italic trait. A name is reduced to a key without case or separators; the key is tried
 * in a table built on demand, then as a Helvetica alias, and last through the family the system
 * matches to the name. The table is one static object guarded by one mutex: the public functions
 * that search it take the lock, and the helpers rely on it being held. Face pointers lead into
 * that table, so a face is copied into a QFont before the lock is released.
 */
#include "platform/text/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace text {
namespace {

struct Face {
    QString family;
    QString style;
    int weight = QFont::Normal;
    QFont::Style slant = QFont::StyleNormal;
    // DemiBold and heavier count as bold, the same limit convertFont applies to a QFont; the two
    // must agree for its trait comparison to work.
    bool bold() const { return weight >= QFont::DemiBold; }
    bool italic() const { return slant != QFont::StyleNormal; }
};

// "LiberationSans-Bold" and "Liberation Sans Bold" both become "liberationsansbold". Table keys
// and looked-up names must both pass through here to meet.
QString normalised(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            out += c.toLower();
    return out;
}

// What a face's style name says besides weight and slant ("Condensed").
QString widthPart(const QString &style)
{
    static const QStringList traitWords = {
        QStringLiteral("bold"),     QStringLiteral("italic"),   QStringLiteral("oblique"), QStringLiteral("regular"),
        QStringLiteral("book"),     QStringLiteral("roman"),    QStringLiteral("normal"),  QStringLiteral("medium"),
        QStringLiteral("semibold"), QStringLiteral("demibold"), QStringLiteral("light"),   QStringLiteral("extralight"),
        QStringLiteral("black"),    QStringLiteral("heavy"),    QStringLiteral("thin")};
    // "Condensed Bold Italic" keeps "condensed", while "Book" and "Bold" both keep nothing and so
    // count as the same width.
    QStringList kept;
    for (const QString &word : style.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!traitWords.contains(word.toLower()))
            kept << word.toLower();
    return kept.join(QLatin1Char(' '));
}

class FaceTable {
public:
    // The faces of every installed family, and every name that finds one.
    void rebuild()
    {
        // Emptying the vector ends the life of each Face pointer handed out before.
        m_faces.clear();
        m_byName.clear();
        m_byFamily.clear();
        for (const QString &family : QFontDatabase::families()) {
            std::vector<int> mine;
            for (const QString &style : QFontDatabase::styles(family)) {
                Face f;
                f.family = family;
                f.style = style;
                f.weight = QFontDatabase::weight(family, style);
                // Qt reports -1 for a pair it cannot find; Normal stands in so that the weight
                // distances used for ranking stay meaningful.
                if (f.weight < 0)
                    f.weight = QFont::Normal;
                f.slant = QFontDatabase::font(family, style, 12).style();
                // An index rather than a pointer, because m_faces may reallocate while it grows.
                mine.push_back(int(m_faces.size()));
                m_faces.push_back(f);
                m_byName.insert(normalised(family + style), mine.back());
            }
            if (mine.empty())
                continue;
            m_byFamily.insert(family.toLower(), mine);
            // Inserted after the styles, so that a bare family name leads to the regular face even
            // where a style produced the same key.
            m_byName.insert(normalised(family), regularFace(mine));
        }
        m_valid = true;
    }

    bool valid() const { return m_valid; }
    // Only marks the table as stale; the rebuild waits for the next lookup through table().
    void invalidate() { m_valid = false; }

    const Face *byName(const QString &key) const
    {
        const auto it = m_byName.constFind(key);
        return it == m_byName.constEnd() ? nullptr : &m_faces[*it];
    }

    std::vector<const Face *> family(const QString &name) const
    {
        std::vector<const Face *> out;
        for (int i : m_byFamily.value(name.toLower()))
            out.push_back(&m_faces[i]);
        return out;
    }

private:
    // The upright face nearest to the normal weight; standard style names
    // before others of the same weight, so "Book" wins over "Condensed".
    int regularFace(const std::vector<int> &faces) const
    {
        // Tuples compare from left to right and false sorts before true. With Regular 400, Bold
        // 700 and Italic 400 the ranks begin (false, 0), (false, 300) and (true, 0), so Regular
        // wins. The list must not be empty, which rebuild ensures by skipping families without
        // styles.
        const auto rank = [this](int i) {
            const Face &f = m_faces[i];
            return std::tuple(f.italic(), std::abs(f.weight - int(QFont::Normal)), !widthPart(f.style).isEmpty(),
                              f.style.size());
        };
        return *std::min_element(faces.begin(), faces.end(), [&](int a, int b) { return rank(a) < rank(b); });
    }

    std::vector<Face> m_faces;
    QHash<QString, int> m_byName;
    QHash<QString, std::vector<int>> m_byFamily;
    bool m_valid = false;
};

QMutex tableMutex;

// The caller must hold tableMutex, for the returned reference as well as for the statics in here.
FaceTable &table()
{
    static FaceTable t;
    static bool watching = false;
    // Connecting needs the application object. A call made before it exists still builds the
    // table, and a later call makes the connection.
    if (!watching && qGuiApp) {
        watching = true;
        // Application fonts come and go; the table follows.
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] {
            QMutexLocker lock(&tableMutex);
            t.invalidate();
        });
    }
    if (!t.valid())
        t.rebuild();
    return t;
}

// Names the program uses that this system spells otherwise.
QString aliased(const QString &key)
{
    static const QString helvetica = QStringLiteral("helvetica");
    if (!key.startsWith(helvetica) || key.startsWith(QStringLiteral("helveticaneue")))
        return key;
    // "helveticaboldoblique" becomes "liberationsansbolditalic"; Helvetica Neue keeps its own name
    // above.
    QString rest = key.mid(helvetica.size());
    rest.replace(QStringLiteral("oblique"), QStringLiteral("italic"));
    return QStringLiteral("liberationsans") + rest;
}

// The pointer holds only while the caller keeps tableMutex, since a rebuild replaces the faces.
const Face *findFace(const QString &name)
{
    const QString key = normalised(name);
    if (key.isEmpty())
        return nullptr;
    FaceTable &t = table();
    if (const Face *f = t.byName(key))
        return f;
    if (const Face *f = t.byName(aliased(key)))
        return f;
    // fontconfig answers every name with something: only a match other than
    // what an unknown name gets is a real alias.
    static const QString fallback = QFontInfo(QFont(QStringLiteral("\x01no such family"))).family();
    const QString matched = QFontInfo(QFont(name)).family();
    if (matched.isEmpty() || matched == fallback)
        return nullptr;
    return t.byName(normalised(matched));
}

QFont fontFor(const Face &face, QFont base)
{
    // Style name, weight and slant are all set, so that convertFont can read the traits back from
    // the result. Size and other properties come from the base.
    base.setFamily(face.family);
    base.setStyleName(face.style);
    base.setWeight(QFont::Weight(face.weight));
    base.setStyle(face.slant);
    return base;
}

} // namespace

int pixelSizeFor(double pointSize)
{
    if (!std::isfinite(pointSize) || pointSize < 1)
        return 1;
    // The cap comes before the rounding, so huge sizes still fit an int.
    return int(std::lround(std::min(pointSize, 4096.0)));
}

std::optional<QFont> fontWithName(const QString &name, double pointSize)
{
    QMutexLocker lock(&tableMutex);
    const Face *face = findFace(name);
    if (!face)
        return std::nullopt;
    // Pixel sizes, so that a point is a pixel on every device.
    QFont f;
    // The substitute 12 is chosen before pixelSizeFor, which would turn such a size into 1. A size
    // of 0.4 passes through and becomes 1.
    f.setPixelSize(pixelSizeFor(std::isfinite(pointSize) && pointSize > 0 ? pointSize : 12));
    return fontFor(*face, f);
}

bool fontExists(const QString &name)
{
    QMutexLocker lock(&tableMutex);
    return findFace(name) != nullptr;
}

std::optional<QFont> convertFont(const QFont &font, bool addBold, bool addItalic)
{
    const bool isBold = font.weight() >= QFont::DemiBold;
    const bool isItalic = font.style() != QFont::StyleNormal;
    const bool wantBold = isBold || addBold;
    const bool wantItalic = isItalic || addItalic;
    if (wantBold == isBold && wantItalic == isItalic)
        return font;

    QMutexLocker lock(&tableMutex);
    const QString width = widthPart(font.styleName());
    // A face already heavier than Bold aims for its own weight: Black at 900 made italic looks for
    // 900, while Normal at 400 made bold looks for 700.
    const int wantWeight = wantBold ? std::max(int(font.weight()), int(QFont::Bold)) : int(font.weight());
    const Face *best = nullptr;
    auto bestRank = std::tuple(true, 0);
    for (const Face *f : table().family(font.family())) {
        if (f->bold() != wantBold || f->italic() != wantItalic)
            continue;
        // Keeping the width outranks any closeness in weight. On a tie the face listed first
        // stays, because only a smaller rank replaces it.
        const auto rank = std::tuple(widthPart(f->style) != width, std::abs(f->weight - wantWeight));
        if (!best || rank < bestRank) {
            best = f;
            bestRank = rank;
        }
    }
    if (!best)
        return std::nullopt;
    return fontFor(*best, font);
}

} // namespace text
