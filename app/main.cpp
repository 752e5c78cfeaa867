/*
 * Builds the application and its windows, then runs the event loop.
 */
#include "app/Application.h"

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    CreateForms(application);
    return application.Run();
}
