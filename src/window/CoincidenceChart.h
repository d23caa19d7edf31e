#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <vector>

// A bar chart of the coincidence rate at each keyword length, with the level
// of the language and that of letters at random drawn across it and the
// chosen length's bar set apart: the picture of how the length was found.
class CoincidenceChart : public QWidget
{
    Q_OBJECT
public:
    struct Level
    {
        double Rate;
        QString Name;
    };

    explicit CoincidenceChart(QWidget *parent = nullptr);

    // rates[i] is the rate at length i + 1; chosenLength 0 sets no bar apart.
    void SetRates(std::vector<double> rates, std::vector<Level> levels, std::size_t chosenLength);

    const std::vector<double> &Rates() const { return rates_; }
    std::size_t ChosenLength() const { return chosenLength_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<double> rates_;
    std::vector<Level> levels_;
    std::size_t chosenLength_ = 0;
};
