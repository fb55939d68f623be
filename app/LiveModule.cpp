// Entry point of the live reception module that tavrik-decoder loads for a headless --kiss-tcp run.
#include "net/LiveRun.h"
#include "cli/CommandLine.h"

#include <QIODevice>
#include <QTextStream>

extern "C" Q_DECL_EXPORT int tavrikRunLive(const tavrik::CommandLine& commandLine, QIODevice& standardOutput,
                                           QTextStream& err)
{
    return tavrik::runLive(commandLine, standardOutput, err);
}
