#pragma once

#include <QTextLayout>

#include <vector>

class QPlainTextEdit;

// Breaks paragraphs into display lines exactly as a QPlainTextEdit lays them
// out, with its font, text options and width, but with one QTextLayout for
// all of them: Qt's own layout keeps an object of several hundred bytes for
// every paragraph it has laid out, which a book of short lines cannot afford.
class ParagraphWrapper
{
public:
    struct Line
    {
        int start;
        int length;
    };

    explicit ParagraphWrapper(const QPlainTextEdit &edit);

    // The display lines of one paragraph, valid until the next call.
    const std::vector<Line> &Wrap(const QString &paragraph);

private:
    QTextLayout layout_;
    qreal lineWidth_;
    std::vector<Line> lines_;
};
