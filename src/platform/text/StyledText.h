#pragma once

#include <QFont>
#include <QString>
#include <QVariantMap>
#include <vector>

// A mutable text with attributes over ranges of it (font, foreground colour,
// ...), each attribute a named value. Ranges count UTF-16 code units and are
// clipped to the text.
class StyledText {
public:
    using Attributes = QVariantMap;
    // Attribute names and their value types.
    static inline const QString FontAttribute = QStringLiteral("font");                       // QFont
    static inline const QString ForegroundColorAttribute = QStringLiteral("foregroundColor"); // RGBColor

    StyledText() = default;
    explicit StyledText(const QString &text, const Attributes &attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }

    // Replaces every attribute over the range by `attributes`.
    void setAttributes(const Attributes &attributes, qsizetype location, qsizetype length);
    // Sets one attribute over the range, keeping the others.
    void addAttribute(const QString &name, const QVariant &value, qsizetype location, qsizetype length);
    void removeAttribute(const QString &name, qsizetype location, qsizetype length);
    // Replaces the characters of the range; the new ones take the attributes
    // of the character before them (or after, at the start).
    void replaceCharacters(qsizetype location, qsizetype length, const QString &text);
    void append(const StyledText &other);

    // The attributes at an index and the run of equal attributes around it.
    Attributes attributesAt(qsizetype index, qsizetype *runStart = nullptr, qsizetype *runLength = nullptr) const;
    QVariant attribute(const QString &name, qsizetype index) const;

    struct Run {
        qsizetype length = 0;
        Attributes attributes;
    };
    // The runs in text order; neighbours differ, and their lengths add up to the text's.
    const std::vector<Run> &runs() const { return m_runs; }

    friend bool operator==(const StyledText &a, const StyledText &b);

private:
    template <typename Edit> void editRange(qsizetype location, qsizetype length, Edit edit);
    void splitAt(qsizetype index);
    void merge();

    QString m_text;
    std::vector<Run> m_runs;
};
