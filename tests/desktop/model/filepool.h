// The files a sequence of user actions works with: ".tesu" files small, large, deep and broken,
// files naming a picture that is there and one that is not, pictures for Load Picture and a
// file that only claims to be one. Each run of the program gets its own copy, so that what one
// sequence saves never reaches another.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct PoolFile {
    QString name;
    QByteArray bytes;
    enum class Kind { Expression, Broken, Picture, BrokenPicture } kind;
};

// The pool's files, made once: their names are stable, so that a shrunk sequence names them.
const std::vector<PoolFile>& PoolFiles();

// The ".tesu" files of the pool, those that open and those that do not, in a stable order.
QStringList PoolExpressionNames();
// The pictures of the pool, the one that does not decode last.
QStringList PoolPictureNames();
