#include "core/linefile/Termination.h"
#include "platform/TApplication.h"
#include "ui/TForm1.h"

int main(int argc, char **argv)
{
    // SIGTERM and SIGHUP wait for a running save to end cleanly.
    HoldTerminationDuringSaves();
    TApplication application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return application.Run();
}
