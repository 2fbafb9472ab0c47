// tesu-cli: random pictures from expression trees, on the command line.
#include "commandoptions.h"
#include "commands.h"
#include "imagecodecs.h"
#include "fileio.h"
#include "mathsfingerprint.h"

#include "tesu_version.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Asks the parser itself, so the names known here are the ones the Add...Command calls registered
// and there is no second list to keep in step. The parser reports an unknown name by throwing,
// which becomes false; call this only after the commands have been added.
bool IsCommand(CLI::App& app, const std::string& name)
{
    try {
        app.get_subcommand(name);
        return true;
    } catch (const CLI::OptionNotFound&) {
        return false;
    }
}

// The parser's message, in the form of every other error: "tesu-cli: file is required (see
// tesu-cli render --help)".
std::string ParserFailure(const CLI::App* app, const CLI::Error& error)
{
    std::string help = "tesu-cli ";
    // Without arguments this returns the subcommands found on the command line, not all that
    // exist. An error inside "render" therefore points to "tesu-cli render --help", and an error
    // before a command was recognised to "tesu-cli --help".
    const std::vector<CLI::App*> chosen = app->get_subcommands();
    if (!chosen.empty())
        help += chosen.front()->get_name() + " ";
    return "tesu-cli: " + std::string(error.what()) + " (see " + help + "--help)\n";
}

} // namespace

int main(int argc, char** argv)
{
    QuietImageCodecs();

    CLI::App app{"tesu-cli - random pictures from expression trees", "tesu-cli"};
    // The maths library's fingerprint tells whether two machines make the same pictures.
    app.set_version_flag("--version", std::function<std::string()>([] {
        // Given as a function instead of a finished string, so the fingerprint is worked out only
        // when --version is asked for.
        return std::string("tesu-cli ") + TESU_VERSION + " (maths library fingerprint " + MathsFingerprint() + ")";
    }));
    // Exactly one command per run; the parser treats none as an error.
    app.require_subcommand(1);
    app.footer(
        "Examples (tesu-cli COMMAND --help shows more):\n"
        "  tesu-cli random                           print a new random expression\n"
        "  tesu-cli random --seed 7 --default-settings -o a.tesu\n"
        "                                            the same expression on every machine, saved\n"
        "  tesu-cli show a.tesu --tree               list the nodes of a saved expression\n"
        "  tesu-cli render a.tesu -o a.png --size 1024x768 --antialias\n"
        "  tesu-cli random -v --render a.jpg         a new expression, its seed and its picture\n"
        "  tesu-cli batch --count 100 --seed 7 --bitmap-dir out --type png\n"
        "                                            100 pictures and their expressions\n"
        "  tesu-cli vary a.tesu --seed 7 -o vars     eight variations of a.tesu: vars/a-v1.tesu ...\n"
        "\n"
        "A file name of - stands for standard input or standard output. Expression files\n"
        "larger than " + std::to_string(kMaxExpressionFileBytes >> 20) + " MiB are refused.\n"
        "\n"
        "Generation settings: section [Prob] of ~/.config/OstrelArtPrograms/Tesu.ini\n"
        "(under $XDG_CONFIG_HOME when it is set), shared with the Tesu program.\n"
        "\n"
        "Exit status: 0 success; 1 a file could not be read, loaded, rendered or written;\n"
        "2 a usage error (also when no command is given); 130 stopped by Ctrl+C and\n"
        "143 by SIGTERM, with nothing saved.");

    // Every error of tesu-cli is one line that begins with its name, the parser's own included.
    app.failure_message(ParserFailure);

    // The commands keep a reference to this variable, so it must outlive the parsing. Parsing only
    // puts the chosen action here; the work starts after the parser has accepted the whole command
    // line.
    std::function<int()> run;
    AddRandomCommand(app, run);
    AddShowCommand(app, run);
    AddRenderCommand(app, run);
    AddFormatsCommand(app, run);
    AddBatchCommand(app, run);
    AddVaryCommand(app, run);

    // Without a command there is nothing to do: the usage goes where errors go.
    if (argc < 2) {
        std::fputs("tesu-cli: a command is required: random, show, render, formats, batch or vary\n\n", stderr);
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    // The first word is checked by hand before the parser sees it, so a misspelt command or a
    // misplaced option gets a message that names it.
    const std::string first = argv[1];
    // A lone "-" has length 1 and does not count as an option; it falls through to the unknown
    // command message. "--seed" does count, and is refused because it stands before a command.
    const bool option = first.size() > 1 && first[0] == '-';
    if (option && first != "-h" && first != "--help" && first != "--version") {
        std::fprintf(stderr, "tesu-cli: unknown option \"%s\"; a command comes first (see tesu-cli --help)\n",
                     first.c_str());
        return kExitUsage;
    }
    if (!option && !IsCommand(app, first)) {
        std::fprintf(stderr,
                     "tesu-cli: unknown command \"%s\"; the commands are random, show, render, formats, batch and vary "
                     "(see tesu-cli --help)\n",
                     first.c_str());
        return kExitUsage;
    }

    try {
        // The inner try handles only the parser's exceptions. The outer one catches memory running
        // out both while parsing and while the command runs.
        try {
            // On a parse error, app.exit prints the help, the version or the failure and returns
            // the parser's own code. Any code but 0 becomes kExitUsage, to keep the exit statuses
            // that the help text promises.
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            // --help and --version end here too, with status 0.
            return app.exit(e) == 0 ? 0 : kExitUsage;
        }
        // An empty function cannot be called: it would throw std::bad_function_call, so that case
        // ends as a usage error.
        return run ? run() : kExitUsage;
    } catch (const std::bad_alloc&) {
        // Fixed text written with fputs, since building a string here could need the memory that
        // has just run out.
        std::fputs("tesu-cli: No memory\n", stderr);
        return 1;
    }
}
