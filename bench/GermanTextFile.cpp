// Writes reproducible German text to standard output, for the command
// line's benchmark: german_text BYTES [SEED] gives exactly BYTES bytes of
// Windows-1252 paragraphs, CR LF after each.

#include "GermanText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: %s BYTES [SEED]\n", argv[0]);
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    std::string text = GermanParagraphs(bytes, seed);
    text.resize(bytes);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
