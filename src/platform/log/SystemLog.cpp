#include "platform/log/SystemLog.h"

#include <QByteArray>
#include <syslog.h>

namespace syslogx {
namespace {

QByteArray &ident()
{
    static QByteArray value = "Orrery";
    return value;
}

Sink &sink()
{
    static Sink s;
    return s;
}

} // namespace

void setIdent(const QString &appName)
{
    closelog();
    ident() = appName.toUtf8();
    // openlog keeps the pointer: the static buffer outlives every call.
    openlog(ident().constData(), LOG_PID, LOG_USER);
}

void write(const QString &message)
{
    // Never a format built from the message: it may hold '%' from a file name.
    syslog(LOG_NOTICE, "%s", message.toUtf8().constData());
    if (sink())
        sink()(message);
}

Sink setSink(Sink s)
{
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

Capture::Capture()
{
    m_previous = setSink([this](const QString &m) { m_messages << m; });
}

Capture::~Capture()
{
    setSink(std::move(m_previous));
}

} // namespace syslogx
