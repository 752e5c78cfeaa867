// The program's own start-up (app/main.cpp), with the probe that reports the main window shown.
#include "ShownProbe.h"

#include "app/Application.h"

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    ShownProbe probe;
    CreateForms(application);
    return application.Run();
}
