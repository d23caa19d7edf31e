#pragma once

#include "PaneText.h"

#include <QString>

#include <string_view>

class TMemo;

// Add(line) for each line handed to Add, as one change of the pane: the lines
// go in as they come, in pieces of a bounded size, and the pane counts its
// display lines anew once, when the appender goes. A command can so stream a
// book into a pane without first holding it whole. Nothing else may change
// the pane while an appender lives.
//
// The lines are joined by line separators into paragraphs of a bounded size,
// which a pane shows and reads as the lines they are, at a small part of the
// memory and time a paragraph for each line costs.
class TMemoAppender
{
public:
    explicit TMemoAppender(TMemo &memo);
    ~TMemoAppender();
    TMemoAppender(const TMemoAppender &) = delete;
    TMemoAppender &operator=(const TMemoAppender &) = delete;

    void Add(std::string_view line);

private:
    // Inserts what has been collected.
    void Flush();
    // Turns the line breaks collected from `from` on into line separators
    // while the paragraph they are in stays short enough.
    void JoinLines(qsizetype from);

    TMemo &memo_;
    PaneAdder adder_;
    QString pending_;
    // The characters of the paragraph that pending_ ends in.
    qsizetype paragraphLength_;
};
