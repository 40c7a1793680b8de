#pragma once
#include <QWidget>

// The vowel-chart dock. Empty for now: the chart itself comes later.
class IPAChartViewFrame : public QWidget
{
    Q_OBJECT
public:
    explicit IPAChartViewFrame(QWidget* parent = nullptr);
};
