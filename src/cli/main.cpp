// ririvavur-cli: the keyword cipher and the key recovery for whole files, on
// the same core as the window and with the same file rules.

#include "Commands.h"
#include "Options.h"
#include "linefile/Termination.h"

#include <cstring>
#include <iostream>
#include <new>

int main(int argc, char **argv)
{
    const char *slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const std::string program = slash ? slash + 1 : argc > 0 ? argv[0] : "ririvavur-cli";
    // SIGTERM, SIGHUP and SIGINT wait for a running save to end cleanly.
    HoldTerminationDuringSaves();
    try {
        return RunCommand(ParseOptions({argv + std::min(argc, 1), argv + argc}), program);
    } catch (const Failure &failure) {
        std::cerr << program << ": " << failure.Message() << '\n';
        return failure.Status();
    } catch (const std::bad_alloc &) {
        std::cerr << program << ": Nicht genug Arbeitsspeicher.\n";
        return ExitFailure;
    } catch (const std::exception &error) {
        std::cerr << program << ": Unerwarteter Fehler (" << error.what() << ").\n";
        return ExitFailure;
    }
}
