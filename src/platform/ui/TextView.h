#pragma once

#include "platform/text/StyledText.h"

#include <QTextEdit>

// A multi-line text view whose string, selection and styled text storage
// count UTF-16 code units of the text exactly as it was given: QTextDocument
// would fold CR LF into one break and show U+00A0 as a blank, so the view keeps
// its own storage and shows it with one document position per character.
namespace ui {

struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

class TextView : public QTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);

    QString string() const { return m_storage.string(); }
    // Replaces the whole text; it takes the attributes of the old first character.
    void setString(const QString &text);
    // The selection (a caret has length 0), clipped to the text.
    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);
    const text::StyledText &textStorage() const { return m_storage; }
    // Replaces the storage's content; the selection is kept as far as the new text reaches.
    void setTextStorage(const text::StyledText &text);

private:
    void render();
    void takeEdit();

    text::StyledText m_storage;
    bool m_rendering = false;
};

} // namespace ui
