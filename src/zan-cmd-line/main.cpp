#include "CmdLineApp.h"
#include "ConsoleReader.h"

#include <csignal>

int main(int argc, char **argv)
{
    // The HTTP transports may write to a socket the controller has closed; that is an error, not a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    Corvane::CmdLineApp app(Corvane::ConsoleReader::standardInput());
    return app.run(argc, argv);
}
