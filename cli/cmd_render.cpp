// tesu-cli render: a ".tesu" file as an image file; tesu-cli formats: the image types.
#include "commands.h"

#include "commandpicture.h"
#include "consolemessages.h"
#include "loadexpression.h"
#include "imageformats.h"
#include "recordingpicture.h"
#include "renderoutput.h"
#include "tesuexpression.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

struct RenderCommand {
    std::string file;
    std::string output;
    RenderRequest request;
};

int RunRender(const RenderCommand& options)
{
    int width = 0, height = 0;
    if (!ParseRenderSize(options.request, width, height))
        return 2;
    ConsoleMessageSink messages;
    CommandPicture picture(messages, width, height);
    // With --picture the picture that the file names is not loaded at all.
    RecordingPictureLink named;
    InputPictureLink* link = options.request.picture.empty() ? static_cast<InputPictureLink*>(&picture.Picture()) : &named;
    CTesuExpression expression({&messages, link, nullptr, nullptr});
    if (!LoadExpressionFile(options.file, expression))
        return 1;
    if (!picture.LoadRequested(options.request.picture))
        return 1;
    return RenderToFile(expression.GetRoot(), picture.InputFor(expression), options.request, options.output);
}

int RunFormats()
{
    auto print = [](const char* title, const std::vector<ImageFormat>& formats) {
        std::cout << title << ":\n";
        for (const ImageFormat& f : formats)
            std::cout << "  " << f.description << " (" << f.patterns << ")\n";
    };
    print("Readable", ReadableImageFormats());
    print("Writable", WritableImageFormats());
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace

void AddRenderCommand(CLI::App& app, std::function<int()>& run)
{
    auto options = std::make_shared<RenderCommand>();
    CLI::App* cmd = app.add_subcommand("render", "Render a .tesu file into an image file");
    cmd->add_option("file", options->file, "The .tesu file")->required();
    cmd->add_option("-o,--output", options->output, "The image file; its extension chooses the type")->required();
    AddRenderOptions(*cmd, options->request);
    cmd->callback([options, &run] { run = [options] { return RunRender(*options); }; });
}

void AddFormatsCommand(CLI::App& app, std::function<int()>& run)
{
    CLI::App* cmd = app.add_subcommand("formats", "List the image types that can be read and written");
    cmd->callback([&run] { run = [] { return RunFormats(); }; });
}
