// tesu-cli random: one new random expression.
#include "commands.h"

#include "commandoptions.h"
#include "commandpicture.h"
#include "consolemessages.h"
#include "fileio.h"
#include "generationsource.h"
#include "loadexpression.h"
#include "random15.h"
#include "renderoutput.h"
#include "skipdull.h"
#include "expression.h"
#include "embeddedtext.h"

#include <cstdio>
#include <memory>

namespace {

// What the command line gives for one call. An empty seed asks for a fresh one, an empty output
// means standard output, and an empty render means that no picture is made.
struct RandomOptions {
    std::string seed;
    bool verbose = false;
    std::string settingsFile;
    bool defaultSettings = false;
    SkipDullChoice skipDull;
    std::string output;
    std::string render;
    RenderRequest request;
};

// Checks the options, loads settings and input picture, draws an expression, renders it if asked,
// and writes the results last. Each step that fails returns its exit status at once, so an error
// up to and including the render leaves no output behind.
int RunRandom(const RandomOptions& options)
{
    // Everything is checked before anything is written.
    const bool expressionToStandardOutput = options.output.empty() || options.output == kStandardStream;
    // Both results would end up mixed in one stream, and neither could be read back from it.
    if (expressionToStandardOutput && options.render == kStandardStream) {
        std::fprintf(stderr, "tesu-cli: standard output can take the expression or the picture, not both; "
                             "give the expression a file with -o FILE\n");
        return kExitUsage;
    }
    RenderPlan plan;
    if (!options.render.empty()) {
        // Planning comes before the expression is drawn, so a bad render option is reported
        // without any work done. A status other than 0 is the exit status.
        if (const int status = PlanRender(options.request, options.render, plan))
            return status;
    }

    ConsoleMessageSink messages;
    GenerationSettings settings;
    if (!LoadCommandSettings(options.settingsFile, options.defaultSettings, settings))
        return 1;
    // Applied after loading, so that the command line's choice overrides what the settings hold;
    // GenerateSkippingDull below reads the result.
    ApplySkipDull(options.skipDull, settings);
    // The input picture is prepared for the size of the render; a plan without a positive width or
    // height gives 300 for that side.
    CommandPicture commandPicture(messages, plan.width > 0 ? plan.width : 300, plan.height > 0 ? plan.height : 300);
    if (!commandPicture.LoadRequested(options.request.picture))
        return 1;
    InputPicture& picture = commandPicture.Picture();

    std::uint64_t seed = 0;
    if (options.seed.empty())
        seed = FreshSeed();
    else
        ParseDecimal(options.seed, kMaxSeed, seed);   // checked when the options were parsed
    // Printed before the expression is drawn, so the seed is known even when drawing or rendering
    // fails.
    if (options.verbose)
        std::fprintf(stderr, "tesu-cli: seed %llu\n", static_cast<unsigned long long>(seed));
    // The options are const, so the command's own --verbose is put into a copy, which carries it
    // to the render's progress output.
    RenderRequest request = options.request;
    request.verbose = options.verbose;
    Random15 random;
    random.Seed(static_cast<std::uint32_t>(seed));

    // The expression receives the addresses of four locals, which therefore have to be declared
    // before it and outlive it.
    Expression expression({&messages, &picture, &settings, &random});
    const std::string path = expressionToStandardOutput ? std::string() : ExpressionPath(options.output);
    // The picture is made from the expression as written, whose parameters keep six decimals,
    // so that rendering the written text again gives the same picture. Dull pictures are judged
    // with the input picture where one is loaded.
    const RandomDraw draw =
        GenerateSkippingDull(expression, path, settings.SkipDull, picture.HasRaster() ? &picture.Picture() : nullptr);
    // Without an expression there is nothing to write or render, so the command ends here with the
    // reason from the draw.
    if (!draw.made) {
        std::fprintf(stderr, "tesu-cli: Error loading TESU function: %s\n", draw.error.c_str());
        return 1;
    }
    if (options.verbose && settings.SkipDull)
        std::fprintf(stderr, "tesu-cli: skipped %d dull %s\n", draw.skipped, draw.skipped == 1 ? "picture" : "pictures");
    const std::string& text = draw.text;
    std::string error;

    Raster raster;
    // The render runs before anything is written: if it fails or is stopped, its status is
    // returned and an existing output file keeps its content.
    if (!options.render.empty()) {
        if (const int status = RenderPicture(expression.GetRoot(), commandPicture.InputFor(expression), request,
                                             plan, "the new expression", raster))
            return status;
    }

    if (expressionToStandardOutput) {
        // Standard output gets a line break after the expression, so that a terminal's prompt
        // starts on its own line; the file below gets the text without one.
        if (!WriteStandardOutput(text + '\n'))
            return 1;
    } else {
        if (!WriteFileAtomically(options.output, text, error)) {
            std::fprintf(stderr, "tesu-cli: cannot write \"%s\": %s\n", options.output.c_str(), error.c_str());
            return 1;
        }
    }
    // The picture is saved after the expression, together with the text that
    // EmbeddedExpressionText makes from it, and the result of SavePicture becomes the exit status.
    // Without --render the expression was all there was to write.
    return options.render.empty() ? 0 : SavePicture(raster, plan, EmbeddedExpressionText(expression));
}

} // namespace

void AddRandomCommand(CLI::App& app, std::function<int()>& run)
{
    // Shared with the callback because parsing fills these fields only after this function has
    // returned.
    auto options = std::make_shared<RandomOptions>();
    CLI::App* cmd = app.add_subcommand("random", "Generate one random expression");
    // The check runs during parsing, which is why RunRandom can ignore the result of ParseDecimal.
    // The seed is kept as text so that an absent one differs from 0, which is a valid seed.
    cmd->add_option("--seed", options->seed,
                    "Seed the random generator with N, a decimal number from 0 to 4294967295; the same seed "
                    "and generation settings give the same expression on every machine (default: a fresh seed "
                    "each run)")
        ->check(DecimalOption(kMaxSeed, "a whole number from 0 to 4294967295"));
    cmd->add_flag("-v,--verbose", options->verbose,
                  "Print the seed used on standard error, to repeat the run; with --render, its progress as "
                  "plain lines when standard error is no terminal");
    cmd->add_option("-o,--output", options->output, "Write the expression to FILE; - or none: standard output");
    cmd->add_option("--render", options->render,
                    "Also render the expression into this image file; - writes the picture to standard output");
    // Kept in a variable for the excludes call below, which makes giving both settings options an
    // error.
    CLI::Option* settingsOption =
        cmd->add_option("--settings", options->settingsFile, "Generation settings from this settings file instead of the user's")
            ->check(CLI::ExistingFile);
    cmd->add_flag("--default-settings", options->defaultSettings, "Ignore the stored generation settings")
        ->excludes(settingsOption);
    AddSkipDullOptions(*cmd, options->skipDull);
    AddRenderOptions(*cmd, options->request);
    cmd->footer("Examples:\n"
                "  tesu-cli random                                a new expression on standard output\n"
                "  tesu-cli random -v -o a.tesu                   saved; the seed used is printed\n"
                "  tesu-cli random --seed 7 --default-settings    the same expression on every machine\n"
                "  tesu-cli random --seed 7 -o a.tesu --render a.png --size 1024x768\n"
                "  tesu-cli random -o a.tesu --render - > a.png   the picture on standard output\n"
                "  tesu-cli random -v --skip-dull                 no flat picture; says how many were passed over\n"
                "\n"
                "Trees grow with the generation settings of Tesu (section [Prob] of\n"
                "~/.config/OstrelArtPrograms/Tesu.ini, under $XDG_CONFIG_HOME when it is set),\n"
                "or of --settings FILE, or the built-in ones with --default-settings. A seed\n"
                "repeats an expression only with the same settings. Nothing is written when an\n"
                "option is at fault or the render fails or is stopped.");
    // Parsing stores the work in run and the caller carries it out later; run is captured by
    // reference and must outlive the parsing.
    cmd->callback([options, &run] { run = [options] { return RunRandom(*options); }; });
}
