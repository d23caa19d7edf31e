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

    TMemo &memo_;
    PaneAdder adder_;
    QString pending_;
};
