// tesu-cli vary: a round of variations of a saved expression, as the Variations window draws it.
#include "commands.h"

#include "commandoptions.h"
#include "commandpicture.h"
#include "consolemessages.h"
#include "edittree.h"
#include "embeddedtext.h"
#include "expression.h"
#include "fileio.h"
#include "generationsource.h"
#include "imagefile.h"
#include "loadexpression.h"
#include "recordingpicture.h"
#include "renderoutput.h"
#include "variationround.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// Makes a round of variations of a parent expression and writes them as lines on standard output
// or as files in a folder, with pictures on request. RunVary first checks the options, then loads
// the settings, the parent, the second parent and the picture, and hands raw pointers to these to
// MakeRound. Each resulting tree is built into an expression and its text before the first write.
// The last loop then goes through the variations one at a time: render, write the .tesu file, save
// the picture.
constexpr std::uint64_t kMaxCount = 35;

// Seed, count and strength stay text: validators check them during parsing, and RunVary reads them
// again with the same functions. The initial strings are the defaults that the help shows.
struct VaryOptions {
    std::string parent;
    std::string seed;
    std::string count = "8";
    std::string strength = "0.5";
    std::string graft;
    std::string outputDir;
    bool render = false;
    bool verbose = false;
    std::string settingsFile;
    bool defaultSettings = false;
    RenderRequest request;
};

// Reads a strength from 0 to 1 ("0.8", "1", ".25"); false for anything else.
bool ParseStrength(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus sign itself, and "-0" would give negative zero, which is not
    // below 0.0 and would pass the range test. Signs are therefore refused up front.
    if (first == last || *first == '-' || *first == '+')
        return false;
    double parsed = 0.0;
    // The fixed format takes no exponent: in "1e-1" reading stops at the "e", so end falls short
    // of last and the text is refused. The decimal point is a dot in every locale.
    const auto [end, failure] = std::from_chars(first, last, parsed, std::chars_format::fixed);
    // The finiteness test is needed because from_chars also reads "nan", and both range
    // comparisons are false for a NaN.
    if (failure != std::errc() || end != last || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1.0)
        return false;
    // Written only on success, so a caller's initial value survives a refused text.
    value = parsed;
    return true;
}

// The name the variations' files start with: the parent's file name without its extension.
std::string BaseName(const std::string& parent)
{
    if (parent == kStandardStream)
        return "variation";
    const std::filesystem::path path(parent);
    // Only the last extension goes: "dir/a.b.tesu" gives "a.b". A path that ends in a separator
    // has an empty stem and falls back to the fixed name.
    const std::string stem = path.stem().string();
    return stem.empty() ? std::string("variation") : stem;
}

// The image type of the pictures, as an extension: --type, or PNG. Empty (after saying why)
// when no writable type is called so.
std::string PictureExtension(const std::string& type)
{
    const std::string extension = type.empty() ? std::string("png") : type;
    // Only needed for the call; what counts here is whether a type was found.
    ImageFormat format;
    return ImageTypeNamed(extension, format) ? extension : std::string();
}

bool MakeFolder(const std::string& folder)
{
    std::error_code ec;
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "tesu-cli: cannot make the folder \"%s\": %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    // With an error code given, this yields false instead of throwing when the path cannot be
    // examined.
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "tesu-cli: cannot write into \"%s\": it is no folder\n", folder.c_str());
        return false;
    }
    return true;
}

// One variation ready to be written: its expression, and its files' names.
struct VariationFiles {
    std::unique_ptr<Expression> expression;
    // Held on the heap so that the pointer given to the expression stays valid when this struct is
    // moved into the vector.
    std::unique_ptr<RecordingPictureLink> pictureName;
    std::string text;
    std::string tesuPath;
    std::string picturePath;
};

int RunVary(const VaryOptions& options)
{
    // Everything is checked, and every variation made, before anything is written.
    std::uint64_t number = 0;
    ParseDecimal(options.count, kMaxCount, number);   // checked when the options were parsed
    // At most 35, so the conversion to int loses nothing.
    const int count = static_cast<int>(number);
    double strength = 0.5;
    ParseStrength(options.strength, strength);   // checked when the options were parsed
    const bool toFolder = !options.outputDir.empty();
    if (options.render && !toFolder) {
        std::fprintf(stderr, "tesu-cli: --render writes each picture beside its variation's file; give the "
                             "folder with -o DIR\n");
        return kExitUsage;
    }
    std::string extension;
    // A copy, because the options are const and the pictures need their own verbose flag and an
    // empty type.
    RenderRequest request = options.request;
    request.verbose = options.verbose;
    request.type.clear();   // the pictures are files: --type names their extension
    RenderPlan plan;
    if (options.render) {
        extension = PictureExtension(options.request.type);
        if (extension.empty())
            return kExitUsage;
        // The file name is a placeholder that carries only the extension. One plan serves the
        // whole round, and the writing loop puts each picture's real path into it.
        if (const int status = PlanRender(request, "picture." + extension, plan))
            return status;
    } else if (!options.request.type.empty()) {
        // Without --render there are no pictures for --type to apply to, so it is refused rather
        // than ignored.
        std::fprintf(stderr, "tesu-cli: --type is the image type of the pictures of --render\n");
        return kExitUsage;
    }

    ConsoleMessageSink messages;
    GenerationSettings settings;
    if (!LoadCommandSettings(options.settingsFile, options.defaultSettings, settings))
        return 1;
    // Without --render no plan was made; 300 by 300 then serves as the size of the input picture
    // whenever the plan holds no positive one.
    CommandPicture commandPicture(messages, plan.width > 0 ? plan.width : 300, plan.height > 0 ? plan.height : 300);
    InputPicture& picture = commandPicture.Picture();

    // The parent: without --picture, the picture it names is loaded, to judge "PIC" nodes by (as
    // the Variations window judges them by the picture loaded) and to render.
    const bool loadNamedPicture = options.request.picture.empty();
    RecordingPictureLink parentPictureName;
    // With --picture the parent's link only records the name, so that the named picture is not
    // loaded ahead of the one requested.
    Expression parent({&messages, loadNamedPicture ? static_cast<InputPictureLink*>(&picture) : &parentPictureName,
                       nullptr, nullptr});
    if (!LoadExpressionFile(options.parent, parent))
        return 1;
    // A link of its own keeps the picture name in the second parent apart from the parent's, and
    // that picture is never loaded. Without --graft this expression stays unloaded and its tree is
    // not used.
    RecordingPictureLink graftPictureName;
    Expression graft({&messages, &graftPictureName, nullptr, nullptr});
    if (!options.graft.empty() && !LoadExpressionFile(options.graft, graft))
        return 1;
    // Runs after the parent is loaded and does nothing when no --picture was given.
    if (!commandPicture.LoadRequested(options.request.picture))
        return 1;
    const std::string parentSubject =
        options.parent == kStandardStream ? "the expression on standard input" : "\"" + options.parent + "\"";
    // Only rendering needs the picture's pixels. Without --render the round goes on, and
    // round.input is null when no picture is loaded.
    if (options.render && loadNamedPicture && commandPicture.NamedPictureMissing(parent)) {
        std::fprintf(stderr,
                     "tesu-cli: cannot render the variations of %s: the picture it names, \"%s\", cannot be loaded; "
                     "nothing is written (--picture FILE gives another)\n",
                     parentSubject.c_str(), parent.m_pictureFile.c_str());
        return 1;
    }

    std::uint64_t seed = 0;
    if (options.seed.empty()) {
        seed = FreshSeed();
        // Printed so that the round can be repeated with --seed, and on standard error so that
        // standard output holds nothing but the variations' texts.
        std::fprintf(stderr, "tesu-cli: seed %llu\n", static_cast<unsigned long long>(seed));
    } else {
        ParseDecimal(options.seed, kMaxSeed, seed);   // checked when the options were parsed
    }

    // The round holds plain pointers into these trees, so they must live until MakeRound has
    // returned.
    const std::unique_ptr<EditNode> parentTree = ToEditTree(parent.GetRoot());
    const std::unique_ptr<EditNode> graftTree = options.graft.empty() ? nullptr : ToEditTree(graft.GetRoot());
    RoundRequest round;
    round.parent = parentTree.get();
    round.settings = &settings;
    // Seeds up to 4294967295, the top of the range the option announces, pass through this cast
    // unchanged.
    round.seed = static_cast<std::uint32_t>(seed);
    round.strength = strength;
    round.count = count;
    round.graft = graftTree.get();
    // PIC nodes are judged with the picture loaded (that of --picture, or the one the parent
    // names), or none.
    round.input = picture.FileName().empty() ? nullptr : &picture.Picture();
    // The same seed, parent, strength, count and settings must reach this call for a round to be
    // repeated, which is why the settings and the second parent are loaded before it.
    const std::vector<Variation> variations = MakeRound(round);

    // The picture the variations name: the one of --picture, or the parent's.
    const std::string pictureName = options.request.picture.empty() ? parent.m_pictureFile : picture.FileName();
    const std::string folder = toFolder ? options.outputDir : std::string();
    const std::string name = BaseName(options.parent);
    std::vector<VariationFiles> files;
    for (std::size_t k = 0; k < variations.size(); ++k) {
        VariationFiles file;
        // Numbering starts at 1: the parent a.tesu with the folder vars gives vars/a-v1 for k = 0.
        // Without a folder the stem is not used and both paths stay empty.
        const std::string stem = (std::filesystem::path(folder) / (name + "-v" + std::to_string(k + 1))).string();
        if (toFolder) {
            file.tesuPath = stem + ".tesu";
            file.picturePath = options.render ? stem + "." + extension : std::string();
        }
        // One variation without a tree ends the whole command, while no file has been written yet.
        if (!variations[k].tree) {
            std::fprintf(stderr, "tesu-cli: variation %zu of %s could not be made; nothing is written\n", k + 1,
                         parentSubject.c_str());
            return 1;
        }
        // Every variation has its own link, set to the shared picture name before the expression
        // is built, because that name goes into the variation's text.
        file.pictureName = std::make_unique<RecordingPictureLink>();
        file.pictureName->SetFileName(pictureName);
        file.expression = std::make_unique<Expression>(ExprContext{&messages, file.pictureName.get(), nullptr, nullptr});
        std::string error;
        // Fills the expression and the text together. The target file's path is passed along when
        // there is one; for standard output it is empty.
        if (!BuildVariation(*variations[k].tree, *file.expression, file.text, error,
                            toFolder ? ExpressionPath(file.tesuPath) : std::string())) {
            std::fprintf(stderr, "tesu-cli: variation %zu of %s could not be made: %s; nothing is written\n", k + 1,
                         parentSubject.c_str(), error.c_str());
            return 1;
        }
        // Moved, since the unique pointers inside cannot be copied. Ownership of the expression
        // passes to the vector, where the writing loop finds it again.
        files.push_back(std::move(file));
    }

    if (!toFolder) {
        // The texts are joined and written in one call, each ended by a newline, so a parent of
        // eight variations gives eight lines. No folder is made on this path.
        std::string lines;
        for (const VariationFiles& file : files)
            lines += file.text + '\n';
        return WriteStandardOutput(lines) ? 0 : 1;
    }
    // Made only now that every variation has been built, so an earlier failure leaves no empty
    // folder behind.
    if (!MakeFolder(folder))
        return 1;
    for (std::size_t k = 0; k < files.size(); ++k) {
        VariationFiles& file = files[k];
        // Declared outside the block below because the picture is saved only after the .tesu file;
        // a new one is made for each variation.
        Raster raster;
        if (options.render) {
            // Must be set before RenderPicture and SavePicture, which both receive this plan;
            // otherwise it would still hold the previous picture's path.
            plan.output = file.picturePath;
            const std::string subject = "variation " + std::to_string(k + 1);
            // Drawing comes before either file of this variation is written, so a failed or
            // stopped render leaves neither of them. Files of earlier variations remain.
            if (const int status = RenderPicture(file.expression->GetRoot(), commandPicture.InputFor(*file.expression),
                                                 request, plan, subject, raster))
                return status;
        }
        std::string error;
        // The text was made in the building loop, so nothing about the expression can fail here,
        // only the write itself.
        if (!WriteFileAtomically(file.tesuPath, file.text, error)) {
            std::fprintf(stderr, "tesu-cli: cannot write \"%s\": %s\n", file.tesuPath.c_str(), error.c_str());
            return 1;
        }
        if (options.render) {
            // Empty when the variations name no picture; otherwise the file name of the picture
            // that is actually loaded, which is the one the render sampled.
            const std::string picturePath = pictureName.empty() ? std::string() : picture.FileName();
            if (const int status = SavePicture(raster, plan, EmbeddedExpressionText(*file.expression, picturePath)))
                return status;
        }
    }
    return 0;
}

} // namespace

void AddVaryCommand(CLI::App& app, std::function<int()>& run)
{
    // Shared between the parser, which fills the fields, and the closure in run, which reads them
    // after this function has returned.
    auto options = std::make_shared<VaryOptions>();
    CLI::App* cmd = app.add_subcommand("vary", "Make variations of a saved expression, as the Variations window does");
    cmd->add_option("parent", options->parent,
                    "The parent: a .tesu file, or a picture that carries its expression; - reads standard input")
        ->required();
    cmd->add_option("--seed", options->seed,
                    "Seed the variations with N, a decimal number from 0 to 4294967295; the same parent, seed, "
                    "strength, count and generation settings give the same variations, here and in the "
                    "Variations window (default: a fresh seed, printed on standard error)")
        ->check(DecimalOption(kMaxSeed, "a whole number from 0 to 4294967295"));
    // DecimalOption sets only an upper bound, so the count has its own validator: "0" reads as a
    // number but fails the test for at least 1. An empty result tells the parser that the text is
    // accepted.
    cmd->add_option("--count", options->count, "How many variations, 1 to 35")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::uint64_t value = 0;
                return ParseDecimal(text, kMaxCount, value) && value >= 1
                           ? std::string()
                           : "a whole number from 1 to 35, not \"" + text + "\"";
            },
            "N"))
        ->capture_default_str();
    // Checked by the same ParseStrength that RunVary calls later, so a text accepted here is read
    // there with the same result.
    cmd->add_option("--strength", options->strength, "How much the variations differ from the parent: 0 mild to 1 wild")
        ->check(CLI::Validator(
            [](std::string& text) {
                double value = 0.0;
                return ParseStrength(text, value) ? std::string() : "a number from 0 to 1, not \"" + text + "\"";
            },
            "X"))
        ->capture_default_str();
    cmd->add_option("--graft", options->graft, "A second parent (a .tesu file) whose branches may take a branch's place");
    cmd->add_option("-o,--output", options->outputDir,
                    "Write the variations into this folder (made when missing) as NAME-v1.tesu ... NAME-vN.tesu, "
                    "NAME being the parent's file name without extension; none: their texts on standard output, "
                    "one a line");
    cmd->add_flag("--render", options->render,
                  "Also render each variation beside its file (NAME-v1.png ...), with the options of tesu-cli render; "
                  "needs -o");
    cmd->add_flag("-v,--verbose", options->verbose,
                  "With --render, progress as plain lines when standard error is no terminal");
    // The pointer is kept so that the next option can be declared incompatible with this one.
    CLI::Option* settingsOption =
        cmd->add_option("--settings", options->settingsFile,
                        "Generation settings (for regrown branches) from this settings file instead of the user's")
            ->check(CLI::ExistingFile);
    cmd->add_flag("--default-settings", options->defaultSettings, "Ignore the stored generation settings")
        ->excludes(settingsOption);
    AddRenderOptions(*cmd, options->request);
    // AddRenderOptions must run first, because get_option throws when no such option exists. The
    // description is replaced since here the type names the files' extension.
    cmd->get_option("--type")->description(
        "Image type of the pictures of --render, as an extension: png (default), jpg, bmp... (see tesu-cli formats)");
    cmd->footer("Examples:\n"
                "  tesu-cli vary a.tesu --seed 7 --count 8 -o vars/          # vars/a-v1.tesu ... a-v8.tesu\n"
                "  tesu-cli vary a.tesu --seed 7 --count 8 -o vars/ --render --size 256x256 --type png\n"
                "  tesu-cli vary a.tesu --strength 0.8 --graft b.tesu ...\n"
                "  tesu-cli vary a.tesu                                      eight variations on standard output\n"
                "\n"
                "Variations change a few parameters, regrow a branch with the generation settings,\n"
                "swap a function for another, swap or hoist arguments, wrap a branch in a new\n"
                "function, or (with --graft) put in a branch of the second parent. One that repeats\n"
                "the parent or another variation, or whose picture is dull, is drawn again. The\n"
                "variations of the Variations window's round with seed S are those of --seed S, in\n"
                "the same order. With --render, --type names the pictures' type (default png); the\n"
                "pictures carry their expression. Nothing is written when an option, the parent or\n"
                "the settings are at fault.");
    // Nothing is made during parsing; the callback only stores the closure, and run must outlive
    // the parse because it is held by reference.
    cmd->callback([options, &run] { run = [options] { return RunVary(*options); }; });
}
