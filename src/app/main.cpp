#include "platform/TApplication.h"
#include "ui/TForm1.h"

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return application.Run();
}
