#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The system log: syslog(3) under the application's name. Tests install a
// sink to read what was written.
namespace syslogx {

void setIdent(const QString &appName);
void write(const QString &message);

using Sink = std::function<void(const QString &)>;
// Replaces the sink that sees every message (besides syslog); returns the old one.
Sink setSink(Sink sink);

// A sink that collects messages for as long as it lives.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    const QStringList &messages() const { return m_messages; }
    bool contains(const QString &message) const { return m_messages.contains(message); }

private:
    QStringList m_messages;
    Sink m_previous;
};

} // namespace syslogx
