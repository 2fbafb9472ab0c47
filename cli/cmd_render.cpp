// tesu-cli render: a ".tesu" file as an image file; tesu-cli formats: the image types.
#include "commands.h"

#include "commandoptions.h"
#include "commandpicture.h"
#include "embeddedtext.h"
#include "consolemessages.h"
#include "loadexpression.h"
#include "imageformats.h"
#include "recordingpicture.h"
#include "renderoutput.h"
#include "expression.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Registers the render and formats subcommands and does their work. Parsing only fills an options
// object; each subcommand's callback then stores a closure in run, and the work starts when that
// closure is called. A render passes through planning, loading the expression, loading the picture
// and drawing, and a step that fails returns its status before SavePicture is reached.
constexpr std::uint64_t kMaxTimeLimit = 86400;   // a day

// The command-line parser writes into these fields through references, so the object must stay at
// one address until the parsed options have been used.
struct RenderCommand {
    std::string file;
    std::string output;
    RenderRequest request;
    bool allowMissingPicture = false;
};

int RunRender(const RenderCommand& options)
{
    RenderPlan plan;
    // Planning comes before any loading because the planned width and height size the input
    // picture below. A nonzero status becomes the command's exit status unchanged.
    if (const int status = PlanRender(options.request, options.output, plan))
        return status;
    // 0 means no limit, and it is also what stays here if ParseDecimal refuses the text, since it
    // writes its result only on success.
    std::uint64_t seconds = 0;
    ParseDecimal(options.request.timeLimit, kMaxTimeLimit, seconds);   // checked when the options were parsed
    // A named object, made before the file is read, so that the limit covers loading as well as
    // drawing. An unnamed temporary would be destroyed at the end of this statement.
    const RenderTimeLimit timeLimit(static_cast<double>(seconds));
    ConsoleMessageSink messages;
    CommandPicture picture(messages, plan.width, plan.height);
    // With --picture the picture that the file names is not loaded at all.
    RecordingPictureLink named;
    // The cast gives both arms of the conditional one pointer type; the two link classes have no
    // direct conversion to each other.
    InputPictureLink* link = options.request.picture.empty() ? static_cast<InputPictureLink*>(&picture.Picture()) : &named;
    // The expression keeps working with the sink and the link passed here, so both are declared
    // before it and destroyed after it.
    Expression expression({&messages, link, nullptr, nullptr});
    if (!LoadExpressionFile(options.file, expression))
        return 1;
    // An empty name counts as success, so a render without --picture passes straight through.
    if (!picture.LoadRequested(options.request.picture))
        return 1;
    const std::string subject = options.file == kStandardStream ? "the expression on standard input"
                                                                : "\"" + options.file + "\"";
    // A picture that the file names and that cannot be loaded would leave a picture that is
    // not the expression's: as for a tree that cannot be calculated, nothing is written.
    if (options.request.picture.empty() && picture.NamedPictureMissing(expression) && !options.allowMissingPicture) {
        // Reached only when the expression uses a picture, names one, and the loaded picture has
        // another name or none. An expression that uses a picture but names none goes on, and
        // InputFor gives it a blank picture with a warning.
        std::fprintf(stderr,
                     "tesu-cli: cannot render %s: the picture it names, \"%s\", cannot be loaded; nothing is written "
                     "(--picture FILE gives another, --allow-missing-picture renders black in its place)\n",
                     subject.c_str(), expression.m_pictureFile.c_str());
        return 1;
    }
    Raster raster;
    // InputFor yields null for an expression that uses no picture, so the renderer gets an input
    // only when there is something to sample.
    if (const int status =
            RenderPicture(expression.GetRoot(), picture.InputFor(expression), options.request, plan, subject, raster))
        return status;
    // The picture carries its expression, naming the input picture that was sampled.
    const std::string picturePath = options.request.picture.empty() ? expression.m_pictureFile : options.request.picture;
    return SavePicture(raster, plan, EmbeddedExpressionText(expression, picturePath));
}

int RunFormats()
{
    std::string text;
    // Captures text by reference, so both calls append to one string and the lists go out in a
    // single write with a single status.
    auto print = [&text](const char* title, const std::vector<ImageFormat>& formats) {
        text += std::string(title) + ":\n";
        for (const ImageFormat& f : formats)
            text += "  " + f.description + " (" + f.patterns + ")\n";
    };
    print("Readable", ReadableImageFormats());
    print("Writable", WritableImageFormats());
    return WriteStandardOutput(text) ? 0 : 1;
}

} // namespace

void AddRenderCommand(CLI::App& app, std::function<int()>& run)
{
    // Shared because the options outlive this function: the parser refers to the fields while it
    // parses, and the closure made in the callback reads them later.
    auto options = std::make_shared<RenderCommand>();
    CLI::App* cmd = app.add_subcommand("render", "Render a .tesu file into an image file");
    cmd->add_option("file", options->file, "The .tesu file, or a picture that carries its expression; - reads standard input")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "The image file, whose extension chooses the type; - writes to standard output")
        ->required();
    AddRenderOptions(*cmd, options->request);
    cmd->add_flag("-v,--verbose", options->request.verbose,
                  "Progress as plain lines on standard error when it is no terminal (a terminal shows a bar)");
    cmd->add_flag("--allow-missing-picture", options->allowMissingPicture,
                  "Render even when the picture the file names cannot be loaded: PIC nodes then sample a black "
                  "picture, after a warning (without it nothing is written, status 1)");
    // Kept as text and checked with the same ParseDecimal that RunRender uses: "86400" passes,
    // while "86401" and "1.5" are refused during parsing.
    cmd->add_option("--time-limit", options->request.timeLimit,
                   "Seconds for reading the file and rendering it; when they run out nothing is written "
                   "(status 1). 0: no limit")
        ->check(DecimalOption(kMaxTimeLimit, "a whole number of seconds from 0 to " + std::to_string(kMaxTimeLimit))
                   .description(""))
        ->type_name("SECONDS")
        ->capture_default_str();
    cmd->footer("Examples:\n"
                "  tesu-cli render a.tesu -o a.png                       300x300 PNG\n"
                "  tesu-cli render a.tesu -o a.jpg --size 1920x1080 --antialias\n"
                "  tesu-cli render a.tesu -o a.bmp --margins portrait-2:3   black margins to a page shape\n"
                "  tesu-cli render a.tesu -o a.png --picture photo.jpg   the picture that PIC nodes sample\n"
                "  tesu-cli render a.tesu -o a.png -v 2>render.log       progress lines in a log\n"
                "  tesu-cli random | tesu-cli render - -o - --type jpg > a.jpg\n"
                "  tesu-cli render a.png -o big.png --size 2000x2000       again, from the expression a.png carries\n"
                "  tesu-cli render a.tesu -o a.png --size 256x256 --time-limit 5 -q   a file manager's thumbnail\n"
                "\n"
                "A progress bar shows on standard error when it is a terminal; elsewhere -v prints\n"
                "plain lines instead, and -q shows nothing.\n"
                "Nothing is written when the options, the file or the tree are at fault, when the\n"
                "picture the file names cannot be loaded (unless --allow-missing-picture), or when the\n"
                "render is stopped (Ctrl+C: status 130; SIGTERM: status 143) or outlasts --time-limit.\n"
                "A file that uses PIC and names no picture renders with a black one after a warning.\n"
                "PNG, JPEG and TIFF files carry the expression they were rendered from (the input\n"
                "picture by its file name only); other types carry none.");
    // Copies the shared pointer, which keeps the options alive, but holds run by reference, so the
    // caller's run must still exist when the command line is parsed.
    cmd->callback([options, &run] { run = [options] { return RunRender(*options); }; });
}

void AddFormatsCommand(CLI::App& app, std::function<int()>& run)
{
    CLI::App* cmd = app.add_subcommand("formats", "List the image types that can be read and written");
    cmd->footer("Example:\n"
                "  tesu-cli formats        Readable: and Writable: lists, one type a line with its extensions\n");
    // There are no options to keep alive here, so the stored closure captures nothing.
    cmd->callback([&run] { run = [] { return RunFormats(); }; });
}
