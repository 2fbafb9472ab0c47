// A reason the core gives (lower case, no full stop) as a sentence of its own in a message.
#pragma once

#include <QString>

#include <string>

QString Sentence(const std::string& reason);
