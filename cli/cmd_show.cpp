// tesu-cli show: read a ".tesu" file and write it back, or list its tree.
#include "commands.h"

#include "commandoptions.h"
#include "consolemessages.h"
#include "embeddedtext.h"
#include "fileio.h"
#include "loadexpression.h"
#include "nodelabel.h"
#include "recordingpicture.h"
#include "expression.h"
#include "textarchive.h"

#include <cstdio>
#include <memory>

namespace {

// Loads an expression from a .tesu file, a picture or standard input and writes it to standard
// output in one of three forms. RunShow picks the indented tree, the text as a picture carries it,
// or the text from the archive writer, collects it in one string and writes that once. The picture
// link only records, so no input picture is loaded for this.
struct ShowOptions {
    std::string file;
    bool tree = false;
};

// Writes a node before its children, one line each, indented by two spaces per level: depth 3
// gives six spaces. The node is dereferenced at once, so it must not be null.
void PrintTree(const ExprNode* node, int depth, std::string& out)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += FormatNodeLabel(*node);
    out += '\n';
    // A terminal ends the recursion before its child slots are looked at.
    if (IsTerminal(node->kind))
        return;
    // Reads at most three slots, whatever childCount says, and passes over empty ones.
    for (int i = 0; i < node->childCount && i < 3; ++i)
        if (node->child[i])
            PrintTree(node->child[i], depth + 1, out);
}

int RunShow(const ShowOptions& options)
{
    ConsoleMessageSink messages;
    RecordingPictureLink picture;
    Expression expression({&messages, &picture, nullptr, nullptr});
    bool fromPicture = false;
    // The third argument reports whether the text came out of a picture, which decides the output
    // form below.
    if (!LoadExpressionFile(options.file, expression, &fromPicture))
        return 1;
    const std::string path = ExpressionPath(options.file);
    std::string out;
    // Tested first, so --tree lists the tree for pictures as well.
    if (options.tree) {
        PrintTree(expression.GetRoot(), 0, out);
    } else if (fromPicture) {
        // As the picture carries it: the input picture by its file name.
        out = EmbeddedExpressionText(expression) + '\n';
    } else {
        TextArchiveWriter writer(path);
        expression.m_pictureFileWritten = false;
        expression.Write(writer, expression.GetRoot());
        out = writer.Text() + '\n';
    }
    return WriteStandardOutput(out) ? 0 : 1;
}

} // namespace

void AddShowCommand(CLI::App& app, std::function<int()>& run)
{
    auto options = std::make_shared<ShowOptions>();
    CLI::App* cmd = app.add_subcommand(
        "show", "Read a .tesu file, or the expression a picture saved by Tesu carries, and write it as the program writes it");
    cmd->add_option("file", options->file, "The .tesu file or picture; - reads standard input")->required();
    cmd->add_flag("--tree", options->tree, "List the tree, one node a line, indented by depth");
    cmd->footer("Examples:\n"
                "  tesu-cli show a.tesu                 one line, as Tesu writes it\n"
                "  tesu-cli show a.tesu --tree          one node a line, indented by depth\n"
                "  tesu-cli random | tesu-cli show - --tree\n"
                "  tesu-cli show a.png                  the expression a picture saved by Tesu carries\n"
                "\n"
                "Pictures that Tesu saves as PNG, JPEG or TIFF carry their expression, with the input\n"
                "picture named by its file name, found beside the picture. Picture names in the text are\n"
                "relative to the file's folder (for standard input, the working folder). A .tesu file larger than " +
                std::to_string(kMaxExpressionFileBytes >> 20) + " MiB is refused.");
    // The closure shares ownership of the options, which must last until run is called after
    // parsing.
    cmd->callback([options, &run] { run = [options] { return RunShow(*options); }; });
}
