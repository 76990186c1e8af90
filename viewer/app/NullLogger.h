// Where the parameter parser's complaints go: nowhere. The configuration application learns of bad lines from
// the error code of the result lines only.
#pragma once

#include <QString>

class NullLogger {
public:
    static NullLogger &instance();

    void log(const QString &message, const QString &line);
};
