// tesu-cli: random pictures from expression trees, on the command line.
#include "commands.h"

#include "tesu_version.h"

#include <CLI/CLI.hpp>

#include <functional>

int main(int argc, char** argv)
{
    CLI::App app{"tesu-cli - random pictures from expression trees", "tesu-cli"};
    app.set_version_flag("--version", std::string("tesu-cli ") + TESU_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Examples:\n"
        "  tesu-cli random                   print a new random expression\n"
        "  tesu-cli random --seed 7 -o a.tesu   the same expression on every machine, saved\n"
        "  tesu-cli show a.tesu --tree       list the nodes of a saved expression\n"
        "  tesu-cli render a.tesu -o a.png --size 1024x768 --antialias\n"
        "  tesu-cli random --seed 7 --render a.jpg   a new expression and its picture\n");

    std::function<int()> run;
    AddRandomCommand(app, run);
    AddShowCommand(app, run);
    AddRenderCommand(app, run);
    AddFormatsCommand(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return run ? run() : 1;
}
