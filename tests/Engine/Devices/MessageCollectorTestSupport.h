#pragma once
#include "Platform/LogFile.h"
#include <QString>
#include <QStringList>

// Installs itself as the logger's application for its lifetime and keeps
// the messages it is asked to show, the boxes and the notices apart.
namespace DeviceTestSupport {

class MessageCollector : public Logger::AppBase
{
public:
    MessageCollector() { Logger::setApplication(this); }
    ~MessageCollector() override { Logger::setApplication(nullptr); }
    QString loadString(int) override { return {}; }
    void showMessage(const QString& text) override { shown << text; }
    void showNotice(const QString& text) override { notices << text; }
    QStringList shown;
    QStringList notices;
};

}  // namespace DeviceTestSupport
