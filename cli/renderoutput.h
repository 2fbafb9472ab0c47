// Rendering an expression into an image file, shared by the render and random commands.
#pragma once

#include "calcbitmap.h"

#include <CLI/CLI.hpp>

#include <string>

struct RenderRequest {
    std::string size = "300x300";
    bool antialias = false;
    std::string margins = "normal";
    std::string engine = "fast";
    bool quiet = false;
    std::string picture;
};

// The size the request names; false (with the message printed) when it is not usable.
bool ParseRenderSize(const RenderRequest& request, int& width, int& height);

// Adds --size, --antialias, --margins, --engine and --quiet to a command.
void AddRenderOptions(CLI::App& cmd, RenderRequest& request);

// Renders the tree and saves it to `output` (type from its extension). Prints what went
// wrong on standard error; returns the exit status.
int RenderToFile(const ExprNode* root, const Raster* input, const RenderRequest& request, const std::string& output);
