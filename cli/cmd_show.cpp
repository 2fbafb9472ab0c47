// tesu-cli show: read a ".tesu" file and write it back, or list its tree.
#include "commands.h"

#include "consolemessages.h"
#include "fileio.h"
#include "loadexpression.h"
#include "nodelabel.h"
#include "recordingpicture.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

struct ShowOptions {
    std::string file;
    bool tree = false;
};

void PrintTree(const ExprNode* node, int depth, std::string& out)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += FormatNodeLabel(*node);
    out += '\n';
    if (IsTerminal(node->kind))
        return;
    for (int i = 0; i < node->childCount && i < 3; ++i)
        if (node->child[i])
            PrintTree(node->child[i], depth + 1, out);
}

int RunShow(const ShowOptions& options)
{
    ConsoleMessageSink messages;
    RecordingPictureLink picture;
    CTesuExpression expression({&messages, &picture, nullptr, nullptr});
    if (!LoadExpressionFile(options.file, expression))
        return 1;
    const std::string path = AbsolutePath(options.file);
    std::string out;
    if (options.tree) {
        PrintTree(expression.GetRoot(), 0, out);
    } else {
        TextArchiveWriter writer(path);
        expression.m_bPictureFileWritten = 0;
        expression.Write(writer, expression.GetRoot());
        out = writer.Text() + '\n';
    }
    std::cout << out;
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace

void AddShowCommand(CLI::App& app, std::function<int()>& run)
{
    auto options = std::make_shared<ShowOptions>();
    CLI::App* cmd = app.add_subcommand("show", "Read a .tesu file and write it back as the program writes it");
    cmd->add_option("file", options->file, "The .tesu file")->required();
    cmd->add_flag("--tree", options->tree, "List the tree, one node a line, indented by depth");
    cmd->callback([options, &run] { run = [options] { return RunShow(*options); }; });
}
