#pragma once

#include <functional>
#include <string>
#include <vector>

class TMemo;

// The lines of a pane as the pane shows them: a paragraph wider than the pane
// is several display lines, and every index counts display lines from 0.
class TMemoLines
{
public:
    explicit TMemoLines(TMemo &memo) : memo_(memo) {}

    // The number of display lines, not counting an empty last one.
    int Count() const;
    // The characters of display line index, without a line break; "" past the end.
    std::string Get(int index) const;
    // Replaces the characters of display line index with text, which then
    // wraps anew; nothing happens past the last display line.
    void Put(int index, const std::string &text);
    // Appends text as a paragraph of its own and returns the Count before.
    int Add(const std::string &text);

    // Whole-pane forms of the loops that commands run over a pane, in one
    // pass and with one relayout; each gives exactly the loop's result.
    // visit(Get(i)) for every i below Count(), in turn; visit may change its
    // copy. Only one line is held at a time.
    void ForEach(const std::function<void(std::string &)> &visit) const;
    // Get(i) for every i below Count().
    std::vector<std::string> GetAll() const;
    // Put(i, Get(i) with every byte mapped) for every display line, the lines
    // that the new wrap points bring about included. byteMap never gives NUL
    // and maps its own results to themselves (a fold), so that the pane need
    // not look at its text again while it has not changed since the last map.
    void PutAllMapped(char (*byteMap)(char));

private:
    TMemo &memo_;
};
