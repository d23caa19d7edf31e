/*
 * Scans the arguments after the program name for "--help" or "--version" and writes the German
 * usage text or the name and version line to `out`. The first of the two that appears decides, and
 * all other arguments are passed over.
 */
#include "CommandLine.h"

#include <cstring>

namespace {

constexpr auto kHelp = R"(Aufruf: ririvavur [--help | --version]

Ver- und entschlüsselt Text mit einem Codewort: eine Vigenère-Verschlüsselung
über die Großbuchstaben A bis Z, in einem Fenster mit Klartextfeld und
Geheimtextfeld.

  --help      diese Hilfe zeigen und beenden
  --version   die Version zeigen und beenden

Alle anderen Argumente werden nicht beachtet. Mehr dazu: man ririvavur
)";

} // namespace

bool AnswerCommandLine(int argc, const char *const *argv, std::ostream &out)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            out << kHelp;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "ririvavur " RIRIVAVUR_VERSION "\n";
            return true;
        }
    }
    return false;
}
