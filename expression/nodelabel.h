// The label that shows one node in the tree view: BW(0.500), RGB(1.000, 0.000, -1.000), sin.
#pragma once

#include "exprnode.h"

#include <string>

std::string FormatNodeLabel(const ExprNode& node);
