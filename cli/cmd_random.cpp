// tesu-cli random: one new random expression.
#include "commands.h"

#include "consolemessages.h"
#include "fileio.h"
#include "random15.h"
#include "commandpicture.h"
#include "generationstore.h"
#include "qtsettingsstore.h"
#include "renderoutput.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

struct RandomOptions {
    std::uint32_t seed = 0;
    bool seeded = false;
    std::string settingsFile;
    bool defaultSettings = false;
    std::string output;
    std::string render;
    RenderRequest request;
};

int RunRandom(const RandomOptions& options)
{
    ConsoleMessageSink messages;
    GenerationSettings settings;
    if (options.defaultSettings) {
        InitCatalogueFromStore(settings, nullptr);
    } else if (!options.settingsFile.empty()) {
        QtSettingsStore store(QString::fromLocal8Bit(options.settingsFile.c_str()));
        InitCatalogueFromStore(settings, &store);
    } else {
        QtSettingsStore store;
        InitCatalogueFromStore(settings, &store);
    }

    int width = 0, height = 0;
    if (!options.render.empty() && !ParseRenderSize(options.request, width, height))
        return 2;
    CommandPicture commandPicture(messages, width > 0 ? width : 300, height > 0 ? height : 300);
    if (!commandPicture.LoadRequested(options.request.picture))
        return 1;
    InputPicture& picture = commandPicture.Picture();
    Random15 random;
    if (options.seeded)
        random.Seed(options.seed);
    else
        random.SeedFromTime();

    CTesuExpression expression({&messages, &picture, &settings, &random});
    expression.ResetPool();
    expression.Generate();

    const std::string path = options.output.empty() ? std::string() : AbsolutePath(options.output);
    TextArchiveWriter writer(path);
    expression.m_bPictureFileWritten = 0;
    expression.Write(writer, expression.GetRoot());

    if (options.output.empty()) {
        std::cout << writer.Text() << '\n';
        std::cout.flush();
        if (!std::cout)
            return 1;
    } else {
        std::string error;
        if (!WriteFileAtomically(options.output, writer.Text(), error)) {
            std::fprintf(stderr, "tesu-cli: cannot write \"%s\": %s\n", options.output.c_str(), error.c_str());
            return 1;
        }
    }
    if (options.render.empty())
        return 0;
    // The picture is made from the expression as written, whose parameters keep six decimals,
    // so that rendering the written text again gives the same picture.
    TextArchiveReader reader(writer.Text(), path);
    if (!expression.Read(reader, expression.ResetPool())) {
        std::fprintf(stderr, "tesu-cli: Error loading TESU function\n");
        return 1;
    }
    return RenderToFile(expression.GetRoot(), commandPicture.InputFor(expression), options.request, options.render);
}

} // namespace

void AddRandomCommand(CLI::App& app, std::function<int()>& run)
{
    auto options = std::make_shared<RandomOptions>();
    CLI::App* cmd = app.add_subcommand("random", "Generate one random expression");
    cmd->add_option("--seed", options->seed,
                    "Seed the random generator with N first; the same seed always gives the same expression")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("-o,--output", options->output, "Write the expression to FILE (default: standard output)");
    cmd->add_option("--render", options->render, "Also render the expression into this image file");
    CLI::Option* settingsOption =
        cmd->add_option("--settings", options->settingsFile, "Generation settings from this settings file instead of the user's")
            ->check(CLI::ExistingFile);
    cmd->add_flag("--default-settings", options->defaultSettings, "Ignore the stored generation settings")
        ->excludes(settingsOption);
    AddRenderOptions(*cmd, options->request);
    cmd->callback([options, cmd, &run] {
        options->seeded = cmd->count("--seed") > 0;
        run = [options] { return RunRandom(*options); };
    });
}
