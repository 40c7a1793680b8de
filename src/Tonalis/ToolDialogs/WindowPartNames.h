#pragma once
#include <QObject>
#include <QString>

// The translation context of the names of a document window's parts, as the
// image export lists them. It has no signals or slots of its own.
class WindowTable : public QObject
{
    Q_OBJECT
};

// The number of window parts: getWindowPartName takes 0 to this less one.
constexpr int windowPartCount = 18;

// The display name of window part index (0 "Piano" to 17 "Scales"), in the
// language that was current at the first call: the names are translated
// once and kept for the rest of the run. index must lie in 0..17.
//
// GUI thread only.
QString getWindowPartName(int index);
