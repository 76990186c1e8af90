/*
 * Builds one shared logger on first use; log discards both arguments.
 */
#include "NullLogger.h"

NullLogger &NullLogger::instance()
{
    static NullLogger logger;
    return logger;
}

void NullLogger::log(const QString &, const QString &) {}
