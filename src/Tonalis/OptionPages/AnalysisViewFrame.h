#pragma once
#include <QWidget>

// The analysis dock. Empty for now: its views come later.
class AnalysisViewFrame : public QWidget
{
    Q_OBJECT
public:
    explicit AnalysisViewFrame(QWidget* parent = nullptr);
};
